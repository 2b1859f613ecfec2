#pragma once

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::docimport {

// The command id of the AI import ("AI 导入文档").
inline constexpr const char* kAiImportCommand = "import_ai_document";

// The sticky import banner in the window's overlay, the import entry with its command, and
// the opening of a finished import's map in the editor. Needs registerCore first.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::docimport
