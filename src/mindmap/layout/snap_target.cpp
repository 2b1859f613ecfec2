/*
 * Works out where dragged topics would land and how to draw the preview, in scene coordinates and
 * without keeping state between calls. withDescendants() gives the ids that detectSnapTarget()
 * must pass over; the SnapTarget it finds goes to dropPreviewLayout(), and the target and that
 * layout together determine the shapes from dropPreview(). The document and the scene must belong
 * together, since siblings are matched by node address.
 */
#include "mindmap/layout/snap_target.h"

#include "mindmap/layout/connector_geometry.h"

namespace hz::mindmap {

namespace {

// Goes into collapsed topics as well, so hidden descendants are part of the set.
void addAll(const RavelNode& n, QSet<QString>& out) {
  out.insert(n.id);
  for (const RavelNode& c : n.children) addAll(c, out);
}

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
    const RavelNode* n = doc.findNode(id);
    // An id the document does not know is kept as it is, without descendants.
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
  // Searched from the last placed card back, so where cards overlap a descendant wins over its
  // ancestor.
  for (int i = static_cast<int>(cards.size()) - 1; i >= 0; --i) {
    const SceneCard& c = cards[static_cast<size_t>(i)];
    // Checks the card's own id and not its ancestors, so the set must already hold the descendants
    // of the dragged topics.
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
  // For a card with its top at 100 and a height of 40, y = 108 gives 0.2 (above), 110 gives 0.25
  // (child) and 135 gives 0.875 (below). The lower limit of 1 prevents a division by zero.
  const double rel = (point.y() - r.top()) / std::max(r.height(), 1.0);
  if (!parent || (rel >= 0.25 && rel <= 0.75)) {
    t.mode = SnapMode::child;
    return t;
  }
  int index = 0;
  for (int i = 0; i < static_cast<int>(parent->children.size()); ++i)
    if (&parent->children[static_cast<size_t>(i)] == card.node) index = i;
  // Empty for a position beyond either end and for a sibling without a card; both cases use the
  // fixed 20 px distance below.
  auto siblingRect = [&](int i) -> std::optional<QRectF> {
    if (i < 0 || i >= static_cast<int>(parent->children.size())) return std::nullopt;
    const int k = scene.cardIndex(&parent->children[static_cast<size_t>(i)]);
    if (k < 0) return std::nullopt;
    return cards[static_cast<size_t>(k)].cardRect();
  };
  if (rel > 0.75) {
    t.mode = SnapMode::siblingBelow;
    if (const auto next = siblingRect(index + 1)) {
      // With this card's bottom at 140 and the next one's top at 160, the line lies at 150.
      t.insertLineY = (r.bottom() + next->top()) / 2;
    } else {
      t.insertLineY = r.bottom() + 20;
      // Compared explicitly, because a missing rectangle can also mean that the next sibling
      // exists but is not shown.
      t.appendAfterLast = index == static_cast<int>(parent->children.size()) - 1;
    }
  } else {
    t.mode = SnapMode::siblingAbove;
    if (const auto prev = siblingRect(index - 1)) t.insertLineY = (prev->bottom() + r.top()) / 2;
    else t.insertLineY = r.top() - 20;
  }
  return t;
}

MindMapLayout dropPreviewLayout(const MindMapDocument& doc, const MapScene& scene, const SnapTarget& target) {
  const int k = scene.cardIndex(target.nodeId);
  // A target without a card falls back to the map's layout.
  if (k < 0) return doc.layout;
  const SceneCard& card = scene.cards()[static_cast<size_t>(k)];
  if (target.mode != SnapMode::siblingAbove && target.mode != SnapMode::siblingBelow) return card.block->layout;
  const RavelNode* parent = card.block->rootOrFloating ? nullptr : parentOf(doc, target.nodeId);
  const int pk = parent ? scene.cardIndex(parent) : -1;
  if (pk < 0) return card.block->layout;
  const SceneCard& up = scene.cards()[static_cast<size_t>(pk)];
  const MindMapLayout l = up.block->layout;
  // Resolved to a side here because dropPreview() would draw either balanced layout towards the
  // right. The side follows the card centres: 300 against a parent's 500 is left.
  if (l == MindMapLayout::balancedRight || l == MindMapLayout::balancedLeft)
    return card.cardRect().center().x() < up.cardRect().center().x() ? MindMapLayout::left : MindMapLayout::right;
  return l;
}

DropPreview dropPreview(const SnapTarget& target, MindMapLayout layout, double B) {
  DropPreview out;
  if (target.mode == SnapMode::none || target.nodeId.isEmpty() || target.rect.isNull()) return out;
  const QRectF R = target.rect;
  // Layouts that are neither in this group nor left, up among them, are drawn towards the right.
  const bool downward = layout == MindMapLayout::treeRight || layout == MindMapLayout::down ||
                        layout == MindMapLayout::logicDown;
  const bool leftLayout = layout == MindMapLayout::left;
  // Both control points share one x, so the curve leaves and arrives horizontally and makes its
  // vertical change in between.
  auto curve = [&](QPointF from, QPointF to, double mx) {
    out.connector.moveTo(from);
    out.connector.cubicTo(QPointF(mx, from.y()), QPointF(mx, to.y()), to);
  };
  if (target.mode == SnapMode::siblingAbove || target.mode == SnapMode::siblingBelow) {
    const double y = target.insertLineY.value_or(target.mode == SnapMode::siblingBelow ? R.bottom() + 20 : R.top() - 20);
    const double left = leftLayout ? R.left() - B - 25 : R.left();
    out.ghost = QRectF(left, y - 12, B, 24);
    if (downward) {
      const double trunk = R.left() - 20;
      out.connector.moveTo(trunk, y);
      out.connector.lineTo(out.ghost.left(), y);
      // A drop after the last sibling also needs the vertical piece, from the card's middle down
      // to the insertion line.
      if (target.mode == SnapMode::siblingBelow && target.appendAfterLast) {
        out.connector.moveTo(trunk, R.center().y());
        out.connector.lineTo(trunk, y);
      }
      out.dot = QPointF(trunk, y);
      QPainterPath tail;
      tail.moveTo(out.ghost.right() + 8, y);
      tail.lineTo(out.ghost.right() + 80, y);
      out.tail = dashPath(tail, 4, 4);
    } else if (leftLayout) {
      const QPointF from(R.right() + 20, R.center().y()), to(out.ghost.right(), y);
      curve(from, to, (from.x() + to.x()) / 2);
    } else {
      curve(QPointF(R.left() - 20, R.center().y()), QPointF(out.ghost.left(), y), R.left() - 10);
    }
    return out;
  }
  // Reached for a new child alone, as the sibling modes have returned by now.
  out.halo = R.adjusted(-3, -3, 3, 3);
  if (downward) {
    // For a card with left 100 and bottom 140 the ghost starts at (126, 154); the line drops at x
    // = 120 to the ghost's middle, y = 166, and turns right to reach it.
    out.ghost = QRectF(R.left() + 26, R.bottom() + 14, B, 24);
    const QPointF corner(R.left() + 20, out.ghost.center().y());
    out.connector.moveTo(R.left() + 20, R.bottom());
    out.connector.lineTo(corner);
    out.connector.lineTo(out.ghost.left(), corner.y());
    out.dot = corner;
    return out;
  }
  const double cy = R.center().y();
  out.ghost = leftLayout ? QRectF(R.left() - B - 25, cy - 12, B, 24) : QRectF(R.right() + 25, cy - 12, B, 24);
  const QPointF from = leftLayout ? QPointF(R.left(), cy) : QPointF(R.right(), cy);
  const QPointF to = leftLayout ? QPointF(out.ghost.right(), cy) : QPointF(out.ghost.left(), cy);
  // With the card's right edge at 300 the ghost starts at 325 and the control points lie at 312.5.
  // Both ends share the same y here, so the curve is a straight line.
  curve(from, to, (from.x() + to.x()) / 2);
  return out;
}

}  // namespace hz::mindmap
