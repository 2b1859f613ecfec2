#pragma once

namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine

namespace hz::review {

// Registers the home frame's 复习 tab. Needs the question bank and the quiz pages first.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::review
