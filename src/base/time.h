#pragma once

#include <QDate>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace hz::base {

// A point in time with microsecond precision. Stored values keep microseconds,
// which QDateTime would drop.
class Timestamp {
 public:
  Timestamp() = default;
  static Timestamp fromMicros(std::int64_t micros) { return Timestamp(micros); }
  static Timestamp fromMillis(std::int64_t millis) { return Timestamp(millis * 1000); }
  static Timestamp now();
  // Local wall-clock fields (month 1-12); the local zone decides the offset.
  static Timestamp fromLocal(int year, int month, int day, int hour = 0, int minute = 0,
                             int second = 0, int micro = 0);

  std::int64_t micros() const { return micros_; }
  std::int64_t millis() const { return floorDiv(micros_, 1000); }

  // "2025-03-01T09:15:02.123" in local time, microseconds appended when not zero.
  QString toLocalIso8601() const;
  // "2025-03-01T09:15:02.123+08:00": local time with its offset, so another zone reads the same instant.
  QString toLocalIso8601WithOffset() const;
  // "2025-03-01T01:15:02.123Z" in UTC, microseconds appended when not zero.
  QString toUtcIso8601() const;
  // "2025-03-01 09:15:02.123" in local time, microseconds appended when not zero.
  QString toLocalText() const;
  QDate localDate() const;
  // Local midnight of this instant's local date.
  Timestamp localMidnight() const;

  // Accepts "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS[.fraction]]" (or a space in place of T),
  // with an optional "Z" or "+hh:mm"/"-hhmm" offset. Without one the text is local time.
  static std::optional<Timestamp> parse(const QString& text);

  friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
  Timestamp operator+(std::chrono::microseconds d) const { return Timestamp(micros_ + d.count()); }
  std::chrono::microseconds operator-(const Timestamp& o) const {
    return std::chrono::microseconds(micros_ - o.micros_);
  }

 private:
  explicit Timestamp(std::int64_t micros) : micros_(micros) {}
  static std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
  }
  QString format(bool utc, QChar separator) const;
  std::int64_t micros_ = 0;
};

// "2025-03-07": year as is, month and day with two digits.
QString dateText(const QDate& date);

}  // namespace hz::base
