#include "review/plan/exam_schedule.h"

#include <QRegularExpression>
#include <QStringList>

namespace hz::review {

ReviewWindow planReviewWindow(QDate today, QDate examDay, ReviewPlanning mode, std::optional<QDate> chosenStart,
                              std::optional<QDate> chosenEnd) {
  ReviewWindow w;
  if (mode == ReviewPlanning::manual) {
    w.end = chosenEnd ? *chosenEnd : examDay.addDays(-1);
    w.start = chosenStart ? *chosenStart : today;
  } else {
    const qint64 days = today.daysTo(examDay);
    if (days <= 1) {
      w = {today, examDay};
    } else if (days == 2) {
      w = {today, examDay.addDays(-1)};
    } else {
      w = {today.addDays(1), examDay.addDays(-1)};
    }
  }
  if (w.start > w.end) w.start = w.end;
  return w;
}

QString examTimeText(QTime time) {
  return QString::number(time.hour()) + QLatin1Char(':') + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
}

std::optional<QTime> examTimeOf(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 2) return std::nullopt;
  bool okHour = false, okMinute = false;
  const int hour = parts[0].trimmed().toInt(&okHour);
  const int minute = parts[1].trimmed().toInt(&okMinute);
  if (!okHour || !okMinute) return std::nullopt;
  const QTime t(hour, minute);
  if (!t.isValid()) return std::nullopt;
  return t;
}

QString examDateText(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000"); }

std::optional<QDate> examDateOf(const QString& text) {
  static const QRegularExpression datePart(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
  const auto m = datePart.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

}  // namespace hz::review
