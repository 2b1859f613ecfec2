/*
 * Posts notices to the freedesktop notification service over D-Bus and passes the service's
 * signals on as Qt signals. notify first learns through readsMarkup whether the body needs
 * escaping, then sends Notify and hands back the id from the reply; close and both signals name a
 * notice by that id. Replies are awaited in answerOf, so the event loop keeps running meanwhile.
 */
#include "platform/desktop_notifier.h"

#include "base/await.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <memory>

namespace hz::platform {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Waits for a pending D-Bus call without blocking the event loop.
base::Task<QDBusMessage> answerOf(QDBusPendingCall call) {
  // The coroutine owns the watcher, so it outlives the wait and can still give the reply. A call
  // that is already finished skips the wait.
  auto watcher = std::make_unique<QDBusPendingCallWatcher>(call);
  if (!watcher->isFinished()) co_await base::nextSignal(watcher.get(), &QDBusPendingCallWatcher::finished);
  co_return watcher->reply();
}

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  // QDBusConnection::connect finds the slots by these strings: renaming a slot or changing its
  // parameters would still compile, but the signal would no longer arrive.
  bus_.connect(serviceName(), objectPath(), kInterface, QStringLiteral("ActionInvoked"), this,
               SLOT(onActionInvoked(uint, QString)));
  bus_.connect(serviceName(), objectPath(), kInterface, QStringLiteral("NotificationClosed"), this,
               SLOT(onClosed(uint, uint)));
}

bool DesktopNotifier::serviceAvailable(QDBusConnection bus) {
  if (!bus.isConnected() || !bus.interface()) return false;
  QDBusConnectionInterface* names = bus.interface();
  if (names->isServiceRegistered(serviceName()).value()) return true;
  // A service that is not running but that the bus can start counts as available too.
  const QDBusReply<QStringList> activatable = names->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(serviceName());
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey) { Q_EMIT actionInvoked(id, actionKey); }

void DesktopNotifier::onClosed(uint id, uint reason) { Q_EMIT closed(id, reason); }

QString DesktopNotifier::escapeMarkup(const QString& text) { return text.toHtmlEscaped(); }

base::Task<bool> DesktopNotifier::readsMarkup(int timeoutMs) {
  if (markup_) co_return *markup_;
  const QDBusMessage call =
      QDBusMessage::createMethodCall(serviceName(), objectPath(), kInterface, QStringLiteral("GetCapabilities"));
  const QDBusMessage reply = co_await answerOf(bus_.asyncCall(call, timeoutMs));
  // This assumption is not stored in markup_, so the next notice asks again. If it is wrong, a
  // body "a < b" shows as "a &lt; b".
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) co_return true;  // assume it does
  markup_ = reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
  co_return *markup_;
}

base::Task<uint> DesktopNotifier::notify(DesktopNotice notice, int timeoutMs) {
  if (!bus_.isConnected()) throw DesktopNotifyError(QStringLiteral("no session bus"));
  // The timeout applies to each call separately: with 5000, a notice that also has to ask for the
  // capabilities can wait about 10 seconds.
  const bool markup = co_await readsMarkup(timeoutMs);
  QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), objectPath(), kInterface, QStringLiteral("Notify"));
  // Order and D-Bus types must match Notify's signature, hence the cast to a 32-bit integer. Only
  // the body is escaped; the summary goes out as it is.
  call << notice.appName << notice.replacesId << notice.icon << notice.summary
       << (markup ? escapeMarkup(notice.body) : notice.body) << notice.actions << notice.hints
       << static_cast<qint32>(notice.expireTimeoutMs);
  const QDBusMessage reply = co_await answerOf(bus_.asyncCall(call, timeoutMs));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    throw DesktopNotifyError(reply.errorMessage().isEmpty() ? QStringLiteral("no answer from the notification service")
                                                            : reply.errorMessage());
  co_return reply.arguments().first().toUInt();
}

void DesktopNotifier::close(uint id) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(serviceName(), objectPath(), kInterface, QStringLiteral("CloseNotification"));
  call << id;
  // The pending call is dropped, so nothing waits for the answer or sees an error.
  bus_.asyncCall(call);
}

}  // namespace hz::platform

#include "moc_desktop_notifier.cpp"
