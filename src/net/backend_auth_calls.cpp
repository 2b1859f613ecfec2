// The auth calls of BackendClient.
#include "net/backend_client.h"

#include "base/log.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace hz::net {

using base::Json;
using base::toStd;

// The returned names are what verifyOtp() sends as "type", so they must match the service's
// spelling. The switch has no default, which lets the compiler warn when an enumerator lacks a
// case; the last return serves a value outside the enumeration.
QString otpTypeName(OtpType type) {
  switch (type) {
    case OtpType::Email: return QStringLiteral("email");
    case OtpType::Recovery: return QStringLiteral("recovery");
    case OtpType::Sms: return QStringLiteral("sms");
    case OtpType::PhoneChange: return QStringLiteral("phone_change");
    case OtpType::EmailChange: return QStringLiteral("email_change");
    case OtpType::Signup: return QStringLiteral("signup");
    case OtpType::MagicLink: return QStringLiteral("magiclink");
  }
  return QStringLiteral("email");
}

// Decides which body field verifyOtp() fills with the account. PhoneChange gives "phone"; Signup,
// like the other email kinds, gives "email".
bool otpTakesPhone(OtpType type) { return type == OtpType::Sms || type == OtpType::PhoneChange; }

namespace {

// Tells the account kinds apart by the '@' alone and validates nothing: "a@b" goes out as an
// email, "+4912" as a phone, and an empty string also counts as a phone.
bool isEmail(const QString& account) { return account.contains(QLatin1Char('@')); }

QString withRedirect(const QString& path, const QString& redirectTo) {
  if (redirectTo.isEmpty()) return path;
  return path + (path.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) +
         QStringLiteral("redirect_to=") + QString::fromUtf8(QUrl::toPercentEncoding(redirectTo));
}

// For calls where success has to yield a session. An answer without one becomes an AuthError
// before any state changes; signUp() does not use this because a bare user is a valid answer
// there.
Session requireSession(const Json& answer) {
  auto session = Session::fromJson(answer);
  if (!session) throw AuthError(500, QStringLiteral("unexpected_failure"), QStringLiteral("Invalid session in response"));
  return *session;
}

// Uses '-' and '_' instead of '+' and '/' and drops the '=' padding, so the result fits into a
// query unescaped. 48 bytes give 64 characters, a 32-byte digest gives 43.
QString base64Url(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

// The strings are taken by value because the coroutine outlives the call expression; references
// could dangle after the first suspension.
base::Task<AuthResponse> BackendClient::signInWithPassword(QString emailOrPhone, QString password) {
  Json body;
  body[isEmail(emailOrPhone) ? "email" : "phone"] = toStd(emailOrPhone);
  body["password"] = toStd(password);
  // The client can be destroyed while the request is under way, so it is watched from before the
  // await. The caller still gets the session then, but nothing is stored or signalled.
  QPointer<BackendClient> self(this);
  const Json answer = co_await authCall("POST", QStringLiteral("/token?grant_type=password"), body, {});
  const Session session = requireSession(answer);
  if (self) setSession(session, AuthEvent::SignedIn);
  co_return AuthResponse{session, session.user};
}

// The answer has two accepted shapes. With a session the user is signed in at once; otherwise the
// answer is read as a bare user, the response carries no session and the client's state stays as
// it was.
base::Task<AuthResponse> BackendClient::signUp(QString emailOrPhone, QString password, Json data) {
  Json body;
  body[isEmail(emailOrPhone) ? "email" : "phone"] = toStd(emailOrPhone);
  body["password"] = toStd(password);
  // Null, an array or a plain value is replaced by {}, so the service receives an object in every
  // case.
  body["data"] = data.is_object() ? data : Json::object();
  QPointer<BackendClient> self(this);
  const Json answer = co_await authCall("POST", QStringLiteral("/signup"), body, {});
  if (auto session = Session::fromJson(answer)) {
    if (self) setSession(*session, AuthEvent::SignedIn);
    co_return AuthResponse{*session, session->user};
  }
  co_return AuthResponse{std::nullopt, AuthUser::fromJson(answer)};
}

// Only asks for a code to be sent, so session_ is not touched; the session comes later from
// verifyOtp(). If both email and phone are set, the email wins and the phone is not sent.
base::Task<> BackendClient::signInWithOtp(OtpRequest request) {
  Json body;
  if (!request.email.isEmpty()) body["email"] = toStd(request.email);
  else body["phone"] = toStd(request.phone);
  body["create_user"] = request.shouldCreateUser;
  body["data"] = request.data.is_object() ? request.data : Json::object();
  co_await authCall("POST", withRedirect(QStringLiteral("/otp"), request.emailRedirectTo), body, {});
}

base::Task<AuthResponse> BackendClient::verifyOtp(OtpType type, QString emailOrPhone, QString token) {
  Json body;
  body["type"] = toStd(otpTypeName(type));
  body["token"] = toStd(token);
  body[otpTakesPhone(type) ? "phone" : "email"] = toStd(emailOrPhone);
  QPointer<BackendClient> self(this);
  const Json answer = co_await authCall("POST", QStringLiteral("/verify"), body, {});
  const Session session = requireSession(answer);
  // A recovery code emits two events in this order: SignedIn from setSession(), then
  // PasswordRecovery. A listener that opens a new-password form on the second one therefore finds
  // the session in place for updateUser().
  if (self) {
    setSession(session, AuthEvent::SignedIn);
    if (type == OtpType::Recovery) Q_EMIT authStateChanged(AuthChange{AuthEvent::PasswordRecovery, session_});
  }
  co_return AuthResponse{session, session.user};
}

base::Task<> BackendClient::resetPasswordForEmail(QString email, QString redirectTo) {
  Json body;
  body["email"] = toStd(email);
  co_await authCall("POST", withRedirect(QStringLiteral("/recover"), redirectTo), body, {});
}

// Sends only the attributes that are set. An optional that holds an empty string counts as set and
// is sent as "", so a caller must leave a field unset to keep its old value.
base::Task<AuthUser> BackendClient::updateUser(UserAttributes attributes) {
  QPointer<BackendClient> self(this);
  const auto session = co_await validSession();
  // validSession() gives nullopt only when nobody is signed in. A refresh that fails throws its
  // own error and does not reach this line.
  if (!session) throw AuthError(401, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
  Json body = Json::object();
  if (attributes.email) body["email"] = toStd(*attributes.email);
  if (attributes.phone) body["phone"] = toStd(*attributes.phone);
  if (attributes.password) body["password"] = toStd(*attributes.password);
  if (attributes.data) body["data"] = *attributes.data;
  const Json answer = co_await authCall("PUT", QStringLiteral("/user"), body, session->accessToken);
  const AuthUser user = AuthUser::fromJson(answer);
  // The user may have signed out or switched accounts during the request, so the answer is merged
  // only into a session of the same user. It starts from the present session_, not from the copy
  // taken earlier, because a refresh in between may have replaced the tokens.
  if (self && session_ && session_->user.id == user.id) {
    Session updated = *session_;
    updated.user = user;
    setSession(updated, AuthEvent::UserUpdated);
  }
  co_return user;
}

// Works like updateUser() but stores the result through setSessionQuietly(), so reading the
// profile is persisted without an authStateChanged signal.
base::Task<AuthUser> BackendClient::getUser() {
  QPointer<BackendClient> self(this);
  const auto session = co_await validSession();
  if (!session) throw AuthError(401, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
  const Json answer = co_await authCall("GET", QStringLiteral("/user"), nullptr, session->accessToken);
  const AuthUser user = AuthUser::fromJson(answer);
  if (self && session_ && session_->user.id == user.id) {
    Session updated = *session_;
    updated.user = user;
    setSessionQuietly(updated);
  }
  co_return user;
}

// Rotates the token even when it has not expired yet, and joins a refresh that is already running
// instead of starting a second one.
base::Task<Session> BackendClient::refreshSession() { co_return co_await refreshShared(); }

// Signs out locally first and tells the service afterwards, so a missing network cannot keep the
// user signed in here. A failed logout request is logged and not thrown to the caller.
base::Task<> BackendClient::signOut(SignOutScope scope) {
  // The copy is needed because setSession() empties session_, while the logout request still has
  // to carry the old access token.
  const std::optional<Session> old = session_;
  // A browser sign-in begun before this point can no longer finish: exchangeCodeForSession()
  // rejects its code for want of a verifier.
  pkceVerifier_.clear();
  // Until the secret store has forgotten it, a restart must not bring the session back.
  if (old) markSignedOut(old->refreshToken);
  setSession(std::nullopt, AuthEvent::SignedOut);
  if (!old) co_return;
  const char* scopeName = scope == SignOutScope::Global ? "global" : scope == SignOutScope::Others ? "others" : "local";
  try {
    co_await authCall("POST", QStringLiteral("/logout?scope=") + QLatin1String(scopeName), nullptr, old->accessToken);
  } catch (const AuthError& e) {
    // 401, 403 and 404 mean the session is already gone at the service.
    if (e.status() != 401 && e.status() != 403 && e.status() != 404)
      base::logLine(QStringLiteral("[BackendClient] 退出登录时通知服务端失败: ") + e.message());
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[BackendClient] 退出登录时通知服务端失败: ") + QString::fromUtf8(e.what()));
  }
}

// Each call replaces the verifier, so only a code obtained through the latest URL can be
// exchanged. The verifier stays in the client; the URL carries just its hash.
QUrl BackendClient::getOAuthSignInUrl(const QString& provider, const QString& redirectTo) {
  // The size must be a multiple of 4 because the generator fills whole quint32 words: 48 bytes are
  // 12 words. The encoded 64 characters lie within the 43 to 128 that PKCE allows.
  QByteArray random(48, Qt::Uninitialized);
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(random.data()),
                                       reinterpret_cast<quint32*>(random.data() + random.size()));
  pkceVerifier_ = base64Url(random);
  // The hash covers the encoded text and not the 48 raw bytes, since that text is what later goes
  // out as "code_verifier".
  const QString challenge = base64Url(QCryptographicHash::hash(pkceVerifier_.toUtf8(), QCryptographicHash::Sha256));
  QUrl url(config_.baseUrl + QStringLiteral("/auth/v1/authorize"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("provider"), provider);
  if (!redirectTo.isEmpty()) query.addQueryItem(QStringLiteral("redirect_to"), QString::fromUtf8(QUrl::toPercentEncoding(redirectTo)));
  query.addQueryItem(QStringLiteral("code_challenge"), challenge);
  query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("s256"));
  url.setQuery(query);
  return url;
}

base::Task<Session> BackendClient::exchangeCodeForSession(QString authCode) {
  if (pkceVerifier_.isEmpty())
    throw AuthError(400, QStringLiteral("pkce_verifier_missing"), QStringLiteral("PKCE code verifier not found in storage."));
  Json body;
  body["auth_code"] = toStd(authCode);
  body["code_verifier"] = toStd(pkceVerifier_);
  QPointer<BackendClient> self(this);
  const Json answer = co_await authCall("POST", QStringLiteral("/token?grant_type=pkce"), body, {});
  // The verifier is dropped only after a session has arrived. If the request fails or the answer
  // holds no session, it is kept for another attempt.
  const Session session = requireSession(answer);
  if (self) {
    pkceVerifier_.clear();
    // linkPending_ is only read here; handleCallbackLink() lowers it once this coroutine has
    // ended. On a mismatch, or when nobody is signed in any more, the new session is not stored
    // and session_ stays as it is.
    if (linkPending_) {
      // A link keeps the signed-in user: the same account with one more identity.
      if (!session_ || session_->user.id != session.user.id) {
        co_await endForeignSession(session.accessToken);
        throw AuthError(403, QStringLiteral("user_mismatch"), QStringLiteral("Linked identity belongs to another user"));
      }
      setSession(session, AuthEvent::UserUpdated);
    } else {
      setSession(session, AuthEvent::SignedIn);
    }
  }
  co_return session;
}

base::Task<AuthResponse> BackendClient::signInWithIdToken(QString provider, QString idToken, QString rawNonce,
                                                            bool linkIdentity) {
  // Left empty for a plain sign-in, which makes authCall() use the anon key. For a link it holds
  // the signed-in user's token, refreshed first if it had expired.
  QString bearer;
  QPointer<BackendClient> self(this);
  if (linkIdentity) {
    const auto session = co_await validSession();
    if (!session) throw AuthError(401, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"));
    bearer = session->accessToken;
  }
  Json body;
  body["provider"] = toStd(provider);
  body["id_token"] = toStd(idToken);
  if (!rawNonce.isEmpty()) body["nonce"] = toStd(rawNonce);
  if (linkIdentity) body["link_identity"] = true;
  const Json answer = co_await authCall("POST", QStringLiteral("/token?grant_type=id_token"), body, bearer);
  const Session session = requireSession(answer);
  if (self) setSession(session, linkIdentity ? AuthEvent::UserUpdated : AuthEvent::SignedIn);
  co_return AuthResponse{session, session.user};
}

}  // namespace hz::net
