/*
 * Carries out the login page's actions: password, code, registration, reset, Apple and passkey
 * sign-in. Typed accounts are brought to the backend's form first, and whether the result is an
 * e-mail address decides between the e-mail and the SMS path. Apart from quickLogin and
 * shouldOfferPasskey, the actions report failure by throwing, and the error message methods turn
 * the exception into text for the page. After a sign-in routeAfterSignIn chooses between profile
 * setup and home, and fills the profile cache only for home.
 */
#include "accounts/core/sign_in_service.h"

#include "accounts/core/login_rules.h"
#include "accounts/core/passkey_service.h"
#include "base/await.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "net/backend_data.h"

#include <QDesktopServices>
#include <QTimer>

#include <chrono>

namespace hz::accounts {

namespace {

// Local checks throw the same type as the backend, with status 0 and code "client", so
// mainActionErrorMessage shows their text without a prefix.
[[noreturn]] void fail(const QString& message) { throw net::AuthError(0, QStringLiteral("client"), message); }

void checkCode(const QString& code) {
  if (auto message = login_rules::validateCode(code)) fail(*message);
}

// Fills either the e-mail or the phone, never both; safeSignInWithOtp relies on an empty phone to
// recognise an e-mail request. Only an e-mail needs a redirect address, for the link it may carry.
net::OtpRequest otpFor(const QString& account, bool createUser) {
  net::OtpRequest r;
  if (login_rules::isEmail(account)) {
    r.email = account;
    r.emailRedirectTo = net::BackendClient::callbackUrl();
  } else {
    r.phone = account;
  }
  r.shouldCreateUser = createUser;
  return r;
}

// Codes sent by SMS have one kind in every flow, while an e-mail code must be checked with the
// kind it was requested as.
net::OtpType codeKind(const QString& account, net::OtpType emailKind) {
  return login_rules::isEmail(account) ? emailKind : net::OtpType::Sms;
}

// Missing, null and blank all become "", so callers need a single isEmpty test.
QString trimmedText(const base::Json& obj, const char* key) {
  const auto v = presentText(obj, key);
  return v ? v->trimmed() : QString();
}

}  // namespace

SignInService::SignInService(net::BackendClient& client, PasskeyService& passkeys, ProfileCache& profiles,
                             UrlOpener openUrl)
    : client_(client), passkeys_(passkeys), profiles_(profiles), openUrl_(std::move(openUrl)) {
  // An empty opener would throw when called, so the system's own handler takes its place.
  if (!openUrl_) openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// Rethrows to sort the error by its type; the specific handlers must stand before the one for
// std::exception. Something that is not a std::exception falls through to the last line.
QString SignInService::mainActionErrorMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const net::AuthError& e) {
    return e.message();
  } catch (const net::NetworkError&) {
    return sign_in_texts::networkTrouble();
  } catch (const std::exception& e) {
    const QString text = QString::fromUtf8(e.what());
    // A failed name lookup may also arrive as a plain exception, recognisable only by its text,
    // and gets the same network message.
    if (text.contains(QLatin1String("Failed host lookup"))) return sign_in_texts::networkTrouble();
    return QStringLiteral("发生未知错误: ") + text;
  } catch (...) {
  }
  return QStringLiteral("发生未知错误: unknown error");
}

QString SignInService::resendErrorMessage(std::exception_ptr error) { return base::describeException(error); }

QString SignInService::appleErrorMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const net::AuthError& e) {
    return QStringLiteral("验证失败: ") + e.message();
  } catch (...) {
  }
  return QStringLiteral("发生未知错误: ") + base::describeException(error);
}

QString SignInService::routingErrorMessage(std::exception_ptr error) {
  return QStringLiteral("登录处理失败: ") + base::describeException(error);
}

base::Task<net::AuthUser> SignInService::signInWithPassword(QString accountText, QString password) {
  const net::AuthResponse r = co_await client_.signInWithPassword(login_rules::forBackend(accountText), password);
  // A reply without a user is treated like wrong credentials, so the caller always receives a real
  // user.
  if (!r.user) fail(QStringLiteral("Invalid login credentials"));
  co_return *r.user;
}

// The offer is an extra after signing in, so an error in the check only means that nothing is
// offered.
base::Task<bool> SignInService::shouldOfferPasskey(QString accountText) {
  try {
    co_return (co_await passkeys_.isSupported()) && !passkeys_.isPasskeyEnabled(accountText.trimmed());
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Passkey check on login error: ") + QString::fromUtf8(e.what()));
  }
  co_return false;
}

// Sends the code, and for a phone tries once more after a pause if the failure looks temporary.
// The flag carries that decision out of the handler, because C++ does not allow co_await inside a
// catch block.
base::Task<> SignInService::safeSignInWithOtp(net::OtpRequest request) {
  bool retry = false;
  try {
    co_await client_.signInWithOtp(request);
    co_return;
  } catch (const net::AuthError& e) {
    const QString lower = e.message().toLower();
    const bool transient = e.status() == 500 || lower.contains(QLatin1String("hook")) ||
                           lower.contains(QLatin1String("unexpected failure"));
    // A phone request with status 500 is retried. An e-mail request with 500 is rethrown, as is a
    // phone request with 429 whose message holds neither phrase.
    if (!transient || request.phone.isEmpty()) throw;
    retry = true;
  }
  if (retry) {
    // A precise timer: a coarse one may fire up to 5 % early.
    co_await base::sleepFor(std::chrono::milliseconds(kPhoneRetryDelayMs), Qt::PreciseTimer);
    // A second failure goes to the caller; there is no further attempt.
    co_await client_.signInWithOtp(request);
  }
}

base::Task<> SignInService::sendLoginCode(QString accountText) {
  const QString account = login_rules::forBackend(accountText);
  if (account.isEmpty()) fail(QStringLiteral("请输入邮箱或手机号"));
  // True lets an unknown account be created, so a first sign-in by code also registers the user.
  co_await safeSignInWithOtp(otpFor(account, true));
}

base::Task<std::optional<net::AuthUser>> SignInService::verifyLoginCode(QString accountText, QString code) {
  // A sign-in code and a registration code are verified alike: both sign the user in.
  checkCode(code);
  const QString account = login_rules::forBackend(accountText);
  const auto r = co_await client_.verifyOtp(codeKind(account, net::OtpType::Email), account, code.trimmed());
  co_return r.user;
}

base::Task<RegisterCodeOutcome> SignInService::sendRegisterCode(QString accountText) {
  const QString account = login_rules::forBackend(accountText);
  if (login_rules::isEmail(account)) {
    base::Json params = base::Json::object();
    params["check_email"] = base::toStd(account);
    const base::Json registered = co_await client_.rpc(QStringLiteral("email_is_registered"), params);
    // Only a boolean true stops the registration; another kind of reply still sends the code.
    // Phone numbers skip this question.
    if (registered.is_boolean() && registered.get<bool>()) co_return RegisterCodeOutcome::AlreadyRegistered;
  }
  co_await safeSignInWithOtp(otpFor(account, true));
  co_return RegisterCodeOutcome::CodeSent;
}

// Passes on the task of verifyLoginCode without being a coroutine itself; the arguments are moved
// into that task.
base::Task<std::optional<net::AuthUser>> SignInService::verifyRegisterCode(QString accountText, QString code) {
  return verifyLoginCode(std::move(accountText), std::move(code));
}

base::Task<ResetCodeOutcome> SignInService::sendResetCode(QString accountText) {
  const QString account = login_rules::forBackend(accountText);
  if (account.isEmpty()) fail(QStringLiteral("请输入账号"));
  if (login_rules::isEmail(account)) {
    base::Json params = base::Json::object();
    params["check_email"] = base::toStd(account);
    const base::Json registered = co_await client_.rpc(QStringLiteral("email_is_registered"), params);
    // The opposite default to sendRegisterCode: unless the reply is a boolean true, the address
    // counts as not registered and no mail is sent.
    if (!(registered.is_boolean() && registered.get<bool>())) co_return ResetCodeOutcome::NotRegistered;
    co_await client_.resetPasswordForEmail(account, client_.config().baseUrl + QStringLiteral("/reset_password.html"));
  } else {
    // False, because resetting a password must not create an account for an unknown number.
    co_await safeSignInWithOtp(otpFor(account, false));
  }
  co_return ResetCodeOutcome::CodeSent;
}

base::Task<std::optional<net::AuthUser>> SignInService::verifyResetCode(QString accountText, QString code) {
  checkCode(code);
  const QString account = login_rules::forBackend(accountText);
  // An e-mail code came from resetPasswordForEmail and needs Recovery; a phone got an ordinary SMS
  // code.
  const auto r = co_await client_.verifyOtp(codeKind(account, net::OtpType::Recovery), account, code.trimmed());
  co_return r.user;
}

// The new password goes to the current user, so on the reset path verifyResetCode has to succeed
// first.
base::Task<> SignInService::updatePassword(QString password, QString confirm) {
  if (password != confirm) fail(QStringLiteral("两次输入的密码不一致"));
  if (password.size() < 6) fail(QStringLiteral("密码至少需要6位"));
  net::UserAttributes attributes;
  attributes.password = password;
  co_await client_.updateUser(attributes);
}

void SignInService::startAppleSignIn() {
  const QUrl url = client_.getOAuthSignInUrl(QStringLiteral("apple"), net::BackendClient::callbackUrl());
  // Success means only that the browser was opened. The sign-in itself comes back later through
  // the callback address.
  if (!openUrl_(url)) fail(QStringLiteral("未能调起系统默认浏览器，请检查系统设置"));
}

std::optional<QString> SignInService::quickLoginAccount() const {
  const auto last = passkeys_.getLastPasskeyEmail();
  // The last account is offered only while its passkey is still enabled, so one that was switched
  // off is not suggested.
  if (!last || last->isEmpty() || !passkeys_.isPasskeyEnabled(*last)) return std::nullopt;
  return last;
}

base::Task<QuickLoginOutcome> SignInService::quickLogin(QString rememberedAccount, QString accountText) {
  // The remembered account wins over the typed one, which is used only when nothing was
  // remembered.
  const QString account = !rememberedAccount.isEmpty() ? rememberedAccount : accountText.trimmed();
  if (account.isEmpty()) co_return QuickLoginOutcome{QuickLoginOutcome::Kind::Failed, sign_in_texts::enterQuickLoginAccount(), {}};
  try {
    // The prompt comes before the restore, so no session is brought back unless it was passed. A
    // declined prompt gives the default outcome without a message.
    if (!co_await passkeys_.authenticateWithPasskey()) co_return QuickLoginOutcome{};
    const auto session = co_await passkeys_.restoreSession(account);
    // The passkey does not sign in by itself but unlocks a stored session; when none can be
    // restored, the user has to sign in another way.
    if (!session) co_return QuickLoginOutcome{QuickLoginOutcome::Kind::Expired, sign_in_texts::sessionExpired(), {}};
    co_return QuickLoginOutcome{QuickLoginOutcome::Kind::Passed, sign_in_texts::passkeyVerified(), session->user.id};
  } catch (const std::exception& e) {
    co_return QuickLoginOutcome{QuickLoginOutcome::Kind::Failed,
                                QStringLiteral("通行密钥验证失败: ") + QString::fromUtf8(e.what()), {}};
  }
}

// Needs the session of the sign-in just made, since the metadata comes from the current user.
// Exceptions from the query pass to the caller.
base::Task<RouteDecision> SignInService::routeAfterSignIn(QString userId, QString accountText, AuthMode mode) {
  const auto row = co_await client_.from(QStringLiteral("profiles")).select().eq(QStringLiteral("id"), userId).maybeSingle();
  const auto user = client_.currentUser();
  const base::Json meta = user ? user->userMetadata : base::Json::object();

  RouteDecision d;
  // The name shown for the account: its e-mail, else its phone, else the text typed at login. A
  // phone account without an e-mail string in its raw data thus shows the number.
  if (user && user->raw.contains("email") && user->raw["email"].is_string()) d.email = user->email;
  else if (user && !user->phone.isEmpty()) d.email = user->phone;
  else d.email = accountText.trimmed();

  QString nickname = row ? trimmedText(*row, "nickname") : QString();
  if (nickname.isEmpty()) nickname = trimmedText(meta, "nickname");
  // "User" is the cache's default nickname, so it counts as never chosen. A row with " " and
  // metadata with "User" therefore still leads to the setup.
  const bool usable = !nickname.isEmpty() && nickname != QLatin1String("User");
  // Any one of the three is enough. Nothing is cached on this path, as
  // ProfileSetupService::complete writes the cache itself.
  if (!row || !usable || mode == AuthMode::SetPassword) {
    d.target = RouteDecision::Target::ProfileSetup;
    co_return d;
  }
  // Dereferences the row, so it may only be used after the test above. An empty string in the row
  // is taken as it is and does not fall back to the metadata.
  auto pick = [&](const char* key) {
    if (auto v = presentText(*row, key)) return *v;
    return presentText(meta, key).value_or(QString());
  };
  d.target = RouteDecision::Target::Home;
  d.profile.email = d.email;
  d.profile.nickname = nickname;
  d.profile.major = presentText(*row, "major").value_or(ProfileCache::defaultMajor());
  d.profile.gender = pick("gender");
  d.profile.avatarUrl = pick("avatar_url");
  // Stored before the page opens home, so the next start finds this user's values in the cache.
  profiles_.store(d.profile, userId);
  co_return d;
}

}  // namespace hz::accounts
