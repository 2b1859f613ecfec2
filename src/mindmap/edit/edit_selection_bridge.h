#pragma once

#include "editing/core/selection_owner.h"
#include "mindmap/edit/edit_common.h"

namespace hz::mindmap {

// The document's selection as the editing commands take it in: a copy, with the topic being
// typed.
EditSelection editSelectionFrom(const editing::SelectionOwner& selection);
// Stores what a command left selected back into the document's selection. Topics the
// document no longer has are left out; a current topic that is gone gives way to the last
// selected one.
void storeEditSelection(const EditSelection& edited, editing::SelectionOwner& selection, const MindMapDocument& doc);

}  // namespace hz::mindmap
