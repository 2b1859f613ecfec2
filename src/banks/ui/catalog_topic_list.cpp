/*
 * Paints a column of topics in a single widget, each row with a tick box, a name, a picture count
 * and a play button. Mouse and keys only report a wish through flipRequested and playRequested; a
 * tick changes when setTicked is called. Row numbers are indexes into the full list, hidden rows
 * included. relayout turns the shown flags into row tops and the total height, and painting, hit
 * testing and repaints take their rectangles from rowRect, so relayout must follow a change of the
 * rows or their visibility.
 */
#include "banks/ui/catalog_topic_list.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace hz::banks {

namespace {

// Pixels: kPadH is kept free at both ends of a row, kGap between its parts.
constexpr int kPadH = 4;
constexpr int kGap = 8;
constexpr int kPlaySize = 28;

QString countText(qint64 n) { return QStringLiteral("%1 图").arg(n); }

}  // namespace

CatalogTopicList::CatalogTopicList(QColor tickColor, QWidget* parent) : QWidget(parent), tickColor_(tickColor) {
  setObjectName(QStringLiteral("catalogTopics"));
  // The fixed policy makes a layout use the height from sizeHint, which relayout keeps equal to
  // the shown rows.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Without tracking, moves arrive only while a button is held, and hovering would not be noticed.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // With this attribute Qt repaints the widget when the pointer enters or leaves; setHover
  // repaints just the rows concerned.
  setAttribute(Qt::WA_Hover, false);
}

void CatalogTopicList::setTopics(std::vector<Topic> topics) {
  rows_.clear();
  rows_.reserve(topics.size());
  for (Topic& t : topics) rows_.push_back(Row{std::move(t)});
  // The index pointed into the old list and means nothing in the new one.
  current_ = -1;
  relayout();
}

bool CatalogTopicList::setShown(const std::vector<bool>& shown) {
  bool changed = false;
  // Stops at the shorter of the two lists; rows without a flag keep their state.
  for (size_t i = 0; i < rows_.size() && i < shown.size(); ++i) {
    if (rows_[i].shown == shown[i]) continue;
    rows_[i].shown = shown[i];
    changed = true;
  }
  if (changed) {
    // The current row survives filtering while it stays visible, since its index does not depend
    // on which rows are shown.
    if (current_ >= 0 && !rows_[size_t(current_)].shown) current_ = -1;
    // The rows move under a resting pointer, so hover and press are dropped. A release that
    // follows then triggers nothing, and hover returns with the next mouse move.
    hover_ = {};
    pressed_ = {};
    relayout();
  }
  return changed;
}

// Emits no signal, so the owner can call it while answering flipRequested. A hidden row keeps the
// new tick without a repaint.
void CatalogTopicList::setTicked(size_t row, bool on) {
  if (row >= rows_.size() || rows_[row].ticked == on) return;
  rows_[row].ticked = on;
  if (rows_[row].shown) update(rowRect(row));
}

int CatalogTopicList::shownCount() const {
  int n = 0;
  for (const Row& r : rows_) n += r.shown ? 1 : 0;
  return n;
}

// Finds hidden rows too; -1 means the id is not in the list.
int CatalogTopicList::indexOf(const QString& id) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].topic.id == id) return int(i);
  return -1;
}

// An empty rectangle stands for a hidden or out-of-range row; painting skips it and update()
// ignores it.
QRect CatalogTopicList::rowRect(size_t row) const {
  if (row >= rows_.size() || !rows_[row].shown) return {};
  return QRect(0, rows_[row].top, width(), kRowHeight);
}

QRect CatalogTopicList::playRect(size_t row) const {
  const QRect r = rowRect(row);
  if (r.isEmpty()) return {};
  // QRect::right() is the last pixel inside, hence the + 1. At a width of 240 it is 239, so the
  // button starts at 239 - 4 - 28 + 1 = 208, covers 208 to 235 and leaves 4 pixels free.
  return QRect(r.right() - kPadH - kPlaySize + 1, r.top() + (kRowHeight - kPlaySize) / 2, kPlaySize, kPlaySize);
}

const QPixmap& CatalogTopicList::tickBox(bool on, const QColor& outline) const {
  // Drawn once per look and blitted per row: a path stroked or filled per row costs the
  // raster engine a round of its worker threads each time.
  const qreal dpr = devicePixelRatioF();
  QPixmap& cached = on ? tickOn_ : tickOff_;
  const QColor colour = on ? tickColor_ : outline;
  // A change of screen scale redraws either picture. The outline comes from the theme, so the
  // empty box is also redrawn when its colour changes; the ticked one uses the widget's own
  // colour.
  if (!cached.isNull() && cached.devicePixelRatio() == dpr && (on || tickOffColour_ == colour)) return cached;
  // Allocated in device pixels: at a ratio of 2 it has twice the pixels each way, while drawing
  // below still uses kTick units.
  QPixmap pm(QSize(kTick, kTick) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The tick is drawn from the window's colours, so its box reads in either theme.
  const QRectF box(0.5, 0.5, kTick - 1, kTick - 1);
  const QPainterPath boxPath = kit::roundedPath(box, 3);
  if (on) {
    p.fillPath(boxPath, colour);
    p.setPen(QPen(QColor(Qt::white), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(box.left() + 3.5, box.center().y() + 0.2), QPointF(box.left() + 6.2, box.bottom() - 3.8),
                              QPointF(box.right() - 3.2, box.top() + 4.2)}));
  } else {
    p.strokePath(boxPath, QPen(colour, 1.3));
    tickOffColour_ = colour;
  }
  p.end();
  cached = pm;
  return cached;
}

QSize CatalogTopicList::sizeHint() const { return QSize(240, height_); }

QSize CatalogTopicList::minimumSizeHint() const { return QSize(120, height_); }

// Adds up the heights of the shown rows. With the middle one of three hidden, the tops are 0,
// kRowHeight and kRowHeight, and the total is two rows. updateGeometry is needed for the layout to
// ask for the new height.
void CatalogTopicList::relayout() {
  int y = 0;
  for (Row& r : rows_) {
    r.top = y;
    if (r.shown) y += kRowHeight;
  }
  height_ = y;
  updateGeometry();
  update();
}

CatalogTopicList::Hit CatalogTopicList::hitAt(const QPoint& p) const {
  // While a button is held Qt also delivers positions outside the widget; those hit nothing.
  if (!rect().contains(p)) return {};
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].shown) continue;
    if (!rowRect(i).contains(p)) continue;
    return Hit{int(i), playRect(i).contains(p) ? Part::Play : Part::Row};
  }
  return {};
}

void CatalogTopicList::setHover(Hit hit) {
  if (hit.row == hover_.row && hit.part == hover_.part) return;
  // Both the row left and the row entered are repainted, or the old highlight would stay.
  if (hover_.row >= 0) update(rowRect(size_t(hover_.row)));
  hover_ = hit;
  if (hover_.row >= 0) update(rowRect(size_t(hover_.row)));
  setCursor(hit.row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CatalogTopicList::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  const QFont nameFont = kit::kitFont(14, 500);
  QFont tickedFont = nameFont;
  tickedFont.setBold(true);
  const QFont pillFont = kit::kitFont(11, 500);
  const QFontMetrics pillMetrics(pillFont);
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const QRect r = rowRect(i);
    if (r.isEmpty() || !r.intersects(e->rect())) continue;
    // The keyboard row is marked only while the widget has focus; the index itself is kept without
    // it.
    const bool current = hasFocus() && current_ == int(i);
    if (hover_.row == int(i) || current) {
      QColor wash = c.text;
      wash.setAlphaF(c.dark ? 0.08 : 0.05);
      p.fillPath(kit::roundedPath(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8), wash);
    }
    if (current) {
      QColor ring = c.primary;
      ring.setAlphaF(0.6);
      p.strokePath(kit::roundedPath(QRectF(r).adjusted(1, 1, -1, -1), 8), QPen(ring, 1.2));
    }

    p.drawPixmap(QPointF(r.left() + kPadH, r.top() + (kRowHeight - kTick) / 2.0), tickBox(row.ticked, c.textCaption));

    const QRect play = playRect(i);
    if (hover_.row == int(i) && hover_.part == Part::Play) {
      QColor wash = c.text;
      wash.setAlphaF(pressed_.row == int(i) && pressed_.part == Part::Play ? 0.16 : 0.09);
      p.fillPath(kit::roundedPath(QRectF(play), 6), wash);
    }
    p.setFont(kit::kitFont(12, 500));
    p.setPen(c.text);
    p.drawText(play, Qt::AlignCenter, QStringLiteral("▶"));

    const QString pill = countText(row.topic.questionCount);
    const int pillW = pillMetrics.horizontalAdvance(pill);
    // The right side is laid out first, from the play button leftwards, and the name gets what
    // remains. With the button at 208 and a count 30 pixels wide, the count starts at 170 and the
    // name ends before 162.
    const QRect pillRect(play.left() - kGap - pillW, r.top(), pillW, kRowHeight);
    p.setFont(pillFont);
    p.setPen(c.textCaption);
    p.drawText(pillRect, Qt::AlignVCenter | Qt::AlignRight, pill);

    const int nameLeft = r.left() + kPadH + kTick + kGap;
    // A very narrow widget would give a negative width; zero is used instead.
    const QRect nameRect(nameLeft, r.top(), std::max(0, pillRect.left() - kGap - nameLeft), kRowHeight);
    // The same font is used for drawing and for measuring the elision, since bold text is wider.
    const QFont& font = row.ticked ? tickedFont : nameFont;
    p.setFont(font);
    p.setPen(row.ticked ? tickColor_ : c.text);
    p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(row.topic.name, Qt::ElideRight, nameRect.width()));
  }
}

void CatalogTopicList::mouseMoveEvent(QMouseEvent* e) { setHover(hitAt(e->position().toPoint())); }

void CatalogTopicList::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  // A press only records its target and makes that row current; the action waits for the release.
  pressed_ = hitAt(e->position().toPoint());
  if (pressed_.row >= 0) {
    current_ = pressed_.row;
    update(rowRect(size_t(pressed_.row)));
  }
}

void CatalogTopicList::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  const Hit down = pressed_;
  pressed_ = {};
  const Hit up = hitAt(e->position().toPoint());
  // Acts only if press and release meet the same part of the same row, so sliding from the name to
  // the play button cancels the click.
  if (down.row < 0 || up.row != down.row || up.part != down.part) return;
  update(rowRect(size_t(up.row)));
  if (up.part == Part::Play) Q_EMIT playRequested(size_t(up.row));
  else Q_EMIT flipRequested(size_t(up.row));
}

void CatalogTopicList::leaveEvent(QEvent* e) {
  setHover({});
  QWidget::leaveEvent(e);
}

void CatalogTopicList::moveCurrent(int step) {
  const int n = int(rows_.size());
  // With no current row the search starts just outside the list: at -1 going down, so row 0 is
  // tried first, or at n going up, so the last row is. Hidden rows are skipped, and at either end
  // the current row stays without wrapping around.
  int i = current_ >= 0 ? current_ : (step > 0 ? -1 : n);
  for (i += step; i >= 0 && i < n; i += step) {
    if (!rows_[size_t(i)].shown) continue;
    if (current_ >= 0) update(rowRect(size_t(current_)));
    current_ = i;
    update(rowRect(size_t(current_)));
    return;
  }
}

void CatalogTopicList::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Down:
      moveCurrent(1);
      return;
    case Qt::Key_Up:
      moveCurrent(-1);
      return;
    case Qt::Key_Space:
      // Without a current row nothing is emitted, but the key still counts as handled.
      if (current_ >= 0) Q_EMIT flipRequested(size_t(current_));
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (current_ >= 0) Q_EMIT playRequested(size_t(current_));
      return;
    default:
      QWidget::keyPressEvent(e);
  }
}

void CatalogTopicList::focusInEvent(QFocusEvent* e) {
  // The first focus picks the first shown row, so the keys have something to act on; a later focus
  // keeps the row that was current.
  if (current_ < 0) moveCurrent(1);
  update();
  QWidget::focusInEvent(e);
}

void CatalogTopicList::focusOutEvent(QFocusEvent* e) {
  update();
  QWidget::focusOutEvent(e);
}

bool CatalogTopicList::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const Hit hit = hitAt(help->pos());
    // Passing the button's rectangle makes Qt hide the tip once the pointer leaves it.
    if (hit.part == Part::Play) QToolTip::showText(help->globalPos(), QStringLiteral("单独开启此专题"), this, playRect(size_t(hit.row)));
    else QToolTip::hideText();
    return true;
  }
  return QWidget::event(e);
}

}  // namespace hz::banks
