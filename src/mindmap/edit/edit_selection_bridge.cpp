#include "mindmap/edit/edit_selection_bridge.h"

namespace hz::mindmap {

EditSelection editSelectionFrom(const EditorSelection& selection, const QString& editingId) {
  EditSelection out;
  out.selectedId = selection.currentId();
  out.selectedIds = selection.ids();
  out.multiSelectMode = selection.multiSelectMode();
  out.editingId = editingId;
  return out;
}

void storeEditSelection(const EditSelection& edited, EditorSelection& selection) {
  selection.clear();
  selection.setMarqueeSelection(edited.selectedIds);
  selection.setCurrent(edited.selectedId);
  selection.setMultiSelectMode(edited.multiSelectMode);
}

}  // namespace hz::mindmap
