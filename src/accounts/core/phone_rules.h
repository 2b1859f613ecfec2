#pragma once

#include <QString>

#include <optional>

namespace hz::accounts::phone_rules {

// The account page's form of a bound number: trimmed, blanks and "-" removed, a leading
// "+86" dropped, else a leading "86" of a 13-character number dropped; none when empty.
std::optional<QString> normalizePhoneNumber(const QString& value);
// The account page's mask: fewer than 8 characters unchanged, else the first 3, "****" and
// the last 4.
QString maskPhoneNumber(const QString& number);

// The phone dialog's form of a stored number: every "+86" and every blank removed, trimmed,
// a leading "86" of a 13-character number dropped.
QString normalizeStoredPhone(const QString& value);
// The phone dialog's mask: "" for an empty number; else the normalised number masked like
// maskPhoneNumber.
QString maskPhone(const QString& value);

// An 11-digit mainland mobile number: "^1[3-9]\d{9}$".
bool isMainlandMobile(const QString& number);
// The number as the authentication service takes it: "+86" and the 11 digits.
inline QString forAuthService(const QString& number) { return QStringLiteral("+86") + number; }

}  // namespace hz::accounts::phone_rules
