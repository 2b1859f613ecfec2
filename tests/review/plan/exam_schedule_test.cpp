/*
 * Checks the date and list functions behind exam schedules through tables of literal values.
 * "Today" is passed in as an argument wherever it matters, so the results do not depend on the
 * clock. A form becomes a JSON record whose review window comes from the planning mode, and the
 * record can be turned back into a form for editing. Lists of such records are then sorted,
 * offered as subjects, and laid out as calendar bars day by day.
 */
#include "review/plan/exam_schedule.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace hz::review;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

TEST(ExamSchedule, ReviewWindowsByCalendarDays) {
  struct Case {
    const char* name;
    QDate today, exam;
    // Manual mode uses the chosen dates. Without them it runs from today to the day before the
    // exam, and a start after the end is pulled back to the end: 18 and 14 May give 14 to 14 May.
    ReviewPlanning mode;
    std::optional<QDate> start, end;
    ReviewWindow want;
  };
  const auto A = ReviewPlanning::automatic;
  const auto M = ReviewPlanning::manual;
  // In automatic mode the distance to the exam decides. From three days on, the window runs from
  // tomorrow to the day before the exam; at two days it starts today; at one day it is today and
  // the exam day. An exam today or in the past gives the exam day alone.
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
  // The hour is written without a leading zero and the minutes with two digits. Reading also
  // accepts the padded "09:05".
  EXPECT_EQ(examTimeText(QTime(9, 5)), QStringLiteral("9:05"));
  EXPECT_EQ(examTimeText(QTime(14, 30)), QStringLiteral("14:30"));
  EXPECT_EQ(examTimeText(QTime(0, 0)), QStringLiteral("0:00"));
  EXPECT_EQ(examTimeOf(QStringLiteral("09:05")), QTime(9, 5));
  EXPECT_EQ(examTimeOf(QStringLiteral("14:30")), QTime(14, 30));
  // No colon, a third part, an hour out of range and a non-number must each give an empty result,
  // not midnight, which is a valid time.
  for (const char* bad : {"", "9", "9:5:1", "25:00", "x:10"}) EXPECT_FALSE(examTimeOf(QString::fromLatin1(bad))) << bad;
  EXPECT_EQ(examDateText(d(2025, 5, 9)), QStringLiteral("2025-05-09T00:00:00.000"));
  // The time of day is dropped, and six fractional digits are accepted although the written form
  // has three.
  EXPECT_EQ(examDateOf(QStringLiteral("2025-05-09T13:20:00.000123")), d(2025, 5, 9));
  EXPECT_EQ(examDateOf(QStringLiteral("2024-02-29")), d(2024, 2, 29));
  // 30 February has the right form but is no calendar day, so checking the pattern alone is not
  // enough.
  for (const char* bad : {"", "2025-02-30T00:00:00.000", "09.05.2025"}) EXPECT_FALSE(examDateOf(QString::fromLatin1(bad))) << bad;
}


using hz::base::Json;

// A record without a subject shows as "-", so it can still be seen in an expected order.
QStringList subjectsOf(const std::vector<Json>& list) {
  QStringList out;
  for (const Json& r : list) out << QString::fromStdString(r.value("subject", std::string("-")));
  return out;
}

TEST(ExamSchedule, TheDialogsRecordFromItsForm) {
  ExamScheduleForm f;
  f.subject = QStringLiteral("内科学");
  f.examDay = d(2025, 5, 20);
  f.examStart = QTime(9, 5);
  f.examEnd = QTime(11, 0);
  ASSERT_TRUE(examScheduleFormComplete(f));
  // The form's mode is left at its default. The window from 11 to 19 May is the automatic one;
  // manual mode without dates would start on the 10th. A new record has no "id" or "location" key.
  Json r = examScheduleRecord(f, d(2025, 5, 10));
  EXPECT_EQ(r, (Json{{"subject", "内科学"}, {"examDate", "2025-05-20T00:00:00.000"}, {"examStartTime", "9:05"},
                     {"examEndTime", "11:00"}, {"startDate", "2025-05-11T00:00:00.000"},
                     {"endDate", "2025-05-19T00:00:00.000"}, {"segment", "全天"}}));

  // Editing: manual mode with the stored window; the id and the location stay.
  Json stored = r;
  stored["id"] = "17";
  stored["location"] = "三教 201";
  ExamScheduleForm edit = examScheduleFormOf(stored);
  EXPECT_EQ(edit.mode, ReviewPlanning::manual);
  EXPECT_EQ(edit.reviewStart, d(2025, 5, 11));
  EXPECT_EQ(edit.examStart, QTime(9, 5));
  edit.reviewStart = d(2025, 5, 18);
  edit.reviewEnd = d(2025, 5, 14);
  // The stored record is passed along because the form does not supply the id and the location.
  // The reversed dates 18 and 14 May end up as the 14th twice.
  Json saved = examScheduleRecord(edit, d(2025, 5, 12), stored);
  EXPECT_EQ(saved["id"], "17");
  EXPECT_EQ(saved["location"], "三教 201");
  EXPECT_EQ(saved["startDate"], "2025-05-14T00:00:00.000");
  EXPECT_EQ(saved["endDate"], "2025-05-14T00:00:00.000");
  // A record missing keys opens in manual mode all the same.
  EXPECT_EQ(examScheduleFormOf(Json::object()).mode, ReviewPlanning::manual);

  struct Missing {
    const char* name;
    void (*clear)(ExamScheduleForm&);
  };
  // Each case clears one field of a fresh copy of the complete form, so a failure points at that
  // field. The subject has two cases, since an optional can be unset or hold an empty string.
  for (const Missing& m : std::vector<Missing>{{"subject", [](ExamScheduleForm& x) { x.subject.reset(); }},
                                                {"empty subject", [](ExamScheduleForm& x) { x.subject = QString(); }},
                                                {"exam day", [](ExamScheduleForm& x) { x.examDay.reset(); }},
                                                {"start", [](ExamScheduleForm& x) { x.examStart.reset(); }},
                                                {"end", [](ExamScheduleForm& x) { x.examEnd.reset(); }}}) {
    ExamScheduleForm g = f;
    m.clear(g);
    EXPECT_FALSE(examScheduleFormComplete(g)) << m.name;
  }
}

TEST(ExamSchedule, OrdersOfTheListAndTheCalendar) {
  const Json list = Json::array({
      Json{{"subject", "乙"}, {"examDate", "2025-06-01T00:00:00.000"}, {"startDate", "2025-05-03T00:00:00.000"}},
      Json{{"subject", "无日期"}},
      Json{{"subject", "甲"}, {"examDate", "2025-05-20T08:30:00.000123"}, {"startDate", "2025-05-03T00:00:00.000"}},
      Json{{"subject", "丙"}, {"examDate", "2025-05-20T00:00:00.000"}, {"startDate", "2025-05-01T00:00:00.000"}},
  });
  // Two exams share 20 May: 丙 comes first although 甲 stands earlier in the input. The record
  // without a date goes last instead of being dropped.
  EXPECT_EQ(subjectsOf(schedulesByExamDate(list)), (QStringList{"丙", "甲", "乙", "无日期"}));
  // Same start: by subject code units ("乙" U+4E59 before "甲" U+7532).
  EXPECT_EQ(subjectsOf(schedulesByStartDate(Json::array({list[0], list[2], list[3]}))), (QStringList{"丙", "乙", "甲"}));
  // Something other than an array gives an empty list and no error.
  EXPECT_TRUE(schedulesByExamDate(Json::object()).empty());
}

TEST(ExamSchedule, SubjectsOfferedAndTheirColours) {
  const QStringList books{"内科学", "Anatomy", "Biology 2", "内科学", "  ", "", "外科学"};
  // The first appearance fixes the order; the repeated and blank names go. "Anatomy" is left out
  // while "Biology 2" stays, so not every name in Latin letters is refused.
  EXPECT_EQ(scheduleSubjects(books), (QStringList{"内科学", "Biology 2", "外科学"}));
  // The second argument is a schedule being edited. Its subject is added at the end when the books
  // lack it, and is not doubled when they have it.
  EXPECT_EQ(scheduleSubjects(books, Json{{"subject", "儿科"}}), (QStringList{"内科学", "Biology 2", "外科学", "儿科"}));
  EXPECT_EQ(scheduleSubjects(books, Json{{"subject", "外科学"}}).size(), 3);
  // The books that hold one kind of document (Word notes, card notes, the assistant's answers)
  // are no subject; a schedule already made for one keeps it.
  const QStringList kinds{"Word笔记", "病理学", "闪卡笔记", "智能问答", "_hidden", "folders"};
  EXPECT_EQ(scheduleSubjects(kinds), (QStringList{"病理学"}));
  EXPECT_EQ(scheduleSubjects(kinds, Json{{"subject", "Word笔记"}}), (QStringList{"病理学", "Word笔记"}));
  QSet<int> seen;
  for (const char* s : {"内科学", "外科学", "儿科学", "妇产科学", "生理学", "病理学", "药理学", "解剖学"}) {
    const int i = subjectColorIndex(QString::fromUtf8(s));
    EXPECT_TRUE(i >= 0 && i < 7);
    EXPECT_EQ(i, subjectColorIndex(QString::fromUtf8(s)));
    seen.insert(i);
  }
  // Eight names share seven indexes, so at least two must collide. The test therefore asks for
  // some spread and not for distinct colours.
  EXPECT_GT(seen.size(), 2);
}

TEST(ExamSchedule, TheCalendarsBarsDayByDay) {
  // A null start or end leaves the key out, which makes a schedule with an open window.
  const auto window = [](const char* subject, const char* start, const char* end) {
    Json r{{"subject", subject}};
    if (start) r["startDate"] = std::string(start) + "T00:00:00.000";
    if (end) r["endDate"] = std::string(end) + "T00:00:00.000";
    return r;
  };
  // Thursday 8 May to Tuesday 13 May 2025; a one-day window; one without an end; then two more.
  const std::vector<Json> sorted = {window("内科", "2025-05-08", "2025-05-13"), window("外科", "2025-05-10", "2025-05-10"),
                                    window("儿科", "2025-05-01", nullptr), window("病理", "2025-05-11", "2025-05-11"),
                                    window("第五", "2025-05-08", "2025-05-30")};
  // `lane` is the schedule's position in the sorted list. In the expected `DayBar`, the lane is
  // followed by rounded left end, rounded right end and whether the text is shown.
  struct Case {
    QDate day;
    int lane;
    std::optional<DayBar> want;
  };
  const std::vector<Case> cases = {
      {d(2025, 5, 7), 0, std::nullopt},
      {d(2025, 5, 8), 0, DayBar{0, true, false, true}},     // Thursday: rounded left, labelled
      {d(2025, 5, 10), 0, DayBar{0, false, false, false}},  // Saturday
      {d(2025, 5, 11), 0, DayBar{0, false, false, false}},  // Sunday: no text
      {d(2025, 5, 12), 0, DayBar{0, false, false, true}},   // Monday: labelled again
      {d(2025, 5, 13), 0, DayBar{0, false, true, false}},   // Tuesday: rounded right
      {d(2025, 5, 14), 0, std::nullopt},
      {d(2025, 5, 10), 1, DayBar{1, true, true, true}},     // one day: both ends
      {d(2025, 5, 5), 2, std::nullopt},                     // no end: never drawn
      {d(2025, 5, 11), 3, DayBar{3, true, true, true}},
  };
  // Lanes do not close up: on 11 May lanes 1 and 2 are empty, yet 病理 stays in lane 3. Were they to
  // close up, a bar could change its row from one day to the next.
  for (const Case& c : cases) EXPECT_EQ(dayBars(c.day, sorted)[c.lane], c.want) << c.day.toString().toStdString() << " lane " << c.lane;
  // The fifth schedule is never drawn.
  for (const auto& lane : dayBars(d(2025, 5, 20), sorted)) EXPECT_FALSE(lane.has_value());
  // Across a month end and a leap day: calendar days.
  const std::vector<Json> leap = {window("生理", "2024-02-28", "2024-03-01")};
  for (QDate day : {d(2024, 2, 28), d(2024, 2, 29), d(2024, 3, 1)}) EXPECT_TRUE(dayBars(day, leap)[0]) << day.day();
  // The end day still belongs to the window and the day after it does not.
  EXPECT_FALSE(dayBars(d(2024, 3, 2), leap)[0]);
}

}  // namespace
