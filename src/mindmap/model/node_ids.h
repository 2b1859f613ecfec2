#pragma once

#include <QString>

namespace hz::mindmap {

// "[#" + five lower-case hex digits of a random 20-bit value + "]": ids of nodes the editor
// adds, of Markdown outlines and of new relationship lines.
QString newShortNodeId();
// The same form, unique within the running program (the root of a new empty map).
QString newUniqueKeyId();
// A version 4 UUID in its lower-case hyphenated form (nodes from AI results and imports).
QString newUuidText();

}  // namespace hz::mindmap
