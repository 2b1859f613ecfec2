#pragma once

#include "mindmap/core/map_scene.h"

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

// The ids of the dragged topics and everything below them.
QSet<QString> withDescendants(const MindMapDocument& doc, const QStringList& ids);

}  // namespace hz::mindmap
