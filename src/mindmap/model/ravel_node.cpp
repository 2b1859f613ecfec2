/*
 * Reads a node from JSON and searches its subtree by id. Searches recurse through the children in
 * order and return the first match, or null. The non-const versions reuse the const ones and cast
 * the const away.
 */
#include "mindmap/model/ravel_node.h"

#include "mindmap/model/json_fields.h"

namespace hz::mindmap {

using namespace detail;

RavelNode RavelNode::fromJson(const Json& json) { return readNode(json, 0); }

RavelNode* RavelNode::findNode(const QString& nodeId) {
  return const_cast<RavelNode*>(static_cast<const RavelNode*>(this)->findNode(nodeId));
}

const RavelNode* RavelNode::findNode(const QString& nodeId) const {
  if (id == nodeId) return this;
  for (const RavelNode& c : children) {
    if (const RavelNode* hit = c.findNode(nodeId)) return hit;
  }
  return nullptr;
}

RavelNode* RavelNode::findParent(const QString& nodeId) {
  return const_cast<RavelNode*>(static_cast<const RavelNode*>(this)->findParent(nodeId));
}

const RavelNode* RavelNode::findParent(const QString& nodeId) const {
  for (const RavelNode& c : children) {
    // The child's id is tested before its subtree. This node's own id is never compared, so asking
    // for a root's parent normally gives null.
    if (c.id == nodeId) return this;
    if (const RavelNode* hit = c.findParent(nodeId)) return hit;
  }
  return nullptr;
}

}  // namespace hz::mindmap
