#pragma once

#include <QString>

#include <functional>

namespace hz::engine { class Engine; class OperationRegistry; }

namespace hz::flashcards {

class FlashcardService;

// Stores cards of a note together into the card store and the review plan: {cards: [card],
// bookTitle?, nodeTitle?} answers {ids}. A card keeps its id (a new one when it has none);
// it is stored as a basic card of the note, not of a card document.
inline const QString kAddCardsOperation = QStringLiteral("flashcards.addCards");

// The operations that add cards ("flashcards.addCard" and the one above), against the card
// store `cards` answers when one is called.
void addCardOperations(engine::OperationRegistry& operations, std::function<FlashcardService&()> cards);

// Registers the flashcard store (FlashcardService, also as the FlashcardStoreSeam), its
// snapshot merge 7 s after start, and its part of the account switch. Needs accounts, net
// and notes registered first.
void registerCore(engine::Engine& engine);

}  // namespace hz::flashcards
