#include "review/plan/exam_schedule.h"

#include <gtest/gtest.h>

using namespace hz::review;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

TEST(ExamSchedule, ReviewWindowsByCalendarDays) {
  struct Case {
    const char* name;
    QDate today, exam;
    ReviewPlanning mode;
    std::optional<QDate> start, end;
    ReviewWindow want;
  };
  const auto A = ReviewPlanning::automatic;
  const auto M = ReviewPlanning::manual;
  const std::vector<Case> cases = {
      {"exam today", d(2025, 5, 10), d(2025, 5, 10), A, {}, {}, {d(2025, 5, 10), d(2025, 5, 10)}},
      {"exam tomorrow", d(2025, 5, 10), d(2025, 5, 11), A, {}, {}, {d(2025, 5, 10), d(2025, 5, 11)}},
      {"exam in two days", d(2025, 5, 10), d(2025, 5, 12), A, {}, {}, {d(2025, 5, 10), d(2025, 5, 11)}},
      {"exam in ten days", d(2025, 5, 10), d(2025, 5, 20), A, {}, {}, {d(2025, 5, 11), d(2025, 5, 19)}},
      {"chosen dates do not count in automatic mode", d(2025, 5, 10), d(2025, 5, 20), A, d(2025, 5, 1), d(2025, 5, 2),
       {d(2025, 5, 11), d(2025, 5, 19)}},
      {"across a month end", d(2025, 1, 30), d(2025, 2, 3), A, {}, {}, {d(2025, 1, 31), d(2025, 2, 2)}},
      {"across a leap day", d(2024, 2, 27), d(2024, 3, 1), A, {}, {}, {d(2024, 2, 28), d(2024, 2, 29)}},
      {"across a year end", d(2025, 12, 30), d(2026, 1, 2), A, {}, {}, {d(2025, 12, 31), d(2026, 1, 1)}},
      // Clocks change on 30 March in Europe and 9 March in North America: days stay days.
      {"across a daylight-saving change", d(2025, 3, 28), d(2025, 3, 31), A, {}, {}, {d(2025, 3, 29), d(2025, 3, 30)}},
      {"across the autumn change", d(2025, 10, 25), d(2025, 10, 27), A, {}, {}, {d(2025, 10, 25), d(2025, 10, 26)}},
      {"an exam already past", d(2025, 5, 10), d(2025, 5, 8), A, {}, {}, {d(2025, 5, 8), d(2025, 5, 8)}},
      {"manual without dates", d(2025, 5, 10), d(2025, 5, 20), M, {}, {}, {d(2025, 5, 10), d(2025, 5, 19)}},
      {"manual with dates", d(2025, 5, 10), d(2025, 5, 20), M, d(2025, 5, 12), d(2025, 5, 15), {d(2025, 5, 12), d(2025, 5, 15)}},
      {"manual start after end", d(2025, 5, 10), d(2025, 5, 20), M, d(2025, 5, 18), d(2025, 5, 14),
       {d(2025, 5, 14), d(2025, 5, 14)}},
  };
  for (const Case& c : cases) EXPECT_EQ(planReviewWindow(c.today, c.exam, c.mode, c.start, c.end), c.want) << c.name;
}

TEST(ExamSchedule, TimesAndDatesInTheirStoredForms) {
  EXPECT_EQ(examTimeText(QTime(9, 5)), QStringLiteral("9:05"));
  EXPECT_EQ(examTimeText(QTime(14, 30)), QStringLiteral("14:30"));
  EXPECT_EQ(examTimeText(QTime(0, 0)), QStringLiteral("0:00"));
  EXPECT_EQ(examTimeOf(QStringLiteral("09:05")), QTime(9, 5));
  EXPECT_EQ(examTimeOf(QStringLiteral("14:30")), QTime(14, 30));
  for (const char* bad : {"", "9", "9:5:1", "25:00", "x:10"}) EXPECT_FALSE(examTimeOf(QString::fromLatin1(bad))) << bad;
  EXPECT_EQ(examDateText(d(2025, 5, 9)), QStringLiteral("2025-05-09T00:00:00.000"));
  EXPECT_EQ(examDateOf(QStringLiteral("2025-05-09T13:20:00.000123")), d(2025, 5, 9));
  EXPECT_EQ(examDateOf(QStringLiteral("2024-02-29")), d(2024, 2, 29));
  for (const char* bad : {"", "2025-02-30T00:00:00.000", "09.05.2025"}) EXPECT_FALSE(examDateOf(QString::fromLatin1(bad))) << bad;
}

}  // namespace
