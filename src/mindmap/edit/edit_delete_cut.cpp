/*
 * Removes topics from the document and keeps summaries, lines, frames and the selection in step.
 * Deleting whole subtrees follows one order: gather the ids, take the topics out, pass the ids to
 * dropRecordsOfRemoved, then repair editing and selection. The ids come first because a subtree
 * can't be walked once it is erased. Cutting is a copy to the node clipboard followed by deletion.
 */
#include "mindmap/edit/edit_delete_cut.h"

#include <algorithm>

namespace hz::mindmap {

void dropRecordsOfRemoved(MindMapDocument& doc, QSet<QString>& removed) {
  // Dropping a summary adds its topics to `removed`, which can doom a summary already passed over.
  // If the first summary starts on a topic inside the second one's tree and the second is dropped,
  // the first goes in the next pass. The loop ends with a pass that erases nothing.
  bool again = true;
  while (again) {
    again = false;
    for (auto it = doc.summaries.begin(); it != doc.summaries.end();) {
      if (removed.contains(it->summaryNode.id) || removed.contains(it->parentId) ||
          removed.contains(it->startNodeId) || removed.contains(it->endNodeId)) {
        // Lines and frames that reach into the summary topic's own subtree go as well.
        edit::collectSubtreeIds(it->summaryNode, removed);
        it = doc.summaries.erase(it);
        again = true;
      } else {
        ++it;
      }
    }
  }
  // Must follow the loop, when `removed` also holds the topics of the dropped summaries.
  std::erase_if(doc.connections, [&removed](const RavelConnection& c) {
    return removed.contains(c.startNodeId) || removed.contains(c.endNodeId);
  });
  std::erase_if(doc.boundaries, [&removed](const RavelBoundary& b) {
    return removed.contains(b.parentId) || removed.contains(b.startNodeId) || removed.contains(b.endNodeId);
  });
}

namespace {

// Takes one topic out of its place; false when it is in no tree.
bool detach(MindMapDocument& doc, const QString& id, QString* parentIdOut) {
  if (edit::isFloatingTop(doc, id)) {
    std::erase_if(doc.floatingNodes, [&id](const RavelNode& n) { return n.id == id; });
    return true;
  }
  const int s = edit::summaryIndexOfTopic(doc, id);
  if (s >= 0) {
    doc.summaries.erase(doc.summaries.begin() + s);
    return true;
  }
  RavelNode* parent = edit::parentOf(doc, id);
  if (!parent) return false;
  // Only a topic with a parent reports one; for floating tops and summary topics the output stays
  // untouched.
  if (parentIdOut) *parentIdOut = parent->id;
  std::erase_if(parent->children, [&id](const RavelNode& n) { return n.id == id; });
  return true;
}

void clearEditingIfRemoved(editing::SelectionOwner& sel, const QSet<QString>& removed) {
  if (!sel.editingId().isEmpty() && removed.contains(sel.editingId())) sel.setEditingId({});
}

}  // namespace

EditOutcome deleteNode(MindMapDocument& doc, editing::SelectionOwner& sel, const QString& nodeId) {
  if (nodeId.isEmpty() || edit::isRoot(doc, nodeId)) return EditOutcome::none();
  const RavelNode* node = doc.findNode(nodeId);
  if (!node) return EditOutcome::none();
  QSet<QString> removed = edit::subtreeIds(*node);

  // These topics have no siblings to choose from, so the selection goes to the root if deselecting
  // leaves no primary topic.
  if (edit::isFloatingTop(doc, nodeId) || edit::summaryIndexOfTopic(doc, nodeId) >= 0) {
    detach(doc, nodeId, nullptr);
    dropRecordsOfRemoved(doc, removed);
    for (const QString& id : removed) sel.deselect(id);
    clearEditingIfRemoved(sel, removed);
    if (sel.primaryId().isEmpty()) sel.selectSingle(doc.rootNode.id);
    return EditOutcome::changedWith();
  }

  RavelNode* parent = edit::parentOf(doc, nodeId);
  if (!parent) return EditOutcome::none();
  const int n = static_cast<int>(parent->children.size());
  const int i = edit::indexInParent(*parent, nodeId);
  // The neighbour is chosen before the erase, while the indexes still hold: in [a, b, c], deleting
  // b selects a, deleting a selects b, and an only child gives way to its parent.
  QString next;
  if (n < 2 || i < 0) next = parent->id;
  else if (i > 0) next = parent->children[static_cast<size_t>(i - 1)].id;
  else next = parent->children[1].id;

  std::erase_if(parent->children, [&nodeId](const RavelNode& c) { return c.id == nodeId; });
  dropRecordsOfRemoved(doc, removed);
  for (const QString& id : removed) sel.deselect(id);
  clearEditingIfRemoved(sel, removed);
  sel.selectSingle(next);
  return EditOutcome::changedWith();
}

EditOutcome deleteSelectedNodes(MindMapDocument& doc, editing::SelectionOwner& sel) {
  if (sel.isEmpty()) return EditOutcome::none();
  QStringList targets = edit::topLevelSelected(doc, sel);
  // A selected root covers its selected descendants in topLevelSelected, so a selection of the
  // root and topics below it leaves no target: the message is returned and nothing is deleted.
  const bool rootAsked = sel.contains(doc.rootNode.id) || sel.primaryId() == doc.rootNode.id;
  targets.removeAll(doc.rootNode.id);
  if (targets.isEmpty())
    return rootAsked ? EditOutcome::message(QStringLiteral("中心主题不可删除")) : EditOutcome::none();

  QSet<QString> removed;
  for (const QString& id : targets)
    if (const RavelNode* n = doc.findNode(id)) edit::collectSubtreeIds(*n, removed);
  QString lastParent;
  // Counts detached targets for the toast, not their descendants.
  int handled = 0;
  for (const QString& id : targets) {
    QString parentId;
    if (detach(doc, id, &parentId)) {
      ++handled;
      if (!parentId.isEmpty()) lastParent = parentId;
    }
  }
  dropRecordsOfRemoved(doc, removed);
  sel.setMultiSelectMode(false);
  clearEditingIfRemoved(sel, removed);
  // The remembered parent may itself be gone, for instance when it lay in the tree of a summary
  // that was just dropped, so it is looked up again before it is selected.
  sel.selectSingle(!lastParent.isEmpty() && doc.findNode(lastParent) ? lastParent : doc.rootNode.id);
  return EditOutcome::changedWith(QStringLiteral("已批量删除 %1 个主题").arg(handled));
}

EditOutcome deleteParentTheme(MindMapDocument& doc, editing::SelectionOwner& sel, const QString& nodeId) {
  if (nodeId.isEmpty() || edit::isRoot(doc, nodeId)) return EditOutcome::none();
  RavelNode* parent = edit::parentOf(doc, nodeId);
  if (!parent) return EditOutcome::none();
  const int i = edit::indexInParent(*parent, nodeId);
  if (i < 0) return EditOutcome::none();
  // The topic is moved out first so that its children can take its slot in order: [a, X, b] with X
  // holding [c, d] becomes [a, c, d, b], and c is selected. A childless topic leaves the parent
  // selected.
  RavelNode node = std::move(parent->children[static_cast<size_t>(i)]);
  parent->children.erase(parent->children.begin() + i);
  const QString parentId = parent->id;
  QString select = parentId;
  if (!node.children.empty()) {
    select = node.children.front().id;
    parent->children.insert(parent->children.begin() + i, std::make_move_iterator(node.children.begin()),
                            std::make_move_iterator(node.children.end()));
  }
  // Summaries and frames over the moved children now belong to the parent that holds them.
  for (RavelSummary& s : doc.summaries)
    if (s.parentId == nodeId) s.parentId = parentId;
  for (RavelBoundary& b : doc.boundaries)
    if (b.parentId == nodeId) b.parentId = parentId;
  // Holds only this id, since the children live on. Records re-homed above would have been dropped
  // had they still named this topic as parent; they still go if they start or end on it.
  QSet<QString> removed{nodeId};
  dropRecordsOfRemoved(doc, removed);
  sel.deselect(nodeId);
  clearEditingIfRemoved(sel, removed);
  sel.selectSingle(select);
  return EditOutcome::changedWith();
}

EditOutcome cutNode(MindMapDocument& doc, editing::SelectionOwner& sel, NodeClipboard& clipboard, const QString& nodeId) {
  if (nodeId.isEmpty() || edit::isRoot(doc, nodeId) || !doc.findNode(nodeId)) return EditOutcome::none();
  // The copy has to read the topic while it is still in the tree. Its text is then carried over to
  // the delete outcome, which is the one returned.
  EditOutcome copied = copyNode(doc, clipboard, nodeId);
  EditOutcome out = deleteNode(doc, sel, nodeId);
  out.systemClipboardText = copied.systemClipboardText;
  return out;
}

EditOutcome cutSelectedNodes(MindMapDocument& doc, editing::SelectionOwner& sel, NodeClipboard& clipboard) {
  QStringList targets = edit::topLevelSelected(doc, sel);
  targets.removeAll(doc.rootNode.id);
  if (targets.isEmpty()) return EditOutcome::none();
  if (targets.size() == 1) return cutNode(doc, sel, clipboard, targets.front());
  // One id source serves all the copies, so their ids differ from each other as well as from the
  // document's.
  edit::IdSource fresh(doc);
  std::vector<RavelNode> copies;
  QStringList texts;
  for (const QString& id : targets) {
    const RavelNode* n = doc.findNode(id);
    // The lookup can't fail here: topLevelSelected dropped unresolved ids and nothing has been
    // deleted yet.
    copies.push_back(deepCopyNode(*n, fresh));
    texts.push_back(n->text);
  }
  const int count = static_cast<int>(copies.size());
  clipboard.set(std::move(copies));
  // All deletions in one change, so that one undo brings every cut topic back.
  for (const QString& id : targets) deleteNode(doc, sel, id);
  // Each deletion may have selected a neighbour; after a cut of several topics nothing stays
  // selected.
  sel.clear();
  EditOutcome out = EditOutcome::changedWith(QStringLiteral("已剪切 %1 个节点").arg(count));
  out.systemClipboardText = texts.join(QLatin1Char('\n'));
  return out;
}

}  // namespace hz::mindmap
