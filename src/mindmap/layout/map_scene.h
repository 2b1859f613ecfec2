#pragma once

#include "mindmap/layout/connector_geometry.h"
#include "mindmap/model/mind_map_document.h"
#include "scene/core/spatial_grid.h"
#include "mindmap/layout/tree_layout.h"

#include <QHash>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace hz::mindmap {

// The scene point the root tree is anchored at.
inline constexpr QPointF kRootAnchor{20000, 20000};
inline constexpr double kMinCanvasExtent = 40000;

// One card placed in the scene.
struct SceneCard {
  const RavelNode* node = nullptr;
  const NodeBlock* block = nullptr;
  QPointF origin;     // the block's top-left corner in the scene
  int tree = -1;      // -1 the root tree, else the floating topic's index
  bool summary = false;
  // The main branch the card is on (its top-level topic's place among the tree's first
  // children), -1 for the tree's own topic; rainbow maps colour by it.
  int branch = -1;
  QRectF cardRect() const { return block->card.translated(origin); }
};

// One thing drawn, in paint order: a card, or one of a block's decorations.
struct SceneItem {
  int card = 0;         // the card whose block holds it
  int decoration = -1;  // -1: the card itself
};

// A relationship line between two placed cards.
struct SceneRelation {
  int connection = 0;  // index into the document's connections
  int startCard = 0;
  int endCard = 0;
  RelationGeometry geometry;
};

// What a point hits, topmost first.
struct SceneHit {
  enum class Kind { none, card, button };
  Kind kind = Kind::none;
  int card = -1;
  int decoration = -1;
};

// The laid-out map placed in the scene: every visible card and decoration with its scene
// position, found through a spatial index; relationship lines with their geometry. Built
// again after each layout update (cheap: the blocks are reused, only positions are set).
class MapScene {
 public:
  void rebuild(const MindMapDocument& doc, const TreeLayout& layout);
  // After a layout that kept every shown topic and the connections (typing): sets the
  // cards' blocks and positions again and moves in the index only what moved. Rebuilds in
  // full and answers false when the shown topics differ. The blocks placed before must
  // still be alive (the layout keeps those its last update replaced).
  bool replace(const MindMapDocument& doc, const TreeLayout& layout);
  // How many cards the last rebuild() or replace() placed (set again); those it stepped over
  // as they were are not counted.
  int lastPlaced() const { return placedCount_; }
  // The scene rectangles that replace() found changed (before and after), for repainting.
  const std::vector<QRectF>& changedAreas() const { return changed_; }
  // The cards of `from` show `to` (the same topic, moved to another place in memory).
  void retargetNode(const RavelNode* from, const RavelNode* to);
  // The relationship lines only (after a change of the connections alone).
  void rebuildRelations(const MindMapDocument& doc);

  const std::vector<SceneCard>& cards() const { return cards_; }
  const std::vector<SceneItem>& items() const { return items_; }
  const std::vector<SceneRelation>& relations() const { return relations_; }

  // The drawing surface: at least 40000 square, grown so that every tree ends 512 px inside.
  QSizeF canvasSize() const { return canvasSize_; }
  // Items meeting a scene rectangle, in paint order.
  void itemsIn(const QRectF& sceneRect, std::vector<int>& out) const;
  QRectF itemBounds(int item) const;
  SceneHit hitTest(QPointF scenePoint) const;

  // The first card of a node id; -1 when it is not shown.
  int cardIndex(const QString& nodeId) const;
  int cardIndex(const RavelNode* node) const;
  std::optional<QRectF> cardRect(const QString& nodeId) const;
  // Every shown card's rectangle together (the root tree, the floating and summary topics).
  QRectF cardsBounds() const;
  // Cards of the root and floating trees (not summary topics) in depth-first document
  // order whose rectangle meets `rect`.
  std::vector<int> cardsMeeting(const QRectF& rect, const MindMapDocument& doc) const;
  // The same order, every card, for tests of a shape (the lasso).
  std::vector<int> cardsInDocumentOrder(const MindMapDocument& doc) const;

 private:
  void place(const NodeBlock& block, const RavelNode& node, QPointF origin, int tree, bool summary,
             const MindMapDocument& doc, int depth, int branch);

  std::vector<SceneCard> cards_;
  std::vector<SceneItem> items_;
  void placeAll(const MindMapDocument& doc, const TreeLayout& layout);

  std::vector<QRectF> itemBounds_;
  // Per card: one past the last card and the last item of its subtree (cards and items are
  // placed depth first, so a subtree's are contiguous). replace() steps over a subtree whose
  // block and position stayed, which keeps typing proportional to the edited path.
  std::vector<int> cardEnd_;
  std::vector<int> itemEnd_;
  // replace(): where the walk is in the existing cards and items.
  struct Cursor {
    bool on = false;
    bool ok = true;
    size_t card = 0, item = 0;
  } again_;
  std::vector<char> moved_;  // per card, during replace()
  int placedCount_ = 0;
  std::vector<QRectF> changed_;
  std::vector<SceneRelation> relations_;
  QHash<QString, int> byId_;
  QHash<const RavelNode*, int> byNode_;
  scene::SpatialGrid grid_;
  QSizeF canvasSize_{kMinCanvasExtent, kMinCanvasExtent};
};

// The fraction of its own size by which the root tree is shifted from the anchor.
QPointF rootShift(MindMapLayout layout);

}  // namespace hz::mindmap
