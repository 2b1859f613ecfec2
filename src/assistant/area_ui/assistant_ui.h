#pragma once

namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine

namespace hz::assistant {

// Registers the home frame's 芮可 tab and the assistant's pages.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::assistant
