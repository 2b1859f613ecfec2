#pragma once

#include "base/task.h"
#include "engine/ui/document_types.h"
#include "mindmap/area_ui/new_map_maker.h"
#include "mindmap/store/mind_map_backup_store.h"
#include "mindmap/dialogs/new_document_parts.h"

#include <functional>

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }
namespace hz::seams { class MindMapEditorSeam; }

namespace hz::mindmap {

// What the new-document and new-map dialogs use in one window: the note store's folders
// (while the note store is not there, none), the account's documents folder and the
// system's folder chooser.
class MindMapFileDialogs {
 public:
  MindMapFileDialogs(engine::Engine& engine, engine::ui::WindowUi& ui) : engine_(engine), ui_(ui) {}
  NewDocumentServices newDocumentServices();
  // The "思维导图备份" block for the backup settings page; its list row opens the backups page
  // on the window's root navigator.
  QWidget* createBackupSettings(QWidget* parent);

 private:
  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
};

// Stores a restored backup copy as a new note of the current account; empty when the window
// has no note store.
std::function<base::Task<>(MindMapBackupCopy)> noteStoreCopySaver(engine::Engine& engine);

// What a stored note opens as when it is a map: its editor, read-only at the topic of the
// request's focus text, with nothing to save it; the page goes to `push` with the page it is
// opened from.
engine::ui::NoteOpener mapNoteOpener(seams::MindMapEditorSeam* editors, std::function<void(QWidget* from, QWidget* page)> push);

// What a new map is made with in one window: its editors, note store and card stores, and the
// opening of map files.
NewMapDeps newMapDeps(engine::Engine& engine, engine::ui::WindowUi& ui);

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::mindmap
