/*
 * Turns a pointer drag into a change of the map. NodeDrag keeps the state between begin, move and
 * drop: each move scans the cards for the best drop target, and drop hands the movers and that
 * target to executeNodesReparentOrReorder. The root offset and a floating top's position are
 * written during the move itself, so for them drop mainly compares against the start to tell
 * whether anything changed. Other topics stay in place until the drop.
 */
#include "mindmap/edit/edit_drag.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hz::mindmap {

bool isVerticalSnapLayout(MindMapLayout layout) {
  return layout == MindMapLayout::treeRight || layout == MindMapLayout::down || layout == MindMapLayout::logicDown;
}

namespace {

// Left and top edges belong to a rectangle, right and bottom edges do not.
bool inside(const QRectF& r, QPointF p) {
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// State of one scan. The lowest score wins, and since a tie doesn't replace `best`, the topic
// visited first keeps it. The references must outlive the scan.
struct Scan {
  const MindMapDocument& doc;
  const CardRectFn& cardRect;
  QPointF p;
  const QSet<QString>& excluded;
  const QString& current;
  bool vertical;
  DropTarget best;
  double bestScore = std::numeric_limits<double>::infinity();

  void visit(const RavelNode& n) {
    if (excluded.contains(n.id)) return;
    // A topic without a card ends the descent too, so its children can't become targets through
    // it.
    const std::optional<QRectF> r = cardRect(n.id);
    if (!r) return;
    evaluate(n, *r);
    if (n.isExpanded)
      for (const RavelNode& c : n.children) visit(c);
  }

  void evaluate(const RavelNode& n, const QRectF& r) {
    const double x = p.x(), y = p.y();
    const double l = r.left(), t = r.top(), R = r.right(), b = r.bottom();
    const QPointF c = r.center();
    // Lower is better, so the bonus makes the current target sticky: at distance 50 it scores 35
    // and still beats a rival at 40. This keeps the target from flickering between close cards.
    const double bonus = n.id == current ? -15.0 : 0.0;
    const bool isRoot = n.id == doc.rootNode.id;
    bool child = false;
    // The root has no siblings, so it gets a wider child zone and is turned away before the
    // sibling zones below.
    if (isRoot && (inside(r.adjusted(-30, -30, 30, 30), p) || (l - 20 <= x && x <= R + 100 && t - 25 <= y && y <= b + 35)))
      child = true;
    // The 4 units along the top and bottom edges are left out so that they can mean a sibling
    // drop. For a card from (0, 0) to (100, 40), the pointer at (50, 20) gives a child, while (50,
    // 2) gives a sibling above.
    if (inside(r.adjusted(-2, -2, 2, 2), p) && t + 4 < y && y < b - 4) child = true;
    // The strip to the right, where children would attach, reaches 15 units into the card and wins
    // over the sibling zones there.
    if (R - 15 <= x && x <= R + 120 && t - 16 <= y && y <= b + (vertical ? 45 : 16)) child = true;
    if (vertical && l + 20 <= x && x <= R + 70 && b - 4 <= y && y <= b + 45) child = true;
    if (child) {
      const double score = std::hypot(x - c.x(), y - c.y()) + bonus;
      if (score < bestScore) {
        bestScore = score;
        best = DropTarget{n.id, SnapMode::child, r, std::nullopt, false};
      }
      // Inside a child zone the sibling zones of this card are not tried, even if the score did
      // not win.
      return;
    }
    if (isRoot || !(l - 40 <= x && x <= R + 60 && t - 40 <= y && y <= b + 40)) return;
    const RavelNode* parent = edit::parentOf(doc, n.id);
    const int i = parent ? edit::indexInParent(*parent, n.id) : -1;
    if (y >= c.y()) {
      const double score = std::abs(y - b) + 0.15 * std::abs(x - c.x()) + bonus;
      if (score >= bestScore) return;
      bestScore = score;
      best = DropTarget{n.id, SnapMode::siblingBelow, r, b + 20, true};
      if (parent && i >= 0 && i + 1 < static_cast<int>(parent->children.size())) {
        best.afterLast = false;
        if (const auto next = cardRect(parent->children[static_cast<size_t>(i + 1)].id))
          best.insertLineY = (b + next->top()) / 2;
      }
    } else {
      const double score = std::abs(y - t) + 0.15 * std::abs(x - c.x()) + bonus;
      if (score >= bestScore) return;
      bestScore = score;
      // The line sits 20 above the card for a first child, or midway to the previous sibling's
      // card when there is one.
      best = DropTarget{n.id, SnapMode::siblingAbove, r, t - 20, false};
      if (parent && i > 0)
        if (const auto prev = cardRect(parent->children[static_cast<size_t>(i - 1)].id))
          best.insertLineY = (prev->bottom() + t) / 2;
    }
  }
};

}  // namespace

DropTarget detectDropTarget(const MindMapDocument& doc, const CardRectFn& cardRect, QPointF pointer,
                            const QSet<QString>& excluded, const QString& currentTargetId, bool verticalLayout) {
  Scan scan{doc, cardRect, pointer, excluded, currentTargetId, verticalLayout, {}};
  scan.visit(doc.rootNode);
  for (const RavelNode& f : doc.floatingNodes) scan.visit(f);
  return scan.best;
}

QPointF edgeScrollVelocity(QPointF pointer, const QRectF& view) {
  auto axis = [](double d, double size, double band, double divisor) {
    // The speed grows with the depth into the band and is held between 3.2 and 40 per tick, also
    // for a pointer outside the view. On the x axis, 20 from the left edge gives (65 - 20) / 45 *
    // 16 = 16. The sign is positive at the left and top, negative at the right and bottom.
    if (d < band) return std::clamp((band - d) / divisor, 0.2, 2.5) * 16;
    if (d > size - band) return -std::clamp((d - (size - band)) / divisor, 0.2, 2.5) * 16;
    return 0.0;
  };
  return {axis(pointer.x() - view.left(), view.width(), 65, 45), axis(pointer.y() - view.top(), view.height(), 85, 50)};
}

QStringList dragMovers(const MindMapDocument& doc, editing::SelectionOwner& sel, const QString& pressedId) {
  // A multi-selection is left as it is; only the single-topic path below changes the selection.
  if (sel.contains(pressedId) && sel.ids().size() >= 2) {
    const QStringList top = edit::topLevelSelected(doc, sel);
    return top.isEmpty() ? QStringList{pressedId} : top;
  }
  sel.selectSingle(pressedId);
  return {pressedId};
}

EditOutcome executeNodesReparentOrReorder(MindMapDocument& doc, editing::SelectionOwner& sel, const QStringList& nodeIds,
                                          const QString& targetId, SnapMode mode) {
  if (nodeIds.isEmpty() || mode == SnapMode::none || !doc.findNode(targetId)) return EditOutcome::none();
  // Only whole branches move: a topic inside another mover goes with it.
  const QStringList topLevel = edit::topLevelSelected(doc, nodeIds, {});
  QStringList movers;
  for (const QString& id : topLevel) {
    if (id == targetId || edit::isRoot(doc, id) || edit::summaryIndexOfTopic(doc, id) >= 0) continue;
    const RavelNode* n = doc.findNode(id);
    // A topic can't move into its own subtree. All filtering is done before the first topic is
    // taken out, so a refused move leaves the document untouched.
    if (!n || n->findNode(targetId)) continue;
    movers.push_back(id);
  }
  if (movers.isEmpty()) return EditOutcome::none();

  std::vector<RavelNode> taken;
  // Parents and indexes are looked up afresh for each mover, because every erase shifts the topics
  // behind it.
  for (const QString& id : movers) {
    if (RavelNode* parent = edit::parentOf(doc, id)) {
      const int i = edit::indexInParent(*parent, id);
      taken.push_back(std::move(parent->children[static_cast<size_t>(i)]));
      parent->children.erase(parent->children.begin() + i);
      std::erase_if(parent->children, [&id](const RavelNode& c) { return c.id == id; });
    } else {
      auto it = std::find_if(doc.floatingNodes.begin(), doc.floatingNodes.end(),
                             [&id](const RavelNode& f) { return f.id == id; });
      if (it == doc.floatingNodes.end()) continue;
      taken.push_back(std::move(*it));
      doc.floatingNodes.erase(it);
    }
  }
  // Looked up only now, since the erases above can move nodes in memory. The target still exists
  // because no mover contains it.
  RavelNode* parent = edit::parentOf(doc, targetId);
  // A sibling drop on a topic without a parent, such as a floating top, becomes a child drop.
  if (mode == SnapMode::child || !parent) {
    RavelNode* target = doc.findNode(targetId);
    for (RavelNode& n : taken) target->children.push_back(std::move(n));
    // Unfolded so that the dropped topics are visible.
    target->isExpanded = true;
  } else {
    // The index is taken after the removal: moving A below C in [A, B, C] finds C at 1 in [B, C]
    // and inserts at 2, giving [B, C, A].
    const int i = edit::indexInParent(*parent, targetId);
    auto at = i < 0 ? parent->children.end()
                    : parent->children.begin() + (mode == SnapMode::siblingAbove ? i : i + 1);
    parent->children.insert(at, std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
  }
  sel.set(movers, movers.last());
  return EditOutcome::changedWith();
}

// Any earlier drag is discarded first, and an unknown id leaves the drag inactive. A root drag
// returns before dragMovers, so it has no movers and does not touch the selection.
void NodeDrag::begin(const MindMapDocument& doc, editing::SelectionOwner& sel, const QString& nodeId, QPointF point) {
  *this = NodeDrag{};
  const RavelNode* node = doc.findNode(nodeId);
  if (!node) return;
  active_ = true;
  nodeId_ = nodeId;
  startPoint_ = point;
  if (edit::isRoot(doc, nodeId)) {
    rootDrag_ = true;
    startPosition_ = QPointF(doc.rootOffsetX, doc.rootOffsetY);
    return;
  }
  movers_ = dragMovers(doc, sel, nodeId);
  floatingTop_ = edit::isFloatingTop(doc, nodeId);
  if (floatingTop_) startPosition_ = node->position;
}

bool NodeDrag::move(MindMapDocument& doc, QPointF point, const CardRectFn& cardRect) {
  if (!active_) return false;
  // Measured from the start of the drag and not from the last event, so the steps don't add up
  // rounding errors. A start at (100, 50) with the pointer moved by (20, 5) gives (120, 55).
  const QPointF moved = startPosition_ + (point - startPoint_);
  if (rootDrag_) {
    const bool changed = doc.rootOffsetX != moved.x() || doc.rootOffsetY != moved.y();
    doc.rootOffsetX = moved.x();
    doc.rootOffsetY = moved.y();
    return changed;
  }
  const QSet<QString> excluded = withDescendants(doc, movers_);
  // The previous target's id goes in so that it gets the sticky bonus.
  const DropTarget next =
      detectDropTarget(doc, cardRect, point, excluded, target_.nodeId, isVerticalSnapLayout(doc.layout));
  if (!next.sameAs(target_)) target_ = next;
  // A floating top stands still while a target is shown. A change of target alone returns false,
  // so a caller has to watch target() for it.
  if (floatingTop_ && target_.nodeId.isEmpty()) {
    if (RavelNode* n = doc.findNode(nodeId_); n && n->position != moved) {
      n->position = moved;
      return true;
    }
  }
  return false;
}

EditOutcome NodeDrag::drop(MindMapDocument& doc, editing::SelectionOwner& sel) {
  if (!active_) return EditOutcome::none();
  // The state is copied and reset up front, so the drag is over whichever return is taken.
  const NodeDrag done = *this;
  *this = NodeDrag{};
  if (done.rootDrag_) {
    const bool changed = QPointF(doc.rootOffsetX, doc.rootOffsetY) != done.startPosition_;
    return EditOutcome{changed};
  }
  if (done.target_.nodeId.isEmpty() || done.target_.mode == SnapMode::none) {
    // Without a target only a floating top can have moved; any other topic reports no change.
    const RavelNode* n = done.floatingTop_ ? doc.findNode(done.nodeId_) : nullptr;
    return EditOutcome{n && n->position != done.startPosition_};
  }
  EditOutcome out = executeNodesReparentOrReorder(doc, sel, done.movers_, done.target_.nodeId, done.target_.mode);
  // A floating top that was moved and then snapped still changed the document.
  if (!out.changed && done.floatingTop_)
    if (const RavelNode* n = doc.findNode(done.nodeId_)) out.changed = n->position != done.startPosition_;
  return out;
}

}  // namespace hz::mindmap
