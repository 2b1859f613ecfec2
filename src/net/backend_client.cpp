#include "net/backend_client.h"

#include "base/await.h"
#include "base/log.h"
#include "net/backend_data.h"

#include <QDateTime>
#include <QPointer>
#include <QUrlQuery>

#include <algorithm>

namespace hz::net {

using base::Json;

namespace {

constexpr int kRetryAfterNetworkErrorMs = 10000;

void logError(const QString& prefix, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    base::logLine(prefix + QString::fromUtf8(e.what()));
  } catch (...) {
    base::logLine(prefix + QStringLiteral("unknown error"));
  }
}

}  // namespace

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

BackendClient::BackendClient(BackendConfig config, HttpTransport& transport, std::shared_ptr<SecretStore> secrets,
                             QObject* parent)
    : BackendClient(std::move(config), transport, std::move(secrets), Options{}, parent) {}

BackendClient::BackendClient(BackendConfig config, HttpTransport& transport, std::shared_ptr<SecretStore> secrets,
                             Options options, QObject* parent)
    : QObject(parent), config_(std::move(config)), transport_(transport), secrets_(std::move(secrets)),
      options_(options) {
  qRegisterMetaType<hz::net::AuthChange>();
  config_.baseUrl = BackendConfig::normalizeBaseUrl(config_.baseUrl);
  refreshTimer_.setSingleShot(true);
  connect(&refreshTimer_, &QTimer::timeout, this, &BackendClient::onRefreshTimer);
}

BackendClient::~BackendClient() = default;

QString BackendClient::storageKey() const {
  const QString host = QUrl(config_.baseUrl).host();
  return QStringLiteral("sb-%1-auth-token").arg(host.isEmpty() ? QStringLiteral("local") : host);
}

std::optional<AuthUser> BackendClient::currentUser() const {
  if (!session_) return std::nullopt;
  return session_->user;
}

QString BackendClient::currentUserId() const { return session_ ? session_->user.id : QString(); }

QMetaObject::Connection BackendClient::onAuthStateChange(QObject* context, std::function<void(const AuthChange&)> fn) {
  auto connection = connect(this, &BackendClient::authStateChanged, context, fn);
  if (initialized_) {
    QPointer<BackendClient> self(this);
    QTimer::singleShot(0, context, [self, fn]() {
      if (self) fn(AuthChange{AuthEvent::InitialSession, self->session_});
    });
  }
  return connection;
}

base::Task<std::optional<Session>> BackendClient::readStoredSession() {
  auto secrets = secrets_;
  std::optional<QByteArray> raw;
  try {
    raw = co_await secrets->read(storageKey());
  } catch (...) {
    logError(QStringLiteral("[BackendClient] 读取已保存的会话失败: "), std::current_exception());
  }
  if (!raw) co_return std::nullopt;
  const auto json = base::parseJson(*raw);
  if (!json) co_return std::nullopt;
  co_return Session::fromJson(*json);
}

base::Task<> BackendClient::initialize() {
  if (initialized_ || initializing_) co_return;
  initializing_ = true;
  QPointer<BackendClient> self(this);
  std::optional<Session> stored = co_await readStoredSession();
  if (!self) co_return;
  session_ = stored;
  if (session_ && session_->isExpired(nowSeconds(), 10)) {
    try {
      co_await refreshShared();
    } catch (const NetworkError& e) {
      // Offline start: keep the stored session and try again later.
      base::logLine(QStringLiteral("[BackendClient] 启动时刷新会话失败，稍后重试: ") + e.message());
      if (self && options_.autoRefresh) refreshTimer_.start(kRetryAfterNetworkErrorMs);
    } catch (...) {
      // refreshShared already forgot a session the service refused.
    }
    if (!self) co_return;
  }
  initialized_ = true;
  initializing_ = false;
  scheduleRefresh();
  Q_EMIT authStateChanged(AuthChange{AuthEvent::InitialSession, session_});
}

void BackendClient::setSessionQuietly(std::optional<Session> session) {
  session_ = std::move(session);
  schedulePersist();
  scheduleRefresh();
}

void BackendClient::setSession(std::optional<Session> session, AuthEvent event) {
  setSessionQuietly(std::move(session));
  Q_EMIT authStateChanged(AuthChange{event, session_});
}

void BackendClient::schedulePersist() {
  ++persistWanted_;
  if (!persisting_) work_.spawn(persistLoop());
}

// Writes the latest session (or its removal) until the store matches; later changes
// made during a write are picked up by the next round, so the last state always wins.
base::Task<> BackendClient::persistLoop() {
  persisting_ = true;
  QPointer<BackendClient> self(this);
  auto secrets = secrets_;
  const QString key = storageKey();
  while (self && persistDone_ != persistWanted_) {
    const quint64 round = persistWanted_;
    const std::optional<Session> snapshot = session_;
    try {
      if (snapshot) co_await secrets->write(key, base::dumpJson(snapshot->toJson()));
      else co_await secrets->remove(key);
    } catch (...) {
      logError(QStringLiteral("[BackendClient] 保存会话失败: "), std::current_exception());
    }
    if (!self) co_return;
    persistDone_ = round;
  }
  if (self) persisting_ = false;
}

void BackendClient::scheduleRefresh() {
  refreshTimer_.stop();
  if (!options_.autoRefresh || !session_) return;
  const qint64 lifetime = session_->expiresIn > 0 ? session_->expiresIn : session_->expiresAt - nowSeconds();
  const qint64 margin = std::clamp<qint64>(lifetime / 2, 1, 60);
  const qint64 delay = qMax<qint64>(0, session_->expiresAt - margin - nowSeconds());
  refreshTimer_.start(static_cast<int>(qMin<qint64>(delay * 1000, 24LL * 3600 * 1000)));
}

void BackendClient::onRefreshTimer() {
  if (!session_) return;
  if (!session_->isExpired(nowSeconds(), std::clamp<qint64>(session_->expiresIn / 2, 1, 60))) {
    scheduleRefresh();
    return;
  }
  work_.spawn([](BackendClient* self) -> base::Task<> {
    try {
      co_await self->refreshShared();
    } catch (...) {
      // The session survives what did not refuse it (no network, a failing service).
      if (self->session_) self->refreshTimer_.start(kRetryAfterNetworkErrorMs);
    }
  }(this));
}

base::Task<std::optional<Session>> BackendClient::validSession() {
  if (!session_) co_return std::nullopt;
  // A copy: co_return of a non-const lvalue moves from it.
  if (!session_->isExpired(nowSeconds(), 10)) co_return std::optional<Session>(session_);
  co_return co_await refreshShared();
}

// One refresh at a time: callers that arrive while one runs wait for its outcome.
base::Task<Session> BackendClient::refreshShared() {
  QPointer<BackendClient> self(this);
  if (refreshing_) {
    co_await base::nextSignal(this, &BackendClient::refreshSettled);
    if (!self) throw NetworkError(QStringLiteral("client closed"));
    if (lastRefreshError_) std::rethrow_exception(lastRefreshError_);
    if (!session_) throw AuthError(400, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
    co_return Session(*session_);
  }
  if (!session_) throw AuthError(400, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
  refreshing_ = true;
  lastRefreshError_ = nullptr;
  const Session current = *session_;
  std::exception_ptr error;
  std::optional<Session> fresh;
  bool refused = false;
  try {
    // Another window of this process may have refreshed the same session already.
    auto stored = co_await readStoredSession();
    if (stored && stored->user.id == current.user.id && stored->refreshToken != current.refreshToken &&
        stored->expiresAt >= current.expiresAt && !stored->isExpired(nowSeconds(), 10)) {
      fresh = stored;
    } else {
      fresh = co_await refreshWith(current);
    }
  } catch (const AuthError& e) {
    error = std::current_exception();
    // Only a 4xx answer refuses the refresh token; a failing service is retried later.
    refused = e.status() >= 400 && e.status() < 500;
  } catch (...) {
    error = std::current_exception();
  }
  if (refused && self) {
    // A rotation by another window shows up in the store; otherwise the session is gone.
    auto stored = co_await readStoredSession();
    if (stored && stored->refreshToken != current.refreshToken && stored->user.id == current.user.id) {
      try {
        fresh = co_await refreshWith(*stored);
        error = nullptr;
        refused = false;
      } catch (const AuthError& e) {
        error = std::current_exception();
        refused = e.status() >= 400 && e.status() < 500;
      } catch (...) {
        error = std::current_exception();
        refused = false;
      }
    }
  }
  if (!self) throw NetworkError(QStringLiteral("client closed"));
  refreshing_ = false;
  if (fresh) {
    setSession(fresh, AuthEvent::TokenRefreshed);
  } else if (error) {
    lastRefreshError_ = error;
    if (refused && session_ && session_->refreshToken == current.refreshToken) {
      logError(QStringLiteral("[BackendClient] 会话已失效: "), error);
      setSession(std::nullopt, AuthEvent::SignedOut);
    }
  }
  Q_EMIT refreshSettled();
  if (error) std::rethrow_exception(error);
  co_return *fresh;
}

base::Task<Session> BackendClient::refreshWith(Session current) {
  Json body;
  body["refresh_token"] = base::toStd(current.refreshToken);
  const Json answer = co_await authCall("POST", QStringLiteral("/token?grant_type=refresh_token"), body, {});
  auto session = Session::fromJson(answer);
  if (!session) throw AuthError(500, QStringLiteral("unexpected_failure"), QStringLiteral("Invalid session in response"));
  co_return *session;
}

QString BackendClient::requireAccessToken() const {
  if (!session_) throw AuthError(401, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
  return session_->accessToken;
}

base::Task<Json> BackendClient::authCall(QByteArray method, QString pathAndQuery, Json body, QString bearer) {
  HttpRequest r;
  r.method = method;
  r.url = QUrl(config_.baseUrl + QStringLiteral("/auth/v1") + pathAndQuery);
  r.headers = {{"apikey", config_.anonKey.toUtf8()},
               {"Authorization", "Bearer " + (bearer.isEmpty() ? config_.anonKey : bearer).toUtf8()},
               {"Content-Type", "application/json"}};
  if (!body.is_null()) r.body = base::dumpJson(body);
  const HttpResponse res = co_await transport_.send(r);
  if (res.networkError) throw NetworkError(res.errorText);
  const auto json = base::parseJson(res.body);
  if (res.status >= 400) {
    const Json e = json ? *json : Json::object();
    QString message = base::jsonString(e, "msg");
    if (message.isEmpty()) message = base::jsonString(e, "message");
    if (message.isEmpty()) message = base::jsonString(e, "error_description");
    if (message.isEmpty()) message = base::jsonString(e, "error");
    if (message.isEmpty()) message = QStringLiteral("Request failed with status %1").arg(res.status);
    QString code = base::jsonString(e, "error_code");
    if (code.isEmpty()) code = base::jsonString(e, "error");
    throw AuthError(res.status, code, message);
  }
  co_return json ? *json : Json::object();
}

base::Task<HttpResponse> BackendClient::request(QByteArray method, QString path, QByteArray body,
                                                HeaderList extraHeaders, int timeoutMs) {
  const std::optional<Session> session = co_await validSession();
  HttpRequest r;
  r.method = method;
  r.url = QUrl(config_.baseUrl + path);
  r.headers = {{"apikey", config_.anonKey.toUtf8()},
               {"Authorization", "Bearer " + (session ? session->accessToken : config_.anonKey).toUtf8()}};
  r.headers += extraHeaders;
  r.body = body;
  r.timeoutMs = timeoutMs;
  HttpResponse res = co_await transport_.send(r);
  if (res.networkError) throw NetworkError(res.errorText);
  co_return res;
}

TableQuery BackendClient::from(const QString& table) { return TableQuery(*this, table); }

StorageBucket BackendClient::storage(const QString& bucket) { return StorageBucket(*this, bucket); }

base::Task<Json> BackendClient::rpc(QString function, Json params) {
  const HeaderList headers{{"Content-Type", "application/json"}};
  const HttpResponse res =
      co_await request(QByteArray("POST"), QStringLiteral("/rest/v1/rpc/") + function, base::dumpJson(params), headers);
  throwIfApiError(res);
  if (res.body.trimmed().isEmpty()) co_return Json(nullptr);
  auto json = base::parseJson(res.body);
  co_return json ? *json : Json(nullptr);
}

bool BackendClient::handleCallbackLink(const QString& link) {
  const QUrl url(link.trimmed());
  if (url.scheme().compare(callbackScheme(), Qt::CaseInsensitive) != 0) return false;
  const QUrlQuery query(url);
  const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
  const QString error = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
  if (!error.isEmpty()) {
    base::logLine(QStringLiteral("[BackendClient] 登录回调返回错误: ") + error);
    return true;
  }
  if (code.isEmpty()) return true;
  work_.spawn([](BackendClient* self, QString code) -> base::Task<> {
    try {
      co_await self->exchangeCodeForSession(code);
    } catch (...) {
      logError(QStringLiteral("[BackendClient] 登录回调换取会话失败: "), std::current_exception());
    }
  }(this, code));
  return true;
}

}  // namespace hz::net

#include "moc_backend_client.cpp"
