#pragma once

// The review calendar: one week per page, Sunday first, with the review windows of the first
// four exam schedules as bars in four lanes. Painted in one widget; days are calendar days.
#include "base/json.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace hz::kit { class AdaptiveTitleText; }

namespace hz::review {

class WeekCalendar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeaderHeight = 44;
  static constexpr int kWeekdayHeight = 32;
  static constexpr int kRowHeight = 140;
  static constexpr int kLaneTop = 40;
  static constexpr int kLaneHeight = 24;
  static constexpr int kBarHeight = 18;

  // `today` is read at every paint, so the calendar follows the clock it is given.
  explicit WeekCalendar(QDate focused, std::function<QDate()> today, QWidget* parent = nullptr);
  ~WeekCalendar() override;

  static QDate firstDay() { return QDate(2020, 10, 16); }
  static QDate lastDay() { return QDate(2030, 3, 14); }

  QDate focusedDay() const { return focused_; }
  QDate selectedDay() const { return selected_; }
  // The Sunday that starts the shown week.
  QDate weekStart() const;
  QString monthTitle() const;
  static QString weekdayName(int column);
  // The schedules in calendar order; only the first four are drawn.
  void setSchedules(std::vector<base::Json> sorted);
  const std::vector<base::Json>& schedules() const { return schedules_; }

  // One week back or forward, within the selectable range.
  void turnPage(int weeks);
  // What a tap does at a point: selects a day or reports the bar under it.
  void tapAt(QPoint p);
  QRect dayRect(int column) const;
  QRect barRect(int column, int lane) const;
  QRect chevronRect(bool forward) const;
  // The colour of a subject's bars.
  static QColor colorForSubject(const QString& subject);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void scheduleTapped(const base::Json& record);
  void daySelected(QDate day);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QDate focused_;
  QDate selected_;
  std::function<QDate()> today_;
  std::vector<base::Json> schedules_;
  std::unique_ptr<kit::AdaptiveTitleText> fitter_;
  QPoint pressAt_;
};

}  // namespace hz::review
