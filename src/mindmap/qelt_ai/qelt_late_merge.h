#pragma once

#include "base/json.h"
#include "mindmap/model/mind_map_document.h"
#include "mindmap/model/ravel_node.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace hz::mindmap {

// Put before a tesk text that was taken from a table of the source document.
QString qeltTablePrefix();

// Adds the generated annotations that `fields` (node id → study fields: vok, vok_link,
// vok_link_title, tesk, tesk_source, tesk_more, kivrel, ravel, ravel_summary) gives to a
// tree; existing cards are never rewritten. Generated logic sub-maps are appended to
// `subMaps` (id → JSON text). The number of annotations added.
int qeltMergeIntoTree(RavelNode& node, const base::Json& fields, std::vector<std::pair<QString, QString>>& subMaps);
// Removes the auto-generated annotations that `retract` (node id → {vok?, ravel_summary?,
// tesk?, tesk_list?}) names; the number removed.
int qeltRetractFromTree(RavelNode& node, const base::Json& retract);

// A random (version 4) UUID, cheap enough for thousands of cards.
QString qeltFastUuid();

}  // namespace hz::mindmap
