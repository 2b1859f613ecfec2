#pragma once

#include "accounts/core/profile_cache.h"
#include "base/task.h"
#include "net/auth_types.h"
#include "net/backend_client.h"

#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>

namespace hz::accounts {

class PasskeyService;

enum class AuthMode { Login, Register, ForgotPassword, SetPassword };

// The texts the sign-in road shows (toasts and dialog texts).
namespace sign_in_texts {
inline QString agreementRequired() { return QStringLiteral("请先阅读并勾选同意用户服务协议与隐私政策"); }
inline QString networkTrouble() { return QStringLiteral("网络不给力，请检查您的网络连接"); }
inline QString codeSent() { return QStringLiteral("验证码已发送"); }
inline QString resetCodeSent() { return QStringLiteral("重置验证码已发送，请查收"); }
inline QString alreadyRegistered() { return QStringLiteral("该账号已注册，请直接登录"); }
inline QString emailNotRegistered() { return QStringLiteral("该邮箱未注册，请先注册"); }
inline QString verifiedSetPassword() { return QStringLiteral("验证成功，请设置新密码"); }
inline QString passkeyAdded() { return QStringLiteral("通行密钥已成功添加！下次可快速免密登录"); }
inline QString passkeyVerified() { return QStringLiteral("通行密钥验证成功"); }
inline QString sessionExpired() { return QStringLiteral("登录状态已过期，请输入一次密码重新登录"); }
inline QString enterQuickLoginAccount() { return QStringLiteral("请输入要登录的账号"); }
inline QString browserTimeout() { return QStringLiteral("登录等待超时，请重试"); }
inline QString addPasskeyTitle() { return QStringLiteral("添加通行密钥 (Passkey)"); }
inline QString addPasskeyBody1() { return QStringLiteral("检测到您尚未为此账号启用通行密钥。"); }
inline QString addPasskeyBody2() {
  return QStringLiteral("启用后，下次登录可直接使用 Face ID / 指纹 一触即达，无需重复输入密码，更安全便捷。");
}
inline QString later() { return QStringLiteral("稍后再说"); }
inline QString addNow() { return QStringLiteral("立即添加"); }
}  // namespace sign_in_texts

// Where a finished sign-in goes: the profile setup (with its e-mail argument), or the home
// frame with the cached profile.
struct RouteDecision {
  enum class Target { ProfileSetup, Home };
  Target target = Target::ProfileSetup;
  QString email;
  CachedProfile profile;  // Home only
};

enum class RegisterCodeOutcome { CodeSent, AlreadyRegistered };
enum class ResetCodeOutcome { CodeSent, NotRegistered };

struct QuickLoginOutcome {
  enum class Kind { Passed, Declined, Expired, Failed };
  Kind kind = Kind::Declined;
  QString message;  // the toast: success for Passed, error for Expired and Failed, empty for Declined
  QString userId;   // Passed only
};

// The operations behind the login page, free of UI. A failing step throws: net::AuthError
// (also for the steps' own checks, whose messages are shown as they are), NetworkError or
// another error; mainActionErrorMessage() turns any of them into the toast text.
class SignInService {
 public:
  using UrlOpener = std::function<bool(const QUrl&)>;

  // `openUrl` opens a web page in the system browser (default: QDesktopServices).
  SignInService(net::BackendClient& client, PasskeyService& passkeys, ProfileCache& profiles, UrlOpener openUrl = {});

  // The toast for an error of the main action: an auth error's own message, the network
  // text for unreachable servers, else "发生未知错误: " + error.
  static QString mainActionErrorMessage(std::exception_ptr error);
  // The toast for an error of the resend link: the error's text.
  static QString resendErrorMessage(std::exception_ptr error);
  // The toast for an error of the Apple sign-in: "验证失败: " + auth message, else unknown.
  static QString appleErrorMessage(std::exception_ptr error);
  // The toast for a failed routing: "登录处理失败: " + error.
  static QString routingErrorMessage(std::exception_ptr error);

  // Password sign-in with the account text (e-mail or phone) and the password as typed.
  base::Task<net::AuthUser> signInWithPassword(QString accountText, QString password);
  // Whether to offer enabling quick login after a password sign-in. Never throws.
  base::Task<bool> shouldOfferPasskey(QString accountText);

  base::Task<> sendLoginCode(QString accountText);
  base::Task<std::optional<net::AuthUser>> verifyLoginCode(QString accountText, QString code);
  base::Task<RegisterCodeOutcome> sendRegisterCode(QString accountText);
  base::Task<std::optional<net::AuthUser>> verifyRegisterCode(QString accountText, QString code);
  base::Task<ResetCodeOutcome> sendResetCode(QString accountText);
  base::Task<std::optional<net::AuthUser>> verifyResetCode(QString accountText, QString code);
  // Sets the new password of the signed-in user after the checks.
  base::Task<> updatePassword(QString password, QString confirm);
  // A code request; a phone request refused with status 500, "hook" or "unexpected failure"
  // is sent once more after 600 ms.
  base::Task<> safeSignInWithOtp(net::OtpRequest request);

  // Opens the Apple sign-in page in the browser; the callback link finishes the sign-in.
  // Throws net::AuthError "未能调起系统默认浏览器，请检查系统设置" when no browser opens.
  void startAppleSignIn();

  // The account quick login is offered for (the last enabled one, still enabled), if any.
  std::optional<QString> quickLoginAccount() const;
  // Biometric quick login for the remembered account, else the typed one.
  base::Task<QuickLoginOutcome> quickLogin(QString rememberedAccount, QString accountText);

  // After any sign-in: profile setup when the account has no usable profile (or in
  // setPassword mode), else caches the profile keys and answers the home frame.
  base::Task<RouteDecision> routeAfterSignIn(QString userId, QString accountText, AuthMode mode);

  // Time of the phone retry (tests shorten nothing; kept visible for them).
  static constexpr int kPhoneRetryDelayMs = 600;

 private:
  net::BackendClient& client_;
  PasskeyService& passkeys_;
  ProfileCache& profiles_;
  UrlOpener openUrl_;
};

}  // namespace hz::accounts
