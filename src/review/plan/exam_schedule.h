#pragma once

// An exam schedule is a JSON object of strings (subject, exam day and times, the review
// window, the part of the day, a location). This holds the rule that plans the review window
// and the text forms of its dates and times. Days are calendar days, counted with QDate, so a
// 23- or 25-hour day never shifts a date.
#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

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

}  // namespace hz::review
