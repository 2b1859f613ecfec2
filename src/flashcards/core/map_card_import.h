#pragma once

// The cards of a note brought into the card database before it is reviewed: its stored card
// lists, and when the node has no cards at all, cards derived from its mind map's topics and
// annotations.
#include "base/json.h"
#include "base/task.h"
#include "base/time.h"

#include <QString>

#include <vector>

namespace hz::flashcards {

class FlashcardService;

// Card maps ("id", "front", "back", "path_context", "nextReviewTime", "interval",
// "easeFactor", "repetitions"), due at `now`, one per titled topic with a body or titled
// children and one per annotation with text. The source is the map as JSON text or decoded;
// the root context (the book title) heads every path. Never throws: an unreadable map gives
// no cards.
std::vector<base::Json> cardsFromMindMap(const base::Json& source, const QString& rootContext, base::Timestamp now);

// Whether the database holds any card of the note (book, node), due or not, planned or not.
bool nodeHasCards(FlashcardService& cards, const QString& bookTitle, const QString& nodeTitle);

// Brings the note's cards into the database: its "flashcards" part, a card list in its "tesk"
// part, then, for a node that still has no card, the cards of its mind map. An empty chapter
// is looked up by the note's titles. Failures of the note store reach the caller.
base::Task<> importMapCards(FlashcardService& cards, QString bookTitle, QString chapterTitle, QString nodeTitle);

}  // namespace hz::flashcards
