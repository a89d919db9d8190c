// A notification service of the test's own, registered on a bus as
// org.freedesktop.Notifications. It records every Notify call and answers each with a new id, from 41 up.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

struct NotifyCall {
  QString app_name;
  uint replaces_id = 0;
  QString app_icon;
  QString summary;
  QString body;
  QStringList actions;
  QVariantMap hints;
  int expire_timeout = 0;
  uint returned_id = 0; // the fake's answer
};

class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
  // Connects to the bus at address under a connection name of its own and takes the service name.
  explicit FakeNotificationServer(const QString& address);
  ~FakeNotificationServer() override;

  // True once the service name is ours.
  bool registered() const { return registered_; }
  const std::vector<NotifyCall>& calls() const { return calls_; }

public slots:
  uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
              const QString& summary, const QString& body, const QStringList& actions,
              const QVariantMap& hints, int expire_timeout);

private:
  QString connection_name_;
  QDBusConnection bus_;
  bool registered_ = false;
  std::vector<NotifyCall> calls_;
  uint next_id_ = 41;
};
