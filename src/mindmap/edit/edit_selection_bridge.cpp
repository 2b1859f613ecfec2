/*
 * Copies the selection out of its owner for a command to edit, and writes the result back checked
 * against the document.
 */
#include "mindmap/edit/edit_selection_bridge.h"

namespace hz::mindmap {

EditSelection editSelectionFrom(const editing::SelectionOwner& selection) {
  EditSelection out;
  out.selectedId = selection.primaryId();
  out.selectedIds = selection.ids();
  out.multiSelectMode = selection.multiSelectMode();
  out.editingId = selection.editingId();
  return out;
}

void storeEditSelection(const EditSelection& edited, editing::SelectionOwner& selection, const MindMapDocument& doc) {
  QStringList ids;
  for (const QString& id : edited.selectedIds) {
    if (doc.findNode(id)) ids.append(id);
  }
  const QString primary = doc.findNode(edited.selectedId) ? edited.selectedId : (ids.isEmpty() ? QString() : ids.last());
  // The ids are filtered first, so the fallback topic exists too. The copy's editingId is not
  // written back.
  selection.set(ids, primary);
  selection.setMultiSelectMode(edited.multiSelectMode);
}

}  // namespace hz::mindmap
