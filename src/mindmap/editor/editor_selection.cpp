/*
 * Keeps a selection as topic ids plus one current id and answers questions about it against
 * whatever document is passed in. Because no node pointers are stored, edits to the tree can't
 * leave it dangling; ids that no longer resolve are skipped when nodes are looked up. Selecting
 * operations change only this object, while `topLevel` and `all` turn the ids into nodes and fall
 * back to the current topic when none result.
 */
#include "mindmap/editor/editor_selection.h"

#include "mindmap/editor/editor_tree.h"

#include <QSet>

namespace hz::mindmap {

namespace {

void collectIds(const RavelNode& node, QStringList& out) {
  out << node.id;
  for (const RavelNode& child : node.children) collectIds(child, out);
}

}  // namespace

// Takes a copy: later changes to either side don't reach the other.
EditorSelection EditorSelection::of(const editing::SelectionOwner& owner) {
  EditorSelection s;
  s.ids_ = owner.ids();
  s.current_ = owner.primaryId();
  s.multiSelect_ = owner.multiSelectMode();
  return s;
}

RavelNode* EditorSelection::current(MindMapDocument& doc) const {
  return current_.isEmpty() ? nullptr : findNodeAnywhere(doc, current_);
}

const RavelNode* EditorSelection::current(const MindMapDocument& doc) const {
  return current_.isEmpty() ? nullptr : findNodeAnywhere(doc, current_);
}

void EditorSelection::selectSingle(const QString& id) {
  current_ = id;
  ids_ = QStringList{id};
}

void EditorSelection::clear() {
  current_.clear();
  ids_.clear();
}

// The current topic moves to the last remaining id only if it was the one removed.
void EditorSelection::deselect(const QString& id) {
  ids_.removeAll(id);
  if (current_ == id) current_ = ids_.isEmpty() ? QString() : ids_.last();
}

void EditorSelection::toggle(const QString& id) {
  if (ids_.contains(id)) {
    ids_.removeAll(id);
    // Unlike `deselect`, this moves the current topic even when another was removed: with a, b, c
    // selected and a current, toggling b makes c current.
    current_ = ids_.isEmpty() ? QString() : ids_.last();
  } else {
    ids_.append(id);
    current_ = id;
  }
}

int EditorSelection::selectAll(const MindMapDocument& doc) {
  QStringList all;
  collectIds(doc.rootNode, all);
  for (const RavelNode& tree : doc.floatingNodes) collectIds(tree, all);
  for (const RavelSummary& s : doc.summaries) collectIds(s.summaryNode, all);
  ids_ = all;
  // The root becomes current whatever was current before.
  current_ = doc.rootNode.id;
  return static_cast<int>(ids_.size());
}

EditorSelection::Siblings EditorSelection::selectSiblings(const MindMapDocument& doc) {
  const RavelNode* node = current(doc);
  // Without a resolvable current topic, the first selected id stands in for it.
  if (!node && !ids_.isEmpty()) node = findNodeAnywhere(doc, ids_.first());
  if (!node) return {};
  if (node->id == doc.rootNode.id) return {SiblingOutcome::rootHasNone, 0};
  const RavelNode* parent = parentOf(doc, node->id);
  if (!parent) return {};
  multiSelect_ = true;
  ids_.clear();
  // The topic itself is included, so one with two siblings gives a count of 3. `current_` is left
  // as it was.
  for (const RavelNode& child : parent->children) ids_ << child.id;
  return {SiblingOutcome::selected, static_cast<int>(ids_.size())};
}

// Order is ignored when comparing: dragging over b, a when a, b is selected returns false and
// keeps the current topic, sparing the caller an update.
bool EditorSelection::setMarqueeSelection(const QStringList& ids) {
  if (ids.size() == ids_.size()) {
    const QSet<QString> now(ids_.begin(), ids_.end());
    bool same = true;
    for (const QString& id : ids) {
      if (!now.contains(id)) {
        same = false;
        break;
      }
    }
    if (same) return false;
  }
  ids_ = ids;
  current_ = ids_.isEmpty() ? QString() : ids_.last();
  return true;
}

std::vector<RavelNode*> EditorSelection::topLevel(MindMapDocument& doc) const {
  std::vector<RavelNode*> found;
  for (const QString& id : ids_) {
    if (RavelNode* n = findNodeAnywhere(doc, id)) found.push_back(n);
  }
  std::vector<RavelNode*> out;
  const QSet<QString> selected(ids_.begin(), ids_.end());
  for (RavelNode* n : found) {
    bool underSelected = false;
    QSet<const RavelNode*> seen;  // repeated ids could make the walk circle
    // Climbs all the way up, not just one level, so selecting a topic and its grandchild yields
    // the topic alone and a command doesn't handle that branch twice.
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
  if (RavelNode* c = current(doc)) return {c};
  return {};
}

// Keeps selected descendants of selected topics, unlike `topLevel`, in selection order.
std::vector<RavelNode*> EditorSelection::all(MindMapDocument& doc) const {
  std::vector<RavelNode*> out;
  for (const QString& id : ids_) {
    if (RavelNode* n = findNodeAnywhere(doc, id)) out.push_back(n);
  }
  if (!out.empty()) return out;
  if (RavelNode* c = current(doc)) return {c};
  return {};
}

QString selectAllMessage(int count) { return QStringLiteral("已全选所有主题 (%1 个节点)").arg(count); }

// An outcome of `nothing` gives an empty string.
QString selectSiblingsMessage(const EditorSelection::Siblings& siblings) {
  switch (siblings.outcome) {
    case EditorSelection::SiblingOutcome::rootHasNone:
      return QStringLiteral("中心主题无同级主题");
    case EditorSelection::SiblingOutcome::selected:
      return QStringLiteral("已全选同级共 %1 个主题").arg(siblings.count);
    case EditorSelection::SiblingOutcome::nothing:
      break;
  }
  return {};
}

}  // namespace hz::mindmap
