#pragma once

namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine

namespace hz::notes {

// Registers the network and sync settings page under its page name.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::notes
