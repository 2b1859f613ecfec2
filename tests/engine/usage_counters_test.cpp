/*
 * Checks the counters for consecutive days of use and for study time, which are kept in a
 * preference store. Both functions read the old value from the store and write the new one back,
 * so the tests prepare and inspect the store directly.
 */
#include "engine/usage_counters.h"

#include "base/time.h"
#include "platform/preference_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::engine;

namespace {
// dir comes first because the store's path is made from it, and it is removed after the store has
// closed.
struct Fixture {
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs{dir.filePath(QStringLiteral("p.sqlite"))};
};
}  // namespace

TEST(UsageCounters, ConsecutiveDays) {
  const QDate march7(2025, 3, 7);
  struct Case {
    const char* name;
    QDate today;
    // nullopt leaves the key unset, which is not the same as storing an empty text or 0.
    std::optional<QString> lastOpen;
    std::optional<qint64> days;
    qint64 expected;
  };
  // A last open date of yesterday adds one, so 4 becomes 5, and a missing count becomes 1. A
  // longer gap or an unreadable date starts again at 1, while today or a future date keeps the
  // count at 4.
  const Case cases[] = {
      {"first start", march7, std::nullopt, std::nullopt, 1},
      {"yesterday", march7, QStringLiteral("2025-03-06"), 4, 5},
      {"yesterday without a count", march7, QStringLiteral("2025-03-06"), std::nullopt, 1},
      {"two days ago", march7, QStringLiteral("2025-03-05"), 4, 1},
      {"today", march7, QStringLiteral("2025-03-07"), 4, 4},
      {"future date", march7, QStringLiteral("2025-04-01"), 4, 4},
      {"unparsable", march7, QStringLiteral("not a date"), 4, 1},
      {"unpadded parts", march7, QStringLiteral("2025-3-6"), 2, 3},
      {"across a month", QDate(2025, 3, 1), QStringLiteral("2025-02-28"), 9, 10},
  };
  for (const auto& c : cases) {
    Fixture f;
    if (c.lastOpen) f.prefs.setString(QLatin1String(usage::kLastOpenDate), *c.lastOpen);
    if (c.days) f.prefs.setInt(QLatin1String(usage::kConsecutiveDays), *c.days);
    usage::checkConsecutiveDays(f.prefs, c.today);
    EXPECT_EQ(f.prefs.getInt(QLatin1String(usage::kConsecutiveDays)).value_or(-1), c.expected) << c.name;
    // The stored date becomes today in each case, even when the old one was in the future or
    // unreadable.
    EXPECT_EQ(f.prefs.getString(QLatin1String(usage::kLastOpenDate)), hz::base::dateText(c.today)) << c.name;
  }
}

TEST(UsageCounters, StudyTimeCountsWholeMinutes) {
  Fixture f;
  // Leftover seconds are dropped at each call and not carried over: 59 s adds 0 and 61 s adds 1,
  // though together they make two minutes. The last call adds 30 for 30 min 59 s, giving 31.
  usage::addStudyTime(f.prefs, std::chrono::seconds(59));
  EXPECT_EQ(f.prefs.getInt(QLatin1String(usage::kTotalStudyTimeMinutes)), 0);
  usage::addStudyTime(f.prefs, std::chrono::seconds(61));
  EXPECT_EQ(f.prefs.getInt(QLatin1String(usage::kTotalStudyTimeMinutes)), 1);
  usage::addStudyTime(f.prefs, std::chrono::minutes(30) + std::chrono::seconds(59));
  EXPECT_EQ(f.prefs.getInt(QLatin1String(usage::kTotalStudyTimeMinutes)), 31);
}
