#pragma once

#include "mindmap/edit/edit_clipboard.h"
#include "mindmap/edit/edit_common.h"

namespace hz::mindmap {

// Removes a topic with its subtree and selects a neighbour (the previous sibling, else the
// next one, else the parent). The root is never removed. Relationship lines, frames and
// summaries that end on or lie inside the removed topics go with them.
EditOutcome deleteNode(MindMapDocument& doc, editing::SelectionOwner& sel, const QString& nodeId);
// Removes every top-level selected topic but the root, with a count toast.
EditOutcome deleteSelectedNodes(MindMapDocument& doc, editing::SelectionOwner& sel);
// Removes a topic but moves its children into its place.
EditOutcome deleteParentTheme(MindMapDocument& doc, editing::SelectionOwner& sel, const QString& nodeId);
// Copies to the node clipboard, then deletes; nothing for the root.
EditOutcome cutNode(MindMapDocument& doc, editing::SelectionOwner& sel, NodeClipboard& clipboard, const QString& nodeId);
// The whole top-level selection (root excluded) copied and deleted as one change.
EditOutcome cutSelectedNodes(MindMapDocument& doc, editing::SelectionOwner& sel, NodeClipboard& clipboard);

// Drops the records that refer to removed topics: summaries over them or inside them (with
// their own topics, repeatedly), relationship lines and frames. `removed` grows by the
// topics of the dropped summaries.
void dropRecordsOfRemoved(MindMapDocument& doc, QSet<QString>& removed);

}  // namespace hz::mindmap
