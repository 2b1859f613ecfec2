#pragma once

#include "mindmap/ui/new_document_parts.h"

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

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

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::mindmap
