#pragma once

#include "mindmap/model/mind_map_document.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hz::mindmap {

// Lookups every editing command agrees on. A topic lives in the main tree, a floating tree or
// under a summary, searched in that order, each depth first; the first of repeated ids wins.
// There is no index: every call walks the trees as they now stand.

RavelNode* findNodeAnywhere(MindMapDocument& doc, const QString& id);
const RavelNode* findNodeAnywhere(const MindMapDocument& doc, const QString& id);

// The parent among the floating trees, then the summary topics; the main tree is not searched.
RavelNode* findFloatingParent(MindMapDocument& doc, const QString& id);
// The parent of a topic: in the main tree, else in a floating tree or under a summary topic.
// The root, floating roots and summary topics have none.
RavelNode* parentOf(MindMapDocument& doc, const QString& id);
const RavelNode* parentOf(const MindMapDocument& doc, const QString& id);

bool isFloatingRoot(const MindMapDocument& doc, const QString& id);
// The summary whose topic has this id, or none.
const RavelSummary* summaryWithTopic(const MindMapDocument& doc, const QString& id);

// The topics from `from` down to the topic with `id`, both included; none when it is not below.
std::optional<std::vector<const RavelNode*>> pathTo(const RavelNode& from, const QString& id);
// A topic's text without markup tags, "&nbsp;" as a space, trimmed.
QString plainTopicText(const QString& text);
// The plain texts of a topic's ancestors, outermost first; empty texts skipped.
QStringList ancestorTexts(const MindMapDocument& doc, const QString& id);
// Ids of all descendants in pre-order, the topic itself not included.
QStringList allChildIds(const RavelNode& node);
// The topic's own id, then its descendants', each once.
QStringList allSubtreeIds(const RavelNode& node);
// `start`'s subtree, then every floating tree, then every summary topic's subtree, in pre-order.
std::vector<const RavelNode*> allNodesInPreOrder(const MindMapDocument& doc, const RavelNode& start);

// Expands every topic of the main and floating trees above `level` (depth 0 at each tree's
// root) and folds the rest; summary topics stay. True when any topic changed.
bool expandToLevel(MindMapDocument& doc, int level);
// The notice shown after expanding to a level.
QString expandToLevelMessage(int level);

// Scores a candidate text against a search text: (candidate, search, depth, is the start
// topic) → score. Below 30 is a weak match.
using SimilarityScore = std::function<int(const QString& candidate, const QString& search, int depth, bool isStart)>;
// The exact part of the scoring: equal after trimming and ignoring case.
int exactMatchScore(const QString& candidate, const QString& search, int depth, bool isStart);

// The best match for `search` in `start`'s subtree (its text, or its note and annotations at
// nine tenths), with every topic on the path to it expanded; none when nothing resembles it.
// Without a scorer only exact matches count.
RavelNode* findAndExpandNode(RavelNode& start, const QString& search, const SimilarityScore& score = {});

}  // namespace hz::mindmap
