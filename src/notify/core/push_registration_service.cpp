/*
 * Keeps the backend informed of this device's push token, which the host supplies. init() installs
 * a handler for calls from the host and listens for auth changes; a sign-in or initial session
 * spawns registerToken(), which asks the host for the token, remembers it and posts it.
 * unregisterBeforeSignOut() works from the remembered token, so it does nothing until a
 * registration got that far. Failed calls end in the coroutines' own catch blocks.
 */
#include "notify/core/push_registration_service.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "channel/method_channel.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/http_transport.h"

#include <QCborArray>
#include <QCborMap>

namespace hz::notify {

PushRegistrationService::PushRegistrationService(channel::BinaryMessenger& messenger, net::BackendClient& client,
                                                 net::ApiAuth& auth, net::HttpTransport& transport, QString appVersion,
                                                 QObject* parent)
    : QObject(parent), messenger_(messenger), client_(client), auth_(auth), transport_(transport),
      appVersion_(std::move(appVersion)) {}

void PushRegistrationService::init() {
  // A second run would subscribe again and register the token twice for one sign-in.
  if (initialized_) return;
  initialized_ = true;
  channel::MethodChannel(messenger_, channelName())
      .setMethodCallHandler([this](const channel::MethodCall& call, channel::MethodReply reply) {
        if (call.method != QLatin1String("onForegroundBroadcast")) {
          reply(channel::MethodResult::notImplemented());
          return;
        }
        onHostCall(call.method, call.arguments);
        reply(channel::MethodResult::success());
      });
  client_.onAuthStateChange(this, [this](const net::AuthChange& change) {
    // InitialSession covers a start with a session already present; an event without a session
    // starts nothing.
    if ((change.event == net::AuthEvent::SignedIn || change.event == net::AuthEvent::InitialSession) && change.session)
      work_.spawn(registerToken());
  });
}

void PushRegistrationService::onHostCall(const QString& method, const QCborValue& arguments) {
  if (method != QLatin1String("onForegroundBroadcast") || !arguments.isMap()) return;
  const QCborMap map = arguments.toMap();
  const QCborValue id = map.value(QStringLiteral("id"));
  // The id may come as a double: 42.0 becomes 42, and a fraction is cut off. Without a numeric id
  // the broadcast is dropped, though the host still gets a success reply.
  if (!id.isInteger() && !id.isDouble()) return;
  const qint64 number = id.isInteger() ? id.toInteger() : static_cast<qint64>(id.toDouble());
  const QCborValue title = map.value(QStringLiteral("title"));
  const QCborValue body = map.value(QStringLiteral("body"));
  if (broadcastHandler)
    broadcastHandler(number, title.isString() ? title.toString() : QStringLiteral("衡知册"),
                     body.isString() ? body.toString() : QString());
}

base::Task<> PushRegistrationService::registerToken() {
  try {
    const channel::MethodResult answer =
        co_await channel::MethodChannel(messenger_, channelName()).call(QStringLiteral("register"));
    // Thrown so that the catch below logs a host error like any other failure; a missing or empty
    // token ends quietly in the next check.
    if (answer.isError())
      throw std::runtime_error(QString(answer.errorCode + QStringLiteral(": ") + answer.errorMessage).toStdString());
    if (!answer.isSuccess() || !answer.value.isString() || answer.value.toString().isEmpty()) co_return;
    // Remembered before the backend is asked, so a sign-out can still ask for its removal when the
    // post below failed or its answer was lost.
    token_ = answer.value.toString();
    const auto headers = auth_.jsonHeaders();
    if (!headers) co_return;
    base::Json body;
    body["token"] = base::toStd(*token_);
    body["platform"] = "linux";
    body["env"] = "production";
    body["app_version"] = base::toStd(appVersion_);
    net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(client_.config().baseUrl + QStringLiteral("/api/user/push_token"));
    request.headers = *headers;
    request.body = base::dumpJson(body);
    request.timeoutMs = kRegisterTimeoutMs;
    const net::HttpResponse response = co_await transport_.send(request);
    if (response.networkError) throw std::runtime_error(response.errorText.toStdString());
  } catch (...) {
    base::logLine(QStringLiteral("[PushRegistration] 登记推送失败（不影响使用）: ") + base::describeException(std::current_exception()));
  }
}

base::Task<QSet<qint64>> PushRegistrationService::deliveredBroadcastIds() {
  QSet<qint64> out;
  try {
    const channel::MethodResult answer =
        co_await channel::MethodChannel(messenger_, channelName()).call(QStringLiteral("deliveredBroadcastIds"));
    if (answer.isSuccess() && answer.value.isArray()) {
      // Entries that are not integers are skipped, and a repeated id counts once.
      for (const QCborValue& v : answer.value.toArray())
        if (v.isInteger()) out.insert(v.toInteger());
    }
  } catch (...) {
  }
  co_return out;
}

base::Task<> PushRegistrationService::unregisterBeforeSignOut() {
  if (!token_) co_return;
  // Has to run while the sign-in still holds: without auth headers nothing is sent.
  const auto headers = auth_.jsonHeaders();
  if (!headers) co_return;
  try {
    base::Json body;
    body["token"] = base::toStd(*token_);
    net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(client_.config().baseUrl + QStringLiteral("/api/user/push_token/remove"));
    request.headers = *headers;
    request.body = base::dumpJson(body);
    // A sign-out that awaits this coroutine waits on the request for half the time that
    // registering may take.
    request.timeoutMs = kRemoveTimeoutMs;
    co_await transport_.send(request);
  } catch (...) {
  }
}

}  // namespace hz::notify

#include "moc_push_registration_service.cpp"
