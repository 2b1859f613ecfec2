/*
 * Paints the home frame's navigation bars and turns mouse releases on them into tab requests.
 * Painting and hit testing share itemRect(), so a release lands on the destination drawn at that
 * spot. A release emits tabTapped and leaves the selection alone; the owner answers by calling
 * setSelected(), which stores the index, runs the selectionChanged() hook and repaints. Both bars
 * draw their entries through paintDestination(), which looks up colours from the widget at paint
 * time. The divider and the title page at the end are plain painted widgets.
 */
#include "shell/ui/home_nav_bars.h"

#include "engine/ui/read_only_shield.h"
#include "kit/ui/kit_paint.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace hz::shell {

QString tabLabel(int index) {
  static const char* const kLabels[kTabCount] = {"学习", "复习", "工作台", "芮可", "我的"};
  // An index outside 0 to 4 gives an empty string instead of reading past the table.
  return index >= 0 && index < kTabCount ? QString::fromUtf8(kLabels[index]) : QString();
}

namespace {

void drawShape(QPainter& p, const QPainterPath& path, bool fill, const QColor& color, double stroke) {
  // Both branches set pen and brush, because the painter still holds whatever the previous shape
  // left in it.
  if (fill) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
  } else {
    p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
  }
  p.drawPath(path);
}

QPainterPath star4(QPointF c, double r) {
  QPainterPath path;
  // The control points sit 0.3 * k from the centre on both axes, which pulls the sides inward into
  // thin points. With r = 8, k is 2.24 and the offset about 0.67.
  const double k = r * 0.28;
  path.moveTo(c.x(), c.y() - r);
  path.quadTo(c.x() + k * 0.3, c.y() - k * 0.3, c.x() + r, c.y());
  path.quadTo(c.x() + k * 0.3, c.y() + k * 0.3, c.x(), c.y() + r);
  path.quadTo(c.x() - k * 0.3, c.y() + k * 0.3, c.x() - r, c.y());
  path.quadTo(c.x() - k * 0.3, c.y() - k * 0.3, c.x(), c.y() - r);
  path.closeSubpath();
  return path;
}

}  // namespace

void paintTabIcon(QPainter& p, int index, bool selected, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  // Shapes below use a 24 by 24 grid, scaled to the box. Stroke widths scale too: in a 48-wide box
  // the 1.8 stroke comes out 3.6 wide. save() and restore() keep this transform from the caller.
  p.scale(box.width() / 24.0, box.height() / 24.0);
  const double s = 1.8;
  switch (index) {
    case 0: {  // school
      QPainterPath cap;
      cap.moveTo(12, 3);
      cap.lineTo(23, 9);
      cap.lineTo(12, 15);
      cap.lineTo(1, 9);
      cap.closeSubpath();
      drawShape(p, cap, selected, color, s);
      QPainterPath base;
      base.moveTo(5, 11.5);
      base.lineTo(5, 16.5);
      base.quadTo(12, 21.5, 19, 16.5);
      base.lineTo(19, 11.5);
      // The filled form needs a closed outline, so its top edge dips to (12, 15.5), just under the
      // cap's lowest point. The outlined form stays open at the top.
      if (selected) {
        base.lineTo(12, 15.5);
        base.closeSubpath();
      }
      drawShape(p, base, selected, color, s);
      p.setPen(QPen(color, s, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(21.5, 9), QPointF(21.5, 15));
      break;
    }
    case 1: {  // history: a clock with a turning arrow
      p.setPen(QPen(color, s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      // Qt counts arcs in sixteenths of a degree, and a negative span runs clockwise. From 200°
      // over 310° this leaves a 50° gap at the lower left, with the arrow head by the starting
      // end.
      p.drawArc(QRectF(3.5, 3, 18, 18), 200 * 16, -310 * 16);
      QPainterPath head;
      head.moveTo(1.5, 10);
      head.lineTo(4.3, 13.5);
      head.lineTo(7.2, 10.3);
      p.drawPath(head);
      p.drawLine(QPointF(12.5, 7.5), QPointF(12.5, 12.5));
      p.drawLine(QPointF(12.5, 12.5), QPointF(16, 14.5));
      break;
    }
    case 2: {  // workspaces: three circles
      QPainterPath dots;
      // The centres are at least 11 apart and the radii are 4, so the circles never overlap and
      // one path can fill all three without holes.
      for (QPointF c : {QPointF(12, 6.5), QPointF(6.5, 16.5), QPointF(17.5, 16.5)}) dots.addEllipse(c, 4, 4);
      drawShape(p, dots, selected, color, s);
      break;
    }
    case 3: {  // sparkles
      drawShape(p, star4(QPointF(10, 13), 8), selected, color, s);
      drawShape(p, star4(QPointF(19, 5), 3.5), selected, color, s * 0.8);
      break;
    }
    case 4: {  // person
      QPainterPath body;
      body.addEllipse(QPointF(12, 8), 4, 4);
      drawShape(p, body, selected, color, s);
      QPainterPath shoulders;
      shoulders.moveTo(4, 20);
      shoulders.quadTo(4, 14, 12, 14);
      shoulders.quadTo(20, 14, 20, 20);
      shoulders.closeSubpath();
      drawShape(p, shoulders, selected, color, s);
      break;
    }
    default:
      break;
  }
  p.restore();
}

// The theme colour and the greys of the labels, made to read on the bar's surface (a dark
// theme colour on the dark surface, black at 45 % on the light one would not).
QColor tabSelectedColor(const QWidget* w) { return kit::readableTextOn(w, kit::colorsFor(w).primary()); }

QColor tabUnselectedColor(const QWidget* w) {
  return kit::readableTextOn(w, kit::isDark(w) ? kit::withAlpha(Qt::white, 0.6) : kit::withAlpha(Qt::black, 0.45));
}

void TabBarBase::setSelected(int index) {
  // Setting the current index again is a no-op, so it starts no new slide.
  if (index == selected_) return;
  const int from = selected_;
  selected_ = index;
  // Runs after selected_ has changed: the hook reads the new index from the member and gets the
  // old one as its argument.
  selectionChanged(from);
  update();
}

void TabBarBase::mouseReleaseEvent(QMouseEvent* e) {
  for (int i = 0; i < kTabCount; ++i) {
    if (itemRect(i).contains(e->position())) {
      Q_EMIT tabTapped(i);
      return;
    }
  }
}

namespace {

// One destination: indicator pill behind the icon, label below.
void paintDestination(QPainter& p, const QWidget* w, const QRectF& item, int index, bool selected, bool drawIndicator,
                      double indicatorWidth) {
  const QColor color = selected ? tabSelectedColor(w) : tabUnselectedColor(w);
  // The pill starts 8 below the item's top and is 32 high; the icon is centred on it. The label
  // begins 4 lower, so the content ends 62 below the item's top.
  const QRectF indicator(item.center().x() - indicatorWidth / 2, item.top() + 8, indicatorWidth, 32);
  if (selected && drawIndicator) {
    p.setPen(Qt::NoPen);
    p.setBrush(kit::colorsFor(w).primaryAlpha(0.12));
    p.drawRoundedRect(indicator, 16, 16);
  }
  paintTabIcon(p, index, selected, QRectF(indicator.center().x() - 12, indicator.center().y() - 12, 24, 24), color);
  p.setPen(color);
  p.setFont(kit::kitFont(12, selected ? 700 : 500));
  p.drawText(QRectF(item.left(), indicator.bottom() + 4, item.width(), 18), Qt::AlignHCenter | Qt::AlignTop,
             tabLabel(index));
}

}  // namespace

NavRail::NavRail(QWidget* parent) : TabBarBase(parent) {
  setObjectName(QStringLiteral("NavRail"));
  // A read-only window still goes from tab to tab.
  engine::ui::markReadOnlyNavigation(this);
}

// Item 2, for example, covers y from 46 + 2 * 72 = 190 to 262.
QRectF NavRail::itemRect(int index) const { return QRectF(0, kTopSpacer + index * kItemHeight, kWidth, kItemHeight); }

void NavRail::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), kit::pageBackground(this));
  for (int i = 0; i < kTabCount; ++i) paintDestination(p, this, itemRect(i), i, i == selected_, true, 56);
}

BottomTabBar::BottomTabBar(QWidget* parent) : TabBarBase(parent) {
  engine::ui::markReadOnlyNavigation(this);
  setObjectName(QStringLiteral("BottomTabBar"));
  slide_.setDuration(300);
  slide_.setEasingCurve(QEasingCurve::OutCubic);
  // The animation holds no painting state; a tick just repaints, and paintEvent() reads the
  // current value.
  connect(&slide_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void BottomTabBar::setGlass(bool glass) {
  glass_ = glass;
  setAttribute(Qt::WA_TranslucentBackground, glass);
  update();
}

QRectF BottomTabBar::barRect() const {
  if (!glass_) return QRectF(rect());
  // Leaves 16 on either side up to a width of 420, then centres. A 390-wide bar gives a 358-wide
  // pill at x = 16; an 800-wide one gives 420 at x = 190.
  const double w = std::min<double>(width() - 32, 420);
  return QRectF((width() - w) / 2, 8, w, 64);
}

QRectF BottomTabBar::itemRect(int index) const {
  const QRectF bar = barRect();
  const double w = bar.width() / kTabCount;
  // The glass item starts 4 above the pill so that icon and label sit near its middle. With the
  // bar top at 8, the content runs from y = 12 to 66 inside a pill ending at 72.
  return QRectF(bar.left() + index * w, glass_ ? bar.top() - 4 : bar.top() + 4, w, bar.height() - 4);
}

void BottomTabBar::selectionChanged(int from) {
  // The flat bar draws its indicator straight at the selected item, so it has nothing to slide.
  if (!glass_) return;
  slide_.stop();
  slide_.setStartValue(static_cast<double>(from));
  slide_.setEndValue(static_cast<double>(selected_));
  slide_.start();
}

void BottomTabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = kit::isDark(this);
  if (!glass_) {
    p.fillRect(rect(), kit::pageBackground(this));
    p.fillRect(QRectF(0, 0, width(), 1), dark ? kit::withAlpha(Qt::white, 0.08) : kit::withAlpha(Qt::black, 0.06));
    for (int i = 0; i < kTabCount; ++i) paintDestination(p, this, itemRect(i), i, i == selected_, true, 64);
    return;
  }
  const QRectF bar = barRect();
  kit::paintBoxShadow(p, bar, 32, kit::withAlpha(Qt::black, dark ? 0.35 : 0.12), QPointF(0, 6), 20);
  p.setPen(QPen(dark ? kit::withAlpha(Qt::white, 0.12) : kit::withAlpha(Qt::white, 0.7), 1));
  p.setBrush(kit::withAlpha(kit::pageBackground(this), 0.82));
  p.drawRoundedRect(bar, 32, 32);
  // Position is in units of items: halfway from tab 2 to tab 4 it is about 3 by value. When no
  // slide is running, selected_ places the indicator.
  const double pos = slide_.state() == QAbstractAnimation::Running ? slide_.currentValue().toDouble() : selected_;
  const double w = bar.width() / kTabCount;
  p.setPen(Qt::NoPen);
  p.setBrush(kit::colorsFor(this).primaryAlpha(0.12));
  p.drawRoundedRect(QRectF(bar.left() + pos * w + 4, bar.top() + 4, w - 8, bar.height() - 8), 28, 28);
  // The sliding indicator is already painted underneath, so the destinations must not draw their
  // own.
  for (int i = 0; i < kTabCount; ++i) paintDestination(p, this, itemRect(i), i, i == selected_, false, 64);
}

void FrameDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The colour is translucent and tints the page background painted by the parent.
  p.fillRect(rect(), kit::isDark(this) ? kit::withAlpha(Qt::white, 0.10) : kit::withAlpha(Qt::black, 0.12));
}

TabTitlePage::TabTitlePage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
  setObjectName(QStringLiteral("TabTitlePage"));
}

void TabTitlePage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kit::pageBackground(this));
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(kit::kitFont(22, 700));
  p.drawText(rect(), Qt::AlignCenter, title_);
}

}  // namespace hz::shell

#include "moc_home_nav_bars.cpp"
