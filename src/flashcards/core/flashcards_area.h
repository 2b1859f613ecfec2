#pragma once

namespace hz::engine { class Engine; }

namespace hz::flashcards {

// Registers the flashcard store (FlashcardService, also as the FlashcardStoreSeam), its
// snapshot merge 7 s after start, and its part of the account switch. Needs accounts, net
// and notes registered first.
void registerCore(engine::Engine& engine);

}  // namespace hz::flashcards
