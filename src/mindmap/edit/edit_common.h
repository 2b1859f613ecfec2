#pragma once

#include "editing/core/selection_owner.h"
#include "mindmap/editor/edit_outcome.h"
#include "mindmap/model/mind_map_document.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hz::mindmap {

// Tree helpers shared by the commands.
namespace edit {

bool isRoot(const MindMapDocument& doc, const QString& id);
bool isFloatingTop(const MindMapDocument& doc, const QString& id);
// The index of the summary whose topic has this id, or -1.
int summaryIndexOfTopic(const MindMapDocument& doc, const QString& id);
// The parent in the root tree, then in the floating trees, then inside summary topics.
RavelNode* parentOf(MindMapDocument& doc, const QString& id);
const RavelNode* parentOf(const MindMapDocument& doc, const QString& id);
int indexInParent(const RavelNode& parent, const QString& id);
// The id of every topic of the subtree, this one first.
void collectSubtreeIds(const RavelNode& node, QSet<QString>& out);
QSet<QString> subtreeIds(const RavelNode& node);
// Every id used by a topic or summary of the document.
QSet<QString> usedIds(const MindMapDocument& doc);
// New ids that no topic or summary of the document uses, nor an id handed out before.
class IdSource {
 public:
  explicit IdSource(const MindMapDocument& doc);
  QString next();

 private:
  QSet<QString> used_;
};
// The pre-order of a tree, this node first.
void preOrder(const RavelNode& node, std::vector<const RavelNode*>& out);
// Ancestor ids (nearest last) of a topic in the root or a floating tree; empty for a root or
// a topic in no such tree.
QStringList ancestorIds(const MindMapDocument& doc, const QString& id);

// The selected topics none of whose ancestors is selected, in selection order; the primary
// topic when no id is selected. Unresolved ids are dropped.
QStringList topLevelSelected(const MindMapDocument& doc, const QStringList& ids, const QString& primary);
QStringList topLevelSelected(const MindMapDocument& doc, const editing::SelectionOwner& sel);
// The topics of the multi-selection (resolved, each once), else the primary topic.
QStringList allSelected(const MindMapDocument& doc, const editing::SelectionOwner& sel);

}  // namespace edit

}  // namespace hz::mindmap
