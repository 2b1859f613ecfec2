#pragma once

#include "mindmap/edit/edit_common.h"
#include "mindmap/editor/editor_selection.h"

namespace hz::mindmap {

// The page's selection as the editing commands read it, with the topic in text editing.
EditSelection editSelectionFrom(const EditorSelection& selection, const QString& editingId = {});
// Stores what a command left selected back into the page's selection.
void storeEditSelection(const EditSelection& edited, EditorSelection& selection);

}  // namespace hz::mindmap
