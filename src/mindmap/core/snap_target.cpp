/*
 * Decides where dragged topics would land, from a point in the scene. withDescendants widens the
 * dragged ids to whole subtrees, and detectSnapTarget takes such a set to skip those cards.
 * Nothing is kept between calls.
 */
#include "mindmap/core/snap_target.h"

namespace hz::mindmap {

namespace {

void addAll(const RavelNode& n, QSet<QString>& out) {
  out.insert(n.id);
  for (const RavelNode& c : n.children) addAll(c, out);
}

// Searches the main tree first, then each floating tree; null for an id that has no parent.
const RavelNode* parentOf(const MindMapDocument& doc, const QString& id) {
  if (const RavelNode* p = doc.rootNode.findParent(id)) return p;
  for (const RavelNode& f : doc.floatingNodes)
    if (const RavelNode* p = f.findParent(id)) return p;
  return nullptr;
}

}  // namespace

QSet<QString> withDescendants(const MindMapDocument& doc, const QStringList& ids) {
  QSet<QString> out;
  for (const QString& id : ids) {
    // An id the document doesn't hold stays in the set by itself, without descendants.
    const RavelNode* n = doc.findNode(id);
    if (n) addAll(*n, out);
    else out.insert(id);
  }
  return out;
}

SnapTarget detectSnapTarget(const MindMapDocument& doc, const MapScene& scene, QPointF point,
                            const QSet<QString>& dragged) {
  SnapTarget t;
  const auto& cards = scene.cards();
  int hit = -1;
  // Goes backwards, so where cards overlap the one later in the list wins.
  for (int i = static_cast<int>(cards.size()) - 1; i >= 0; --i) {
    const SceneCard& c = cards[static_cast<size_t>(i)];
    if (c.summary || dragged.contains(c.node->id) || !c.cardRect().contains(point)) continue;
    hit = i;
    break;
  }
  if (hit < 0) return t;
  const SceneCard& card = cards[static_cast<size_t>(hit)];
  const QRectF r = card.cardRect();
  t.nodeId = card.node->id;
  t.rect = r;
  const RavelNode* parent = card.block->rootOrFloating ? nullptr : parentOf(doc, card.node->id);
  // With top 100 and height 40, y = 108 gives 0.2 (above) and y = 110 gives 0.25, which is already
  // a child. The minimum of 1 avoids dividing by zero.
  const double rel = (point.y() - r.top()) / std::max(r.height(), 1.0);
  if (!parent || (rel >= 0.25 && rel <= 0.75)) {
    t.mode = SnapMode::child;
    return t;
  }
  int index = 0;
  // Compares addresses, so the scene's nodes must be those of this very document.
  for (int i = 0; i < static_cast<int>(parent->children.size()); ++i)
    if (&parent->children[static_cast<size_t>(i)] == card.node) index = i;
  auto siblingRect = [&](int i) -> std::optional<QRectF> {
    if (i < 0 || i >= static_cast<int>(parent->children.size())) return std::nullopt;
    const int k = scene.cardIndex(&parent->children[static_cast<size_t>(i)]);
    if (k < 0) return std::nullopt;
    return cards[static_cast<size_t>(k)].cardRect();
  };
  if (rel > 0.75) {
    t.mode = SnapMode::siblingBelow;
    // A card ending at 140 and a next one starting at 160 put the line at 150.
    if (const auto next = siblingRect(index + 1)) {
      t.insertLineY = (r.bottom() + next->top()) / 2;
    } else {
      t.insertLineY = r.bottom() + 20;
      // A next sibling may exist without a card; the line then also falls back to 20 px, but the
      // flag stays false.
      t.appendAfterLast = index == static_cast<int>(parent->children.size()) - 1;
    }
  } else {
    t.mode = SnapMode::siblingAbove;
    if (const auto prev = siblingRect(index - 1)) t.insertLineY = (prev->bottom() + r.top()) / 2;
    else t.insertLineY = r.top() - 20;
  }
  return t;
}

}  // namespace hz::mindmap
