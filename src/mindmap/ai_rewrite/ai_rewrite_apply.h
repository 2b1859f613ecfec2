#pragma once

#include "mindmap/ai_rewrite/ai_rewrite_service.h"
#include "mindmap/edit/edit_common.h"
#include "mindmap/model/mind_map_document.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace hz::mindmap {

// --- rewrite of chosen topics -------------------------------------------------------------

// The topics a rewrite works on: the passed topic (or the current one) unless several are
// selected and the passed one is among them; then the selected topics without those whose
// ancestor is selected too.
QStringList rewriteCandidates(const MindMapDocument& doc, const QStringList& selectedIds, const QString& selectedId,
                              const QString& passedId);

// The groups of a rewrite, one per parent; `refusal` is the toast when there is nothing to send.
struct RewritePlan {
  std::vector<AiRewriteGroup> groups;
  QString refusal;
};
RewritePlan planRewrite(const MindMapDocument& doc, const QStringList& candidates);
// Topics counted by the dialog's heading (the chosen ones, not their descendants).
int rewriteTopicCount(const std::vector<AiRewriteGroup>& groups);

// Puts the new topics in place of the old ones of each group. Annotations move to the new
// topic whose plain title an old annotated topic had; every further topic with that title
// gets copies with new ids (and copied sub-maps), so no two cards share an id. The new topics
// become the selection. The first new topic's id, empty when nothing was applied.
QString applyRewrite(MindMapDocument& doc, const AiRewriteResult& result, editing::SelectionOwner& sel);

// --- restructure of a whole map -------------------------------------------------------------

// Levels below the root topic (floating topics do not count).
int mapDepth(const MindMapDocument& doc);
// The groups of a fixed level: every topic of that depth with two children, or one child that
// has children of its own; g0, g1, … in walk order.
std::vector<AiRewriteGroup> restructureGroups(const MindMapDocument& doc, int level);
// "中心主题" for level 0, else "<n> 级主题".
QString levelName(int level);

// Writes the result into the tree: each fixed topic's children become the new trees, reusing
// the old topic (id, markup, styles, annotations) wherever a normalised title survives.
// Relationship lines and summaries that lost their topics go. True when a group was applied.
bool applyRestructure(MindMapDocument& doc, const AiRewriteResult& result);

}  // namespace hz::mindmap
