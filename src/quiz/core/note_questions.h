#pragma once

// A note's own question list (its `kivrel` part) as the question player takes it, and the
// player's answers written back into the note.
#include "base/json.h"
#include "base/task.h"
#include "notes/core/note_record.h"
#include "quiz/core/quiz_records.h"

#include <optional>
#include <vector>

namespace hz::notes { class StorageService; }

namespace hz::quiz {

struct NoteQuestions {
  // The list as stored (ids added where missing) and, per player position, the position of
  // its object in that list.
  base::Json storedList = base::Json::array();
  std::vector<QuizQuestion> questions;
  std::vector<int> storedIndex;
  int startIndex = 0;
};

// The stored list of a note's `kivrel` value: a list, or a text decoding to one; else empty.
base::Json storedQuestionList(const base::Json& kivrel);

// Gives every stored question of the list without an id one derived from the note and the
// question (its texts, and how many questions with the same texts come before it): every
// computer that opens the list gives a question the same id, so that it is one question of
// the bank, and one row of the mistake book, wherever it was answered.
void addMissingQuestionIds(base::Json& storedList, const notes::NoteAddress& address);

// The questions of the stored list for the note at `address`, starting at the one in stored
// position `matchedIndex` (the first when it names none).
NoteQuestions noteQuestions(base::Json storedList, const notes::NoteAddress& address, std::optional<int> matchedIndex);

// Marks the answer on the stored object behind player position `position`; false when there
// is none.
bool applyAnswer(base::Json& storedList, const std::vector<int>& storedIndex, int position, bool correct);

// Writes the answered list into the note, every other part as stored; false when the note is
// gone.
base::Task<bool> storeAnswers(notes::StorageService& store, notes::NoteAddress address, base::Json storedList);

// Merges questions just made (reply items) into the question list of the note at `address`
// (found under either form of its default chapter), where 习题复习 finds them. An error text
// when the write failed; nothing when they were kept, or when there is no such note (a
// document opened from a file).
base::Task<std::optional<QString>> keepQuestionsInNote(notes::StorageService& store, notes::NoteAddress address,
                                                       base::Json items);

}  // namespace hz::quiz
