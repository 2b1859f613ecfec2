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
  explicit MindMapFileDialogs(engine::Engine& engine) : engine_(engine) {}
  NewDocumentServices newDocumentServices();

 private:
  engine::Engine& engine_;
};

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::mindmap
