/*
 * Paints one week of days with coloured bars for review windows, and turns mouse input into page
 * turns, day selection and bar taps. The geometry of dayRect, barRect and chevronRect serves both
 * paintEvent and tapAt, so what is drawn and what is hit stay in step. Two dates carry the state:
 * focused_ decides the week and month shown, selected_ the marked day. Changes of state call
 * update(), and paintEvent then works out the bars anew from schedules_.
 */
#include "review/ui/week_calendar.h"

#include "kit/ui/fit_text.h"
#include "kit/ui/widget_style.h"
#include "review/plan/exam_schedule.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace hz::review {

namespace {

// Built once, on first use. Month and weekday names come from this locale, so they stay Chinese
// whatever the system language is.
const QLocale& chinese() {
  static const QLocale l(QLocale::Chinese, QLocale::China);
  return l;
}

// A rectangle with only the chosen left and right corners rounded.
QPainterPath barPath(const QRectF& r, bool roundLeft, bool roundRight, double radius) {
  // Runs clockwise from the top left. A rounded corner is a quadratic curve with the corner itself
  // as control point; a radius of 0 leaves a plain right angle. Square inner ends let a window of
  // several days be drawn cell by cell.
  QPainterPath p;
  const double rl = roundLeft ? radius : 0;
  const double rr = roundRight ? radius : 0;
  p.moveTo(r.left() + rl, r.top());
  p.lineTo(r.right() - rr, r.top());
  if (rr > 0) p.quadTo(r.topRight(), QPointF(r.right(), r.top() + rr));
  p.lineTo(r.right(), r.bottom() - rr);
  if (rr > 0) p.quadTo(r.bottomRight(), QPointF(r.right() - rr, r.bottom()));
  p.lineTo(r.left() + rl, r.bottom());
  if (rl > 0) p.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - rl));
  p.lineTo(r.left(), r.top() + rl);
  if (rl > 0) p.quadTo(r.topLeft(), QPointF(r.left() + rl, r.top()));
  p.closeSubpath();
  return p;
}

// Nothing when the record has no subject or one that is not a string, so a malformed record does
// not throw while painting.
std::optional<QString> subjectOf(const base::Json& r) {
  auto it = r.find("subject");
  if (it == r.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

// The focused day also starts out selected. Without a `today` function the system date is used.
// The fitter starts with an empty text because paintEvent gives it the subject of the bar being
// labelled; its size is 10 pt in pixels, 10 * 96 / 72 = 13.33.
WeekCalendar::WeekCalendar(QDate focused, std::function<QDate()> today, QWidget* parent)
    : QWidget(parent),
      focused_(focused),
      selected_(focused),
      today_(today ? std::move(today) : std::function<QDate()>([] { return QDate::currentDate(); })),
      fitter_(std::make_unique<kit::AdaptiveTitleText>(QString(), 10.0 * 96 / 72, 700, 2, 0.8)) {
  setObjectName(QStringLiteral("reviewCalendar"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  kit::onThemeChange(this, [this] { update(); });
}

// Defined here because the header only forward-declares AdaptiveTitleText, and the unique_ptr
// needs the complete type to delete it.
WeekCalendar::~WeekCalendar() = default;

// The height is fixed at 44 + 32 + 140 = 216 px, and the size policy keeps the layout to it. A
// width of 560 gives columns of 80 px, the minimum of 280 gives 40.
QSize WeekCalendar::sizeHint() const { return {560, kHeaderHeight + kWeekdayHeight + kRowHeight}; }
QSize WeekCalendar::minimumSizeHint() const { return {280, kHeaderHeight + kWeekdayHeight + kRowHeight}; }

// Qt counts Monday as 1 and Sunday as 7, so the remainder by 7 is the number of days since Sunday:
// a Wednesday goes back 3 days, a Sunday 0.
QDate WeekCalendar::weekStart() const { return focused_.addDays(-(focused_.dayOfWeek() % 7)); }

// Follows the focused day, not the start of the week, so a week that spans two months is titled by
// the month of the focused day.
QString WeekCalendar::monthTitle() const { return chinese().toString(focused_, QStringLiteral("yyyy年MMM")); }

QString WeekCalendar::weekdayName(int column) {
  // Column 0 is Sunday (day 7 in Qt's numbering).
  return chinese().dayName(column == 0 ? 7 : column, QLocale::ShortFormat);
}

// The order matters: bars refer to a schedule by its index in this list.
void WeekCalendar::setSchedules(std::vector<base::Json> sorted) {
  schedules_ = std::move(sorted);
  update();
}

void WeekCalendar::turnPage(int weeks) {
  // The focus keeps its weekday unless it is clamped. From 20 October 2020 one week back would be
  // the 13th, which becomes the 16th, the first day allowed. The selected day stays as it was, and
  // no signal is sent.
  QDate next = focused_.addDays(7 * weeks);
  if (next < firstDay()) next = firstDay();
  if (next > lastDay()) next = lastDay();
  focused_ = next;
  update();
}

QRect WeekCalendar::dayRect(int column) const {
  // Both edges are cut from the same fractional width, so a column ends where the next begins and
  // no gap opens. At a width of 100 the columns are 14 or 15 px wide: column 3 runs from 42 to 57.
  const double w = width() / 7.0;
  const int left = static_cast<int>(column * w);
  const int right = static_cast<int>((column + 1) * w);
  return QRect(left, kHeaderHeight + kWeekdayHeight, right - left, kRowHeight);
}

QRect WeekCalendar::barRect(int column, int lane) const {
  const QRect cell = dayRect(column);
  // Lanes start 40, 64, 88 and 112 px below the top of the cell. The fourth ends at 130, within
  // the row of 140.
  return QRect(cell.left(), cell.top() + kLaneTop + lane * kLaneHeight, cell.width(), kBarHeight);
}

QRect WeekCalendar::chevronRect(bool forward) const {
  return forward ? QRect(width() - 40, 6, 32, 32) : QRect(8, 6, 32, 32);
}

QColor WeekCalendar::colorForSubject(const QString& subject) {
  // The index from subjectColorIndex must stay within these seven entries; a change of the
  // palette's length has to be matched there.
  static const QRgb palette[] = {0xFF2196F3, 0xFFF44336, 0xFF4CAF50, 0xFFFF9800, 0xFF9C27B0, 0xFF009688, 0xFF3F51B5};
  return QColor::fromRgba(palette[subjectColorIndex(subject)]);
}

void WeekCalendar::tapAt(QPoint p) {
  // Chevrons come first, then the day cells. A tap elsewhere in the header or on the weekday names
  // matches neither and does nothing.
  if (chevronRect(false).contains(p)) return turnPage(-1);
  if (chevronRect(true).contains(p)) return turnPage(1);
  for (int c = 0; c < 7; ++c) {
    if (!dayRect(c).contains(p)) continue;
    const QDate day = weekStart().addDays(c);
    // Days outside the range are still drawn at the edge of the first and last week, but take no
    // taps.
    if (day < firstDay() || day > lastDay()) return;
    const auto bars = dayBars(day, schedules_);
    // A bar wins over the day beneath it: its record is reported and the selection does not move.
    for (int lane = 0; lane < kCalendarLanes; ++lane)
      if (bars[lane] && barRect(c, lane).contains(p)) {
        Q_EMIT scheduleTapped(schedules_[bars[lane]->schedule]);
        return;
      }
    if (day == selected_) return;
    selected_ = day;
    // The focus moves along, so the title can change within the same week: with 29 April focused,
    // a tap on 1 May turns the title to May.
    focused_ = day;
    update();
    Q_EMIT daySelected(day);
    return;
  }
}

void WeekCalendar::mousePressEvent(QMouseEvent* e) {
  pressAt_ = e->position().toPoint();
  // An ignored press would go on to the parent, and the release that ends the tap or swipe would
  // not arrive here.
  e->accept();
}

void WeekCalendar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  // A swipe needs more than 40 px sideways and more than twice the vertical movement. 60 across
  // and 20 down turns the page; 60 across and 30 down is handled as a tap at the point of release.
  const int dx = at.x() - pressAt_.x();
  // A horizontal swipe turns the page, towards the earlier week when dragged to the right.
  if (std::abs(dx) > 40 && std::abs(dx) > 2 * std::abs(at.y() - pressAt_.y())) return turnPage(dx > 0 ? -1 : 1);
  tapAt(at);
}

void WeekCalendar::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  const bool dark = s.colors.dark;
  const QColor primary = s.colors.primary;
  // The theme colour as text (the weekend, today) reads on the calendar's card.
  const QColor primaryText = kit::readableTextOn(this, primary);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor text = dark ? QColor(255, 255, 255) : QColor(0, 0, 0, 222);

  // Header: the month title between two chevrons.
  QFont title = font();
  title.setPixelSize(21);  // 16 pt
  title.setBold(true);
  p.setFont(title);
  p.setPen(text);
  p.drawText(QRect(0, 0, width(), kHeaderHeight), Qt::AlignCenter, monthTitle());
  QFont chevron = font();
  chevron.setPixelSize(20);
  p.setFont(chevron);
  p.setPen(s.colors.textSecondary);
  p.drawText(chevronRect(false), Qt::AlignCenter, QStringLiteral("‹"));
  p.drawText(chevronRect(true), Qt::AlignCenter, QStringLiteral("›"));

  // Weekday names, the weekend in the theme colour.
  QFont weekday = font();
  weekday.setPixelSize(13);
  weekday.setWeight(QFont::DemiBold);
  p.setFont(weekday);
  for (int c = 0; c < 7; ++c) {
    const QRect cell = dayRect(c);
    p.setPen(c == 0 || c == 6 ? primaryText : text);
    p.drawText(QRect(cell.left(), kHeaderHeight, cell.width(), kWeekdayHeight), Qt::AlignCenter, weekdayName(c));
  }

  const QDate today = today_();
  const QDate start = weekStart();
  QFont number = font();
  number.setPixelSize(19);  // 14 pt
  for (int c = 0; c < 7; ++c) {
    const QDate day = start.addDays(c);
    const QRect cell = dayRect(c);
    const QRectF circle(cell.center().x() - 14, cell.top() + 4, 28, 28);
    const bool weekend = c == 0 || c == 6;
    // The order of the cases below decides the look: out of range comes before selected, selected
    // before today, and today before the fading of another month.
    const bool inRange = day >= firstDay() && day <= lastDay();
    QFont f = number;
    QColor colour;
    // The faded days (out of range, another month) stay lighter than the month's own, as
    // far as they still read.
    if (!inRange) {
      colour = kit::readableTextOn(this, QColor(0xBF, 0xBF, 0xBF));
    } else if (day == selected_) {
      p.setPen(Qt::NoPen);
      p.setBrush(primary);
      p.drawEllipse(circle);
      colour = kit::labelOn(primary);
      f.setBold(true);
    } else if (day == today) {
      QColor fill = primary;
      fill.setAlphaF(dark ? 0.25 : 0.15);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawEllipse(circle);
      colour = kit::readableTextOn(this, primary, fill);
      f.setBold(true);
    } else if (day.month() != focused_.month()) {
      colour = weekend ? primary : (dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
      colour.setAlphaF(weekend ? 0.5 : 0.38);
      colour = kit::readableTextOn(this, colour);
    } else {
      colour = weekend ? primaryText : text;
    }
    p.setFont(f);
    p.setPen(colour);
    p.drawText(circle, Qt::AlignCenter, QString::number(day.day()));
    // Days out of range get a number but no bars, in line with tapAt, which ignores them.
    if (!inRange) continue;

    const auto bars = dayBars(day, schedules_);
    for (int lane = 0; lane < kCalendarLanes; ++lane) {
      if (!bars[lane]) continue;
      const base::Json& record = schedules_[bars[lane]->schedule];
      const QString subject = subjectOf(record).value_or(QString());
      QColor fill = colorForSubject(subject);
      QColor border = fill;
      fill.setAlphaF(0.6);
      border.setAlphaF(0.8);
      // The 0.5 px pen is centred on the path, so insetting by half of it keeps the outline inside
      // the bar's rectangle.
      const QRectF r = QRectF(barRect(c, lane)).adjusted(0.25, 0.25, -0.25, -0.25);
      const QPainterPath path = barPath(r, bars[lane]->roundLeft, bars[lane]->roundRight, 4);
      p.setPen(QPen(border, 0.5));
      p.setBrush(fill);
      p.drawPath(path);
      // A record without a subject still gets its bar, just no text.
      if (!bars[lane]->label || subject.isEmpty()) continue;
      fitter_->setText(subject);
      // Leaves out the 4 px of padding that the text is shifted by on the left when drawn.
      const double room = r.width() - 4;
      QFont bf = font();
      bf.setBold(true);
      // QFont accepts only pixel sizes above 0, so a very narrow bar falls back to 1.
      bf.setPixelSize(qMax(1, qRound(fitter_->fontSizeForWidth(room))));
      p.setFont(bf);
      // The subject's colour stays; the exam's name on it is white where that reads, else
      // deepened until it does.
      p.setPen(kit::labelOn(kit::blendOver(fill, s.colors.card)));
      const QStringList lines = fitter_->linesForWidth(room);
      // The bar holds one line at this size; a second one would fall outside it.
      p.drawText(r.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, lines.value(0, subject));
    }
  }
}

}  // namespace hz::review
