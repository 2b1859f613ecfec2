#pragma once

// The lists of generated questions and cards that a note keeps as JSON text in its parts:
// merging a new batch into the stored list, and marking an answer in a question list. A merged
// card list goes into the card store through FlashcardService::storeNoteCardList.
#include "base/json_fwd.h"

#include <QString>

#include <optional>

namespace hz::quiz {

// The stored list followed by the new questions whose trimmed stem ("question", else
// "questionText") is neither empty nor already there. Unreadable texts count as empty lists;
// elements that are not objects are kept in the stored list and dropped from the new one.
QString mergeQuizQuestions(const std::optional<QString>& existing, const QString& incoming);

// The new card list, each card matched by its front ("front", else "question") with a stored
// card and taking over its id and review state (and its path when it has none); other cards
// start afresh with a new id. Throws QuizRecordError when `incoming` is not a JSON list.
QString mergeFlashcards(const std::optional<QString>& existing, const QString& incoming, qint64 nowMs);

// Marks the answer to the question `questionId` in a note's question list ("isCorrect" and
// "userAnswer"). The item is found by its id, so elements that are not questions never shift
// the mark onto another question. False when no item has that id.
bool markNoteAnswer(base::Json& list, const QString& questionId, bool correct);
// Removes the marks of the question `questionId` (a redo).
bool clearNoteAnswer(base::Json& list, const QString& questionId);

}  // namespace hz::quiz
