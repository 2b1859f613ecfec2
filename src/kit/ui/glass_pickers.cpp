/*
 * Provides wheel-style time and date pickers and the dialogs that show them. In a wheel column,
 * scrolling, dragging, clicking and the arrow keys all end in setCurrentIndex, which clamps the
 * index, repaints and signals only a real change. The time picker reads its columns directly,
 * while the date picker rebuilds its columns after a change so that the rows follow the allowed
 * range and the month's length. The open functions place a picker in a dialog and return its
 * route; the show coroutines await that route and turn its result into an optional time or date.
 */
#include "kit/ui/glass_pickers.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace hz::kit {

namespace {
// The highlighted band behind the centre row of a picker.
void paintSelectionBand(QPainter& p, const QWidget* w) {
  const KitStyle s = styleFor(w);
  const KitMetrics::Picker& m = s.metrics.picker;
  p.setRenderHint(QPainter::Antialiasing);
  // At a height of 200 and rows of 32 the band covers y 84 to 116, exactly where a column draws
  // its current row. The columns paint only text, so the band shows through them.
  const QRectF band(m.bandInset, (w->height() - m.rowHeight) / 2, w->width() - 2 * m.bandInset, m.rowHeight);
  p.setPen(Qt::NoPen);
  p.setBrush(s.colors.picker.band);
  p.drawRoundedRect(band, m.bandRadius, m.bandRadius);
}
}  // namespace

// --- Wheel ------------------------------------------------------------------------------------

WheelColumn::WheelColumn(QStringList items, int current, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), current_(std::clamp(current, 0, std::max(0, int(items_.size()) - 1))) {
  // Focus is needed for the arrow keys to reach the column; this policy grants it on a click, on
  // Tab and on scrolling.
  setFocusPolicy(Qt::WheelFocus);
  setMinimumHeight(styleFor(this).metrics.picker.height);
  setCursor(Qt::OpenHandCursor);
}

QSize WheelColumn::sizeHint() const {
  const KitMetrics::Picker m = styleFor(this).metrics.picker;
  return QSize(m.columnWidth, m.height);
}

void WheelColumn::setItems(QStringList items, int current) {
  items_ = std::move(items);
  // The inner max keeps the upper bound at 0 for an empty list, since std::clamp is undefined when
  // the upper bound is below the lower. No signal is sent from here, unlike in setCurrentIndex.
  current_ = std::clamp(current, 0, std::max(0, int(items_.size()) - 1));
  dragOffset_ = 0;
  update();
}

void WheelColumn::setCurrentIndex(int index) {
  index = std::clamp(index, 0, std::max(0, int(items_.size()) - 1));
  // Cleared even when the index stays the same, so a short drag snaps back to the current row.
  dragOffset_ = 0;
  if (index == current_) {
    update();
    return;
  }
  current_ = index;
  update();
  // Emitted last, because a slot may replace this column's items, as the date picker does.
  Q_EMIT currentIndexChanged(current_);
}

void WheelColumn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitStyle s = styleFor(this);
  const KitMetrics::Picker& m = s.metrics.picker;
  const double row = m.rowHeight;
  const double centre = height() / 2.0;
  const QColor text = s.colors.picker.text;
  for (int i = 0; i < items_.size(); ++i) {
    // With the centre at 100, rows of 32 and index 5 current, row 7 sits at 164; dragging up by 20
    // px moves it to 144.
    const double y = centre + (i - current_) * row + dragOffset_;
    const double distance = std::abs(y - centre) / row;
    if (y < -row || y > height() + row) continue;
    // Rows turn away on the wheel: smaller and fainter further from the centre.
    const double fade = std::max(0.0, 1.0 - distance * m.fadePerRow);
    const double scale = std::max(m.minRowScale, 1.0 - distance * m.shrinkPerRow);
    // At most one row lies within half a row of the centre, so the emphasis passes to the
    // neighbour at about the point where settle would choose it.
    const bool centred = distance < 0.5;
    p.save();
    p.translate(width() / 2.0, y);
    // Only the height shrinks, which flattens the row as if it were tilting away.
    p.scale(1.0, scale);
    p.setFont(kitFont(centred ? s.fonts.picker.centreRow : s.fonts.picker.row));
    p.setPen(withAlpha(text, (centred ? 1.0 : m.offCentreAlpha) * fade));
    p.drawText(QRectF(-width() / 2.0, -row / 2, width(), row), Qt::AlignCenter, items_[i]);
    p.restore();
  }
}

void WheelColumn::wheelEvent(QWheelEvent* e) {
  wheelAccum_ += e->angleDelta().y();
  // One notch of a common mouse wheel is 120. Finer deltas add up: three of 50 make 150, which
  // turns one row and keeps 30. Truncation toward zero keeps the remainder's sign, so both
  // directions behave alike.
  const int steps = static_cast<int>(wheelAccum_ / 120);
  if (steps != 0) {
    wheelAccum_ -= steps * 120;
    // A positive delta, scrolling up, moves to earlier rows.
    setCurrentIndex(current_ - steps);
  }
  e->accept();
}

void WheelColumn::mousePressEvent(QMouseEvent* e) {
  dragging_ = true;
  moved_ = false;
  pressY_ = e->position().y();
  setCursor(Qt::ClosedHandCursor);
  e->accept();
}

void WheelColumn::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  dragOffset_ = e->position().y() - pressY_;
  // Up to 3 px of jitter still counts as a click. Once set, the flag stays set even if the pointer
  // returns to where it was pressed.
  if (std::abs(dragOffset_) > 3) moved_ = true;
  update();
}

void WheelColumn::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_) return;
  dragging_ = false;
  setCursor(Qt::OpenHandCursor);
  if (!moved_) {
    // A click on a row turns the wheel to it.
    const double offset = (e->position().y() - height() / 2.0) / styleFor(this).metrics.picker.rowHeight;
    dragOffset_ = 0;
    // In a 200 px column with 32 px rows, a click at y = 150 is 50 / 32 = 1.56 rows below the
    // centre and moves two rows on; one at y = 110 rounds to 0 and changes nothing.
    setCurrentIndex(current_ + static_cast<int>(std::lround(offset)));
    return;
  }
  settle();
}

void WheelColumn::settle() {
  // The sign flips because pulling the rows down brings earlier ones to the centre: an offset of
  // +40 with 32 px rows gives -1.25, so one row back.
  const int steps = static_cast<int>(std::lround(-dragOffset_ / styleFor(this).metrics.picker.rowHeight));
  dragOffset_ = 0;
  setCurrentIndex(current_ + steps);
}

void WheelColumn::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up) setCurrentIndex(current_ - 1);
  else if (e->key() == Qt::Key_Down) setCurrentIndex(current_ + 1);
  else QWidget::keyPressEvent(e);
}

// --- Time picker --------------------------------------------------------------------------------

namespace {
QStringList numbers(int from, int to, const QString& suffix = {}, int width = 2) {
  QStringList out;
  // Both ends are included. The width pads with zeros, so 5 becomes "05" at width 2 and stays "5"
  // at width 1.
  for (int i = from; i <= to; ++i) out << QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0')) + suffix;
  return out;
}
}  // namespace

TimeWheelPicker::TimeWheelPicker(QTime initial, QWidget* parent) : QWidget(parent) {
  if (!initial.isValid()) initial = QTime(0, 0);
  setFixedHeight(styleFor(this).metrics.picker.height);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  hours_ = new WheelColumn(numbers(0, 23), initial.hour(), this);
  minutes_ = new WheelColumn(numbers(0, 59), initial.minute(), this);
  row->addWidget(hours_);
  row->addWidget(minutes_);
  auto emitTime = [this] { Q_EMIT timeChanged(time()); };
  connect(hours_, &WheelColumn::currentIndexChanged, this, emitTime);
  connect(minutes_, &WheelColumn::currentIndexChanged, this, emitTime);
}

// Both columns start at 0, so a row's index is its value.
QTime TimeWheelPicker::time() const { return QTime(hours_->currentIndex(), minutes_->currentIndex()); }

void TimeWheelPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintSelectionBand(p, this);
}

// --- Date picker --------------------------------------------------------------------------------

DateWheelPicker::DateWheelPicker(QDate first, QDate initial, QDate last, QWidget* parent)
    : QWidget(parent), first_(first), last_(last < first ? first : last) {
  setFixedHeight(styleFor(this).metrics.picker.height);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  years_ = new WheelColumn({}, 0, this);
  months_ = new WheelColumn({}, 0, this);
  days_ = new WheelColumn({}, 0, this);
  row->addWidget(years_, 4);
  row->addWidget(months_, 3);
  row->addWidget(days_, 3);
  // The clamp needs first_ <= last_, which the initialiser ensures by collapsing a reversed range
  // to first.
  rebuild(std::clamp(initial, first_, last_));
  auto changed = [this] {
    // Indices read halfway through a rebuild would mix old and new columns.
    if (rebuilding_) return;
    const int year = first_.year() + years_->currentIndex();
    const int monthFrom = year == first_.year() ? first_.month() : 1;
    const int month = monthFrom + months_->currentIndex();
    const int dayFrom = (year == first_.year() && month == first_.month()) ? first_.day() : 1;
    const int day = dayFrom + days_->currentIndex();
    // A day beyond the month's end moves to its last day.
    const int maxDay = QDate(year, month, 1).daysInMonth();
    // For February 2023 a day of 31 becomes min(31, 28) = 28, since QDate would be invalid with
    // 31.
    rebuild(std::clamp(QDate(year, month, std::min(day, maxDay)), first_, last_));
    Q_EMIT dateChanged(date());
  };
  connect(years_, &WheelColumn::currentIndexChanged, this, changed);
  connect(months_, &WheelColumn::currentIndexChanged, this, changed);
  connect(days_, &WheelColumn::currentIndexChanged, this, changed);
}

// The date must already lie within [first_, last_], or the indices could turn negative. For a
// range of 2024-03-10 to 2025-06-20 and the date 2024-03-15, months run from 3 to 12 with index 0
// and days from 10 to 31 with index 5.
void DateWheelPicker::rebuild(QDate d) {
  rebuilding_ = true;
  years_->setItems(numbers(first_.year(), last_.year(), QStringLiteral("年"), 1), d.year() - first_.year());
  const int monthFrom = d.year() == first_.year() ? first_.month() : 1;
  const int monthTo = d.year() == last_.year() ? last_.month() : 12;
  months_->setItems(numbers(monthFrom, monthTo, QStringLiteral("月"), 1), d.month() - monthFrom);
  const bool firstMonth = d.year() == first_.year() && d.month() == first_.month();
  const bool lastMonth = d.year() == last_.year() && d.month() == last_.month();
  const int dayFrom = firstMonth ? first_.day() : 1;
  const int dayTo = lastMonth ? last_.day() : d.daysInMonth();
  days_->setItems(numbers(dayFrom, dayTo, QStringLiteral("日"), 1), d.day() - dayFrom);
  rebuilding_ = false;
}

// Reverses the offsets used by rebuild: with a first date of 2024-03-10, indices 0, 0, 0 mean that
// day, and 0, 1, 0 mean 2024-04-01. A change to where the lists start must be made in both places.
QDate DateWheelPicker::date() const {
  const int year = first_.year() + years_->currentIndex();
  const int monthFrom = year == first_.year() ? first_.month() : 1;
  const int month = monthFrom + months_->currentIndex();
  const int dayFrom = (year == first_.year() && month == first_.month()) ? first_.day() : 1;
  return QDate(year, month, dayFrom + days_->currentIndex());
}

void DateWheelPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintSelectionBand(p, this);
}

// --- Dialogs --------------------------------------------------------------------------------------

GlassDialogRoute* openGlassTimePicker(QWidget* context, QTime initial) {
  return openAppGlassDialog(context, [initial](GlassDialogRoute& route) -> QWidget* {
    auto* picker = new TimeWheelPicker(initial);
    auto* r = &route;
    auto* cancel = new AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(std::nullopt); });
    // The time is read when the action runs, so it includes the last turn of the wheels.
    auto* ok = new AppGlassDialogAction(QStringLiteral("确定"), [r, picker] { r->close(QVariant(picker->time())); }, true);
    return new AppGlassAlertDialog(QStringLiteral("选择时间"), picker, {cancel, ok});
  });
}

base::Task<std::optional<QTime>> showGlassTimePicker(QWidget* context, QTime initial) {
  GlassDialogRoute* route = openGlassTimePicker(context, initial);
  // Callers get nullopt both when no dialog could be opened and when it was cancelled.
  if (!route) co_return std::nullopt;
  const std::optional<QVariant> v = co_await route->result();
  if (!v) co_return std::nullopt;
  co_return v->toTime();
}

GlassDialogRoute* openGlassDatePicker(QWidget* context, QDate first, QDate initial, QDate last) {
  QDate start = initial;
  // These two tests stay defined for a reversed range, unlike std::clamp; the picker then
  // collapses that range to first.
  if (start < first) start = first;
  if (start > last) start = last;
  return openAppGlassDialog(context, [first, start, last](GlassDialogRoute& route) -> QWidget* {
    auto* picker = new DateWheelPicker(first, start, last);
    auto* r = &route;
    auto* cancel = new AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(std::nullopt); });
    auto* ok = new AppGlassDialogAction(QStringLiteral("确定"), [r, picker] { r->close(QVariant(picker->date())); }, true);
    return new AppGlassAlertDialog(QStringLiteral("选择日期"), picker, {cancel, ok});
  });
}

base::Task<std::optional<QDate>> showGlassDatePicker(QWidget* context, QDate first, QDate initial, QDate last) {
  GlassDialogRoute* route = openGlassDatePicker(context, first, initial, last);
  if (!route) co_return std::nullopt;
  const std::optional<QVariant> v = co_await route->result();
  if (!v) co_return std::nullopt;
  co_return v->toDate();
}

}  // namespace hz::kit

#include "moc_glass_pickers.cpp"
