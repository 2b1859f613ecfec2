// How well a topic's text answers a focus text an opener asks the editor to show: exact
// titles first, the root far below other topics, and the generic headings of medical
// outlines ("概述", "治疗", numerals) weighted much less than other words.
#pragma once

#include <QString>

namespace hz::mindmap {

// Score of `candidate` (a topic's title or text content) against `target`, 0 or more.
// `depth` is the topic's depth (root 0); `isRoot` tells whether it is the map's root.
int titleSimilarity(const QString& candidate, const QString& target, int depth, bool isRoot);

// Length, in code points, of the longest run of consecutive code points found in both
// texts; memory is linear in the shorter one.
int longestCommonSubstringLength(const QString& a, const QString& b);

// Whether `text` (trimmed, lower case) is one of the generic outline headings.
bool isGenericOutlineKeyword(const QString& text);

}  // namespace hz::mindmap
