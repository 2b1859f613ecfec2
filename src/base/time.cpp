/*
 * Converts between microseconds since the Unix epoch and calendar fields or text, leaving time
 * zone rules to the C library. Parsing and fromLocal turn fields into a count; the formatters
 * split the count back into fields. Text without a zone is taken as local time.
 */
#include "base/time.h"

#include <QRegularExpression>

#include <ctime>

namespace hz::base {

namespace {

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// The C library normalises fields beyond their range, so hour 24 becomes 00:00 of the next day.
std::int64_t microsFromFields(bool utc, int y, int mo, int d, int h, int mi, int s, int us) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // A negative flag lets mktime work out whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  const std::time_t t = utc ? ::timegm(&tm) : std::mktime(&tm);
  return static_cast<std::int64_t>(t) * 1000000 + us;
}

std::int64_t localMicrosFromFields(int y, int mo, int d, int h, int mi, int s, int us) {
  return microsFromFields(false, y, mo, d, h, mi, s, us);
}

std::int64_t utcMicrosFromFields(int y, int mo, int d, int h, int mi, int s, int us) {
  return microsFromFields(true, y, mo, d, h, mi, s, us);
}

}  // namespace

Timestamp Timestamp::now() {
  using namespace std::chrono;
  return Timestamp(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

Timestamp Timestamp::fromLocal(int year, int month, int day, int hour, int minute, int second, int micro) {
  return Timestamp(localMicrosFromFields(year, month, day, hour, minute, second, micro));
}

QString Timestamp::format(bool utc, QChar separator) const {
  // The seconds must round down, not towards zero, so that `sub` stays within 0 to 999999 before
  // 1970: -1 microsecond is second -1 plus 999999.
  const std::int64_t secs = floorDiv(micros_, 1000000);
  const int sub = static_cast<int>(micros_ - secs * 1000000);
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (utc) ::gmtime_r(&t, &tm); else ::localtime_r(&t, &tm);
  QString out = QStringLiteral("%1-%2-%3")
                    .arg(tm.tm_year + 1900, 4, 10, QLatin1Char('0'))
                    .arg(twoDigits(tm.tm_mon + 1), twoDigits(tm.tm_mday));
  out += separator;
  out += twoDigits(tm.tm_hour) + QLatin1Char(':') + twoDigits(tm.tm_min) + QLatin1Char(':') +
         twoDigits(tm.tm_sec) + QLatin1Char('.') +
         QStringLiteral("%1").arg(sub / 1000, 3, 10, QLatin1Char('0'));
  // Milliseconds are always written, the last three digits only when they are not zero: 120000
  // gives ".120" and 120045 gives ".120045".
  if (sub % 1000 != 0) out += QStringLiteral("%1").arg(sub % 1000, 3, 10, QLatin1Char('0'));
  if (utc) out += QLatin1Char('Z');
  return out;
}

QString Timestamp::toLocalIso8601() const { return format(false, QLatin1Char('T')); }
QString Timestamp::toLocalIso8601WithOffset() const {
  const std::time_t t = static_cast<std::time_t>(floorDiv(micros_, 1000000));
  std::tm tm{};
  ::localtime_r(&t, &tm);
  const long offsetMinutes = tm.tm_gmtoff / 60;
  // Hours and minutes are split from the magnitude and the sign is written apart, or an offset of
  // -30 minutes would lose its sign in the zero hours. -210 minutes gives "-03:30".
  const long magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  return toLocalIso8601() + (offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         twoDigits(static_cast<int>(magnitude / 60)) + QLatin1Char(':') + twoDigits(static_cast<int>(magnitude % 60));
}

QString Timestamp::toUtcIso8601() const { return format(true, QLatin1Char('T')); }
QString Timestamp::toLocalText() const { return format(false, QLatin1Char(' ')); }

QDate Timestamp::localDate() const {
  const std::time_t t = static_cast<std::time_t>(floorDiv(micros_, 1000000));
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Goes through the calendar date because a local day with a clock change does not last 24 hours.
Timestamp Timestamp::localMidnight() const {
  const QDate d = localDate();
  return fromLocal(d.year(), d.month(), d.day());
}

// Accepts dashed and compact dates, alone or with a time after a space or "T"; a zone may follow
// only a time. Text that does not match, or holds an impossible date or time, gives nullopt.
std::optional<Timestamp> Timestamp::parse(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      R"(^\s*([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s*(Z|z|[+-]\d\d(?::?\d\d)?)?)?\s*$)"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const int y = m.captured(1).toInt();
  const int mo = m.captured(2).toInt();
  const int d = m.captured(3).toInt();
  const int h = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
  const int mi = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
  const int s = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 24 || mi > 59 || s > 59) return std::nullopt;
  // Without this check 30 February would pass the ranges above and roll over into March.
  if (!QDate(y, mo, d).isValid()) return std::nullopt;
  int us = 0;
  QString frac = m.captured(7);
  if (!frac.isEmpty()) {
    // The fraction is cut or padded to six digits, never rounded: "5" gives 500000 and "1234567"
    // gives 123456.
    frac = frac.left(6);
    while (frac.size() < 6) frac += QLatin1Char('0');
    us = frac.toInt();
  }
  const QString zone = m.captured(8);
  if (zone.isEmpty()) return Timestamp(localMicrosFromFields(y, mo, d, h, mi, s, us));
  std::int64_t micros = utcMicrosFromFields(y, mo, d, h, mi, s, us);
  if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int oh = digits.left(2).toInt();
    const int om = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
    // Local time east of UTC is ahead, so its offset is taken away: 10:00+08:00 is 02:00 UTC.
    micros -= sign * (static_cast<std::int64_t>(oh) * 3600 + om * 60) * 1000000;
  }
  return Timestamp(micros);
}

// The year is not padded here, unlike in the timestamp formats.
QString dateText(const QDate& date) {
  return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-') +
         twoDigits(date.day());
}

}  // namespace hz::base
