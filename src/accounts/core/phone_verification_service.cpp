/*
 * Sends and checks SMS codes for a mainland mobile number, and turns each service failure into an
 * outcome with a toast text instead of letting it escape. The caller runs sendCode and then verify
 * with the same mode and number, because nothing about a pending code is kept here between the
 * two. Bind and Change go through a phone change on the signed-in user, Verify through a one-time
 * sign-in code. In the first two modes both steps also look for another account's row in the
 * profiles table, but the authentication service has the last word on whether a number is taken.
 */
#include "accounts/core/phone_verification_service.h"

#include "accounts/core/phone_rules.h"
#include "base/log.h"
#include "net/backend_client.h"
#include "net/backend_data.h"

namespace hz::accounts {

namespace {

using kit::ToastKind;

const QString kTakenMessage = QStringLiteral("该手机号已被其他账号绑定，请更换手机号");

ActionOutcome error(const QString& m) { return ActionOutcome{ToastKind::Error, m, false}; }

// Either sign is enough: the error code or the wording of the message. Both callers answer with
// kTakenMessage, the same text that follows a hit in boundElsewhere.
bool isTakenError(const net::AuthError& e) {
  return e.code() == QLatin1String("phone_exists") || e.message().contains(QLatin1String("phone number has already"));
}

}  // namespace

QString modeText(PhoneVerificationMode mode) {
  switch (mode) {
    case PhoneVerificationMode::Bind: return QStringLiteral("PhoneVerificationMode.bind");
    case PhoneVerificationMode::Change: return QStringLiteral("PhoneVerificationMode.change");
    case PhoneVerificationMode::Verify: return QStringLiteral("PhoneVerificationMode.verify");
  }
  // Not reached for the three enumerators; a value cast from outside them gives an empty string.
  return {};
}

// A number that was entered but never confirmed counts as unbound, so a non-blank phone alone is
// not enough.
bool PhoneVerificationService::isPhoneBound() const {
  const auto user = client_.currentUser();
  if (!user || user->phone.trimmed().isEmpty()) return false;
  // A number the service has confirmed: it carries the time of its confirmation.
  const auto it = user->raw.find("phone_confirmed_at");
  // The type test must come before get, which throws on a value that is not a string. A null or ""
  // confirmation time means unconfirmed.
  return it != user->raw.end() && it->is_string() && !it->get<std::string>().empty();
}

// The session test comes first because isPhoneBound is also false when nobody is signed in, which
// would otherwise prompt a signed-out user.
bool PhoneVerificationService::shouldPromptBindPhone() const {
  if (!client_.currentSession()) return false;
  return !isPhoneBound();
}

// Looks up the bare 11 digits, the form verify writes to the table. A row with the current user's
// own id is no conflict, so re-binding one's own number passes.
base::Task<bool> PhoneVerificationService::boundElsewhere(QString number) {
  try {
    const base::Json rows =
        co_await client_.from(QStringLiteral("profiles")).select(QStringLiteral("id")).eq(QStringLiteral("phone"), number).limit(1).execute();
    if (rows.is_array() && !rows.empty() && base::jsonString(rows[0], "id") != client_.currentUserId()) co_return true;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("检查手机号唯一性提示: ") + QString::fromUtf8(e.what()));
  }
  // Reached with no foreign row and also after a failed query, so a table error never blocks the
  // flow.
  co_return false;
}

base::Task<ActionOutcome> PhoneVerificationService::sendCode(PhoneVerificationMode mode, QString number, QString oldPhone) {
  number = number.trimmed();
  if (number.isEmpty() || !phone_rules::isMainlandMobile(number)) co_return error(QStringLiteral("请输入有效的11位手机号码"));
  // The stored number may carry a prefix and blanks, so it is normalised before comparing: "+86
  // 138 0000 0000" becomes "13800000000" and equals the same digits typed plainly. An empty old
  // number skips the test.
  if (mode == PhoneVerificationMode::Change && !oldPhone.isEmpty() && number == phone_rules::normalizeStoredPhone(oldPhone))
    co_return error(QStringLiteral("新手机号不能与当前已绑定的手机号相同"));
  try {
    if (mode != PhoneVerificationMode::Verify) {
      if (!client_.currentUser()) co_return error(QStringLiteral("当前未登录，请先登录账号后再操作"));
      if (co_await boundElsewhere(number)) co_return error(kTakenMessage);
      net::UserAttributes attributes;
      attributes.phone = phone_rules::forAuthService(number);
      // Setting the phone on the signed-in user starts the change; verify must then use the
      // PhoneChange type for the code.
      co_await client_.updateUser(attributes);
    } else {
      net::OtpRequest request;
      request.phone = phone_rules::forAuthService(number);
      // Re-verification is for a number that already has an account, so the request must not
      // create one for an unknown number.
      request.shouldCreateUser = false;
      co_await client_.signInWithOtp(request);
    }
    co_return ActionOutcome{ToastKind::Success, QStringLiteral("验证码已发送，请注意查收"), true};
  } catch (const net::AuthError& e) {
    // One account per number: the service refuses a number another account holds.
    if (isTakenError(e)) co_return error(kTakenMessage);
    const QString reason = e.message().contains(QLatin1String("Invalid payload"))
                               ? QString(QStringLiteral("短信服务响应异常，请重试或直接联系客服"))
                               : e.message();
    co_return error(QStringLiteral("验证码发送失败: ") + reason);
  } catch (const std::exception& e) {
    co_return error(QStringLiteral("请求发送异常: ") + QString::fromUtf8(e.what()));
  }
}

base::Task<ActionOutcome> PhoneVerificationService::verify(PhoneVerificationMode mode, QString number, QString code) {
  number = number.trimmed();
  code = code.trimmed();
  if (number.isEmpty()) co_return error(QStringLiteral("请输入手机号"));
  if (code.isEmpty()) co_return error(QStringLiteral("请输入验证码"));
  try {
    // Read before the first wait, so the row updated below belongs to the account that started the
    // verification.
    const QString userId = client_.currentUserId();
    if (mode != PhoneVerificationMode::Verify) {
      // Asked again because another account may have taken the number since the code was sent.
      if (co_await boundElsewhere(number)) co_return error(kTakenMessage);
      co_await client_.verifyOtpForCurrentUser(net::OtpType::PhoneChange, phone_rules::forAuthService(number), code);
      if (!userId.isEmpty()) {
        // The service has accepted the number by now. A failed table write is caught here and
        // logged, since the outer handlers would report the whole change as failed.
        try {
          // Built before the wait: braced JSON inside a co_await trips the compiler.
          base::Json row = base::Json::object();
          row["phone"] = base::toStd(number);
          co_await client_.from(QStringLiteral("profiles")).eq(QStringLiteral("id"), userId).update(row);
        } catch (const std::exception& e) {
          base::logLine(QStringLiteral("Profiles table phone update notice: ") + QString::fromUtf8(e.what()));
        }
      }
      try {
        // A failed refresh is ignored for the same reason: the number is already verified and the
        // outcome stays a success.
        co_await client_.refreshSession();
      } catch (...) {
      }
      const QString done = mode == PhoneVerificationMode::Change ? QString(QStringLiteral("手机号更换成功"))
                                                                 : QString(QStringLiteral("手机号绑定成功"));
      co_return ActionOutcome{ToastKind::Success, done, true};
    }
    // Sms matches the signInWithOtp request of sendCode. This branch only proves possession of the
    // number and leaves the profiles table alone.
    co_await client_.verifyOtpForCurrentUser(net::OtpType::Sms, phone_rules::forAuthService(number), code);
    co_return ActionOutcome{ToastKind::Success, QStringLiteral("原手机号验证通过"), true};
  } catch (const net::AuthError& e) {
    if (isTakenError(e)) co_return error(kTakenMessage);
    co_return error(QStringLiteral("操作失败: ") + e.message());
  } catch (const std::exception& e) {
    co_return error(QStringLiteral("操作失败: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace hz::accounts
