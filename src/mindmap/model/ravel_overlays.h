#pragma once

#include "base/json_fwd.h"
#include "mindmap/model/ravel_node.h"

#include <QPointF>
#include <QString>

#include <optional>

namespace hz::mindmap {

// A relationship line between two nodes anywhere in the document. Control points are
// offsets from the centres of the two nodes' cards.
struct RavelConnection {
  QString id;
  QString startNodeId;
  QString endNodeId;
  QPointF cp1;  // a new line starts with both control points at (0, 0)
  QPointF cp2;
  QString lineStyle = QStringLiteral("dashed");   // "dashed", "solid", "dotted"
  QString arrowStyle = QStringLiteral("end");     // "end", "both", "none"
  QString curveType = QStringLiteral("bezier");   // "bezier", "orthogonal", "straight"
  std::optional<Argb> colorValue;                 // none: the canvas's line colour
  double strokeWidth = 2.0;
  std::optional<QString> label;

  base::Json toJson() const;
  // Missing coordinates read as (0, -50) and (0, 50); throws ReadError on bad types.
  static RavelConnection fromJson(const base::Json& json);
  bool operator==(const RavelConnection& other) const = default;
};

// A frame around the run of `parentId`'s children from `startNodeId` to `endNodeId`.
struct RavelBoundary {
  QString id;
  QString parentId;
  QString startNodeId;
  QString endNodeId;

  base::Json toJson() const;
  static RavelBoundary fromJson(const base::Json& json);
  bool operator==(const RavelBoundary& other) const = default;
};

// A bracket beside a run of siblings, with a summary topic (and its subtree) of its own.
struct RavelSummary {
  QString id;
  QString parentId;
  QString startNodeId;
  QString endNodeId;
  RavelNode summaryNode;

  base::Json toJson() const;
  static RavelSummary fromJson(const base::Json& json);
  bool operator==(const RavelSummary& other) const = default;
};

}  // namespace hz::mindmap
