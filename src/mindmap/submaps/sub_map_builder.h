#pragma once

#include "base/json_fwd.h"
#include "mindmap/model/ravel_node.h"

#include <QString>

#include <functional>
#include <optional>

namespace hz::mindmap {

// Makes the id of each new topic of a built sub-map (a fresh version-4 UUID by default).
using SubMapIdMaker = std::function<QString()>;

// The one builder of logic sub-map trees from text: a document or node JSON (its own root
// kept), an AI answer node (also inside a think block or a code fence), an arrow chain or an
// indented outline. Built trees hang below a root "机制推导: <title>". None for empty text,
// no usable line, or an outline without topics. Never throws; the same input always gives
// the same tree, ids aside.
std::optional<RavelNode> buildSubMapFromContent(const QString& title, const QString& content);
// The same with the ids of new topics made by `newId`.
std::optional<RavelNode> buildSubMapWithIds(const QString& title, const QString& content, const SubMapIdMaker& newId);

// A topic from an AI answer object: its "text", else its "title", trimmed, with the answers
// of its "children"; none for a blank text or anything but an object.
std::optional<RavelNode> ravelNodeFromAiJson(const base::Json& value, const SubMapIdMaker& newId = {});

// The outline a saved sub-map leaves in its annotation: the node's text indented by two
// spaces per level, then each child's outline on the following lines.
QString ravelChainToSummaryText(const RavelNode& node, int depth = 0);

}  // namespace hz::mindmap
