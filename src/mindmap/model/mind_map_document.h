#pragma once

#include "base/json.h"
#include "mindmap/model/mind_map_layout.h"
#include "mindmap/model/ravel_node.h"
#include "mindmap/model/ravel_overlays.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace hz::mindmap {

// Logic sub-maps of the document's annotations: sub-map id → the sub-map's own JSON text,
// in stored order.
using SubMaps = std::vector<std::pair<QString, QString>>;

// A whole mind-map document: the main tree, free-standing trees, the overlays, the canvas
// settings, the lock, the ink and the sub-maps. The same text is a note's map, a .qmind
// file's `mindMap`, a backup, an undo snapshot and a draft.
struct MindMapDocument {
  RavelNode rootNode;
  std::vector<RavelNode> floatingNodes;
  std::vector<RavelSummary> summaries;
  std::vector<RavelBoundary> boundaries;
  std::vector<RavelConnection> connections;
  MindMapLayout layout = MindMapLayout::treeRight;
  double rootOffsetX = 0;  // the main root's offset from the canvas centre
  double rootOffsetY = 0;
  std::optional<QString> passwordHash;  // SHA-256 of the password, lower-case hex; none: not locked
  std::optional<Argb> customThemeColor;
  int canvasGridStyle = 0;  // 0 none, 1 … 3 the grid styles
  std::optional<Argb> canvasCustomBgColor;
  bool isRainbowMode = false;
  // The document title; the writer also puts it on the root as its appBarTitle.
  std::optional<QString> title;
  // Ink strokes as their JSON objects; their record belongs to the canvas.
  std::vector<base::Json> drawingStrokes;
  SubMaps subMaps;

  // All sixteen keys, in their fixed order. The text depends only on the document, so two
  // documents are equal exactly when their texts are, and opening the text gives it back
  // byte for byte (for a document with a title, as every editor has: opening takes an
  // empty title from the root).
  base::Json toJson() const;
  QByteArray toJsonText() const;  // compact UTF-8
  // Field by field (points within a rounding error); equal documents write the same text.
  bool operator==(const MindMapDocument& other) const = default;

  // A node anywhere in the document: the main tree, then the floating trees, then the
  // summary topics, each depth first.
  RavelNode* findNode(const QString& nodeId);
  const RavelNode* findNode(const QString& nodeId) const;
  // The direct parent of a node in whichever tree holds it; none for a tree's root.
  RavelNode* findParent(const QString& nodeId);
};

// Gives every annotation whose id an earlier annotation of the document already has a fresh
// id, so that an edit or a removal by id never reaches several cards. The number renamed.
int makeAnnotationIdsUnique(MindMapDocument& document);

// Writes compact UTF-8 JSON text (non-ASCII kept as is).
QByteArray compactJsonText(const base::Json& json);

}  // namespace hz::mindmap
