/*
 * Paints the rich-text area's icons as vector shapes, so they scale to any box and take the colour
 * passed in. The entry point fits a square of 24 by 24 units into the caller's box, then a switch
 * draws the chosen icon in those units, three of them through the kit's shapes. The painter's
 * state is saved before and restored after, so a case may change pen and brush freely.
 */
#include "richtext/ui/rich_text_icons.h"

#include "kit/ui/kit_paint.h"

#include <QPainter>
#include <QPainterPath>

namespace hz::richtext {

namespace {

// On a 24-unit grid.
void paintShapes(QPainter& p, RichIcon icon, const QColor& color) {
  // Pen widths are in grid units as well, since the painter is scaled: 2.0 comes out as about 1.33
  // pixels in a 16-pixel box. Cases that need another weight or a fill replace this pen.
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case RichIcon::Formula: {
      // A summation sign beside a small x.
      p.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(5, 5), QPointF(11, 12), QPointF(5, 19), QPointF(15, 19)}));
      p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(16, 11), QPointF(21, 17));
      p.drawLine(QPointF(21, 11), QPointF(16, 17));
      break;
    }
    case RichIcon::Sweep: {
      // A broom: handle and bristles.
      p.drawLine(QPointF(18, 3), QPointF(12, 11));
      QPainterPath head;
      head.moveTo(9, 10);
      head.lineTo(15, 14);
      head.lineTo(12, 21);
      head.lineTo(4, 17);
      head.closeSubpath();
      p.drawPath(head);
      p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(7, 18.5), QPointF(9.5, 14));
      p.drawLine(QPointF(10, 20), QPointF(12, 15.5));
      break;
    }
    case RichIcon::PaintBucket:
      kit::paintKitIconShapes(p, kit::KitIcon::PaintBucket, color);
      break;
    case RichIcon::Plus:
      p.drawLine(QPointF(12, 5), QPointF(12, 19));
      p.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    case RichIcon::Minus:
      p.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    case RichIcon::Card:
      kit::paintKitIconShapes(p, kit::KitIcon::Card, color);
      break;
    case RichIcon::Grid:
      p.setPen(QPen(color, 1.8));
      // The inner lines cut the 16-unit side into thirds: 4 + 16/3 = 9.33 and 4 + 32/3 = 14.67.
      p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
      p.drawLine(QPointF(4, 9.33), QPointF(20, 9.33));
      p.drawLine(QPointF(4, 14.67), QPointF(20, 14.67));
      p.drawLine(QPointF(9.33, 4), QPointF(9.33, 20));
      p.drawLine(QPointF(14.67, 4), QPointF(14.67, 20));
      break;
    case RichIcon::Sparkle: {
      // Each curve runs from tip to tip with the centre as its control point, which pulls the
      // sides inwards into a four-pointed star.
      auto star = [&](QPointF c, double r) {
        QPainterPath s;
        s.moveTo(c.x(), c.y() - r);
        s.quadTo(c.x(), c.y(), c.x() + r, c.y());
        s.quadTo(c.x(), c.y(), c.x(), c.y() + r);
        s.quadTo(c.x(), c.y(), c.x() - r, c.y());
        s.quadTo(c.x(), c.y(), c.x(), c.y() - r);
        p.drawPath(s);
      };
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      star(QPointF(10, 13), 8);
      star(QPointF(18.5, 5.5), 3.5);
      break;
    }
    case RichIcon::ArrowBack:
      p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
      p.drawPolyline(QPolygonF({QPointF(11, 5.5), QPointF(4.5, 12), QPointF(11, 18.5)}));
      break;
    case RichIcon::Check:
      p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(4.5, 12.5), QPointF(9.5, 17.5), QPointF(19.5, 6.5)}));
      break;
    case RichIcon::Close:
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case RichIcon::Error:
      kit::paintKitIconShapes(p, kit::KitIcon::Error, color);
      break;
  }
}

}  // namespace

void paintRichIcon(QPainter& p, RichIcon icon, const QRectF& box, const QColor& color) {
  const double s = qMin(box.width(), box.height());
  if (s <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Moves before scaling, so the offset stays in the caller's units. A 30 by 20 box at the origin
  // gives s = 20 and an offset of (5, 0).
  p.translate(box.center().x() - s / 2, box.center().y() - s / 2);
  p.scale(s / 24.0, s / 24.0);
  paintShapes(p, icon, color);
  p.restore();
}

}  // namespace hz::richtext
