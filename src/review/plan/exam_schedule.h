#pragma once

// An exam schedule is a JSON object of strings (subject, exam day and times, the review
// window, the part of the day, a location). This holds the rule that plans the review window
// and the text forms of its dates and times. Days are calendar days, counted with QDate, so a
// 23- or 25-hour day never shifts a date.
#include "base/json.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <optional>
#include <vector>

namespace hz::review {

enum class ReviewPlanning { automatic, manual };

struct ReviewWindow {
  QDate start;
  QDate end;  // inclusive
  friend bool operator==(const ReviewWindow&, const ReviewWindow&) = default;
};

// Automatic: by the days left until the exam (at most one: today to the exam day; two: today
// to the day before; more: tomorrow to the day before), chosen dates ignored. Manual: the
// chosen dates, else today to the day before the exam. A start after the end becomes the end.
ReviewWindow planReviewWindow(QDate today, QDate examDay, ReviewPlanning mode, std::optional<QDate> chosenStart = {},
                              std::optional<QDate> chosenEnd = {});

// "9:05", "14:30": the hour without a leading zero, two-digit minutes.
QString examTimeText(QTime time);
// A time read by splitting at ":" (a zero-padded hour reads as well); nothing when it is not
// two whole numbers of a time of day.
std::optional<QTime> examTimeOf(const QString& text);
// The local midnight of a day as stored: "2025-05-10T00:00:00.000".
QString examDateText(QDate day);
// The year, month and day of a stored date-time; nothing when it does not start with one.
std::optional<QDate> examDateOf(const QString& text);

// What the schedule dialog holds while it is shown.
struct ExamScheduleForm {
  std::optional<QString> subject;
  std::optional<QDate> examDay;
  std::optional<QTime> examStart;
  std::optional<QTime> examEnd;
  ReviewPlanning mode = ReviewPlanning::automatic;
  std::optional<QDate> reviewStart;
  std::optional<QDate> reviewEnd;
  QString segment = QStringLiteral("全天");
};

// The form of a stored record: every key it holds, in manual mode.
ExamScheduleForm examScheduleFormOf(const base::Json& record);
// Subject, exam day and both exam times are given.
bool examScheduleFormComplete(const ExamScheduleForm& form);
// The record to save from a complete form, planned from `today`: the edited record's keys
// that the form does not set (its id, the location) are kept.
base::Json examScheduleRecord(const ExamScheduleForm& form, QDate today, const base::Json& edited = base::Json::object());

// A stored date-time ("2025-05-10T00:00:00.000", with or without the fraction).
std::optional<QDateTime> examDateTimeOf(const QString& text);
// The exam list's order: by exam date-time, records without one last.
std::vector<base::Json> schedulesByExamDate(const base::Json& list);
// The calendar's order: by the review start date-time (records without one count as equal
// to any), then by subject.
std::vector<base::Json> schedulesByStartDate(const base::Json& list);
// The subjects offered for a schedule: book titles once each, in order, without those of
// Latin letters and blanks only; the edited record's subject added at the end.
QStringList scheduleSubjects(const QStringList& bookTitles, const base::Json& edited = base::Json::object());
// What one day cell of the week calendar draws in one lane: a piece of a schedule's bar.
struct DayBar {
  int schedule = 0;        // index into the sorted list
  bool roundLeft = false;  // the window's first day
  bool roundRight = false; // the window's last day
  bool label = false;      // the subject is written: first day and every Monday
  friend bool operator==(const DayBar&, const DayBar&) = default;
};
inline constexpr int kCalendarLanes = 4;
// The four lanes of a day: the first four schedules of the sorted list, each in its own lane
// on every day, empty where the day lies outside its window (or it lacks one).
std::array<std::optional<DayBar>, kCalendarLanes> dayBars(QDate day, const std::vector<base::Json>& sorted);

// One of seven palette places for a subject, the same on every run.
int subjectColorIndex(const QString& subject);

}  // namespace hz::review
