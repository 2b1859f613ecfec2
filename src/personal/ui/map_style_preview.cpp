/*
 * Paints a small sample map for a given mind map layout and colour. The two setters store a value
 * and ask for a repaint; paintEvent then draws the card and, through the local Painter, a root
 * box, branch boxes and connectors placed for the stored layout. Each arrangement is measured
 * first and centred on the middle of the card, so positions follow from the fonts and labels
 * rather than from fixed coordinates.
 */
#include "personal/ui/map_style_preview.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QPainter>

namespace hz::personal {

namespace {

using L = mindmap::MindMapLayout;

// Drawing helpers for one paint pass, sharing the QPainter by reference. The colour c is the base
// for fills, borders and connectors; the two inks are set by paintEvent once c is known.
struct Painter {
  QPainter& p;
  QColor c;
  QColor rootInk = Qt::white;  // the root's text on its fill
  QColor branchInk;             // a branch's text on its tint
  QFont rootFont = kit::kitFont(13, 700);
  QFont branchFont = kit::kitFont(11, 500);

  QSizeF rootSize() const { return {QFontMetricsF(rootFont).horizontalAdvance(QStringLiteral("中心主题")) + 24, 30}; }
  QSizeF branchSize(const QString& t) const { return {QFontMetricsF(branchFont).horizontalAdvance(t) + 16, 22}; }

  void root(const QRectF& r) {
    QColor shadow = c;
    shadow.setAlphaF(0.25);
    kit::paintBoxShadow(p, r, 10, shadow, QPointF(0, 2), 6);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(r, 10, 10);
    p.setPen(rootInk);
    p.setFont(rootFont);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("中心主题"));
  }
  void branch(const QRectF& r, const QString& t) {
    QColor fill = c, border = c;
    fill.setAlphaF(0.15);
    border.setAlphaF(0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 8, 8);
    p.setPen(branchInk.isValid() ? branchInk : c);
    p.setFont(branchFont);
    p.drawText(r, Qt::AlignCenter, t);
  }
  void bar(const QRectF& r) {
    QColor b = c;
    b.setAlphaF(0.6);
    p.fillRect(r, b);
  }
};

}  // namespace

MapStylePreview::MapStylePreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mapStylePreview"));
  setMinimumHeight(150);
}

void MapStylePreview::setLayoutKind(mindmap::MindMapLayout layout) {
  layout_ = layout;
  update();
}

// An invalid QColor makes paintEvent use the theme's primary colour, which is also the state
// before the first call.
void MapStylePreview::setColour(QColor colour) {
  colour_ = colour;
  update();
}

void MapStylePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors colors = kit::styleFor(this).colors;
  const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(QPen(colors.cardBorder, 1));
  p.setBrush(colors.card);
  p.drawRoundedRect(area, 16, 16);
  Painter d{p, colour_.isValid() ? colour_ : colors.primary};
  d.rootInk = kit::labelOn(d.c);
  // The 0.15 has to match the fill alpha in Painter::branch, as this is the background the branch
  // text is meant to be readable on.
  d.branchInk = kit::readableTextOn(this, d.c, kit::withAlpha(d.c, 0.15));
  const QPointF mid = area.center();
  const QSizeF rs = d.rootSize();
  const QString one = QStringLiteral("分支一"), two = QStringLiteral("分支二");
  const QSizeF b1 = d.branchSize(one), b2 = d.branchSize(two);
  switch (layout_) {
    case L::right:
    case L::left: {
      const bool right = layout_ == L::right;
      const double total = rs.width() + 16 + std::max(b1.width(), b2.width());
      const double x0 = mid.x() - total / 2;
      // The mirrored layouts share one total width. With a root of 76 and branches of 50, total is
      // 76 + 16 + 50 = 142 and x0 lies 71 left of the middle. For right, the root spans -71 to 5
      // and the branches start at 21; for left, the root spans -5 to 71 and the branches start at
      // -71.
      const QRectF rootR(right ? x0 : x0 + total - rs.width(), mid.y() - rs.height() / 2, rs.width(), rs.height());
      const double bx = right ? rootR.right() + 16 : x0;
      d.bar(QRectF(right ? rootR.right() : rootR.left() - 16, mid.y() - 0.75, 16, 1.5));
      d.root(rootR);
      d.branch(QRectF(bx, mid.y() - 3 - b1.height(), b1.width(), b1.height()), one);
      d.branch(QRectF(bx, mid.y() + 3, b2.width(), b2.height()), two);
      break;
    }
    case L::balancedRight:
    case L::balancedLeft: {
      // Both balanced kinds give the same picture, one branch on each side. x walks from left to
      // right over the widths and the 12 px gaps, so the order of these steps is the layout.
      const QString l = QStringLiteral("左分支"), r = QStringLiteral("右分支");
      const QSizeF ls = d.branchSize(l), rsz = d.branchSize(r);
      const double total = ls.width() + 12 + rs.width() + 12 + rsz.width();
      double x = mid.x() - total / 2;
      d.branch(QRectF(x, mid.y() - ls.height() / 2, ls.width(), ls.height()), l);
      x += ls.width();
      d.bar(QRectF(x, mid.y() - 0.75, 12, 1.5));
      x += 12;
      d.root(QRectF(x, mid.y() - rs.height() / 2, rs.width(), rs.height()));
      x += rs.width();
      d.bar(QRectF(x, mid.y() - 0.75, 12, 1.5));
      x += 12;
      d.branch(QRectF(x, mid.y() - rsz.height() / 2, rsz.width(), rsz.height()), r);
      break;
    }
    case L::down:
    case L::up: {
      const bool down = layout_ == L::down;
      // The heights are fixed: 30 + 10 + 22 = 62, so y0 is 31 above the middle. For down, the root
      // spans -31 to -1 and the branches start at 9; for up, the branches start at -31 and the
      // root at 1.
      const double total = rs.height() + 10 + b1.height();
      const double y0 = mid.y() - total / 2;
      const QRectF rootR(mid.x() - rs.width() / 2, down ? y0 : y0 + total - rs.height(), rs.width(), rs.height());
      const double by = down ? rootR.bottom() + 10 : y0;
      d.bar(QRectF(mid.x() - 0.75, down ? rootR.bottom() : rootR.top() - 10, 1.5, 10));
      d.root(rootR);
      d.branch(QRectF(mid.x() - 5 - b1.width(), by, b1.width(), b1.height()), one);
      d.branch(QRectF(mid.x() + 5, by, b2.width(), b2.height()), two);
      break;
    }
    case L::treeRight:
    case L::logicRight: {
      const QString c1 = QStringLiteral("章节一"), c2 = QStringLiteral("章节二");
      const QSizeF s1 = d.branchSize(c1), s2 = d.branchSize(c2);
      const double x0 = mid.x() - (28 + std::max(s1.width(), s2.width())) / 2;
      const double y0 = mid.y() - (rs.height() + 8 + s1.height() + 8 + s2.height()) / 2;
      const QRectF rootR(x0, y0, rs.width(), rs.height());
      const double lineX = x0 + 14;
      const double y1 = rootR.bottom() + 8, y2 = y1 + s1.height() + 8;
      QColor line = d.c;
      line.setAlphaF(0.6);
      p.setPen(QPen(line, 1.5));
      // The trunk runs 14 px in from the root's left edge and stops at the middle of the second
      // branch; an arm of 14 px leads from it to each branch.
      p.drawLine(QPointF(lineX, rootR.bottom()), QPointF(lineX, y2 + s2.height() / 2));
      p.drawLine(QPointF(lineX, y1 + s1.height() / 2), QPointF(x0 + 28, y1 + s1.height() / 2));
      p.drawLine(QPointF(lineX, y2 + s2.height() / 2), QPointF(x0 + 28, y2 + s2.height() / 2));
      d.root(rootR);
      d.branch(QRectF(x0 + 28, y1, s1.width(), s1.height()), c1);
      d.branch(QRectF(x0 + 28, y2, s2.width(), s2.height()), c2);
      break;
    }
    case L::logicDown: {
      const QString c1 = QStringLiteral("推导一"), c2 = QStringLiteral("推导二");
      const QSizeF s1 = d.branchSize(c1), s2 = d.branchSize(c2);
      // The column is 30 + 8 + 22 + 8 + 22 = 90 px high, within the minimum height of 150. Unlike
      // in the tree, each box is centred and the second step hangs from the first, not from the
      // root.
      double y = mid.y() - (rs.height() + 8 + s1.height() + 8 + s2.height()) / 2;
      d.root(QRectF(mid.x() - rs.width() / 2, y, rs.width(), rs.height()));
      y += rs.height();
      d.bar(QRectF(mid.x() - 0.75, y, 1.5, 8));
      y += 8;
      d.branch(QRectF(mid.x() - s1.width() / 2, y, s1.width(), s1.height()), c1);
      y += s1.height();
      d.bar(QRectF(mid.x() - 0.75, y, 1.5, 8));
      y += 8;
      d.branch(QRectF(mid.x() - s2.width() / 2, y, s2.width(), s2.height()), c2);
      break;
    }
  }
}

}  // namespace hz::personal
