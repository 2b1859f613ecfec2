#include "kit/ui/ribbon_toolbar_button.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace hz::kit {

namespace {
constexpr double kIconBox = 22;
constexpr double kGap = 2;
constexpr int kMinWidth = 50;

QFont captionFont(bool selected) { return kit::kitFont(10, selected ? 600 : 400); }
}  // namespace

RibbonToolbarButton::RibbonToolbarButton(RibbonButtonSpec spec, QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setSpec(std::move(spec));
}

void RibbonToolbarButton::setSpec(RibbonButtonSpec spec) {
  spec_ = std::move(spec);
  setToolTip(spec_.tooltip);
  setToolTipDuration(-1);
  setAccessibleName(spec_.label);
  setCursor(isEnabledButton() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // A button with nothing to do is disabled, not only drawn so.
  setEnabled(isEnabledButton());
  if (spec_.customIcon) {
    spec_.customIcon->setParent(this);
    spec_.customIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    spec_.customIcon->show();
  }
  updateGeometry();
  placeCustomIcon();
  update();
}

QColor RibbonToolbarButton::foreground() const {
  const kit::KitStyle s = kit::styleFor(this);
  if (!isEnabledButton()) return QColor(0x9E, 0x9E, 0x9E);
  // The theme colour, deepened or lightened on its own tint as far as it takes to read.
  if (spec_.isSelected)
    return kit::readableTextOn(this, s.colors.primary, kit::withAlpha(s.colors.primary, 0.12));
  return s.colors.dark ? QColor(255, 255, 255, 179) : QColor(0, 0, 0, 222);
}

QSizeF RibbonToolbarButton::columnSize() const {
  const QFontMetricsF fm(captionFont(spec_.isSelected));
  double captionW = fm.horizontalAdvance(spec_.label);
  if (!isSplitLayout() && spec_.hasDropdown) captionW += 12;
  return {std::max(kIconBox, captionW), kIconBox + kGap + fm.height()};
}

int RibbonToolbarButton::arrowWidth() const { return isSplitLayout() ? 1 + 14 + 6 : 0; }

QSize RibbonToolbarButton::sizeHint() const {
  const QSizeF col = columnSize();
  if (isSplitLayout()) {
    const int w = static_cast<int>(std::ceil(8 + col.width() + 3)) + arrowWidth();
    return {std::max(kMinWidth, w), static_cast<int>(std::ceil(col.height() + 4))};
  }
  const int w = static_cast<int>(std::ceil(16 + col.width()));
  return {std::max(kMinWidth, w), static_cast<int>(std::ceil(col.height() + 6))};
}

QSize RibbonToolbarButton::minimumSizeHint() const { return {kMinWidth, 24}; }

QRect RibbonToolbarButton::mainZone() const {
  return isSplitLayout() ? QRect(0, 0, width() - arrowWidth(), height()) : rect();
}

QRect RibbonToolbarButton::arrowZone() const {
  return isSplitLayout() ? QRect(width() - arrowWidth(), 0, arrowWidth(), height()) : QRect();
}

double RibbonToolbarButton::contentScale() const {
  const QSizeF col = columnSize();
  const QRect main = mainZone();
  const double availW = isSplitLayout() ? main.width() - 8 - 3 : main.width() - 16;
  const double availH = isSplitLayout() ? main.height() - 4 : main.height() - 6;
  return std::clamp(std::min(availW / col.width(), availH / col.height()), 0.05, 1.0);
}

void RibbonToolbarButton::placeCustomIcon() {
  if (!spec_.customIcon) return;
  const QRect main = mainZone();
  const double scale = contentScale();
  const QSizeF col = columnSize() * scale;
  const double top = main.top() + (main.height() - col.height()) / 2.0;
  const double box = kIconBox * scale;
  spec_.customIcon->setGeometry(QRectF(main.center().x() - box / 2 + 0.5, top, box, box).toRect());
}

void RibbonToolbarButton::resizeEvent(QResizeEvent*) { placeCustomIcon(); }

void RibbonToolbarButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const QColor fg = foreground();
  const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (spec_.isSelected) {
    p.setPen(QPen(kit::withAlpha(s.colors.primary, isSplitLayout() ? 0.30 : 0.35), 1));
    p.setBrush(kit::withAlpha(s.colors.primary, 0.12));
    p.drawRoundedRect(all, 6, 6);
  }
  // Hover and press feedback per zone (left corners for the main zone, right for the arrow).
  auto zoneTint = [&](const QRect& zone, bool left, bool right, int z) {
    if (!isEnabledButton() || (hoverZone_ != z && pressedZone_ != z)) return;
    QColor tint = s.colors.menu.rowHover;
    if (pressedZone_ == z) tint = kit::withAlpha(tint, std::min(1.0, tint.alphaF() * 1.8));
    QPainterPath path;
    const QRectF r = QRectF(zone).adjusted(0.5, 0.5, -0.5, -0.5);
    const double rl = left ? 6 : 0, rr = right ? 6 : 0;
    path.moveTo(r.left() + rl, r.top());
    path.lineTo(r.right() - rr, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + rr));
    path.lineTo(r.right(), r.bottom() - rr);
    path.quadTo(r.bottomRight(), QPointF(r.right() - rr, r.bottom()));
    path.lineTo(r.left() + rl, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - rl));
    path.lineTo(r.left(), r.top() + rl);
    path.quadTo(r.topLeft(), QPointF(r.left() + rl, r.top()));
    p.fillPath(path, tint);
  };
  if (isSplitLayout()) {
    zoneTint(mainZone(), true, false, 1);
    zoneTint(arrowZone(), false, true, 2);
  } else {
    zoneTint(rect(), true, true, 1);
  }
  const QRect main = mainZone();
  const double scale = contentScale();
  const QSizeF col = columnSize();
  p.save();
  p.translate(main.center().x() + 0.5 - col.width() * scale / 2, main.top() + (main.height() - col.height() * scale) / 2.0);
  p.scale(scale, scale);
  if (!spec_.customIcon && spec_.icon) {
    const double g = 20;
    spec_.icon(p, QRectF((col.width() - g) / 2, (kIconBox - g) / 2, g, g), fg);
  }
  const QFont f = captionFont(spec_.isSelected);
  p.setFont(f);
  p.setPen(fg);
  const QFontMetricsF fm(f);
  const double textW = fm.horizontalAdvance(spec_.label);
  const bool smallArrow = !isSplitLayout() && spec_.hasDropdown;
  const double rowW = textW + (smallArrow ? 12 : 0);
  const double x0 = (col.width() - rowW) / 2;
  const QRectF textRect(x0, kIconBox + kGap, textW + 1, fm.height());
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, spec_.label);
  if (smallArrow) glyphs::dropArrow(p, QRectF(x0 + textW, textRect.center().y() - 6, 12, 12), fg);
  p.restore();
  if (isSplitLayout()) {
    const QRect a = arrowZone();
    glyphs::dropArrow(p, QRectF(a.left() + 1, a.center().y() - 7, 14, 14), fg);
  }
}

void RibbonToolbarButton::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (!isEnabledButton() || e->button() != Qt::LeftButton) return;
  pressedZone_ = arrowZone().contains(e->position().toPoint()) ? 2 : 1;
  update();
}

void RibbonToolbarButton::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  const int zone = pressedZone_;
  pressedZone_ = 0;
  update();
  if (!isEnabledButton() || !rect().contains(e->position().toPoint())) return;
  const int now = arrowZone().contains(e->position().toPoint()) ? 2 : 1;
  if (now != zone) return;
  // The tap may give the button a new spec (its row redraws after a command): run a copy.
  const std::function<void()> tap = zone == 2 ? spec_.onDropdownTap : spec_.onTap;
  if (tap) tap();
}

void RibbonToolbarButton::mouseMoveEvent(QMouseEvent* e) {
  const int z = arrowZone().contains(e->position().toPoint()) ? 2 : 1;
  if (z != hoverZone_) {
    hoverZone_ = z;
    update();
  }
}

void RibbonToolbarButton::leaveEvent(QEvent*) {
  hoverZone_ = 0;
  update();
}

}  // namespace hz::kit
