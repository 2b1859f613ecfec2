#pragma once

namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine

namespace hz::notify {

// Places the top notice in the window's top-notice overlay.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::notify
