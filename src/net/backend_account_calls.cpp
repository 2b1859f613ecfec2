// Calls of BackendClient on the signed-in account: verifications that must stay with that
// account, re-authentication, and linking another identity.
#include "net/backend_client.h"

#include "base/await.h"
#include "base/log.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace hz::net {

using base::Json;
using base::toStd;

namespace {

AuthError userMismatch() {
  return AuthError(403, QStringLiteral("user_mismatch"), QStringLiteral("Verification belongs to another user"));
}

// The URL-safe alphabet without padding, as PKCE wants it: 48 bytes become 64 characters, a
// 32-byte hash 43.
QString base64Url(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

// Hands the new session to the caller without installing it in the client. The caller has to
// either adopt it with setSession or end it with endForeignSession. The strings are taken by value
// so that they live in the coroutine across the wait.
base::Task<Session> BackendClient::verifyWithoutSignIn(OtpType type, QString emailOrPhone, QString token) {
  Json body;
  body["type"] = toStd(otpTypeName(type));
  body["token"] = toStd(token);
  body[otpTakesPhone(type) ? "phone" : "email"] = toStd(emailOrPhone);
  const Json answer = co_await authCall("POST", QStringLiteral("/verify"), body, {});
  auto session = Session::fromJson(answer);
  if (!session) throw AuthError(500, QStringLiteral("unexpected_failure"), QStringLiteral("Invalid session in response"));
  co_return *session;
}

// Signs out only the session of the given token, which is passed explicitly so that the client's
// own session is not the one ended. A failure is logged and swallowed; otherwise it would replace
// the result or the mismatch error of the calling method.
base::Task<> BackendClient::endForeignSession(QString accessToken) {
  try {
    co_await authCall("POST", QStringLiteral("/logout?scope=local"), nullptr, accessToken);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[BackendClient] 结束临时会话失败: ") + QString::fromUtf8(e.what()));
  }
}

base::Task<AuthUser> BackendClient::verifyOtpForCurrentUser(OtpType type, QString emailOrPhone, QString token) {
  QPointer<BackendClient> self(this);
  // Remembered before the request, because the signed-in account can change while the answer is
  // awaited.
  const QString userId = currentUserId();
  if (userId.isEmpty()) throw AuthError(401, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
  const Session session = co_await verifyWithoutSignIn(type, emailOrPhone, token);
  if (session.user.id != userId || !self || currentUserId() != userId) {
    co_await endForeignSession(session.accessToken);
    throw userMismatch();
  }
  // The account is the same as before, only its session and data are new, hence UserUpdated and
  // not SignedIn.
  setSession(session, AuthEvent::UserUpdated);
  co_return session.user;
}

// Proves the password by a real password sign-in, whose session is then discarded; the client's
// current session stays. The email is used when the account has one, otherwise the phone.
base::Task<> BackendClient::reauthenticateWithPassword(QString password) {
  const auto user = currentUser();
  if (!user) throw AuthError(401, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
  Json body;
  if (!user->email.isEmpty()) body["email"] = toStd(user->email);
  else body["phone"] = toStd(user->phone);
  body["password"] = toStd(password);
  const Json answer = co_await authCall("POST", QStringLiteral("/token?grant_type=password"), body, {});
  const auto session = Session::fromJson(answer);
  if (!session) throw AuthError(500, QStringLiteral("unexpected_failure"), QStringLiteral("Invalid session in response"));
  // The proof is all that was wanted: the extra session ends at once.
  co_await endForeignSession(session->accessToken);
  // Compared only after the extra session was ended, so a mismatch leaves no session behind
  // either.
  if (session->user.id != user->id) throw userMismatch();
}

base::Task<> BackendClient::sendReauthenticationCode() {
  const auto user = currentUser();
  if (!user) throw AuthError(401, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
  Json body;
  if (!user->email.isEmpty()) body["email"] = toStd(user->email);
  else body["phone"] = toStd(user->phone);
  // Keeps the service from creating an account when the address is unknown to it.
  body["create_user"] = false;
  body["data"] = Json::object();
  co_await authCall("POST", QStringLiteral("/otp"), body, {});
}

// Counterpart of sendReauthenticationCode: it chooses email or phone by the same rule, so the code
// is checked against the address it was sent to. The session that the check opens is ended,
// whoever it belongs to.
base::Task<> BackendClient::reauthenticateWithCode(QString code) {
  const auto user = currentUser();
  if (!user) throw AuthError(401, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
  const bool byEmail = !user->email.isEmpty();
  const Session session =
      co_await verifyWithoutSignIn(byEmail ? OtpType::Email : OtpType::Sms, byEmail ? user->email : user->phone, code);
  co_await endForeignSession(session.accessToken);
  if (session.user.id != user->id) throw userMismatch();
}

// Links a provider by the PKCE flow: ask the service for an authorisation address, open it in the
// browser, then wait until identityLinkSettled reports the outcome or `waitMs` has passed. The
// signal carries an error text; an empty one means success.
base::Task<AuthUser> BackendClient::linkIdentity(QString provider, QString redirectTo,
                                                 std::function<bool(const QUrl&)> openUrl, int waitMs) {
  QPointer<BackendClient> self(this);
  const auto session = co_await validSession();
  if (!session) throw AuthError(401, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
  QByteArray random(48, Qt::Uninitialized);
  // Fills the buffer in 32-bit words, so its size must stay a multiple of 4; 48 bytes are 12
  // words.
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(random.data()),
                                       reinterpret_cast<quint32*>(random.data() + random.size()));
  const QString verifier = base64Url(random);
  // Only this hash goes out with the request; the verifier itself stays in the client until the
  // code is exchanged.
  const QString challenge = base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("provider"), provider);
  // QUrlQuery takes its values already percent-encoded, so the address is encoded first to keep
  // its own separators out of this query.
  query.addQueryItem(QStringLiteral("redirect_to"), QString::fromUtf8(QUrl::toPercentEncoding(redirectTo)));
  query.addQueryItem(QStringLiteral("code_challenge"), challenge);
  query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("s256"));
  // Asks for the address in a JSON answer instead of a redirect, since it has to be opened in the
  // browser.
  query.addQueryItem(QStringLiteral("skip_http_redirect"), QStringLiteral("true"));
  const Json answer = co_await authCall(
      "GET", QStringLiteral("/user/identities/authorize?") + query.toString(QUrl::FullyEncoded), nullptr,
      session->accessToken);
  const QString url = base::jsonString(answer, "url");
  if (url.isEmpty()) throw AuthError(500, QStringLiteral("unexpected_failure"), QStringLiteral("No link address in response"));
  if (!self) throw NetworkError(QStringLiteral("client closed"));

  // Set before the browser opens, so that the state is ready when the user comes back. If opening
  // fails, both are taken back.
  pkceVerifier_ = verifier;
  linkPending_ = true;
  if (!openUrl || !openUrl(QUrl(url))) {
    linkPending_ = false;
    pkceVerifier_.clear();
    throw AuthError(0, QStringLiteral("client"), QStringLiteral("未能调起系统默认浏览器，请检查系统设置"));
  }
  QString outcome;
  bool ended = false;
  bool timedOut = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  connect(&deadline, &QTimer::timeout, this, [this, &timedOut]() {
    // The flag is set before the signal is emitted. The emission only wakes the wait below;
    // without the flag, its empty text would be taken for a successful link.
    timedOut = true;
    Q_EMIT identityLinkSettled(QString());
  });
  // Connected before the wait, so it runs first and `ended` is already set when the coroutine
  // resumes. The first outcome counts and later ones are ignored. It writes to locals of this
  // coroutine and is therefore disconnected before they go away.
  auto connection = connect(this, &BackendClient::identityLinkSettled, this, [&outcome, &ended, &timedOut](const QString& error) {
    if (ended || timedOut) return;
    ended = true;
    outcome = error;
  });
  // A negative wait is treated as 0 and times out at the next turn of the event loop.
  deadline.start(std::max(0, waitMs));
  while (self && !ended && !timedOut) co_await base::nextSignal(this, &BackendClient::identityLinkSettled);
  disconnect(connection);
  if (!self) throw NetworkError(QStringLiteral("client closed"));
  if (timedOut && !ended) {
    linkPending_ = false;
    pkceVerifier_.clear();
    throw NetworkError(QStringLiteral("timeout"));
  }
  if (!outcome.isEmpty()) throw AuthError(400, QStringLiteral("link_failed"), outcome);
  // Read again after the wait, so that the result is the user the client holds now and not the one
  // from before the link.
  const auto user = currentUser();
  if (!user) throw AuthError(401, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
  co_return *user;
}

}  // namespace hz::net
