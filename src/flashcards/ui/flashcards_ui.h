#pragma once

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::flashcards {

// Registers the flashcard pages of a window. Needs the flashcard store registered first.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::flashcards
