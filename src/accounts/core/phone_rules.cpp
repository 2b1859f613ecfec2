/*
 * Brings phone numbers to their bare national form, masks them for display and checks them against
 * the mainland mobile pattern.
 */
#include "accounts/core/phone_rules.h"

#include <QRegularExpression>

namespace hz::accounts::phone_rules {

std::optional<QString> normalizePhoneNumber(const QString& value) {
  QString s = value.trimmed();
  s.remove(QRegularExpression(QStringLiteral("\\s")));
  s.remove(QLatin1Char('-'));
  if (s.isEmpty()) return std::nullopt;
  if (s.startsWith(QLatin1String("+86"))) s = s.mid(3);
  else if (s.startsWith(QLatin1String("86")) && s.size() == 13) s = s.mid(2);
  // Input of just "+86" ends up empty here.
  if (s.isEmpty()) return std::nullopt;
  return s;
}

QString maskPhoneNumber(const QString& number) {
  // Below eight characters, the three leading and four trailing ones would show everything;
  // "13812345678" becomes "138****5678".
  if (number.size() < 8) return number;
  return number.left(3) + QStringLiteral("****") + number.right(4);
}

QString normalizeStoredPhone(const QString& value) {
  QString s = value;
  s.remove(QStringLiteral("+86"));
  s.remove(QRegularExpression(QStringLiteral("\\s")));
  s = s.trimmed();
  if (s.startsWith(QLatin1String("86")) && s.size() == 13) s = s.mid(2);
  return s;
}

QString maskPhone(const QString& value) {
  if (value.isEmpty()) return {};
  return maskPhoneNumber(normalizeStoredPhone(value));
}

bool isMainlandMobile(const QString& number) {
  static const QRegularExpression pattern(QStringLiteral("^1[3-9][0-9]{9}$"));
  return pattern.match(number).hasMatch();
}

}  // namespace hz::accounts::phone_rules
