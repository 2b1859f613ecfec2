#pragma once

#include "base/task.h"

#include <QDate>
#include <QTime>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace hz::kit {

class GlassDialogRoute;

// One wheel of a picker: rows of 32 px around a highlighted centre row; turned by the
// mouse wheel, by dragging, by clicking a row or by the arrow keys.
class WheelColumn : public QWidget {
  Q_OBJECT
 public:
  explicit WheelColumn(QStringList items, int current = 0, QWidget* parent = nullptr);
  void setItems(QStringList items, int current);
  int currentIndex() const { return current_; }
  void setCurrentIndex(int index);
  const QStringList& items() const { return items_; }
  QSize sizeHint() const override;

 Q_SIGNALS:
  void currentIndexChanged(int index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void settle();
  QStringList items_;
  int current_ = 0;
  double dragOffset_ = 0;  // pixels, while dragging or settling
  double pressY_ = 0;
  bool dragging_ = false;
  bool moved_ = false;
  double wheelAccum_ = 0;
};

// A 24-hour hour and minute wheel picker, 200 px high.
class TimeWheelPicker : public QWidget {
  Q_OBJECT
 public:
  explicit TimeWheelPicker(QTime initial, QWidget* parent = nullptr);
  QTime time() const;
  WheelColumn* hours() const { return hours_; }
  WheelColumn* minutes() const { return minutes_; }

 Q_SIGNALS:
  void timeChanged(QTime time);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  WheelColumn* hours_;
  WheelColumn* minutes_;
};

// A year, month and day wheel picker limited to [first, last], 200 px high.
class DateWheelPicker : public QWidget {
  Q_OBJECT
 public:
  DateWheelPicker(QDate first, QDate initial, QDate last, QWidget* parent = nullptr);
  QDate date() const;
  WheelColumn* years() const { return years_; }
  WheelColumn* months() const { return months_; }
  WheelColumn* days() const { return days_; }

 Q_SIGNALS:
  void dateChanged(QDate date);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild(QDate wanted);
  QDate first_, last_;
  WheelColumn* years_;
  WheelColumn* months_;
  WheelColumn* days_;
  bool rebuilding_ = false;
};

// The glass time picker ("选择时间"): the chosen time, or nullopt when cancelled.
GlassDialogRoute* openGlassTimePicker(QWidget* context, QTime initial);
base::Task<std::optional<QTime>> showGlassTimePicker(QWidget* context, QTime initial);

// The glass date picker ("选择日期") over [first, last]; the initial date is clamped into it.
GlassDialogRoute* openGlassDatePicker(QWidget* context, QDate first, QDate initial, QDate last);
base::Task<std::optional<QDate>> showGlassDatePicker(QWidget* context, QDate first, QDate initial, QDate last);

}  // namespace hz::kit
