// The review calendar as a painted widget: Chinese names, Sunday-first weeks, paging within
// the range, selection, the bars as painted and a tap on a bar; and the 复习 tab drawing a
// schedule as soon as its dialog saved it.
#include "review/ui/week_calendar.h"
#include "engine/command_registry.h"

#include "base/json.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_route.h"
#include "review/ui/review_tab_page.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::review;
using base::Json;

namespace {

Json window(const char* subject, const char* start, const char* end) {
  return Json{{"id", subject}, {"subject", subject}, {"startDate", std::string(start) + "T00:00:00.000"},
              {"endDate", std::string(end) + "T00:00:00.000"}};
}

TEST(WeekCalendar, ChineseNamesSundayFirstAndPagingWithinTheRange) {
  WeekCalendar cal(QDate(2025, 5, 8), [] { return QDate(2025, 5, 8); });
  EXPECT_EQ(cal.monthTitle(), QStringLiteral("2025年5月"));
  QStringList names;
  for (int c = 0; c < 7; ++c) names << WeekCalendar::weekdayName(c);
  EXPECT_EQ(names, (QStringList{"周日", "周一", "周二", "周三", "周四", "周五", "周六"}));
  EXPECT_EQ(cal.weekStart(), QDate(2025, 5, 4));
  struct Case {
    QDate focused;
    int weeks;
    QDate wantFocused;
    QDate wantStart;
  };
  const std::vector<Case> cases = {
      {{2025, 5, 8}, 1, {2025, 5, 15}, {2025, 5, 11}},
      {{2025, 5, 4}, 0, {2025, 5, 4}, {2025, 5, 4}},     // a Sunday starts its own week
      {{2025, 2, 27}, 1, {2025, 3, 6}, {2025, 3, 2}},    // across a month end
      {{2024, 2, 26}, 1, {2024, 3, 4}, {2024, 3, 3}},    // across a leap day
      {{2025, 3, 27}, 1, {2025, 4, 3}, {2025, 3, 30}},   // across a clock change
      {{2020, 10, 20}, -1, {2020, 10, 16}, {2020, 10, 11}},  // clamped to the first day
      {{2030, 3, 10}, 1, {2030, 3, 14}, {2030, 3, 10}},  // and to the last
  };
  for (const Case& c : cases) {
    WeekCalendar w(c.focused, [] { return QDate(2025, 5, 8); });
    w.turnPage(c.weeks);
    EXPECT_EQ(w.focusedDay(), c.wantFocused) << c.focused.toString().toStdString();
    EXPECT_EQ(w.weekStart(), c.wantStart) << c.focused.toString().toStdString();
  }
}

TEST(WeekCalendar, BarsArePaintedWhereTheWindowsAreAndATapOpensTheirSchedule) {
  QWidget host;
  WeekCalendar cal(QDate(2025, 5, 8), [] { return QDate(2025, 5, 8); }, &host);
  cal.resize(700, cal.sizeHint().height());
  host.show();
  // Thursday 8 May to Tuesday 13 May, and a one-day window on Saturday 10 May.
  cal.setSchedules({window("内科", "2025-05-08", "2025-05-13"), window("外科", "2025-05-10", "2025-05-10")});
  const QImage shot = cal.grab().toImage();
  const auto at = [&](int column, int lane) { return shot.pixelColor(cal.barRect(column, lane).center()); };
  const QColor empty = at(2, 0);  // Tuesday 6 May, before the window
  for (int column : {4, 5, 6}) EXPECT_NE(at(column, 0), empty) << column;
  EXPECT_NE(at(6, 1), empty);
  EXPECT_EQ(at(5, 1), empty);
  const QColor blue = WeekCalendar::colorForSubject(QStringLiteral("内科"));
  const QColor painted = at(5, 0);
  EXPECT_LT(std::abs(painted.hue() - blue.hue()), 12) << painted.name().toStdString();

  std::vector<Json> tapped;
  QObject::connect(&cal, &WeekCalendar::scheduleTapped, [&](const Json& r) { tapped.push_back(r); });
  QSignalSpy selected(&cal, &WeekCalendar::daySelected);
  QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.barRect(6, 1).center());
  ASSERT_EQ(tapped.size(), 1);
  EXPECT_EQ(tapped[0]["subject"], "外科");
  EXPECT_EQ(selected.size(), 0);
  // A day away from the bars becomes the selected day; tapping it again does nothing.
  const QPoint dayNumber(cal.dayRect(2).center().x(), cal.dayRect(2).top() + 12);
  QTest::mouseClick(&cal, Qt::LeftButton, {}, dayNumber);
  EXPECT_EQ(cal.selectedDay(), QDate(2025, 5, 6));
  QTest::mouseClick(&cal, Qt::LeftButton, {}, dayNumber);
  EXPECT_EQ(selected.size(), 1);
  // The next week: the bar goes on to Tuesday.
  QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.chevronRect(true).center());
  EXPECT_EQ(cal.weekStart(), QDate(2025, 5, 11));
  const QImage next = cal.grab().toImage();
  EXPECT_NE(next.pixelColor(cal.barRect(2, 0).center()), next.pixelColor(cal.barRect(3, 0).center()));
}

TEST(WeekCalendar, DaysOutsideTheRangeCannotBeSelected) {
  QWidget host;
  WeekCalendar cal(QDate(2020, 10, 16), [] { return QDate(2020, 10, 16); }, &host);
  cal.resize(700, cal.sizeHint().height());
  host.show();
  QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.dayRect(1).center());  // Monday 12 October
  EXPECT_EQ(cal.selectedDay(), QDate(2020, 10, 16));
  QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.dayRect(6).center());  // Saturday 17 October
  EXPECT_EQ(cal.selectedDay(), QDate(2020, 10, 17));
}

TEST(ReviewTabCalendar, ASavedScheduleIsDrawnAsSoonAsItsDialogCloses) {
  Json stored = Json::array({window("病理", "2025-05-01", "2025-05-02")});
  engine::CommandRegistry windowCommands;
  ReviewTabPage::Deps d;
  d.commands = &windowCommands;
  d.schedules.load = [&]() -> base::Task<Json> { co_return stored; };
  d.schedules.save = [&](Json r) -> base::Task<> {
    r["id"] = "new";
    stored.push_back(r);
    co_return;
  };
  d.schedules.remove = [](QString) -> base::Task<> { co_return; };
  d.bookTitles = []() -> base::Task<QStringList> { co_return QStringList{"内科学", "Anatomy"}; };
  d.dialogHooks.today = [] { return QDate(2025, 5, 10); };
  d.dialogHooks.pickDate = [](QWidget*, QDate, QDate, QDate) -> base::Task<std::optional<QDate>> { co_return QDate(2025, 5, 20); };
  d.dialogHooks.pickTime = [](QWidget*, QTime t) -> base::Task<std::optional<QTime>> { co_return t; };
  QWidget host;
  host.resize(900, 900);
  auto* page = new ReviewTabPage(std::move(d), &host);
  page->resize(900, 900);
  host.show();
  ASSERT_TRUE(test::waitUntil([&] { return page->calendar()->schedules().size() == 1; }));
  EXPECT_EQ(page->calendar()->weekStart(), QDate(2025, 5, 4));

  QTest::mouseClick(page->findChild<QToolButton*>("reviewAddSchedule"), Qt::LeftButton);
  ExamScheduleDialog* dialog = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (dialog = host.findChild<ExamScheduleDialog*>()) != nullptr; }));
  QStringList offered;
  for (const auto& item : dialog->subjectChoice()->items()) offered << item.label;
  EXPECT_EQ(offered, QStringList{"内科学"});
  dialog->chooseSubject(QStringLiteral("内科学"));
  dialog->pickExamDate();
  dialog->pickExamStart();
  dialog->pickExamEnd();
  ASSERT_TRUE(test::waitUntil([&] { return dialog->form().examEnd.has_value(); }));
  test::awaitTask(dialog->submit());
  ASSERT_TRUE(test::waitUntil([&] { return page->calendar()->schedules().size() == 2; }));
  // Sorted by start: the new window (11 to 19 May) comes after 病理's.
  EXPECT_EQ(page->calendar()->schedules()[1]["subject"], "内科学");
  EXPECT_EQ(page->calendar()->schedules()[1]["startDate"], "2025-05-11T00:00:00.000");
}

}  // namespace
