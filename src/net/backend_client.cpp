/*
 * Holds one auth session in memory, mirrors it to a secret store and renews it before it expires.
 * initialize() starts restore(), which reads the store and announces InitialSession; later changes
 * pass through setSession() or its quiet form, which replace session_, queue a write and re-arm
 * the refresh timer. Writes run in one persistLoop() at a time and refreshes in one
 * refreshShared(), with other callers waiting on signals for the outcome. request() gets a valid
 * session before it sends, whereas authCall() takes its bearer from the caller. Across an await
 * the client may be destroyed or session_ may change.
 */
#include "net/backend_client.h"

#include "base/await.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "net/backend_data.h"
#include "platform/preference_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QPointer>
#include <QUrlQuery>

#include <algorithm>

namespace hz::net {

using base::Json;

namespace {

// The pause before another refresh after one that failed without ending the session.
constexpr int kRetryAfterNetworkErrorMs = 10000;
constexpr int kLongestStoreRetryMs = 60000;

void logError(const QString& prefix, std::exception_ptr error) {
  base::logLine(prefix + base::describeException(error));
}

}  // namespace

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// Expiry checks and refresh delays read the time here, so a clock given in the options drives
// both.
qint64 BackendClient::now() const { return options_.clock ? options_.clock() : nowSeconds(); }

BackendClient::BackendClient(BackendConfig config, HttpTransport& transport, std::shared_ptr<SecretStore> secrets,
                             QObject* parent)
    : BackendClient(std::move(config), transport, std::move(secrets), Options{}, parent) {}

BackendClient::BackendClient(BackendConfig config, HttpTransport& transport, std::shared_ptr<SecretStore> secrets,
                             Options options, QObject* parent)
    : QObject(parent), config_(std::move(config)), transport_(transport), secrets_(std::move(secrets)),
      options_(options) {
  qRegisterMetaType<hz::net::AuthChange>();
  // Must come before any use of the URL: storageKey() derives the store entry from it, and the
  // request methods append their paths to it directly.
  config_.baseUrl = BackendConfig::normalizeBaseUrl(config_.baseUrl);
  refreshTimer_.setSingleShot(true);
  connect(&refreshTimer_, &QTimer::timeout, this, &BackendClient::onRefreshTimer);
  restoreRetry_.setSingleShot(true);
  connect(&restoreRetry_, &QTimer::timeout, this, &BackendClient::retryRestore);
  persistRetry_.setSingleShot(true);
  // flushSession() may already have started a new loop when this timer fires. The check keeps two
  // loops from writing the same entry at once.
  connect(&persistRetry_, &QTimer::timeout, this, [this]() {
    if (persistBlocked_ && !persisting_) work_.spawn(persistLoop());
  });
}

BackendClient::~BackendClient() = default;

// Sessions of different hosts get separate entries: host "api" gives "sb-api-auth-token". Only the
// host counts, so URLs that differ in port or path share an entry. With another format, sessions
// saved earlier would not be found.
QString BackendClient::storageKey() const {
  const QString host = QUrl(config_.baseUrl).host();
  return QStringLiteral("sb-%1-auth-token").arg(host.isEmpty() ? QStringLiteral("local") : host);
}

std::optional<AuthUser> BackendClient::currentUser() const {
  if (!session_) return std::nullopt;
  return session_->user;
}

QString BackendClient::currentUserId() const { return session_ ? session_->user.id : QString(); }

// A listener added before the restore has finished gets InitialSession from restore(). One added
// later would miss it, so it is called from the event loop, after the connection has been
// returned, with the session held at that moment. Destroying the context cancels both.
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

// Keeps "cannot be read now" apart from "nothing there". SecretStoreUnavailable passes through to
// the caller; any other failure, a missing entry or invalid JSON ends as nullopt.
base::Task<std::optional<Session>> BackendClient::readStoredSession() {
  // The local shared_ptr keeps the store alive during the read even if the client is destroyed
  // meanwhile.
  auto secrets = secrets_;
  std::optional<QByteArray> raw;
  try {
    raw = co_await secrets->read(storageKey());
  } catch (const SecretStoreUnavailable&) {
    throw;
  } catch (...) {
    logError(QStringLiteral("[BackendClient] 读取已保存的会话失败: "), std::current_exception());
  }
  if (!raw) co_return std::nullopt;
  const auto json = base::parseJson(*raw);
  if (!json) co_return std::nullopt;
  co_return Session::fromJson(*json);
}

namespace {

const QString kSignedOutKey = QStringLiteral("auth_signed_out_sessions");

// The preferences receive this digest, 64 hex characters, and not the token itself, which could
// still be used to refresh.
QString tokenDigest(const QString& refreshToken) {
  return QString::fromLatin1(QCryptographicHash::hash(refreshToken.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace

// Remembers a sign-out apart from the secret store, which may be locked just then. A token already
// listed is not added again, and a ninth mark pushes out the oldest.
void BackendClient::markSignedOut(const QString& refreshToken) {
  if (!options_.prefs || refreshToken.isEmpty()) return;
  QStringList marks = options_.prefs->getStringList(kSignedOutKey).value_or(QStringList());
  const QString digest = tokenDigest(refreshToken);
  if (marks.contains(digest)) return;
  marks << digest;
  while (marks.size() > 8) marks.removeFirst();
  options_.prefs->setStringList(kSignedOutKey, marks);
}

bool BackendClient::isMarkedSignedOut(const QString& refreshToken) const {
  if (!options_.prefs) return false;
  return options_.prefs->getStringList(kSignedOutKey).value_or(QStringList()).contains(tokenDigest(refreshToken));
}

// persistLoop() calls this once the entry has been removed from the store; until then the marks
// are what stops restore() from reviving the session.
void BackendClient::clearSignedOutMarks() {
  if (options_.prefs && options_.prefs->containsKey(kSignedOutKey)) options_.prefs->remove(kSignedOutKey);
}

// Starts the restore once, then waits until it has finished, the store turns out to be locked, or
// waitMs has passed. A negative waitMs sets no time limit. Returning does not mean the session is
// known: after a timeout or with a locked store the restore completes later.
base::Task<> BackendClient::initialize(int waitMs) {
  if (!restoreStarted_) {
    restoreStarted_ = true;
    work_.spawn(restore());
  }
  if (initialized_ || storeLocked_) co_return;
  QPointer<BackendClient> self(this);
  bool expired = false;
  std::unique_ptr<QTimer> deadline;
  if (waitMs >= 0) {
    deadline = std::make_unique<QTimer>();
    deadline->setSingleShot(true);
    // The loop below sleeps on restoreStateChanged, so the deadline has to emit it to wake the
    // loop. Other waiters woken by this check their own conditions and go back to waiting.
    connect(deadline.get(), &QTimer::timeout, this, [this, &expired]() {
      expired = true;
      Q_EMIT restoreStateChanged();
    });
    deadline->start(waitMs);
  }
  while (self && !initialized_ && !storeLocked_ && !expired) co_await base::nextSignal(this, &BackendClient::restoreStateChanged);
}

// Setting restoreStarted_ here keeps a later initialize() from starting a second restore beside
// this one.
void BackendClient::retryRestore() {
  restoreRetry_.stop();
  if (initialized_ || restoring_) return;
  restoreStarted_ = true;
  work_.spawn(restore());
}

// The first delay is storeRetryMs, then it doubles up to the cap: 1000, 2000, 4000 and so on to
// 32000, then 60000. Each timer has its own delay variable, and a success sets it back to 0 so
// that the next failure starts short again.
void BackendClient::scheduleStoreRetry(QTimer& timer, int& delayMs) {
  delayMs = delayMs <= 0 ? std::max(1, options_.storeRetryMs) : std::min(delayMs * 2, kLongestStoreRetryMs);
  timer.start(delayMs);
}

// Reads the stored session once; a store that cannot be read keeps the client waiting
// (and says so) instead of treating it as empty.
base::Task<> BackendClient::restore() {
  restoring_ = true;
  std::optional<Session> stored;
  bool fromStore = true;
  try {
    stored = co_await readStoredSession();
  } catch (const SecretStoreUnavailable& e) {
    if (e.unsaved) {
      // Another window of this process signed in while the store was locked: share its session.
      fromStore = false;
      // unsaved is an optional inside an optional. The outer one says that a state is known; an
      // empty inner one means there is no session, so stored stays empty and the client starts
      // signed out.
      if (*e.unsaved) {
        if (const auto json = base::parseJson(**e.unsaved)) stored = Session::fromJson(*json);
      }
    } else {
      restoring_ = false;
      // Ends the wait in initialize() while initialized_ stays false. No InitialSession goes out
      // yet, since whether a user is signed in is still unknown.
      storeLocked_ = true;
      base::logLine(QStringLiteral("[BackendClient] 系统钥匙串暂不可读，保留已保存的登录状态，稍后重试"));
      scheduleStoreRetry(restoreRetry_, restoreRetryMs_);
      Q_EMIT restoreStateChanged();
      co_return;
    }
  }
  restoreRetryMs_ = 0;
  storeLocked_ = false;
  // Records what the store really holds. A session taken from e.unsaved is not there yet, and
  // refreshShared() relies on that difference when the store is locked.
  if (fromStore) tokenInStore_ = stored ? std::optional<QString>(stored->refreshToken) : std::nullopt;
  if (stored && isMarkedSignedOut(stored->refreshToken)) {
    // Signed out here while the store could not forget it: forget it now.
    base::logLine(QStringLiteral("[BackendClient] 已退出的会话仍在钥匙串中，现予删除"));
    stored.reset();
    // session_ must be empty before schedulePersist(), because the loop removes the entry only
    // when its snapshot holds no session.
    session_.reset();
    schedulePersist();
  }
  session_ = stored;
  // The refresh is awaited before InitialSession goes out, so that event carries the renewed
  // session, or none if the service refused it. Listeners can therefore see TokenRefreshed or
  // SignedOut before InitialSession.
  if (session_ && session_->isExpired(now(), 10)) {
    try {
      co_await refreshShared();
    } catch (const NetworkError& e) {
      // Offline start: keep the stored session and try again later.
      base::logLine(QStringLiteral("[BackendClient] 启动时刷新会话失败，稍后重试: ") + e.message());
      if (options_.autoRefresh) refreshTimer_.start(kRetryAfterNetworkErrorMs);
    } catch (...) {
      // refreshShared already forgot a session the service refused; a store that cannot
      // take a new token keeps the old one until it can.
      if (session_ && options_.autoRefresh) refreshTimer_.start(kRetryAfterNetworkErrorMs);
    }
  }
  restoring_ = false;
  initialized_ = true;
  scheduleRefresh();
  Q_EMIT authStateChanged(AuthChange{AuthEvent::InitialSession, session_});
  Q_EMIT restoreStateChanged();
}

// The assignment comes first because both calls below work from session_: one writes it, the other
// computes the timer from its expiry.
void BackendClient::setSessionQuietly(std::optional<Session> session) {
  session_ = std::move(session);
  schedulePersist();
  scheduleRefresh();
}

// The signal goes out last, so listeners find session_ replaced and the timer set.
void BackendClient::setSession(std::optional<Session> session, AuthEvent event) {
  setSessionQuietly(std::move(session));
  Q_EMIT authStateChanged(AuthChange{event, session_});
}

// persistWanted_ counts requested states and persistDone_ holds the last one written; they are
// equal when the store is up to date. A running loop notices the higher count by itself and needs
// no second one.
void BackendClient::schedulePersist() {
  ++persistWanted_;
  if (!persisting_) work_.spawn(persistLoop());
}

// Writes the latest session (or its removal) until the store matches; later changes
// made during a write are picked up by the next round, so the last state always wins. A
// store that cannot take it is tried again later and at exit; nothing falls back to a copy
// that a restart would not find.
base::Task<> BackendClient::persistLoop() {
  persisting_ = true;
  persistBlocked_ = false;
  persistRetry_.stop();
  auto secrets = secrets_;
  const QString key = storageKey();
  while (persistDone_ != persistWanted_) {
    // The number and the session are taken together, before the write suspends. If the count is 5
    // here and a change during the write raises it to 6, persistDone_ becomes 5 and the loop runs
    // again with the newer session.
    const quint64 round = persistWanted_;
    const std::optional<Session> snapshot = session_;
    bool blocked = false;
    try {
      if (snapshot) co_await secrets->write(key, base::dumpJson(snapshot->toJson()));
      else co_await secrets->remove(key);
    } catch (...) {
      logError(QStringLiteral("[BackendClient] 保存会话失败，稍后重试: "), std::current_exception());
      blocked = true;
    }
    if (blocked) {
      // Leaving the loop keeps persistDone_ behind persistWanted_, so the state still counts as
      // unsaved and the retry timer or flushSession() picks it up.
      persistBlocked_ = true;
      scheduleStoreRetry(persistRetry_, persistRetryMs_);
      break;
    }
    persistRetryMs_ = 0;
    persistDone_ = round;
    tokenInStore_ = snapshot ? std::optional<QString>(snapshot->refreshToken) : std::nullopt;
    // The marks go only if the removal is still the latest wanted state. If something changed
    // during the removal, a later round decides.
    if (!snapshot && round == persistWanted_) clearSignedOutMarks();
  }
  persisting_ = false;
  Q_EMIT persistSettled();
}

// Gives a blocked write an immediate new attempt instead of waiting for its timer, then waits
// until the session is saved, the time is up, or the store has refused again. It returns nothing,
// so a caller that needs the outcome has to ask isSessionSaved().
base::Task<> BackendClient::flushSession(int waitMs) {
  if (persistBlocked_ && !persisting_) work_.spawn(persistLoop());
  if (isSessionSaved()) co_return;
  QPointer<BackendClient> self(this);
  bool expired = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  connect(&deadline, &QTimer::timeout, this, [this, &expired]() {
    expired = true;
    Q_EMIT persistSettled();
  });
  deadline.start(std::max(0, waitMs));
  while (self && !expired && !isSessionSaved() && (persisting_ || !persistBlocked_))
    co_await base::nextSignal(this, &BackendClient::persistSettled);
}

// Replaces any earlier timer, so there is at most one planned refresh; without a session or with
// autoRefresh off there is none.
void BackendClient::scheduleRefresh() {
  refreshTimer_.stop();
  if (!options_.autoRefresh || !session_) return;
  const qint64 lifetime = session_->expiresIn > 0 ? session_->expiresIn : session_->expiresAt - now();
  // Refreshes up to 60 seconds early, but for short lifetimes no earlier than halfway: 3600 s
  // gives a margin of 60, 20 s gives 10. A lifetime of 1 s halves to 0 and is raised to 1.
  const qint64 margin = std::clamp<qint64>(lifetime / 2, 1, 60);
  const qint64 delay = qMax<qint64>(0, session_->expiresAt - margin - now());
  // The cap of 24 hours, 86400000 ms, keeps the value within an int. For a longer-lived token the
  // timer fires early, and onRefreshTimer() finds it still valid and plans again.
  refreshTimer_.start(static_cast<int>(qMin<qint64>(delay * 1000, 24LL * 3600 * 1000)));
}

void BackendClient::onRefreshTimer() {
  if (!session_) return;
  if (!session_->isExpired(now(), std::clamp<qint64>(session_->expiresIn / 2, 1, 60))) {
    scheduleRefresh();
    return;
  }
  // The client is passed as a parameter because parameters are copied into the coroutine frame. A
  // capture would belong to the lambda object, which is gone after this statement while the
  // coroutine may still be suspended.
  work_.spawn([](BackendClient* self) -> base::Task<> {
    try {
      co_await self->refreshShared();
    } catch (...) {
      // The session survives what did not refuse it (no network, a failing service, a
      // secret store that could not keep the new token).
      if (self->session_) self->refreshTimer_.start(kRetryAfterNetworkErrorMs);
    }
  }(this));
}

// Gives nullopt only when nobody is signed in. A failed refresh throws, so request() does not fall
// back to the anon key for a user whose token could not be renewed.
base::Task<std::optional<Session>> BackendClient::validSession() {
  if (!session_) co_return std::nullopt;
  // A copy: co_return of a non-const lvalue moves from it.
  if (!session_->isExpired(now(), 10)) co_return std::optional<Session>(session_);
  co_return co_await refreshShared();
}

// One refresh at a time: callers that arrive while one runs wait for its outcome. A token
// the secret store holds is rotated only when the store can be read: a rotation whose new
// token cannot be saved would leave a revoked one for the next start.
base::Task<Session> BackendClient::refreshShared() {
  QPointer<BackendClient> self(this);
  if (refreshing_) {
    co_await base::nextSignal(this, &BackendClient::refreshSettled);
    // Checked before any member is read, since the wait can also end with the client gone. After
    // that a waiter gets the same error as the caller that ran the refresh, or the session it left
    // behind.
    if (!self) throw NetworkError(QStringLiteral("client closed"));
    if (lastRefreshError_) std::rethrow_exception(lastRefreshError_);
    if (!session_) throw AuthError(400, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
    co_return Session(*session_);
  }
  if (!session_) throw AuthError(400, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
  refreshing_ = true;
  lastRefreshError_ = nullptr;
  // A fixed copy to compare with after the awaits, during which session_ may be replaced by a
  // sign-in or emptied by a sign-out.
  const Session current = *session_;
  std::exception_ptr error;
  std::optional<Session> fresh;
  bool refused = false;
  try {
    // Another window of this process may have refreshed the same session already.
    std::optional<Session> stored;
    try {
      stored = co_await readStoredSession();
    } catch (const SecretStoreUnavailable&) {
      // With the store locked, a refresh goes ahead only if the store holds another token or none,
      // for example when this session has not been written yet.
      if (tokenInStore_ && *tokenInStore_ == current.refreshToken) throw;
      // The store does not hold this token: rotating it cannot break the next start.
    }
    // The stored session is adopted without a request only if it is the same user's, has a
    // different token, expires no earlier and is still valid beyond the 10 second margin.
    // Otherwise the current token is rotated.
    if (stored && stored->user.id == current.user.id && stored->refreshToken != current.refreshToken &&
        stored->expiresAt >= current.expiresAt && !stored->isExpired(now(), 10)) {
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
  // Reached for a 400 but not for a 503 or a network failure. The store is read again because
  // another window may have rotated the token after the first read.
  if (refused && self) {
    // A rotation by another window shows up in the store; otherwise the session is gone.
    std::optional<Session> stored;
    try {
      stored = co_await readStoredSession();
    } catch (...) {
    }
    // The expiry is not compared here, unlike above, because the stored token is rotated at once
    // rather than used as it is.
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
    // Signs out only if the refused token is still the current one. A user who signed in again
    // during the request keeps the new session.
    if (refused && session_ && session_->refreshToken == current.refreshToken) {
      logError(QStringLiteral("[BackendClient] 会话已失效: "), error);
      setSession(std::nullopt, AuthEvent::SignedOut);
    }
  }
  // Must follow the changes to session_ and lastRefreshError_, because the waiters read both as
  // soon as they wake.
  Q_EMIT refreshSettled();
  if (error) std::rethrow_exception(error);
  co_return *fresh;
}

// Only talks to the service and leaves session_ alone; refreshShared() stores the result. The
// empty bearer selects the anon key, as the access token may have expired already.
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

// Does not call validSession(): refreshWith() comes through here, and a refresh waiting for itself
// would not end. An empty bearer means the anon key, and a null body sends none.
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
    // The first non-empty field wins. {"error":"invalid_grant","error_description":"expired"}
    // gives the message "expired" and, through the fallback below, the code "invalid_grant". A
    // body that is not JSON ends with the status text.
    QString message = base::jsonString(e, "msg");
    if (message.isEmpty()) message = base::jsonString(e, "message");
    if (message.isEmpty()) message = base::jsonString(e, "error_description");
    if (message.isEmpty()) message = base::jsonString(e, "error");
    if (message.isEmpty()) message = QStringLiteral("Request failed with status %1").arg(res.status);
    QString code = base::jsonString(e, "error_code");
    if (code.isEmpty()) code = base::jsonString(e, "error");
    throw AuthError(res.status, code, message);
  }
  // A success with an empty or non-JSON body becomes {}, so calls that ignore the answer, such as
  // the logout, do not fail on it.
  co_return json ? *json : Json::object();
}

// Throws for network failures and failed refreshes, but returns HTTP error statuses as they are;
// the caller has to check them, as rpc() does with throwIfApiError(). The path is appended to the
// base URL unchanged and so needs its leading slash.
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
  // A function that returns nothing gives a null Json, and so does a body that does not parse; a
  // caller cannot tell the two apart.
  if (res.body.trimmed().isEmpty()) co_return Json(nullptr);
  auto json = base::parseJson(res.body);
  co_return json ? *json : Json(nullptr);
}

// The result says whether the link belongs to this application, not whether the sign-in worked: an
// error link or one without a code also gives true. The exchange runs on after the return and
// reports through signals.
bool BackendClient::handleCallbackLink(const QString& link) {
  const QUrl url(link.trimmed());
  if (url.scheme().compare(callbackScheme(), Qt::CaseInsensitive) != 0) return false;
  const QUrlQuery query(url);
  const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
  const QString error = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
  if (!error.isEmpty()) {
    base::logLine(QStringLiteral("[BackendClient] 登录回调返回错误: ") + error);
    // The exchange will not run for this attempt, so the link is ended here: the verifier is
    // dropped and the waiting side receives the error text.
    if (linkPending_) {
      linkPending_ = false;
      pkceVerifier_.clear();
      Q_EMIT identityLinkSettled(error);
    }
    return true;
  }
  if (code.isEmpty()) return true;
  work_.spawn([](BackendClient* self, QString code) -> base::Task<> {
    // Read before the exchange, so that the attempt is reported as a link even if the flag changes
    // meanwhile. The flag itself has to stay set until the exchange ends, because
    // exchangeCodeForSession() checks it after its request.
    const bool linking = self->linkPending_;
    QString failure;
    try {
      co_await self->exchangeCodeForSession(code);
    } catch (const AuthError& e) {
      failure = e.message();
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) base::logLine(QStringLiteral("[BackendClient] 登录回调换取会话失败: ") + failure);
    // An empty failure text tells the receiver that the link succeeded. The flag is lowered before
    // the signal, so a listener can start another link at once.
    if (linking) {
      self->linkPending_ = false;
      Q_EMIT self->identityLinkSettled(failure);
    }
  }(this, code));
  return true;
}

}  // namespace hz::net

#include "moc_backend_client.cpp"
