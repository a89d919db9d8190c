/*
 * Puts an object on a message bus for its own lifetime: construction connects, exports the slots
 * and takes the name, and destruction gives up the name first, then the object and the connection.
 */
#include "fake_notification_server.h"

#include <QAtomicInt>

namespace {

constexpr auto service_name = "org.freedesktop.Notifications";
constexpr auto service_path = "/org/freedesktop/Notifications";

// Qt hands back an existing connection for a name already in use, so each instance needs its own:
// fake-notifications-0, then fake-notifications-1.
QString unique_connection_name()
{
  static QAtomicInt counter;
  return QStringLiteral("fake-notifications-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

FakeNotificationServer::FakeNotificationServer(const QString& address)
    : connection_name_(unique_connection_name()),
      bus_(QDBusConnection::connectToBus(address, connection_name_))
{
  // The object goes up before the name, so a client that finds the name also finds the object; the
  // first failing step leaves registered_ false.
  registered_ = bus_.isConnected() &&
                bus_.registerObject(service_path, this, QDBusConnection::ExportAllSlots) &&
                bus_.registerService(service_name);
}

FakeNotificationServer::~FakeNotificationServer()
{
  bus_.unregisterService(service_name);
  bus_.unregisterObject(service_path);
  QDBusConnection::disconnectFromBus(connection_name_);
}

uint FakeNotificationServer::Notify(const QString& app_name, uint replaces_id,
                                    const QString& app_icon, const QString& summary,
                                    const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int expire_timeout)
{
  // A fresh id for every call, so a test sees which earlier bubble a call replaces.
  const uint id = next_id_++;
  calls_.push_back(
      {app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout, id});
  return id;
}
