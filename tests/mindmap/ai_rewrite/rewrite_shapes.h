#pragma once

// Maps written as text for the rewrite tests: "id:title[content](child,child)". A new topic's
// id "*" becomes a fresh UUID; shapes print any UUID as "*".
#include "mindmap/model/mind_map_document.h"

#include <QString>

#include <vector>

namespace hz::mindmap::test {

std::vector<RavelNode> rewriteNodes(const QString& text);
RavelNode rewriteTree(const QString& text);
QString rewriteShape(const std::vector<RavelNode>& nodes);
QString rewriteShape(const RavelNode& node);

}  // namespace hz::mindmap::test
