#pragma once

#include "mindmap/layout/map_scene.h"

#include <QPainterPath>
#include <QSet>

#include <optional>

namespace hz::mindmap {

// Where dragged topics would land.
enum class SnapMode { none, child, siblingAbove, siblingBelow };

struct SnapTarget {
  QString nodeId;
  SnapMode mode = SnapMode::none;
  QRectF rect;  // the target's card in the scene
  std::optional<double> insertLineY;
  bool appendAfterLast = false;
  friend bool operator==(const SnapTarget&, const SnapTarget&) = default;
};

// The drop target under a scene point: the card there (not a dragged topic, nor inside
// one, nor a summary topic). Its upper quarter inserts above it, its lower quarter below it
// (tops of trees take children only), the rest makes a child. The insertion line lies
// midway to the neighbouring sibling's card, or 20 px beyond the first or last child.
SnapTarget detectSnapTarget(const MindMapDocument& doc, const MapScene& scene, QPointF point,
                            const QSet<QString>& dragged);

// The layout the dropped topics would take their place in, which the drop preview follows:
// the target's own layout for a new child, its parent's (the side it is on, under a
// balanced top) for a new sibling. Topics may carry a layout of their own, so this is not
// the map's layout in general.
MindMapLayout dropPreviewLayout(const MindMapDocument& doc, const MapScene& scene, const SnapTarget& target);

// Where the preview of a drop is drawn, for a ghost card `ghostWidth` wide: the ghost card,
// the line that joins it to the target, the joint's dot, the dashed tail of a downward
// sibling and the halo round a child's target. Empty for no target.
struct DropPreview {
  QRectF ghost;
  QPainterPath connector;  // stroked
  std::optional<QPointF> dot;
  QPainterPath tail;  // dashes, stroked thin
  QRectF halo;        // null unless a new child
};
DropPreview dropPreview(const SnapTarget& target, MindMapLayout layout, double ghostWidth);

// The ids of the dragged topics and everything below them.
QSet<QString> withDescendants(const MindMapDocument& doc, const QStringList& ids);

}  // namespace hz::mindmap
