#pragma once

namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine

namespace hz::flashcards {

// Registers the flashcard pages of a window (the hub, the preview of generated cards) and
// the preview's opener for other areas. Needs the flashcard store registered first.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::flashcards
