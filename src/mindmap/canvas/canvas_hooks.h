#pragma once

#include "mindmap/layout/snap_target.h"

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

namespace hz::mindmap {

// What the canvas asks of the editor around it: undo steps, tree edits, menus and dialogs.
// These belong to the node editing, the editor chrome and the document lifecycle; a hook
// left empty makes its action "not available" (a log line, nothing happens).
struct CanvasHooks {
  // Records one undo step of the document as it now stands.
  std::function<void()> commit;
  // A new free-standing topic at a scene point (a double tap on empty canvas).
  std::function<void(QPointF scene)> addFloatingNode;
  // Drops the dragged topics at a target (reparent or reorder) and commits.
  std::function<void(const QStringList& nodeIds, const SnapTarget& target)> dropNodes;
  // The editor's armed format painter takes a tapped topic instead of its selection; true
  // when it did.
  std::function<bool(const QString& nodeId)> paintNode;
  // Topic edits from the in-place editor's keys.
  std::function<void(const QString& nodeId)> addChild;
  std::function<void(const QString& nodeId)> addSiblingOfParent;
  std::function<void(const QString& nodeId)> addParent;
  std::function<void(const QString& nodeId)> deleteParentTheme;
  // Menus at a global position.
  std::function<void(QPoint global, QPointF scene)> showCanvasMenu;
  std::function<void(QPoint global, const QString& nodeId)> showNodeMenu;
  std::function<void(QPoint global, const QString& nodeId)> showNodeTextMenu;
  // Picture and tag dialogs of a topic.
  std::function<void(const QString& nodeId)> promptAddImage;
  std::function<void(const QString& nodeId)> removeImage;
  std::function<void(const QString& nodeId)> showTagDialog;
  // A tap on a topic's link mark (a web address or an attached file).
  std::function<void(const QString& nodeId)> openLink;
};

}  // namespace hz::mindmap
