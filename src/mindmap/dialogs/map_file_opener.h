#pragma once

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::mindmap {

// Registers the files the mind-map editor opens with the window's document types: .qmind
// projects, bare document JSON, and every file that no other editor claims (read as a map).
// Each opens in the editor the area provides, read once, under the host's edit lease, and
// saves back to the file it came from.
void registerMapFileTypes(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::mindmap
