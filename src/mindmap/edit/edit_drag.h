#pragma once

#include "mindmap/edit/edit_common.h"
#include "mindmap/layout/snap_target.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

namespace hz::mindmap {

// A topic's card rectangle in canvas coordinates; none when it is not on the canvas.
using CardRectFn = std::function<std::optional<QRectF>(const QString& nodeId)>;

// The drop target of a drag and how the dragged topics would attach to it.
struct DropTarget {
  QString nodeId;  // empty: none
  SnapMode mode = SnapMode::none;
  std::optional<QRectF> rect;
  std::optional<double> insertLineY;  // the insertion line of a sibling drop
  bool afterLast = false;             // a drop below goes after the parent's last child

  // Equal for the purpose of redrawing: the rectangle is not compared.
  bool sameAs(const DropTarget& o) const {
    return nodeId == o.nodeId && mode == o.mode && insertLineY == o.insertLineY && afterLast == o.afterLast;
  }
};

// Layouts in which a drop below a card makes a child.
bool isVerticalSnapLayout(MindMapLayout layout);

// Scores every visible topic (the main tree, then the floating trees, pre-order, folded and
// excluded subtrees skipped) against the pointer and answers the best: a child zone scores
// the distance to the card's centre, a sibling zone the distance to the near edge plus a
// little of the horizontal offset; the current target gets a bonus of 15.
DropTarget detectDropTarget(const MindMapDocument& doc, const CardRectFn& cardRect, QPointF pointer,
                            const QSet<QString>& excluded, const QString& currentTargetId, bool verticalLayout);

// The pan per tick (16 ms) near the view's edges for a pointer at `pointer` (both global).
QPointF edgeScrollVelocity(QPointF pointer, const QRectF& view);

// The topics that move when a drag starts on `pressedId`: the top-level selection when the
// topic is part of a multi-selection, else the topic alone (which then becomes selected).
QStringList dragMovers(const MindMapDocument& doc, editing::SelectionOwner& sel, const QString& pressedId);

// Moves the topics to become children of the target, or its siblings above or below. The
// target itself, topics containing it, the root and summary topics do not move. The movers
// keep their ids, subtrees and looks; they end up selected, the last one current.
EditOutcome executeNodesReparentOrReorder(MindMapDocument& doc, editing::SelectionOwner& sel, const QStringList& nodeIds,
                                          const QString& targetId, SnapMode mode);

// One drag of a topic card, in canvas coordinates. Dragging the root moves the whole map;
// a floating top follows the pointer while no target is shown; any other topic only
// shows its drop target until it is dropped.
class NodeDrag {
 public:
  // Starts on a topic; the moving topics follow dragMovers().
  void begin(const MindMapDocument& doc, editing::SelectionOwner& sel, const QString& nodeId, QPointF point);
  // Follows the pointer: the root offset or a floating top's position, and the drop target.
  // Whether the document changed (the page redraws; the undo step comes with the drop).
  bool move(MindMapDocument& doc, QPointF point, const CardRectFn& cardRect);
  // Drops: moves the topics onto the target, or keeps where a root or floating top was
  // dragged. The outcome's `changed` tells whether there is an undo step to record.
  EditOutcome drop(MindMapDocument& doc, editing::SelectionOwner& sel);
  // Aborts without moving topics; a floating top stays where it was dragged.
  void cancel() { *this = NodeDrag{}; }

  bool isActive() const { return active_; }
  bool isRootDrag() const { return rootDrag_; }
  const QStringList& movers() const { return movers_; }
  const DropTarget& target() const { return target_; }

 private:
  bool active_ = false;
  bool rootDrag_ = false;
  QString nodeId_;
  QStringList movers_;
  QPointF startPoint_;
  QPointF startPosition_;  // the root offset or the floating top's position at the start
  bool floatingTop_ = false;
  DropTarget target_;
};

}  // namespace hz::mindmap
