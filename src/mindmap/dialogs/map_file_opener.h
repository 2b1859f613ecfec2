#pragma once

#include "base/task.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::mindmap {

// Registers the files the mind-map editor opens with the window's document types: .qmind
// projects, bare document JSON, and every file that no other editor claims (read as a map).
// Each opens in the editor the area provides, read once, under the host's edit lease, and
// saves back to the file it came from.
void registerMapFileTypes(engine::Engine& engine, engine::ui::WindowUi& ui);

// The editor page of the map file at `path`, as an opened file gets it (recorded among the
// recent files, under the edit lease, saving back), not yet shown; once it shows, the user is
// told the map opened. Throws with the user's message when the file cannot be read or no
// editor takes it.
base::Task<std::unique_ptr<QWidget>> openMapFilePage(engine::Engine& engine, engine::ui::WindowUi& ui, QString path);

}  // namespace hz::mindmap
