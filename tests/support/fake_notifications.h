#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace hz::test {

// A session bus of the test's own (dbus-daemon --session), stopped with the object.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  // Starts the daemon; false when it did not come up.
  bool start();
  QString address() const { return address_; }
  // A new connection to the bus under a name of its own.
  QDBusConnection connect(const QString& name);

 private:
  QProcess daemon_;
  QString address_;
  QStringList names_;
};

// A stand-in for the desktop's notification service: records every Notify call and can
// report clicks and closes as the real service would.
class FakeNotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Call {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
    uint id = 0;
  };

  // Registers the service on `bus`; false when the name is taken.
  bool registerOn(QDBusConnection bus);
  const std::vector<Call>& calls() const { return calls_; }
  QList<uint> closedByCall() const { return closedByCall_; }
  // Tells listeners the user clicked notice `id` (action "default") or dismissed it.
  void click(uint id, const QString& action = QStringLiteral("default"));
  void dismiss(uint id);

  bool markup = true;

 public Q_SLOTS:
  uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
  QStringList GetCapabilities();
  void CloseNotification(uint id);
  QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

 private:
  void emitSignal(const QString& name, const QVariantList& args);
  std::unique_ptr<QDBusConnection> bus_;
  std::vector<Call> calls_;
  QList<uint> closedByCall_;
  uint nextId_ = 1;
};

}  // namespace hz::test
