#pragma once

// The rules of dragging an annotation card to another topic, without the canvas: when a
// press becomes a drag, which topic a drop lands on, and how fast the view scrolls at an edge.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace hz::mindmap::carddrag {

// A card is held after this long, and the drag has moved once the pointer went farther than
// kMoveThreshold from where the hold began.
inline constexpr int kHoldMs = 350;
inline constexpr double kMoveThreshold = 8;
// A topic is a drop target within kReach of its card; the current target counts kStickiness
// nearer, so that it stays until another is clearly nearer.
inline constexpr double kReach = 56;
inline constexpr double kStickiness = 12;
// The edge-scroll tick.
inline constexpr int kEdgeTickMs = 16;

bool hasMoved(QPointF start, QPointF now);
// The straight distance from a point to a rectangle (0 inside it).
double distanceToRect(QPointF p, const QRectF& r);

struct Candidate {
  QString nodeId;
  QRectF rect;  // the topic's card, scene coordinates
};
// The index of the topic a drop would land on, candidates in visit order (the first of equal
// distances wins); -1 when none is near enough or the drag has not moved.
int chooseTarget(QPointF pointer, const std::vector<Candidate>& candidates, const QString& currentTarget, bool moved);

// The view's movement per tick for a pointer at a viewport point: within 70 of an edge,
// 16 × clamp(depth / 50, 0.2, 2.5) away from it (positive: content moves right or down).
QPointF edgeScrollVelocity(QPointF viewportPoint, QSizeF viewport, bool moved);

}  // namespace hz::mindmap::carddrag
