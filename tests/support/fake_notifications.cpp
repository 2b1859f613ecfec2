/*
 * Runs a private D-Bus daemon and, for use on it, an object that answers as the notification
 * service. PrivateSessionBus learns its address from what the daemon prints, so connect needs a
 * successful start first. The fake needs registerOn before anything that signals, as that call
 * sets the bus_ its signals go out on.
 */
#include "support/fake_notifications.h"

#include "support/test_env.h"

#include <QDBusMessage>

namespace hz::test {

PrivateSessionBus::PrivateSessionBus() { daemon_.setProcessChannelMode(QProcess::SeparateChannels); }

PrivateSessionBus::~PrivateSessionBus() {
  // Qt keeps named connections in a process-wide table, so they are dropped by name, and before
  // the daemon goes away.
  for (const QString& n : names_) QDBusConnection::disconnectFromBus(n);
  if (daemon_.state() != QProcess::NotRunning) {
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) daemon_.kill();
    daemon_.waitForFinished(2000);
  }
}

bool PrivateSessionBus::start() {
  daemon_.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                 QStringLiteral("--print-address=1")});
  if (!daemon_.waitForStarted(5000)) return false;
  // Also ends when the daemon exits early, so a failed launch does not use up the whole wait; the
  // line read is then empty and start answers false.
  if (!waitUntil([this] { return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning; }, 5000)) return false;
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  return !address_.isEmpty();
}

QDBusConnection PrivateSessionBus::connect(const QString& name) {
  names_ << name;
  return QDBusConnection::connectToBus(address_, name);
}

bool FakeNotificationService::registerOn(QDBusConnection bus) {
  bus_ = std::make_unique<QDBusConnection>(bus);
  if (!bus_->registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots))
    return false;
  return bus_->registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint FakeNotificationService::Notify(const QString& appName, uint replacesId, const QString& icon,
                                     const QString& summary, const QString& body, const QStringList& actions,
                                     const QVariantMap& hints, int timeout) {
  // Two calls with replacesId 0 get ids 1 and 2; a third with replacesId 1 answers 1 again and
  // leaves nextId_ at 3, yet is recorded as a call of its own.
  const uint id = replacesId ? replacesId : nextId_++;
  calls_.push_back(Call{appName, replacesId, icon, summary, body, actions, hints, timeout, id});
  return id;
}

QStringList FakeNotificationService::GetCapabilities() {
  QStringList caps{QStringLiteral("body"), QStringLiteral("actions")};
  if (markup) caps << QStringLiteral("body-markup");
  return caps;
}

void FakeNotificationService::CloseNotification(uint id) {
  closedByCall_ << id;
  // Reason 3 means closed by this call, 2 in dismiss means closed by the user. The u suffix
  // matters: a plain int would change the signal's D-Bus signature, and listeners expecting two
  // uints would not match.
  emitSignal(QStringLiteral("NotificationClosed"), {id, 3u});
}

QString FakeNotificationService::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
  vendor = QStringLiteral("hz-test");
  version = QStringLiteral("1");
  specVersion = QStringLiteral("1.2");
  return QStringLiteral("fake-notifications");
}

void FakeNotificationService::click(uint id, const QString& action) {
  emitSignal(QStringLiteral("ActionInvoked"), {id, action});
}

void FakeNotificationService::dismiss(uint id) { emitSignal(QStringLiteral("NotificationClosed"), {id, 2u}); }

void FakeNotificationService::emitSignal(const QString& name, const QVariantList& args) {
  QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                              QStringLiteral("org.freedesktop.Notifications"), name);
  m.setArguments(args);
  bus_->send(m);
}

}  // namespace hz::test

#include "moc_fake_notifications.cpp"
