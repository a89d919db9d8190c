// Notification bubbles: the desktop's freedesktop.org Notifications service over D-Bus.
//
// Each bubble replaces the one this notifier showed before, so the client never stacks up bubbles.
// Nothing is shown, and nothing is reported, when no notification service answers or when there
// is no session bus at all. The caller never waits for the service: the call is sent and its
// answer (the id that the next bubble replaces) is collected by the event loop.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QDBusPendingCallWatcher;

struct NotificationBubble {
  QString title;
  QString body;
  int duration_seconds = 0; // 0: as long as the service shows bubbles by default
};

class Notifier : public QObject {
  Q_OBJECT
public:
  // Sends to the Notifications service on bus. Lives on, and is used from, the thread that
  // creates it; that thread must run a Qt event loop.
  explicit Notifier(QDBusConnection bus, QObject* parent = nullptr);

  // Asks the service to show the bubble and returns at once. While an earlier request is still
  // waiting for the service's answer the new one is held back and sent after it, so that it can
  // replace the earlier bubble; a third request in that time replaces the held one.
  void show(const NotificationBubble& bubble);

  // The id the service gave the last bubble shown, 0 before the first.
  uint32_t last_id() const { return last_id_; }

signals:
  // The service answered a request, or failed to (no service, an error, no answer in time).
  void requestFinished();

private:
  void send(const NotificationBubble& bubble);
  void onReply(QDBusPendingCallWatcher* watcher);

  QDBusConnection bus_;
  uint32_t last_id_ = 0;
  bool in_flight_ = false;
  std::optional<NotificationBubble> held_;
};

// The process-wide notifier on the session bus, created at first use. Window thread only.
Notifier& session_notifier();

// The timeout of a Notify call for a bubble of the given duration in seconds: milliseconds, or -1
// (the service's default) for 0 or less.
int32_t notification_timeout_ms(int duration_seconds);
