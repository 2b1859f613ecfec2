/*
 * Keeps the counters of use in the preference store, which holds all their state between calls.
 * The day check compares the stored date with today and then moves it on, and the study time is a
 * running sum.
 */
#include "engine/usage_counters.h"

#include "base/log.h"
#include "base/time.h"
#include "platform/preference_store.h"

#include <optional>

namespace hz::engine::usage {

namespace {

std::optional<QDate> parseStoredDate(const QString& text) {
  if (auto ts = base::Timestamp::parse(text)) return ts->localDate();
  // Reached when the text is no timestamp. Three numbers such as 2024-2-31 would give 1 February
  // plus 30 days, so 2 March.
  const QStringList parts = text.split(QLatin1Char('-'));
  if (parts.size() != 3) return std::nullopt;
  bool okY = false, okM = false, okD = false;
  const int y = parts[0].trimmed().toInt(&okY);
  const int m = parts[1].trimmed().toInt(&okM);
  const int d = parts[2].trimmed().toInt(&okD);
  if (!okY || !okM || !okD) return std::nullopt;
  // Out-of-range parts roll over, as a lenient calendar would.
  QDate date = QDate(y, 1, 1).addMonths(m - 1).addDays(d - 1);
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace

void checkConsecutiveDays(platform::PreferenceStore& prefs, const QDate& today) {
  try {
    const QString todayText = base::dateText(today);
    const auto stored = prefs.getString(QLatin1String(kLastOpenDate));
    if (stored && *stored == todayText) return;
    if (!stored) {
      prefs.setInt(QLatin1String(kConsecutiveDays), 1);
    } else if (auto last = parseStoredDate(*stored)) {
      // Whole 24-hour periods between the two local midnights.
      const auto a = base::Timestamp::fromLocal(today.year(), today.month(), today.day());
      const auto b = base::Timestamp::fromLocal(last->year(), last->month(), last->day());
      const qint64 days = std::chrono::duration_cast<std::chrono::hours>(a - b).count() / 24;
      // A stored date later than today gives a negative count: the counter then stays as it is,
      // though the date is still set to today.
      if (days == 1) {
        prefs.setInt(QLatin1String(kConsecutiveDays), prefs.getInt(QLatin1String(kConsecutiveDays)).value_or(0) + 1);
      } else if (days > 1) {
        prefs.setInt(QLatin1String(kConsecutiveDays), 1);
      }
    } else {
      prefs.setInt(QLatin1String(kConsecutiveDays), 1);
    }
    // Written last, so that if storing the counter throws, the old date remains and a later call
    // on the same day tries again.
    prefs.setString(QLatin1String(kLastOpenDate), todayText);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Error checking consecutive days: ") + QString::fromUtf8(e.what()));
  }
}

void addStudyTime(platform::PreferenceStore& prefs, std::chrono::microseconds interval) {
  // The cast cuts off the remainder: 119 seconds add 1 minute and 59 seconds add none, and the
  // rest is not carried over.
  const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(interval).count();
  const qint64 total = prefs.getInt(QLatin1String(kTotalStudyTimeMinutes)).value_or(0) + minutes;
  prefs.setInt(QLatin1String(kTotalStudyTimeMinutes), total);
}

}  // namespace hz::engine::usage
