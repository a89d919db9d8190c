#include "platform/notification.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <limits>

namespace {

constexpr auto service_name = "org.freedesktop.Notifications";
constexpr auto service_path = "/org/freedesktop/Notifications";
constexpr auto service_interface = "org.freedesktop.Notifications";
constexpr auto application_name = "Tarnwick";

// A hung service must not hold back the next bubble for D-Bus's default 25 seconds.
constexpr int reply_timeout_ms = 5000;

QDBusMessage notify_message(const NotificationBubble& bubble, uint32_t replaces_id)
{
  QDBusMessage message =
      QDBusMessage::createMethodCall(service_name, service_path, service_interface, "Notify");
  // The one action closes the bubble; the client does not act on it.
  const QStringList actions{QStringLiteral("dismiss"), QStringLiteral("Dismiss")};
  // The client plays its own alert sound (or none); the bubble stays silent.
  const QVariantMap hints{{QStringLiteral("suppress-sound"), true}};
  message << QString::fromLatin1(application_name) << replaces_id << QString() << bubble.title
          << bubble.body << actions << hints << notification_timeout_ms(bubble.duration_seconds);
  return message;
}

} // namespace

int32_t notification_timeout_ms(int duration_seconds)
{
  if (duration_seconds <= 0)
    return -1;
  constexpr int32_t longest = std::numeric_limits<int32_t>::max();
  if (duration_seconds > longest / 1000)
    return longest;
  return duration_seconds * 1000;
}

Notifier::Notifier(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

void Notifier::show(const NotificationBubble& bubble)
{
  if (in_flight_) {
    held_ = bubble;
    return;
  }
  send(bubble);
}

void Notifier::send(const NotificationBubble& bubble)
{
  if (!bus_.isConnected())
    return;
  QDBusPendingCall call = bus_.asyncCall(notify_message(bubble, last_id_), reply_timeout_ms);
  auto* watcher = new QDBusPendingCallWatcher(call, this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, &Notifier::onReply);
  in_flight_ = true;
}

void Notifier::onReply(QDBusPendingCallWatcher* watcher)
{
  QDBusPendingReply<uint32_t> reply = *watcher;
  watcher->deleteLater();
  in_flight_ = false;
  if (reply.isValid())
    last_id_ = reply.value();
  if (held_) {
    NotificationBubble next = std::move(*held_);
    held_.reset();
    send(next);
  }
  emit requestFinished();
}

Notifier& session_notifier()
{
  // Owned by the application object, so that it goes before the event loop's thread data does;
  // a later application object gets a notifier of its own.
  static QPointer<Notifier> notifier;
  if (!notifier)
    notifier = new Notifier(QDBusConnection::sessionBus(), QCoreApplication::instance());
  return *notifier;
}
