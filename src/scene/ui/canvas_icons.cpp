/*
 * Draws the canvas's small symbols as vector shapes, so one definition serves whatever size the
 * caller asks for. The painter's state is saved, a centred square is taken from the box and a pen
 * is set up in proportion to it; one switch then draws the chosen symbol. Shapes are written as
 * fractions of that square, 0 … 1 from its top-left corner. Some symbols are handed to the kit's
 * painter instead, and the painter's state is restored at the end whichever case ran.
 */
#include "scene/ui/canvas_icons.h"

#include "kit/ui/kit_paint.h"

#include <QPainterPath>

#include <cmath>

namespace hz::scene {

// The switch has no default case: a new CanvasIcon value needs a case here, else nothing is drawn
// for it.
void paintCanvasIcon(QPainter& p, CanvasIcon icon, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The shorter side sets the square, so a wide or tall box does not distort the symbol. A 30 × 18
  // box at the origin gives s = 18 and o = (6, 0), and P(0.5, 0.5) lands on the box's centre (15,
  // 9).
  const double s = std::min(box.width(), box.height());
  const QPointF o = box.center() - QPointF(s / 2, s / 2);
  auto P = [&](double x, double y) { return o + QPointF(x * s, y * s); };
  // The stroke is a tenth of the square but at least 1: 1.8 for a square of 18, and 1 instead of
  // 0.8 for a square of 8.
  QPen pen(color, std::max(1.0, s * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  // Without a brush the closed shapes below stay outlines; a case that wants a filled shape sets
  // the brush itself.
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case CanvasIcon::minus: p.drawLine(P(0.2, 0.5), P(0.8, 0.5)); break;
    case CanvasIcon::plus:
      p.drawLine(P(0.2, 0.5), P(0.8, 0.5));
      p.drawLine(P(0.5, 0.2), P(0.5, 0.8));
      break;
    case CanvasIcon::playCircle: {
      // Filled without an outline, so the disc keeps its exact 0.92 × s diameter. The triangle is
      // white whatever `color` is.
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QRectF(P(0.04, 0.04), QSizeF(0.92 * s, 0.92 * s)));
      p.setBrush(Qt::white);
      p.drawPolygon(QPolygonF({P(0.4, 0.3), P(0.72, 0.5), P(0.4, 0.7)}));
      break;
    }
    // The kit's symbols receive the caller's whole `box`, not the centred square.
    case CanvasIcon::checkBox: kit::paintKitIcon(p, kit::KitIcon::CheckBox, box, color); break;
    case CanvasIcon::checkBoxBlank: kit::paintKitIcon(p, kit::KitIcon::CheckBoxBlank, box, color); break;
    case CanvasIcon::eyeOff: kit::paintKitIcon(p, kit::KitIcon::VisibilityOff, box, color); break;
    case CanvasIcon::close: kit::paintKitIcon(p, kit::KitIcon::Close, box, color); break;
    case CanvasIcon::check: kit::paintKitIcon(p, kit::KitIcon::Check, box, color); break;
    case CanvasIcon::arrowDown: kit::paintKitIcon(p, kit::KitIcon::ExpandMore, box, color); break;
    case CanvasIcon::warning: kit::paintKitIcon(p, kit::KitIcon::Warning, box, color); break;
    case CanvasIcon::link:
      // The corner radius is half the height of 0.28, which makes both links capsules; they
      // overlap between 0.46 and 0.54.
      p.drawRoundedRect(QRectF(P(0.08, 0.36), QSizeF(0.46 * s, 0.28 * s)), 0.14 * s, 0.14 * s);
      p.drawRoundedRect(QRectF(P(0.46, 0.36), QSizeF(0.46 * s, 0.28 * s)), 0.14 * s, 0.14 * s);
      break;
    case CanvasIcon::zoomIn:
      p.drawEllipse(QRectF(P(0.12, 0.12), QSizeF(0.56 * s, 0.56 * s)));
      p.drawLine(P(0.62, 0.62), P(0.88, 0.88));
      p.drawLine(P(0.28, 0.4), P(0.52, 0.4));
      p.drawLine(P(0.4, 0.28), P(0.4, 0.52));
      break;
    case CanvasIcon::photoSize:
      p.drawRect(QRectF(P(0.12, 0.2), QSizeF(0.76 * s, 0.6 * s)));
      p.drawPolyline(QPolygonF({P(0.2, 0.72), P(0.42, 0.46), P(0.58, 0.62), P(0.68, 0.52), P(0.82, 0.72)}));
      break;
    case CanvasIcon::swap:
      p.drawLine(P(0.15, 0.35), P(0.8, 0.35));
      p.drawPolyline(QPolygonF({P(0.65, 0.2), P(0.8, 0.35), P(0.65, 0.5)}));
      p.drawLine(P(0.2, 0.65), P(0.85, 0.65));
      p.drawPolyline(QPolygonF({P(0.35, 0.5), P(0.2, 0.65), P(0.35, 0.8)}));
      break;
    case CanvasIcon::trash:
      p.drawLine(P(0.18, 0.26), P(0.82, 0.26));
      p.drawLine(P(0.4, 0.14), P(0.6, 0.14));
      p.drawPolyline(QPolygonF({P(0.26, 0.3), P(0.3, 0.86), P(0.7, 0.86), P(0.74, 0.3)}));
      break;
    case CanvasIcon::brokenImage:
      p.drawPolyline(QPolygonF({P(0.14, 0.5), P(0.14, 0.14), P(0.86, 0.14), P(0.86, 0.42)}));
      // The lower frame half starts below the zigzag (0.62 against 0.5 on the left, 0.6 against
      // 0.42 on the right), which leaves the visible crack.
      p.drawPolyline(QPolygonF({P(0.14, 0.62), P(0.14, 0.86), P(0.86, 0.86), P(0.86, 0.6)}));
      p.drawPolyline(QPolygonF({P(0.14, 0.5), P(0.32, 0.62), P(0.5, 0.48), P(0.68, 0.62), P(0.86, 0.42)}));
      break;
    case CanvasIcon::cloudOff: {
      QPainterPath cloud;
      cloud.addEllipse(QRectF(P(0.12, 0.42), QSizeF(0.34 * s, 0.32 * s)));
      cloud.addEllipse(QRectF(P(0.3, 0.26), QSizeF(0.42 * s, 0.44 * s)));
      cloud.addEllipse(QRectF(P(0.56, 0.42), QSizeF(0.32 * s, 0.32 * s)));
      // Merges the three overlapping ellipses into one outline; drawn as they are, their inner
      // arcs would show inside the cloud.
      p.drawPath(cloud.simplified());
      p.drawLine(P(0.1, 0.1), P(0.9, 0.9));
      break;
    }
    case CanvasIcon::touch:
      p.drawLine(P(0.45, 0.2), P(0.45, 0.7));
      // Qt counts arc angles in sixteenths of a degree, from three o'clock and counter-clockwise
      // when positive: this is the upper half circle around the fingertip.
      p.drawArc(QRectF(P(0.3, 0.05), QSizeF(0.3 * s, 0.3 * s)), 0, 180 * 16);
      p.drawPolyline(QPolygonF({P(0.45, 0.7), P(0.3, 0.6), P(0.45, 0.92), P(0.75, 0.92), P(0.8, 0.5), P(0.45, 0.45)}));
      break;
    case CanvasIcon::rotate:
      // From twelve o'clock counter-clockwise to three o'clock, leaving the upper right quarter
      // open for the arrowhead.
      p.drawArc(QRectF(P(0.18, 0.18), QSizeF(0.64 * s, 0.64 * s)), 90 * 16, 270 * 16);
      p.drawPolyline(QPolygonF({P(0.5, 0.06), P(0.62, 0.18), P(0.5, 0.3)}));
      break;
    case CanvasIcon::restore:
      // The negative span runs clockwise, from 200° over the top to just past the bottom; the 80°
      // gap lies at the lower left, beside the arrowhead.
      p.drawArc(QRectF(P(0.18, 0.18), QSizeF(0.64 * s, 0.64 * s)), 200 * 16, -280 * 16);
      p.drawPolyline(QPolygonF({P(0.12, 0.38), P(0.2, 0.56), P(0.36, 0.46)}));
      p.drawPolyline(QPolygonF({P(0.5, 0.32), P(0.5, 0.52), P(0.64, 0.6)}));
      break;
    case CanvasIcon::centerFocus:
      p.drawEllipse(QRectF(P(0.38, 0.38), QSizeF(0.24 * s, 0.24 * s)));
      // Each tuple is one corner bracket as end, corner, end, going clockwise from the top left.
      for (auto [a, b, c] : {std::tuple{P(0.12, 0.32), P(0.12, 0.12), P(0.32, 0.12)},
                             std::tuple{P(0.68, 0.12), P(0.88, 0.12), P(0.88, 0.32)},
                             std::tuple{P(0.88, 0.68), P(0.88, 0.88), P(0.68, 0.88)},
                             std::tuple{P(0.32, 0.88), P(0.12, 0.88), P(0.12, 0.68)}})
        p.drawPolyline(QPolygonF({a, b, c}));
      break;
    case CanvasIcon::palette: {
      p.drawEllipse(QRectF(P(0.1, 0.1), QSizeF(0.8 * s, 0.8 * s)));
      // The ring above needed the pen; the dots go without it, or the stroke would thicken their
      // small 0.06 × s radius.
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      for (QPointF c : {P(0.32, 0.4), P(0.5, 0.28), P(0.68, 0.4), P(0.34, 0.62)})
        p.drawEllipse(c, 0.06 * s, 0.06 * s);
      break;
    }
    case CanvasIcon::undo:
      // Starts at (0.2, 0.55), the middle point of the arrowhead below, so the two must move
      // together.
      p.drawArc(QRectF(P(0.2, 0.3), QSizeF(0.6 * s, 0.5 * s)), 180 * 16, -200 * 16);
      p.drawPolyline(QPolygonF({P(0.12, 0.3), P(0.2, 0.55), P(0.42, 0.46)}));
      break;
    case CanvasIcon::sweep:
      p.drawLine(P(0.7, 0.1), P(0.45, 0.55));
      p.drawPolygon(QPolygonF({P(0.3, 0.5), P(0.62, 0.62), P(0.5, 0.9), P(0.14, 0.78)}));
      break;
    case CanvasIcon::magicWand:
      p.drawLine(P(0.15, 0.85), P(0.65, 0.35));
      p.drawLine(P(0.72, 0.1), P(0.72, 0.26));
      p.drawLine(P(0.64, 0.18), P(0.8, 0.18));
      p.drawLine(P(0.86, 0.42), P(0.86, 0.52));
      p.drawLine(P(0.81, 0.47), P(0.91, 0.47));
      break;
    case CanvasIcon::cleaning:
      p.drawLine(P(0.5, 0.08), P(0.5, 0.45));
      p.drawRect(QRectF(P(0.28, 0.45), QSizeF(0.44 * s, 0.14 * s)));
      p.drawPolyline(QPolygonF({P(0.28, 0.59), P(0.2, 0.9), P(0.8, 0.9), P(0.72, 0.59)}));
      break;
    case CanvasIcon::lightbulb:
      p.drawEllipse(QRectF(P(0.24, 0.08), QSizeF(0.52 * s, 0.52 * s)));
      p.drawLine(P(0.38, 0.72), P(0.62, 0.72));
      p.drawLine(P(0.42, 0.86), P(0.58, 0.86));
      break;
    case CanvasIcon::layers:
      p.drawPolygon(QPolygonF({P(0.5, 0.12), P(0.9, 0.34), P(0.5, 0.56), P(0.1, 0.34)}));
      p.drawPolyline(QPolygonF({P(0.1, 0.52), P(0.5, 0.74), P(0.9, 0.52)}));
      p.drawPolyline(QPolygonF({P(0.1, 0.68), P(0.5, 0.9), P(0.9, 0.68)}));
      break;
  }
  p.restore();
}

}  // namespace hz::scene
