/*
 * Turns pointer positions into scene coordinates, builds the marquee's rectangle and tests it
 * against items, and computes the scrolling near the viewport's edges. All functions are
 * stateless.
 */
#include "scene/core/marquee.h"

#include <algorithm>

namespace hz::scene {

namespace {

// Depth 5 of 50 is raised to 0.2 and gives 4.8, depth 50 gives 24, and depth 175 is capped at 3
// and gives 72.
double bandSpeed(double depth, double width) { return 24.0 * std::clamp(depth / width, 0.2, 3.0); }

}  // namespace

QPointF Marquee::globalToScene(const MarqueeBoxes& boxes, QPointF global) {
  if (boxes.viewportOrigin) {
    bool invertible = false;
    const QTransform toScene = boxes.canvasTransform.inverted(&invertible);
    const QPointF local = global - *boxes.viewportOrigin;
    // A pan and zoom without an inverse leaves the point in viewport coordinates.
    return invertible ? toScene.map(local) : local;
  }
  if (boxes.canvasOrigin) return global - *boxes.canvasOrigin;
  return global;
}

// A drag in any direction gives a non-negative size, which the comparisons in hits() rely on.
QRectF Marquee::normalizeRect(QPointF a, QPointF b) {
  return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QPointF Marquee::calculateEdgeScrollVelocity(QPointF pointerGlobal, QPointF viewportOrigin, QSizeF viewportSize) {
  const double w = viewportSize.width();
  const double h = viewportSize.height();
  if (w <= 0 || h <= 0) return {};
  const double dy = pointerGlobal.y() - viewportOrigin.y();
  const double dx = pointerGlobal.x() - viewportOrigin.x();
  double vy = 0;
  // Positive near the top, as the canvas moves down to reveal what lies above.
  if (dy < 75) vy = bandSpeed(75 - dy, 50);
  else if (dy > h - 75) vy = -bandSpeed(dy - (h - 75), 50);
  double vx = 0;
  if (dx < 65) vx = bandSpeed(65 - dx, 45);
  else if (dx > w - 65) vx = -bandSpeed(dx - (w - 65), 45);
  return {vx, vy};
}

bool Marquee::hits(const QRectF& r, const QRectF& t) {
  return r.right() > t.left() && t.right() > r.left() && r.bottom() > t.top() && t.bottom() > r.top();
}

}  // namespace hz::scene
