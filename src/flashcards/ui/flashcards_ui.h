#pragma once

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::flashcards {

// Registers the flashcard pages in the window's page table: the card review and the
// card-document editor. Needs the flashcard store registered (registerCore).
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::flashcards
