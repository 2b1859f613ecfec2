/*
 * Turns the tree of laid-out blocks into flat lists of cards and drawn items in scene coordinates,
 * with a spatial grid over the items and the geometry of the relationship lines. placeAll() starts
 * place() at the root and floating tops, and place() recurses depth first. With the cursor again_
 * off it appends entries; with it on, during replace(), it checks the walk against the existing
 * entries and updates them in place. A mismatch makes replace() fall back to rebuild(). An item's
 * index is both its paint order and its key in the grid, which hitTest() relies on.
 */
#include "mindmap/layout/map_scene.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace hz::mindmap {

// placeAll() multiplies these fractions by the root block's size: a 300 x 100 block laid out to
// the right shifts by (0, -50), so the anchor meets the middle of its left edge, while left shifts
// it by (-300, -50), so the anchor meets the middle of its right edge.
QPointF rootShift(MindMapLayout layout) {
  switch (layout) {
    case MindMapLayout::right:
    case MindMapLayout::logicRight: return {0, -0.5};
    case MindMapLayout::left: return {-1, -0.5};
    case MindMapLayout::balancedRight:
    case MindMapLayout::balancedLeft: return {-0.5, -0.5};
    case MindMapLayout::down:
    case MindMapLayout::logicDown: return {-0.5, 0};
    case MindMapLayout::up: return {-0.5, -1};
    case MindMapLayout::treeRight: return {0, 0};
  }
  return {0, 0};
}

namespace {
// Bounds the recursion of place(): a card at this depth is still placed, its children are not.
constexpr int kMaxPlaceDepth = 4096;

// Decorations are matched by index, and one missing from either block counts as different, so it
// is repainted. The rectangles and paths are relative to the block; a move of the whole block is
// noticed by addItem() comparing scene bounds.
bool sameDecoration(const NodeBlock& was, const NodeBlock& is, int i) {
  if (static_cast<size_t>(i) >= was.decorations.size() || static_cast<size_t>(i) >= is.decorations.size()) return false;
  const Decoration& a = was.decorations[static_cast<size_t>(i)];
  const Decoration& b = is.decorations[static_cast<size_t>(i)];
  return a.kind == b.kind && a.color == b.color && a.rect == b.rect && a.alpha == b.alpha && a.roundCap == b.roundCap &&
         a.count == b.count && a.expanded == b.expanded && a.beforeChildren == b.beforeChildren && a.path == b.path &&
         a.dashes == b.dashes;
}
}

// The order of the addItem() calls is the paint order: boundaries, the card, decorations marked
// beforeChildren, the child subtrees, then those without that mark. Both modes must make the same
// calls in the same order, or the cursor loses its place.
void MapScene::place(const NodeBlock& block, const RavelNode& node, QPointF origin, int tree, bool summary,
                     const MindMapDocument& doc, int depth, int branch) {
  bool blockChanged = true;
  const NodeBlock* oldBlock = nullptr;
  int cardIndex = 0;
  if (again_.on) {
    // After a mismatch the rest of the walk falls through quickly. Cards already overwritten do no
    // harm, because replace() then rebuilds all the lists.
    if (!again_.ok) return;
    SceneCard* card = again_.card < cards_.size() ? &cards_[again_.card] : nullptr;
    // Nodes are compared by address, so a topic that moved in memory counts as another one unless
    // retargetNode() was called first.
    if (!card || card->node != &node || card->tree != tree || card->summary != summary || card->branch != branch) {
      again_.ok = false;
      return;
    }
    cardIndex = static_cast<int>(again_.card);
    oldBlock = card->block;
    // The same block at a new origin is still walked, since the cards below it need new origins
    // too; blockChanged then limits repainting to items whose bounds moved.
    blockChanged = oldBlock != &block;
    if (!blockChanged && card->origin == origin) {
      // The same block at the same place: every card and item below it is where it was
      // (a block is immutable and holds its children's blocks and offsets).
      again_.card = static_cast<size_t>(cardEnd_[static_cast<size_t>(cardIndex)]);
      again_.item = static_cast<size_t>(itemEnd_[static_cast<size_t>(cardIndex)]);
      return;
    }
    // Advanced before the children are visited, so that the first child is compared with the card
    // right after its parent.
    ++again_.card;
    moved_[static_cast<size_t>(cardIndex)] = 1;
    ++placedCount_;
    card->block = &block;
    card->origin = origin;
  } else {
    cardIndex = static_cast<int>(cards_.size());
    cards_.push_back(SceneCard{&node, &block, origin, tree, summary, branch});
    ++placedCount_;
    // Both ends are placeholders until the children are placed; pushing them now keeps these lists
    // parallel to cards_.
    cardEnd_.push_back(cardIndex + 1);
    itemEnd_.push_back(static_cast<int>(items_.size()));
    // The first card placed for an id keeps the entry, so a repeated id resolves to the earliest
    // card.
    if (!byId_.contains(node.id)) byId_.insert(node.id, cardIndex);
    byNode_.insert(&node, cardIndex);
  }
  auto addItem = [&](int deco, const QRectF& bounds) {
    if (again_.on) {
      // The same item in the same place; a new block may draw it differently.
      const size_t index = again_.item++;
      if (index >= items_.size() || items_[index].card != cardIndex || items_[index].decoration != deco) {
        again_.ok = false;
        return;
      }
      QRectF& old = itemBounds_[index];
      // A decoration the new block draws exactly as the old one did stays as painted.
      const bool redrawn = blockChanged && (deco < 0 || !sameDecoration(*oldBlock, block, deco));
      if (redrawn || old != bounds) {
        changed_.push_back(old);
        // The old area and the new one both need repainting; equal rectangles are listed once.
        if (bounds != old) changed_.push_back(bounds);
        old = bounds;
        // The grid key stays the same, so a moved item keeps its place in the paint order.
        grid_.move(static_cast<int>(index), bounds);
      }
      return;
    }
    const int index = static_cast<int>(items_.size());
    items_.push_back(SceneItem{cardIndex, deco});
    itemBounds_.push_back(bounds);
    grid_.insert(index, bounds);
  };
  const auto& decos = block.decorations;
  auto decoBounds = [&](const Decoration& d) {
    QRectF r = d.rect;
    // The control points' rectangle encloses the curve, though it may be larger than it. Grid
    // lookups and repaint areas therefore never miss a part of the path.
    if (!d.path.isEmpty()) r = r.isNull() ? d.path.controlPointRect() : r.united(d.path.controlPointRect());
    return r.adjusted(-2, -2, 2, 2).translated(origin);
  };
  for (int i = 0; i < static_cast<int>(decos.size()); ++i)
    if (decos[static_cast<size_t>(i)].kind == Decoration::Kind::boundary)
      addItem(i, decoBounds(decos[static_cast<size_t>(i)]));
  addItem(-1, block.card.united(block.annotation).translated(origin).adjusted(-2, -2, 2, 2));
  for (int i = 0; i < static_cast<int>(decos.size()); ++i) {
    const Decoration& d = decos[static_cast<size_t>(i)];
    if (d.beforeChildren && d.kind != Decoration::Kind::boundary) addItem(i, decoBounds(d));
  }
  if (depth < kMaxPlaceDepth) {
    for (const ChildRef& c : block.children) {
      const RavelNode* child = nullptr;
      // The index has two meanings: a position in the document's summaries for a summary,
      // otherwise one among this node's children. An index outside its list leaves child null and
      // the reference is skipped.
      if (c.summary) {
        if (c.index >= 0 && c.index < static_cast<int>(doc.summaries.size()))
          child = &doc.summaries[static_cast<size_t>(c.index)].summaryNode;
      } else if (c.index >= 0 && c.index < static_cast<int>(node.children.size())) {
        child = &node.children[static_cast<size_t>(c.index)];
      }
      // The tree's first children start the branches; summaries and everything deeper stay
      // on the branch they hang from.
      const int childBranch = depth == 0 ? (c.summary ? -1 : c.index) : branch;
      // Offsets are relative to the parent block's corner, so origins add up on the way down: a
      // parent at (100, 50) with a child offset of (80, 10) puts the child at (180, 60).
      if (child && c.block) place(*c.block, *child, origin + c.offset, tree, c.summary, doc, depth + 1, childBranch);
    }
  }
  for (int i = 0; i < static_cast<int>(decos.size()); ++i) {
    const Decoration& d = decos[static_cast<size_t>(i)];
    if (!d.beforeChildren) addItem(i, decoBounds(d));
  }
  // With the children placed, the list sizes are the ends of this subtree: card 3 with two leaf
  // children, cards 4 and 5, gets a card end of 6, where replace() resumes after stepping over it.
  if (!again_.on) {
    cardEnd_[static_cast<size_t>(cardIndex)] = static_cast<int>(cards_.size());
    itemEnd_[static_cast<size_t>(cardIndex)] = static_cast<int>(items_.size());
  } else if (again_.ok && (static_cast<size_t>(cardEnd_[static_cast<size_t>(cardIndex)]) != again_.card ||
                           static_cast<size_t>(itemEnd_[static_cast<size_t>(cardIndex)]) != again_.item)) {
    // The subtree no longer spans what it did: place everything again.
    again_.ok = false;
  }
}

// Expects the cursor to be off, so that place() appends. The relations come last because they look
// up the cards by id and read their rectangles.
void MapScene::rebuild(const MindMapDocument& doc, const TreeLayout& layout) {
  cards_.clear();
  cardEnd_.clear();
  itemEnd_.clear();
  items_.clear();
  itemBounds_.clear();
  byId_.clear();
  byNode_.clear();
  grid_.clear();
  changed_.clear();
  placedCount_ = 0;
  // Room made once: a large map grew each list and index a score of times while placed.
  const size_t shown = shownTopicCount(doc) + doc.summaries.size();
  cards_.reserve(shown);
  cardEnd_.reserve(shown);
  itemEnd_.reserve(shown);
  items_.reserve(2 * shown);  // a card and about one decoration each
  itemBounds_.reserve(2 * shown);
  grid_.reserve(static_cast<int>(std::min<size_t>(2 * shown, INT_MAX)));
  byId_.reserve(static_cast<qsizetype>(shown));
  byNode_.reserve(static_cast<qsizetype>(shown));
  placeAll(doc, layout);
  rebuildRelations(doc);
}

// On false changed_ is empty, because rebuild() cleared it, so the result must be checked before
// the changed areas are used.
bool MapScene::replace(const MindMapDocument& doc, const TreeLayout& layout) {
  changed_.clear();
  placedCount_ = 0;
  if (!cards_.empty()) {
    again_ = Cursor{true, true, 0, 0};
    moved_.assign(cards_.size(), 0);
    placeAll(doc, layout);
    // Also catches a tree that vanished from the end: each visited card may match, yet a walk that
    // stops at card 8 of 10 has not accounted for the last two.
    const bool same = again_.ok && again_.card == cards_.size() && again_.item == items_.size();
    // Must be switched off before a possible rebuild(), whose place() calls would otherwise
    // compare with the emptied lists instead of filling them.
    again_ = Cursor{};
    if (same) {
      // Lines whose cards moved or changed follow them.
      bool linesOk = true;
      // The stored card indices are still valid here, since the walk has just confirmed that the
      // cards kept their order.
      for (SceneRelation& r : relations_) {
        if (r.connection >= static_cast<int>(doc.connections.size())) {
          linesOk = false;
          break;
        }
        if (!moved_[static_cast<size_t>(r.startCard)] && !moved_[static_cast<size_t>(r.endCard)]) continue;
        changed_.push_back(r.geometry.bounds);
        r.geometry = relationGeometry(doc.connections[static_cast<size_t>(r.connection)],
                                      cards_[static_cast<size_t>(r.startCard)].cardRect(),
                                      cards_[static_cast<size_t>(r.endCard)].cardRect());
        changed_.push_back(r.geometry.bounds);
      }
      if (linesOk) return true;
    }
  }
  rebuild(doc, layout);
  return false;
}

void MapScene::placeAll(const MindMapDocument& doc, const TreeLayout& layout) {
  double width = kMinCanvasExtent, height = kMinCanvasExtent;
  // Without a root block the canvas keeps its minimum extent unless a floating tree enlarges it.
  if (const auto& root = layout.root()) {
    const MindMapLayout L = TreeLayout::effectiveLayout(doc.rootNode, std::nullopt, doc.layout);
    const QPointF f = rootShift(L);
    // With layout right, no root offset and a 400 x 200 block the shift is (0, -100), which puts
    // the block's corner at (20000, 19900).
    const QPointF shift(f.x() * root->size.width() + doc.rootOffsetX, f.y() * root->size.height() + doc.rootOffsetY);
    place(*root, doc.rootNode, kRootAnchor + shift, -1, false, doc, 0, -1);
    const double right = std::max(root->size.width(), shift.x() + root->size.width());
    const double bottom = std::max(root->size.height(), shift.y() + root->size.height());
    // A 25000 wide block that is not shifted sideways needs 20000 + 25000 + 512 = 45512, more than
    // the minimum; a 400 wide one leaves the width at 40000.
    width = std::max(width, kRootAnchor.x() + right + 512);
    height = std::max(height, kRootAnchor.y() + bottom + 512);
  }
  const auto& floating = layout.floating();
  for (size_t i = 0; i < floating.size() && i < doc.floatingNodes.size(); ++i) {
    if (!floating[i]) continue;
    const RavelNode& node = doc.floatingNodes[i];
    // Floating trees take their stored position as the top-left corner, without the root's
    // fractional shift.
    place(*floating[i], node, node.position, static_cast<int>(i), false, doc, 0, -1);
    width = std::max(width, node.position.x() + floating[i]->size.width() + 512);
    height = std::max(height, node.position.y() + floating[i]->size.height() + 512);
  }
  canvasSize_ = {width, height};
}

// Swaps addresses and leaves geometry and byId_ alone, so both nodes must carry the same id. The
// old address is compared and used as a key, but not read through.
void MapScene::retargetNode(const RavelNode* from, const RavelNode* to) {
  if (from == to) return;
  for (size_t i = 0; i < cards_.size(); ++i) {
    if (cards_[i].node != from) continue;
    cards_[i].node = to;
    if (byNode_.value(from, -1) == static_cast<int>(i)) {
      byNode_.remove(from);
      byNode_.insert(to, static_cast<int>(i));
    }
  }
}

// Connections with an end that has no card are skipped, so positions in relations_ can differ from
// those in the document: with connection 1 of three hidden, the two entries hold connections 0 and
// 2.
void MapScene::rebuildRelations(const MindMapDocument& doc) {
  relations_.clear();
  relations_.reserve(doc.connections.size());
  for (int i = 0; i < static_cast<int>(doc.connections.size()); ++i) {
    const RavelConnection& c = doc.connections[static_cast<size_t>(i)];
    const int a = cardIndex(c.startNodeId), b = cardIndex(c.endNodeId);
    if (a < 0 || b < 0) continue;
    relations_.push_back(SceneRelation{i, a, b,
                                       relationGeometry(c, cards_[static_cast<size_t>(a)].cardRect(),
                                                        cards_[static_cast<size_t>(b)].cardRect())});
  }
}

void MapScene::itemsIn(const QRectF& rect, std::vector<int>& out) const { grid_.query(rect, out); }

// The index is not checked; it must come from itemsIn() or lie below the size of items().
QRectF MapScene::itemBounds(int item) const { return itemBounds_[static_cast<size_t>(item)]; }

// The grid narrows the search to items near the point, and the exact tests then run from the last
// painted item back to the first.
SceneHit MapScene::hitTest(QPointF p) const {
  std::vector<int> found;
  grid_.query(QRectF(p - QPointF(1, 1), QSizeF(2, 2)), found);
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    const SceneItem& item = items_[static_cast<size_t>(*it)];
    const SceneCard& card = cards_[static_cast<size_t>(item.card)];
    if (item.decoration < 0) {
      // Tested separately because the item's bounds unite card and annotation, and may include
      // empty space that belongs to neither.
      if (card.cardRect().contains(p) || card.block->annotation.translated(card.origin).contains(p))
        return {SceneHit::Kind::card, item.card, -1};
      continue;
    }
    const Decoration& d = card.block->decorations[static_cast<size_t>(item.decoration)];
    // Other decorations let the point through to whatever was painted beneath them.
    if (!d.isButton()) continue;
    // The tap area of a round button is its box, which the badge's padding also covers.
    if (d.rect.translated(card.origin).adjusted(-3, -3, 3, 3).contains(p))
      return {SceneHit::Kind::button, item.card, item.decoration};
  }
  return {};
}

int MapScene::cardIndex(const QString& nodeId) const { return byId_.value(nodeId, -1); }
int MapScene::cardIndex(const RavelNode* node) const { return byNode_.value(node, -1); }

std::optional<QRectF> MapScene::cardRect(const QString& nodeId) const {
  const int i = cardIndex(nodeId);
  if (i < 0) return std::nullopt;
  return cards_[static_cast<size_t>(i)].cardRect();
}

// An empty scene gives a null rectangle.
QRectF MapScene::cardsBounds() const {
  QRectF r;
  for (const SceneCard& c : cards_) r = r.isNull() ? c.cardRect() : r.united(c.cardRect());
  return r;
}

// Walks with its own stack, so deep maps do not use up the call stack. Topics under a collapsed
// parent are visited too, but have no card and add nothing.
std::vector<int> MapScene::cardsInDocumentOrder(const MindMapDocument& doc) const {
  std::vector<int> out;
  std::vector<const RavelNode*> stack;
  auto walk = [&](const RavelNode& top) {
    stack.assign(1, &top);
    while (!stack.empty()) {
      const RavelNode* n = stack.back();
      stack.pop_back();
      const int i = cardIndex(n);
      if (i >= 0) out.push_back(i);
      // Pushed in reverse because the stack hands back the last one first: for children B and C, C
      // goes in before B and B comes out first.
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(&*it);
    }
  };
  walk(doc.rootNode);
  for (const RavelNode& f : doc.floatingNodes) walk(f);
  return out;
}

std::vector<int> MapScene::cardsMeeting(const QRectF& rect, const MindMapDocument& doc) const {
  std::vector<int> out;
  // QRectF::intersects() does not count rectangles that merely share an edge, and a rectangle of
  // zero width or height meets nothing.
  for (int i : cardsInDocumentOrder(doc))
    if (cards_[static_cast<size_t>(i)].cardRect().intersects(rect)) out.push_back(i);
  return out;
}

}  // namespace hz::mindmap
