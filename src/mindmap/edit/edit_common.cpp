/*
 * Answers structural questions about a mind map document: where a topic sits, which ids a subtree
 * or the whole document uses, and which selected topics stand for whole branches. Lookups cover
 * the root tree, the floating trees and the trees of the summary topics. Nothing here edits the
 * document; the one piece of lasting state is the id set inside IdSource.
 */
#include "mindmap/edit/edit_common.h"

#include "mindmap/model/node_ids.h"

namespace hz::mindmap {

namespace edit {

bool isRoot(const MindMapDocument& doc, const QString& id) { return !id.isEmpty() && doc.rootNode.id == id; }

bool isFloatingTop(const MindMapDocument& doc, const QString& id) {
  for (const RavelNode& f : doc.floatingNodes)
    if (f.id == id) return true;
  return false;
}

int summaryIndexOfTopic(const MindMapDocument& doc, const QString& id) {
  for (size_t i = 0; i < doc.summaries.size(); ++i)
    if (doc.summaries[i].summaryNode.id == id) return static_cast<int>(i);
  return -1;
}

RavelNode* parentOf(MindMapDocument& doc, const QString& id) { return doc.findParent(id); }

const RavelNode* parentOf(const MindMapDocument& doc, const QString& id) {
  return const_cast<MindMapDocument&>(doc).findParent(id);
}

int indexInParent(const RavelNode& parent, const QString& id) {
  for (size_t i = 0; i < parent.children.size(); ++i)
    if (parent.children[i].id == id) return static_cast<int>(i);
  return -1;
}

void collectSubtreeIds(const RavelNode& node, QSet<QString>& out) {
  out.insert(node.id);
  for (const RavelNode& c : node.children) collectSubtreeIds(c, out);
}

QSet<QString> subtreeIds(const RavelNode& node) {
  QSet<QString> out;
  collectSubtreeIds(node, out);
  return out;
}

QSet<QString> usedIds(const MindMapDocument& doc) {
  QSet<QString> out;
  collectSubtreeIds(doc.rootNode, out);
  for (const RavelNode& f : doc.floatingNodes) collectSubtreeIds(f, out);
  for (const RavelSummary& s : doc.summaries) {
    out.insert(s.id);
    collectSubtreeIds(s.summaryNode, out);
  }
  return out;
}

// The used ids are a snapshot taken here; topics added to the document later by other means are
// unknown to next().
IdSource::IdSource(const MindMapDocument& doc) : used_(usedIds(doc)) {}

QString IdSource::next() {
  for (;;) {
    QString id = newShortNodeId();
    if (!used_.contains(id)) {
      // Recording the id at once keeps two calls from giving the same one, even while the new
      // topics are not yet in the document.
      used_.insert(id);
      return id;
    }
  }
}

void preOrder(const RavelNode& node, std::vector<const RavelNode*>& out) {
  out.push_back(&node);
  for (const RavelNode& c : node.children) preOrder(c, out);
}

namespace {

// `path` holds the ancestors of the node being visited: a node is pushed before its children are
// searched and popped when none matches. For R > A > B, a search for B ends with [R, A].
bool pathTo(const RavelNode& node, const QString& id, QStringList& path) {
  if (node.id == id) return true;
  path.push_back(node.id);
  for (const RavelNode& c : node.children)
    if (pathTo(c, id, path)) return true;
  path.pop_back();
  return false;
}

}  // namespace

QStringList ancestorIds(const MindMapDocument& doc, const QString& id) {
  QStringList path;
  if (pathTo(doc.rootNode, id, path)) return path;
  for (const RavelNode& f : doc.floatingNodes) {
    path.clear();
    if (pathTo(f, id, path)) return path;
  }
  // A path here starts at the summary topic and does not lead on to the topics it spans.
  for (const RavelSummary& s : doc.summaries) {
    path.clear();
    if (pathTo(s.summaryNode, id, path)) return path;
  }
  return {};
}

// With A the parent of B, the ids [B, A, C] give [A, C]. The primary topic counts only when `ids`
// is empty, not when none of its ids resolves.
QStringList topLevelSelected(const MindMapDocument& doc, const QStringList& ids, const QString& primary) {
  if (ids.isEmpty()) {
    if (!primary.isEmpty() && doc.findNode(primary)) return {primary};
    return {};
  }
  QSet<QString> selected(ids.begin(), ids.end());
  QStringList out;
  for (const QString& id : ids) {
    if (out.contains(id) || !doc.findNode(id)) continue;
    bool covered = false;
    for (const QString& a : ancestorIds(doc, id))
      if (selected.contains(a)) covered = true;
    if (!covered) out.push_back(id);
  }
  return out;
}

QStringList topLevelSelected(const MindMapDocument& doc, const editing::SelectionOwner& sel) {
  return topLevelSelected(doc, sel.ids(), sel.primaryId());
}

QStringList allSelected(const MindMapDocument& doc, const editing::SelectionOwner& sel) {
  QStringList out;
  for (const QString& id : sel.ids())
    if (!out.contains(id) && doc.findNode(id)) out.push_back(id);
  // Unlike in topLevelSelected, the primary topic also steps in when ids were given but none
  // resolved.
  if (out.isEmpty() && !sel.primaryId().isEmpty() && doc.findNode(sel.primaryId())) out.push_back(sel.primaryId());
  return out;
}

}  // namespace edit

}  // namespace hz::mindmap
