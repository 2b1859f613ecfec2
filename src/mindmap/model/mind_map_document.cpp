/*
 * Searches a document's trees by node id and repairs repeated annotation ids. Both go through the
 * main tree, the floating trees and the summary topics in that order, so when an id occurs twice
 * the earlier tree wins. The searches hand out pointers into the document's own vectors, which
 * adding or removing nodes can invalidate.
 */
#include "mindmap/model/mind_map_document.h"

#include "mindmap/model/node_ids.h"

#include <QSet>

namespace hz::mindmap {

const RavelNode* MindMapDocument::findNode(const QString& nodeId) const {
  if (const RavelNode* hit = rootNode.findNode(nodeId)) return hit;
  for (const RavelNode& tree : floatingNodes) {
    if (const RavelNode* hit = tree.findNode(nodeId)) return hit;
  }
  for (const RavelSummary& summary : summaries) {
    if (const RavelNode* hit = summary.summaryNode.findNode(nodeId)) return hit;
  }
  return nullptr;
}

RavelNode* MindMapDocument::findNode(const QString& nodeId) {
  return const_cast<RavelNode*>(static_cast<const MindMapDocument*>(this)->findNode(nodeId));
}

RavelNode* MindMapDocument::findParent(const QString& nodeId) {
  if (RavelNode* hit = rootNode.findParent(nodeId)) return hit;
  for (RavelNode& tree : floatingNodes) {
    if (RavelNode* hit = tree.findParent(nodeId)) return hit;
  }
  for (RavelSummary& summary : summaries) {
    if (RavelNode* hit = summary.summaryNode.findParent(nodeId)) return hit;
  }
  return nullptr;
}

namespace {

// The first holder in depth-first order keeps its id. Fresh ids join `seen` too, so later
// annotations are checked against them.
int renameRepeatedIds(RavelNode& node, QSet<QString>& seen) {
  int renamed = 0;
  for (QeltAnnotation& a : node.qeltAnnotations) {
    if (seen.contains(a.id)) {
      a.id = newUuidText();
      ++renamed;
    }
    seen.insert(a.id);
  }
  for (RavelNode& child : node.children) renamed += renameRepeatedIds(child, seen);
  return renamed;
}

}  // namespace

// One set serves all trees, so a repeat across two trees is caught as well.
int makeAnnotationIdsUnique(MindMapDocument& document) {
  QSet<QString> seen;
  int renamed = renameRepeatedIds(document.rootNode, seen);
  for (RavelNode& tree : document.floatingNodes) renamed += renameRepeatedIds(tree, seen);
  for (RavelSummary& summary : document.summaries) renamed += renameRepeatedIds(summary.summaryNode, seen);
  return renamed;
}

}  // namespace hz::mindmap
