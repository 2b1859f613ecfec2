/*
 * These commands add topics to the map's tree, and most of them follow one path: find the target
 * by id, pick an id the document doesn't use, splice the new node into a `children` list, and
 * expand the node that holds it so that it shows. Most end in `added()` or `floatingAt()`, which
 * select the new topic and build the result the caller acts on. Refusals return an empty
 * `AddResult` before the document or the selection is touched. Pointers and references into the
 * tree last only until the list holding them changes, so ids are copied out and positions worked
 * out before any insertion.
 */
#include "mindmap/editor/editor_add_commands.h"

#include "mindmap/editor/editor_tree.h"
#include "mindmap/editor/selection_rules.h"
#include "mindmap/model/node_ids.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace hz::mindmap {

namespace {

void collectIds(const RavelNode& node, QSet<QString>& out) {
  out.insert(node.id);
  for (const RavelNode& child : node.children) collectIds(child, out);
}

// Walks the whole document, so a batch should call it once and keep the set up to date itself, as
// `addMultipleChildren` does.
QSet<QString> usedIds(const MindMapDocument& doc) {
  QSet<QString> ids;
  collectIds(doc.rootNode, ids);
  for (const RavelNode& tree : doc.floatingNodes) collectIds(tree, ids);
  for (const RavelSummary& s : doc.summaries) {
    ids.insert(s.id);
    collectIds(s.summaryNode, ids);
  }
  for (const RavelBoundary& b : doc.boundaries) ids.insert(b.id);
  for (const RavelConnection& c : doc.connections) ids.insert(c.id);
  return ids;
}

// A new topic's id. Short random ids run out of luck on huge maps now and then; a UUID
// never does.
QString freshId(const QSet<QString>& used) {
  // At most 64 short ids are tried; after that the loop below draws UUIDs until one is unused, so
  // the result is never in `used`.
  for (int attempt = 0; attempt < 64; ++attempt) {
    QString id = newShortNodeId();
    if (!used.contains(id)) return id;
  }
  QString id;
  do id = newUuidText();
  while (used.contains(id));
  return id;
}

// Looks at direct children only; -1 means the id is not among them.
int indexOfChild(const RavelNode& parent, const QString& id) {
  for (size_t i = 0; i < parent.children.size(); ++i) {
    if (parent.children[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

AddResult added(editing::SelectionOwner& selection, const QString& id, AddResult::Reveal reveal) {
  selection.selectSingle(id);
  AddResult r;
  r.changed = true;
  r.newId = id;
  r.added = {id};
  r.reveal = reveal;
  return r;
}

// The first colour found wins: custom colour, then a colour index of 1 or more, then fill, then
// theme. An index below 1 counts as no colour. A fill is written to both fields of the new node,
// and with no source at all the node keeps its defaults.
void copyRootColour(const RavelNode& root, RavelNode& node, std::optional<Argb> themeColor) {
  if (root.customColorValue) {
    node.customColorValue = root.customColorValue;
  } else if (root.colorIndex >= 1) {
    node.colorIndex = root.colorIndex;
  } else if (root.fillColor) {
    node.fillColor = root.fillColor;
    node.customColorValue = root.fillColor;
  } else if (themeColor) {
    node.customColorValue = themeColor;
  }
}

AddResult floatingAt(MindMapDocument& doc, editing::SelectionOwner& selection, QPointF position,
                     std::optional<Argb> themeColor) {
  RavelNode node(freshNodeId(doc), QString());
  node.position = position;
  copyRootColour(doc.rootNode, node, themeColor);
  // Copied before the move below empties `node`.
  const QString id = node.id;
  doc.floatingNodes.push_back(std::move(node));
  return added(selection, id, AddResult::Reveal::byEditing);
}

}  // namespace

QString freshNodeId(const MindMapDocument& doc) { return freshId(usedIds(doc)); }

AddResult addChild(MindMapDocument& doc, editing::SelectionOwner& selection, const QString& targetId) {
  RavelNode* target = findNodeAnywhere(doc, targetId);
  if (!target) return {};
  const QString id = freshNodeId(doc);
  target->children.emplace_back(id, QString());
  target->isExpanded = true;
  return added(selection, id, AddResult::Reveal::aboveBars);
}

AddResult addSibling(MindMapDocument& doc, editing::SelectionOwner& selection, const QString& targetId,
                     std::optional<Argb> themeColor) {
  // The root and summary topics are handled before `parentOf`, since they have no parent to insert
  // into and would otherwise be refused.
  if (targetId == doc.rootNode.id) return addChild(doc, selection, targetId);
  if (const RavelSummary* s = summaryWithTopic(doc, targetId)) return addChild(doc, selection, s->summaryNode.id);
  for (const RavelNode& tree : doc.floatingNodes) {
    // The new position is computed before the call and the loop is left at once, because appending
    // to `floatingNodes` can invalidate `tree`. A root at (100, 50) gives a new topic at (120,
    // 130).
    if (tree.id == targetId) return floatingAt(doc, selection, tree.position + QPointF(20, 80), themeColor);
  }
  RavelNode* parent = parentOf(doc, targetId);
  if (!parent) return {};
  const int index = indexOfChild(*parent, targetId);
  const QString id = freshNodeId(doc);
  parent->children.insert(parent->children.begin() + index + 1, RavelNode(id, QString()));
  parent->isExpanded = true;
  return added(selection, id, AddResult::Reveal::aboveBars);
}

AddResult addParentNode(MindMapDocument& doc, editing::SelectionOwner& selection, const QString& targetId) {
  if (targetId == doc.rootNode.id) return {};
  RavelNode* parent = parentOf(doc, targetId);
  if (!parent) return {};
  const int index = indexOfChild(*parent, targetId);
  RavelNode wrapper(freshNodeId(doc), QString());
  wrapper.isExpanded = true;
  auto at = parent->children.begin() + index;
  // The target moves into the wrapper first, then the wrapper takes over its slot. Assigning first
  // would overwrite the target's branch. The list keeps its length, so `at` stays valid and
  // siblings keep their places.
  wrapper.children.push_back(std::move(*at));
  *at = std::move(wrapper);
  return added(selection, at->id, AddResult::Reveal::aboveBars);
}

AddResult addSiblingOfParent(MindMapDocument& doc, editing::SelectionOwner& selection, const QString& targetId,
                             std::optional<Argb> themeColor) {
  if (targetId == doc.rootNode.id) return {};
  const RavelNode* parent = parentOf(doc, targetId);
  if (!parent) return {};
  // For a direct child of the root the parent is the root itself, so the sibling rules add a last
  // child to the root.
  return addSibling(doc, selection, parent->id, themeColor);
}

AddResult addParentNodeForSelected(MindMapDocument& doc, editing::SelectionOwner& selection) {
  // Used when nothing usable is selected or the branches don't share a parent; it wraps the
  // current topic alone and refuses the root.
  auto fallback = [&]() -> AddResult {
    const RavelNode* current = currentTopic(doc, selection);
    if (!current || current->id == doc.rootNode.id) return {};
    return addParentNode(doc, selection, current->id);
  };
  QStringList ids;
  // Ids are kept instead of pointers, because erasing branches below shifts the nodes that remain.
  for (const RavelNode* n : topLevelSelected(doc, selection)) ids << n->id;
  if (ids.isEmpty()) return fallback();
  ids.removeAll(doc.rootNode.id);
  // With only the root selected the command refuses outright and doesn't fall back to the current
  // topic.
  if (ids.isEmpty()) return {};
  if (ids.size() == 1) return addParentNode(doc, selection, ids.first());

  RavelNode* parent = parentOf(doc, ids.first());
  if (!parent) return fallback();
  int insertAt = static_cast<int>(parent->children.size());
  // Checks every branch before anything moves, so falling back still finds the tree intact.
  // `insertAt` ends as the smallest index among them.
  for (const QString& id : ids) {
    if (parentOf(doc, id) != parent) return fallback();
    insertAt = std::min(insertAt, indexOfChild(*parent, id));
  }
  RavelNode wrapper(freshNodeId(doc), QString());
  wrapper.isExpanded = true;
  // The wrapped branches in the order they were selected, not their order among siblings.
  for (const QString& id : ids) {
    // Looked up again on each pass, since every erase shifts later siblings. With children A B C D
    // and D, B selected, `insertAt` is 1, the wrapper collects D then B, A C remain, and the
    // result is A, wrapper, C.
    const int index = indexOfChild(*parent, id);
    wrapper.children.push_back(std::move(parent->children[static_cast<size_t>(index)]));
    parent->children.erase(parent->children.begin() + index);
  }
  const QString newId = wrapper.id;
  // Siblings before `insertAt` are unselected and stay put, so the index still marks the first
  // branch's old place.
  const auto position = std::min(static_cast<size_t>(insertAt), parent->children.size());
  parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(position), std::move(wrapper));
  return added(selection, newId, AddResult::Reveal::aboveBars);
}

AddResult addFloatingNode(MindMapDocument& doc, editing::SelectionOwner& selection, QPointF position, Argb themeColor) {
  return floatingAt(doc, selection, position, themeColor);
}

// Undoes the canvas shift, then the scale, using the horizontal scale for both axes. An 800 by 600
// window at scale 2 shifted by (100, 50) gives (150, 125). A zero scale yields the origin instead
// of a division by zero.
QPointF windowCentreOnCanvas(QSizeF windowSize, const QTransform& canvasTransform) {
  const double s = std::abs(canvasTransform.m11());
  if (s <= 0) return {};
  return {(windowSize.width() / 2 - canvasTransform.dx()) / s, (windowSize.height() / 2 - canvasTransform.dy()) / s};
}

AddResult addCallout(MindMapDocument& doc, editing::SelectionOwner& selection) {
  RavelNode* current = currentTopic(doc, selection);
  if (!current) return {};
  RavelNode callout(freshNodeId(doc), QStringLiteral("标注"));
  callout.shape = QStringLiteral("callout");
  const QString id = callout.id;
  current->children.push_back(std::move(callout));
  current->isExpanded = true;
  return added(selection, id, AddResult::Reveal::byEditing);
}

AddResult addMultipleChildren(MindMapDocument& doc, const QString& targetId, const QString& typed) {
  RavelNode* target = targetId.isEmpty() ? nullptr : findNodeAnywhere(doc, targetId);
  if (!target || typed.trimmed().isEmpty()) return {};
  // Collected once for all lines; each new id is added to the set so that later lines can't draw
  // it again.
  QSet<QString> used = usedIds(doc);
  AddResult r;
  for (const QString& line : typed.split(QLatin1Char('\n'))) {
    // Trimming also drops a carriage return, so "A\r\n\n B" yields the two children A and B.
    const QString text = line.trimmed();
    if (text.isEmpty()) continue;
    const QString id = freshId(used);
    used.insert(id);
    target->children.emplace_back(id, text);
    r.added << id;
  }
  if (r.added.isEmpty()) return {};
  target->isExpanded = true;
  // `newId` and `reveal` keep their defaults, so no topic is opened for typing.
  r.changed = true;
  return r;
}

}  // namespace hz::mindmap
