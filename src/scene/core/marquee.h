#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <optional>

namespace hz::scene {

// Where the canvas boxes are on screen, for turning a pointer into canvas coordinates.
struct MarqueeBoxes {
  // The viewport's global top-left once it is laid out.
  std::optional<QPointF> viewportOrigin;
  // The canvas box's global top-left when it has a size.
  std::optional<QPointF> canvasOrigin;
  // Canvas (scene) coordinates to viewport coordinates: the pan and zoom.
  QTransform canvasTransform;
};

// The marquee's geometry and hit rule, without any widget or document.
class Marquee {
 public:
  // A global pointer in canvas coordinates: through the viewport and the inverse pan and
  // zoom; else relative to the canvas box; else unchanged.
  static QPointF globalToScene(const MarqueeBoxes& boxes, QPointF global);
  static QRectF normalizeRect(QPointF a, QPointF b);
  // The translation added to the canvas every tick while the pointer is near an edge of the
  // viewport: bands of 75 px at the top and bottom and 65 px at the sides, from 4.8 up to 72
  // px a tick with the depth into the band and past it. Zero inside or for an empty viewport.
  static QPointF calculateEdgeScrollVelocity(QPointF pointerGlobal, QPointF viewportOrigin, QSizeF viewportSize);
  // The marquee meets an item's box: touching edges do not count.
  static bool hits(const QRectF& marquee, const QRectF& box);
};

}  // namespace hz::scene
