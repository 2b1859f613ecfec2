#pragma once

// The map's own flashcard document: its title, category and id from the map, and the
// stored document it opens (or a new one, stored only when its editor saves it).
#include "flashcards/core/flashcard_doc.h"

#include <QString>

#include <optional>

namespace hz::flashcards {
class CardDatabase;
class FlashcardService;
}  // namespace hz::flashcards

namespace hz::mindmap {

struct MapFlashcardDocTarget {
  QString baseTitle;
  QString title;
  QString category;
  QString id;
};

// From the central topic's text, else the editor's title, else "导图闪卡笔记"; the category
// is the book's title or "思维导图".
MapFlashcardDocTarget mapFlashcardDocTarget(const QString& rootText, const QString& editorTitle,
                                            const std::optional<QString>& bookTitle);

// The stored document under the target's id; else the newest of the category whose title is
// the map's (with either bracket form or none), opened under the target's category; else a new
// one. Other documents of the same title are the user's own and stay untouched.
flashcards::FlashcardDoc resolveMapFlashcardDoc(flashcards::CardDatabase& db, const MapFlashcardDocTarget& target);
// The same, read through the window's flashcard store.
flashcards::FlashcardDoc resolveMapFlashcardDoc(flashcards::FlashcardService& cards, const MapFlashcardDocTarget& target);

}  // namespace hz::mindmap
