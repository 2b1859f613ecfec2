/*
 * Checks the login page's fields and shapes the account text, treating whatever contains "@" as an
 * e-mail and the rest as a phone number.
 */
#include "accounts/core/login_rules.h"

#include <QRegularExpression>

namespace hz::accounts::login_rules {

std::optional<QString> validateAccount(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return QStringLiteral("请输入账号");
  if (t.contains(QLatin1Char('@'))) return std::nullopt;
  QString compact = t;
  compact.remove(QLatin1Char(' '));
  // Not anchored, so a prefix may precede the digits: "+86 138 1234 5678" becomes "+8613812345678"
  // and passes.
  static const QRegularExpression elevenDigits(QStringLiteral("[0-9]{11}"));
  if (!elevenDigits.match(compact).hasMatch()) return QStringLiteral("请输入有效邮箱或11位手机号");
  return std::nullopt;
}

std::optional<QString> validatePassword(const QString& text) {
  // The password is not trimmed, so spaces count towards the six.
  if (text.size() < 6) return QStringLiteral("密码至少6位");
  return std::nullopt;
}

std::optional<QString> validateConfirm(const QString& password, const QString& confirm) {
  if (confirm.isEmpty()) return QStringLiteral("请确认密码");
  if (confirm != password) return QStringLiteral("两次输入的密码不一致");
  return std::nullopt;
}

std::optional<QString> validateCode(const QString& code) {
  if (code.trimmed().size() != 6) return QStringLiteral("请输入6位验证码");
  return std::nullopt;
}

QString withChinaPrefix(const QString& text) {
  static const QRegularExpression exactlyEleven(QStringLiteral("^[0-9]{11}$"));
  const QString t = text.trimmed();
  // Text that already has the prefix no longer matches, so leaving the field twice adds it once.
  if (exactlyEleven.match(t).hasMatch()) return QStringLiteral("+86 ") + t;
  return text;
}

bool isEmail(const QString& accountText) { return accountText.contains(QLatin1Char('@')); }

QString forBackend(const QString& accountText) {
  QString t = accountText.trimmed();
  // "+86 13812345678" is sent as "+8613812345678".
  if (!isEmail(t)) t.remove(QLatin1Char(' '));
  return t;
}

}  // namespace hz::accounts::login_rules
