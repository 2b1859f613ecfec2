#include "mindmap/editor/mind_map_marquee_controller.h"

#include <QSet>

#include <algorithm>

namespace hz::mindmap {

namespace {

double bandSpeed(double depth, double width) { return 24.0 * std::clamp(depth / width, 0.2, 3.0); }

void walk(const RavelNode& node, const QRectF& marquee, const MindMapMarqueeController::CardRect& cardRect,
          QStringList& out, QSet<QString>& seen) {
  if (const auto card = cardRect(node); card && MindMapMarqueeController::hits(marquee, *card)) {
    if (!seen.contains(node.id)) {
      seen.insert(node.id);
      out << node.id;
    }
  }
  if (!node.isExpanded) return;
  for (const RavelNode& child : node.children) walk(child, marquee, cardRect, out, seen);
}

}  // namespace

QPointF MindMapMarqueeController::globalToScene(const MarqueeBoxes& boxes, QPointF global) {
  if (boxes.viewportOrigin) {
    bool invertible = false;
    const QTransform toScene = boxes.canvasTransform.inverted(&invertible);
    const QPointF local = global - *boxes.viewportOrigin;
    return invertible ? toScene.map(local) : local;
  }
  if (boxes.canvasOrigin) return global - *boxes.canvasOrigin;
  return global;
}

QRectF MindMapMarqueeController::normalizeRect(QPointF a, QPointF b) {
  return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QPointF MindMapMarqueeController::calculateEdgeScrollVelocity(QPointF pointerGlobal, QPointF viewportOrigin,
                                                              QSizeF viewportSize) {
  const double w = viewportSize.width();
  const double h = viewportSize.height();
  if (w <= 0 || h <= 0) return {};
  const double dy = pointerGlobal.y() - viewportOrigin.y();
  const double dx = pointerGlobal.x() - viewportOrigin.x();
  double vy = 0;
  if (dy < 75) vy = bandSpeed(75 - dy, 50);
  else if (dy > h - 75) vy = -bandSpeed(dy - (h - 75), 50);
  double vx = 0;
  if (dx < 65) vx = bandSpeed(65 - dx, 45);
  else if (dx > w - 65) vx = -bandSpeed(dx - (w - 65), 45);
  return {vx, vy};
}

bool MindMapMarqueeController::hits(const QRectF& r, const QRectF& t) {
  return r.right() > t.left() && t.right() > r.left() && r.bottom() > t.top() && t.bottom() > r.top();
}

QStringList MindMapMarqueeController::selectionFor(const MindMapDocument& doc, const QRectF& marquee,
                                                   const QStringList& base, const CardRect& cardRect) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& id : base) {
    if (seen.contains(id)) continue;
    seen.insert(id);
    out << id;
  }
  walk(doc.rootNode, marquee, cardRect, out, seen);
  for (const RavelNode& tree : doc.floatingNodes) walk(tree, marquee, cardRect, out, seen);
  return out;
}

}  // namespace hz::mindmap
