/*
 * Gets a device token from the backend over HTTP, then polls its broadcast list and routes each
 * new entry to the application or to the desktop's notification service. Registration calls queue
 * in pending_ until the subscribe request or a timeout answers them; only a successful answer sets
 * token_ and starts the poll timer. lastId_ is the cursor that keeps a broadcast from being
 * delivered twice, and shown_ ties desktop notices to broadcast ids until they are closed. Network
 * and D-Bus answers arrive through the event loop, so subscribing_ and polling_ mark a request
 * under way.
 */
#include "push_host.h"

#include "base/atomic_file.h"
#include "platform/app_paths.h"
#include "platform/private_files.h"

#include <QCborArray>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QCborMap>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace hz::runner {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Accepts 1 to 512 characters. A token that passes needs no escaping in the query of the poll URL.
bool isLowerHex(const QString& text) {
  if (text.isEmpty() || text.size() > 512) return false;
  for (QChar c : text)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) return false;
  return true;
}

}  // namespace

PushHost::PushHost(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  // Filled in here so that deliver() can call it without testing for an empty function.
  if (!options_.inFront) options_.inFront = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
  pollTimer_.setInterval(options_.pollMs);
  connect(&pollTimer_, &QTimer::timeout, this, &PushHost::poll);
  if (options_.bus.isConnected())
    options_.bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                         SLOT(onNotificationClosed(uint, uint)));
}

void PushHost::attach(channel::BinaryMessenger& messenger) {
  channel::MethodChannel(messenger, kPushChannel)
      .setMethodCallHandler([this](const channel::MethodCall& call, channel::MethodReply reply) { handle(call, std::move(reply)); });
  // Kept as a bare pointer inside send_, so detach() has to be called before the messenger is
  // destroyed.
  channel::BinaryMessenger* m = &messenger;
  send_ = [m](const QString& method, const QCborValue& arguments) {
    channel::MethodChannel(*m, kPushChannel).invokeMethod(method, arguments);
  };
}

void PushHost::handle(const channel::MethodCall& call, channel::MethodReply reply) {
  if (call.method == QLatin1String("register")) {
    if (token_) {
      reply(channel::MethodResult::success(*token_));
      return;
    }
    // Queued before subscribe(), which flushes at once when there is no backend address; added
    // afterwards, this reply would miss that error and wait for the timeout.
    pending_.append(std::move(reply));
    subscribe();
    // Whatever still waits then gets no token.
    QPointer<PushHost> self(this);
    QTimer::singleShot(options_.registerWaitMs, this, [self] {
      if (self) self->flush(channel::MethodResult::success(QCborValue(QCborValue::Null)));
    });
    return;
  }
  if (call.method == QLatin1String("deliveredBroadcastIds")) {
    QCborArray ids;
    for (qint64 id : deliveredBroadcastIds()) ids.append(id);
    reply(channel::MethodResult::success(ids));
    return;
  }
  reply(channel::MethodResult::notImplemented());
}

QList<qint64> PushHost::deliveredBroadcastIds() const {
  QList<qint64> ids = shown_.values();
  // A QHash has no fixed order, so the ids are sorted to give the caller a stable list.
  std::sort(ids.begin(), ids.end());
  return ids;
}

void PushHost::flush(const channel::MethodResult& result) {
  // The list is emptied before any reply runs, so a reply that registers again joins a fresh queue
  // instead of changing the one being walked.
  const QList<channel::MethodReply> waiting = std::exchange(pending_, {});
  for (const channel::MethodReply& reply : waiting) reply(result);
}

void PushHost::subscribe() {
  // A registration made while a request is under way shares its answer, as its reply is already in
  // pending_.
  if (subscribing_) return;
  if (!options_.backendUrl.isValid() || options_.backendUrl.isEmpty()) {
    flush(channel::MethodResult::error(QStringLiteral("register_failed"), QStringLiteral("没有可用的推送服务")));
    return;
  }
  subscribing_ = true;
  QNetworkRequest request(options_.backendUrl.resolved(QUrl(QStringLiteral("/api/push/subscribe"))));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  // The wait for a token decides what the callers hear; the request may outlive it.
  request.setTransferTimeout(2 * options_.registerWaitMs);
  const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("platform"), QStringLiteral("linux")},
                                                    {QStringLiteral("device"), deviceKey()}})
                             .toJson(QJsonDocument::Compact);
  QNetworkReply* answer = network_.post(request, body);
  connect(answer, &QNetworkReply::finished, this, [this, answer] {
    answer->deleteLater();
    // Cleared before the answer is judged, so that a later "register" can try again after a
    // failure.
    subscribing_ = false;
    const int status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject body = QJsonDocument::fromJson(answer->readAll()).object();
    const QString token = body.value(QStringLiteral("token")).toString();
    if (answer->error() != QNetworkReply::NoError || status != 200 || !isLowerHex(token)) {
      const QString why = answer->error() != QNetworkReply::NoError ? answer->errorString()
                                                                    : QStringLiteral("推送服务不可用 (HTTP %1)").arg(status);
      flush(channel::MethodResult::error(QStringLiteral("register_failed"), why));
      return;
    }
    token_ = token;
    // Sets where reading starts: with "after" at 120, broadcast 121 is the first to be delivered.
    // A missing value counts as 0.
    lastId_ = body.value(QStringLiteral("after")).toInteger(0);
    flush(channel::MethodResult::success(token));
    pollTimer_.start();
    // The timer first fires after a whole interval, so the first read is made here.
    poll();
  });
}

// A random key kept in an owner-only file: the feed keeps one subscription per computer and
// user, found again by it at every start.
QString PushHost::deviceKey() const {
  const QString path = options_.deviceKeyFile.isEmpty()
                           ? platform::AppPaths::dataDir() + QStringLiteral("/push_device_key")
                           : options_.deviceKeyFile;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QString key = QString::fromLatin1(file.read(128)).trimmed();
    // A missing, cut or altered key file falls through to a new key, which the backend has not
    // seen before.
    if (key.size() == 64 && isLowerHex(key)) return key;
  }
  // Two UUIDs of 16 bytes give 32 hex digits each, together the 64 that the check above demands on
  // the next start.
  const QString key = QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex() + QUuid::createUuid().toRfc4122().toHex());
  platform::ensurePrivateDir(QFileInfo(path).absolutePath());
  base::writeFileAtomic(path, key.toLatin1());
  return key;
}

void PushHost::poll() {
  // Two overlapping reads would start from the same lastId_ and deliver the same broadcasts twice.
  if (!token_ || polling_) return;
  polling_ = true;
  QUrl url = options_.backendUrl.resolved(QUrl(QStringLiteral("/api/push/broadcasts")));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("token"), *token_);
  query.addQueryItem(QStringLiteral("after"), QString::number(lastId_));
  url.setQuery(query);
  QNetworkRequest request(url);
  // A stalled request ends as an error after 10 s, which clears polling_ before the next tick at
  // the default 30 s.
  request.setTransferTimeout(10000);
  QNetworkReply* answer = network_.get(request);
  connect(answer, &QNetworkReply::finished, this, [this, answer] {
    answer->deleteLater();
    polling_ = false;
    if (answer->error() != QNetworkReply::NoError) return;  // the next tick tries again
    // An answer that is not a JSON array gives an empty list and leaves the cursor where it was.
    const QJsonArray list = QJsonDocument::fromJson(answer->readAll()).array();
    qint64 last = lastId_;
    for (const QJsonValue& v : list) {
      const QJsonObject b = v.toObject();
      const qint64 id = b.value(QStringLiteral("id")).toInteger(-1);
      // With lastId_ at 7, the ids 8, 8, 10 deliver 8 and 10 and leave the cursor at 10. An id
      // listed after a larger one is skipped, as is an entry without an id, which reads as -1.
      if (id <= last) continue;
      last = id;
      deliver(id, b.value(QStringLiteral("title")).toString(), b.value(QStringLiteral("body")).toString(),
              b.value(QStringLiteral("channel")).toString());
    }
    lastId_ = last;
  });
}

void PushHost::deliver(qint64 id, const QString& title, const QString& body, const QString& channel) {
  // With no sender, as after detach(), a broadcast goes to the desktop even while the application
  // is in front.
  if (channel != QLatin1String("system") && send_ && options_.inFront()) {
    QCborMap map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("title"), title);
    map.insert(QStringLiteral("body"), body);
    send_(QStringLiteral("onForegroundBroadcast"), map);
    return;
  }
  showOnDesktop(id, title, body);
}

void PushHost::showOnDesktop(qint64 id, const QString& title, const QString& body) {
  if (!options_.bus.isConnected()) return;
  // The texts travel as arguments of one call: nothing of them is ever read as a command.
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // D-Bus matches arguments by type, hence the explicit uint and int. The 0 asks for a new notice
  // rather than replacing one, and -1 leaves the display time to the desktop.
  call << QStringLiteral("衡知册") << uint(0) << QString() << title << body << QStringList() << QVariantMap()
       << int(-1);
  auto* watcher = new QDBusPendingCallWatcher(options_.bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, id] {
    watcher->deleteLater();
    QDBusPendingReply<uint> reply = *watcher;
    // The notice id is known only from this reply, so a failed call is never listed as delivered.
    if (!reply.isError()) shown_.insert(reply.value(), id);
  });
}

// The signal may also name notices of other programs; removing an id that is not in the table does
// nothing.
void PushHost::onNotificationClosed(uint id, uint) { shown_.remove(id); }

}  // namespace hz::runner
