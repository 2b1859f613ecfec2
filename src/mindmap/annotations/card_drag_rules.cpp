/*
 * Stateless geometry for one drag: until the caller passes moved as true, no topic is chosen and
 * the view stands still.
 */
#include "mindmap/annotations/card_drag_rules.h"

#include <algorithm>
#include <cmath>

namespace hz::mindmap::carddrag {

bool hasMoved(QPointF start, QPointF now) {
  const QPointF d = now - start;
  return std::hypot(d.x(), d.y()) > kMoveThreshold;
}

double distanceToRect(QPointF p, const QRectF& r) {
  const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
  const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
  return std::hypot(dx, dy);
}

int chooseTarget(QPointF pointer, const std::vector<Candidate>& candidates, const QString& current, bool moved) {
  if (!moved) return -1;
  int best = -1;
  double bestDistance = kReach;
  for (size_t i = 0; i < candidates.size(); ++i) {
    double d = distanceToRect(pointer, candidates[i].rect);
    // With the current topic 60 away and another at 50, the current one counts as 48 and stays; it
    // can hold on to just under 68.
    if (!current.isEmpty() && candidates[i].nodeId == current) d -= kStickiness;
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

namespace {

double edgeSpeed(double at, double extent) {
  // A depth of 10 gives the floor, 16 × 0.2 = 3.2 per tick; a depth of 125 or more, outside the
  // viewport, gives 40.
  if (at < 70) return 16 * std::clamp((70 - at) / 50, 0.2, 2.5);
  if (at > extent - 70) return -16 * std::clamp((at - (extent - 70)) / 50, 0.2, 2.5);
  return 0;
}

}  // namespace

QPointF edgeScrollVelocity(QPointF p, QSizeF viewport, bool moved) {
  if (!moved) return {};
  return {edgeSpeed(p.x(), viewport.width()), edgeSpeed(p.y(), viewport.height())};
}

}  // namespace hz::mindmap::carddrag
