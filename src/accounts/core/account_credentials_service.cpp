/*
 * Carries out changes of the login e-mail and the login password, reporting each action as an
 * ActionOutcome with a toast and a done flag. An e-mail change takes two calls: the first has a
 * code sent to the new address, the second verifies it, refreshes the session and then copies the
 * address to the `profiles` row and the preference cache. A password change re-authenticates
 * before it writes the new password. Field checks answer with a warning before the backend is
 * asked, and exceptions from the backend end as error toasts.
 */
#include "accounts/core/account_credentials_service.h"

#include "accounts/core/profile_cache.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "platform/preference_store.h"

namespace hz::accounts {

namespace {

using kit::ToastKind;

ActionOutcome warn(const QString& m) { return ActionOutcome{ToastKind::Warning, m, false}; }
ActionOutcome error(const QString& m) { return ActionOutcome{ToastKind::Error, m, false}; }

}  // namespace

bool AccountCredentialsService::isEmailAddress(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.\\-]+@[A-Za-z0-9_.\\-]+\\.[A-Za-z0-9_]+$"));
  return pattern.match(text).hasMatch();
}

base::Task<ActionOutcome> AccountCredentialsService::sendEmailChangeCode(QString address, QString currentEmail) {
  address = address.trimmed();
  if (address.isEmpty()) co_return warn(QStringLiteral("请输入新的邮箱地址"));
  if (!isEmailAddress(address)) co_return warn(QStringLiteral("请输入有效的邮箱格式"));
  if (address.toLower() == currentEmail.toLower())
    co_return ActionOutcome{ToastKind::Normal, QStringLiteral("新邮箱与当前邮箱一致"), false};
  try {
    const auto user = client_.currentUser();
    if (!user) throw std::runtime_error("用户未登录");
    // The user record can differ from the `currentEmail` the caller passed. When it already holds
    // this address the lookup is skipped, since it could report the account's own address as
    // taken.
    if (address.toLower() != user->email.toLower()) {
      bool taken = false;
      try {
        base::Json params = base::Json::object();
        params["check_email"] = base::toStd(address);
        const base::Json registered = co_await client_.rpc(QStringLiteral("email_is_registered"), params);
        taken = registered.is_boolean() && registered.get<bool>();
      } catch (...) {
        // A failed lookup does not stop the change: `taken` stays false, as it does for an answer
        // that is not a boolean, and updateUser has the last word.
        base::logLine(QStringLiteral("邮箱查重提示: ") + base::describeException(std::current_exception()));
      }
      if (taken) co_return error(QStringLiteral("该邮箱已被其他账号使用，请更换邮箱"));
    }
    net::UserAttributes attributes;
    attributes.email = address;
    co_await client_.updateUser(attributes);
    co_return ActionOutcome{ToastKind::Success, QStringLiteral("验证码已发送至新邮箱，请查收"), true};
  } catch (...) {
    co_return error(QStringLiteral("发送失败: ") + base::describeException(std::current_exception()));
  }
}

base::Task<ActionOutcome> AccountCredentialsService::confirmEmailChange(QString address, QString code, bool codeSent,
                                                                        QString currentEmail) {
  address = address.trimmed();
  code = code.trimmed();
  if (address.isEmpty()) co_return warn(QStringLiteral("请输入新的邮箱地址"));
  if (!isEmailAddress(address)) co_return warn(QStringLiteral("请输入有效的邮箱格式"));
  if (!codeSent) co_return warn(QStringLiteral("请先获取新邮箱验证码"));
  // Only a lower bound, counted after trimming: "12345" is refused here, while a longer code goes
  // on to the backend.
  if (code.size() < 6) co_return warn(QStringLiteral("请输入6位验证码"));
  try {
    const auto user = client_.currentUser();
    if (!user) throw net::AuthError(401, QStringLiteral("session_missing"), QStringLiteral("用户未登录，请先登录"));
    try {
      // Only an e-mail-change code of this account: a sign-in code of the address could
      // switch the session to whoever owns it.
      co_await client_.verifyOtpForCurrentUser(net::OtpType::EmailChange, address, code);
    } catch (const net::AuthError& e) {
      // The status and code of the error are kept and only its text is replaced. The new error is
      // thrown inside the outer try, so the user sees it behind the "操作失败: " prefix.
      if (e.message().contains(QLatin1String("Token has expired or is invalid")))
        throw net::AuthError(e.status(), e.code(), QStringLiteral("验证码无效或已过期，请重新获取验证码"));
      if (e.code() == QLatin1String("user_mismatch"))
        throw net::AuthError(e.status(), e.code(), QStringLiteral("新邮箱验证未通过，未能确认邮箱有效性"));
      throw net::AuthError(e.status(), e.code(), QStringLiteral("验证码校验失败: ") + e.message());
    }
    // The code has been accepted by now. A failure of the refresh or of the row update is
    // therefore only logged; letting it escape would report a completed change as failed.
    try {
      co_await client_.refreshSession();
    } catch (...) {
      base::logLine(QStringLiteral("Refresh session notice: ") + base::describeException(std::current_exception()));
    }
    try {
      base::Json row = base::Json::object();
      row["email"] = base::toStd(address);
      co_await client_.from(QStringLiteral("profiles")).eq(QStringLiteral("id"), user->id).update(row);
    } catch (...) {
      base::logLine(QStringLiteral("Profiles table email update notice: ") + base::describeException(std::current_exception()));
    }
    // The cache key carries no user id, and the profile service reads it only when the cache
    // belongs to the user, so ownership is claimed before the address is written.
    cache_.claim(user->id);
    prefs_.setString(ProfileCache::keyEmail(), address);
    const QString done = currentEmail.isEmpty() ? QString(QStringLiteral("登录邮箱绑定成功！"))
                                                : QString(QStringLiteral("登录邮箱更换成功！"));
    co_return ActionOutcome{ToastKind::Success, done, true};
  } catch (...) {
    co_return error(QStringLiteral("操作失败: ") + base::describeException(std::current_exception()));
  }
}

bool AccountCredentialsService::hasLoginAddress() const {
  const auto user = client_.currentUser();
  return user && (!user->email.isEmpty() || !user->phone.isEmpty());
}

base::Task<ActionOutcome> AccountCredentialsService::sendReauthenticationCode() {
  try {
    co_await client_.sendReauthenticationCode();
    co_return ActionOutcome{ToastKind::Success, QStringLiteral("验证码已发送"), true};
  } catch (...) {
    co_return error(QStringLiteral("发送失败: ") + base::describeException(std::current_exception()));
  }
}

base::Task<ActionOutcome> AccountCredentialsService::changePassword(QString proof, bool byCode, QString password,
                                                                    QString confirm) {
  if (proof.isEmpty()) co_return warn(byCode ? QString(QStringLiteral("请输入验证码")) : QString(QStringLiteral("请输入当前密码")));
  // QString::size counts UTF-16 units, so a character outside the basic plane, such as most emoji,
  // counts as two.
  if (password.size() < 6) co_return warn(QStringLiteral("密码长度至少为 6 位字符"));
  if (password != confirm) co_return warn(QStringLiteral("两次输入的密码不一致，请重新核对"));
  try {
    const auto user = client_.currentUser();
    if (!user) throw std::runtime_error("用户未登录");
    try {
      // The code is trimmed, but the password is passed unchanged because spaces may be part of
      // it.
      if (byCode) co_await client_.reauthenticateWithCode(proof.trimmed());
      else co_await client_.reauthenticateWithPassword(proof);
    } catch (const net::AuthError& e) {
      if (byCode) co_return error(QStringLiteral("身份验证失败: 验证码无效或已过期"));
      // Either sign counts as a wrong current password. Other errors, for example status 429, are
      // rethrown to the outer catch and keep their own description.
      if (e.code() == QLatin1String("invalid_credentials") || e.status() == 400)
        co_return error(QStringLiteral("当前密码不正确"));
      throw;
    }
    net::UserAttributes attributes;
    // The e-mail from the record read before re-authentication goes along with the password; an
    // account that has only a phone number sends the password alone.
    if (!user->email.isEmpty()) attributes.email = user->email;
    attributes.password = password;
    co_await client_.updateUser(attributes);
    co_return ActionOutcome{ToastKind::Success,
                            QStringLiteral("密码设置成功！您今后可使用邮箱与该密码登录，亦可继续使用 Apple 登录。"), true};
  } catch (...) {
    co_return error(QStringLiteral("设置密码失败: ") + base::describeException(std::current_exception()));
  }
}

}  // namespace hz::accounts
