/*
 * Turns the selection's ids into topics of the document, and topics back into a selection. Ids are
 * looked up afresh at each call, and those that find no topic are dropped. The functions returning
 * topics fall back to the current topic when the selected ids yield none, so their result is empty
 * only if that is gone too.
 */
#include "mindmap/editor/selection_rules.h"

#include "mindmap/editor/editor_tree.h"

#include <QSet>

namespace hz::mindmap {

namespace {

// Ignores isExpanded, which is how folded topics get in.
void appendTreeIds(const RavelNode& node, QStringList& out) {
  out << node.id;
  for (const RavelNode& child : node.children) appendTreeIds(child, out);
}

}  // namespace

RavelNode* currentTopic(MindMapDocument& doc, const editing::SelectionOwner& selection) {
  const QString& id = selection.primaryId();
  return id.isEmpty() ? nullptr : findNodeAnywhere(doc, id);
}

const RavelNode* currentTopic(const MindMapDocument& doc, const editing::SelectionOwner& selection) {
  const QString& id = selection.primaryId();
  return id.isEmpty() ? nullptr : findNodeAnywhere(doc, id);
}

int selectAllTopics(const MindMapDocument& doc, editing::SelectionOwner& selection) {
  QStringList all;
  appendTreeIds(doc.rootNode, all);
  for (const RavelNode& tree : doc.floatingNodes) appendTreeIds(tree, all);
  for (const RavelSummary& s : doc.summaries) appendTreeIds(s.summaryNode, all);
  selection.set(all, doc.rootNode.id);
  return static_cast<int>(all.size());
}

Siblings selectSiblings(const MindMapDocument& doc, editing::SelectionOwner& selection) {
  const RavelNode* node = currentTopic(doc, selection);
  if (!node && !selection.ids().isEmpty()) node = findNodeAnywhere(doc, selection.ids().first());
  if (!node) return {};
  // Tested before the parent look-up, so that the root gets its own notice instead of the silent
  // `nothing`.
  if (node->id == doc.rootNode.id) return {SiblingOutcome::rootHasNone, 0};
  const RavelNode* parent = parentOf(doc, node->id);
  if (!parent) return {};
  QStringList ids;
  for (const RavelNode& child : parent->children) ids << child.id;
  selection.setMultiSelectMode(true);
  selection.set(ids, selection.primaryId());
  // The count includes the starting topic: an only child gives 1.
  return {SiblingOutcome::selected, static_cast<int>(ids.size())};
}

bool setMarqueeSelection(editing::SelectionOwner& selection, const QStringList& ids) {
  const QStringList& now = selection.ids();
  // With a and b held, a marquee giving b, a returns false and the current topic stays as it was.
  // Two empty selections are equal as well.
  if (ids.size() == now.size()) {
    const QSet<QString> held(now.begin(), now.end());
    bool same = true;
    for (const QString& id : ids) {
      if (!held.contains(id)) {
        same = false;
        break;
      }
    }
    if (same) return false;
  }
  selection.set(ids, ids.isEmpty() ? QString() : ids.last());
  return true;
}

// The walk climbs through all ancestors, not just the parent: with a topic, its grandchild and an
// unrelated topic selected, the first and the last are returned even though the parent between is
// unselected. This keeps a branch from being handled twice.
std::vector<RavelNode*> topLevelSelected(MindMapDocument& doc, const editing::SelectionOwner& selection) {
  const QStringList& ids = selection.ids();
  std::vector<RavelNode*> found;
  for (const QString& id : ids) {
    if (RavelNode* n = findNodeAnywhere(doc, id)) found.push_back(n);
  }
  std::vector<RavelNode*> out;
  const QSet<QString> selected(ids.begin(), ids.end());
  for (RavelNode* n : found) {
    bool underSelected = false;
    QSet<const RavelNode*> seen;  // repeated ids in the document could make the walk circle
    for (const RavelNode* p = parentOf(doc, n->id); p && !seen.contains(p); p = parentOf(doc, p->id)) {
      seen.insert(p);
      if (selected.contains(p->id)) {
        underSelected = true;
        break;
      }
    }
    if (!underSelected) out.push_back(n);
  }
  if (!out.empty()) return out;
  if (RavelNode* c = currentTopic(doc, selection)) return {c};
  return {};
}

// Unlike topLevelSelected(), a topic and its descendant can both be in the result, so it suits
// changes to single topics, not to whole branches.
std::vector<RavelNode*> allSelected(MindMapDocument& doc, const editing::SelectionOwner& selection) {
  std::vector<RavelNode*> out;
  for (const QString& id : selection.ids()) {
    if (RavelNode* n = findNodeAnywhere(doc, id)) out.push_back(n);
  }
  if (!out.empty()) return out;
  if (RavelNode* c = currentTopic(doc, selection)) return {c};
  return {};
}

QString selectAllMessage(int count) { return QStringLiteral("已全选所有主题 (%1 个节点)").arg(count); }

// `nothing` yields an empty string, so a caller can tell there is no notice to show.
QString selectSiblingsMessage(const Siblings& siblings) {
  switch (siblings.outcome) {
    case SiblingOutcome::rootHasNone:
      return QStringLiteral("中心主题无同级主题");
    case SiblingOutcome::selected:
      return QStringLiteral("已全选同级共 %1 个主题").arg(siblings.count);
    case SiblingOutcome::nothing:
      break;
  }
  return {};
}

}  // namespace hz::mindmap
