#pragma once

#include "editing/core/selection_owner.h"
#include "mindmap/model/mind_map_document.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace hz::mindmap {

// The map's rules over the document's one selection (its `editing::SelectionOwner`): the
// primary id is the current topic, the target of single-topic commands. Ids that no longer
// name a topic are skipped by the views. The rules that change the selection run inside the
// owner's batch when the document is half edited; none of them changes the document.

// The current topic, looked up now; none when it is gone.
RavelNode* currentTopic(MindMapDocument& doc, const editing::SelectionOwner& selection);
const RavelNode* currentTopic(const MindMapDocument& doc, const editing::SelectionOwner& selection);

// Selects every topic, folded ones included: the main tree, the floating trees, the summary
// topics, each in pre-order; the root becomes current. The number of ids selected.
int selectAllTopics(const MindMapDocument& doc, editing::SelectionOwner& selection);

enum class SiblingOutcome { nothing, rootHasNone, selected };
struct Siblings {
  SiblingOutcome outcome = SiblingOutcome::nothing;
  int count = 0;
};
// Selects all children of the current topic's parent (multi-select mode switched on, the
// current topic kept); without a current topic the first selected one is the start. The root
// has no siblings; floating roots and summary topics have no parent. Only `selected` changes
// the selection.
Siblings selectSiblings(const MindMapDocument& doc, editing::SelectionOwner& selection);

// Sets the selection a marquee gives, its last id current; false (and nothing changed) when
// the selection holds the same ids already, in any order.
bool setMarqueeSelection(editing::SelectionOwner& selection, const QStringList& ids);

// The selected topics none of whose ancestors is selected, in selection order; else the
// current topic alone. Commands that move or wrap whole branches act on these.
std::vector<RavelNode*> topLevelSelected(MindMapDocument& doc, const editing::SelectionOwner& selection);
// Every selected topic in selection order; the current topic alone when none is found.
std::vector<RavelNode*> allSelected(MindMapDocument& doc, const editing::SelectionOwner& selection);

// The notices of selecting all topics and all siblings.
QString selectAllMessage(int count);
QString selectSiblingsMessage(const Siblings& siblings);

}  // namespace hz::mindmap
