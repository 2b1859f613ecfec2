#pragma once

// What opens for a library hit: the question player at the matched question, the question
// sheet, the card review, or the map read-only at the matched topic; and the answers of the
// player written back into the note. Saving an edited folder map under its root's text.
#include "base/json.h"
#include "base/task.h"
#include "notes/core/storage_service.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace hz::library {

using base::Json;

enum class OpenKind { quizPlayer, quizSheet, flashcardReview, editor };

struct PlayerQuestion {
  QString id;
  QString questionText;
  std::vector<std::pair<QString, QString>> options;  // label, text
  QString correctAnswer;
  QString aiExplanation;
};

struct OpenPlan {
  OpenKind kind = OpenKind::editor;
  // The question list as stored (ids added where missing) and, per player position, the
  // position of its object in that list.
  Json storedList = Json::array();
  std::vector<PlayerQuestion> questions;
  std::vector<int> storedIndex;
  int startIndex = 0;
  QString editorContent;
};

OpenPlan planOpening(const Json& record, const QString& category, std::optional<int> matchedQuestionIndex);

// Marks the answer on the stored object behind player position `position`; false when there
// is none.
bool applyAnswer(Json& storedList, const std::vector<int>& storedIndex, int position, bool correct);

// Writes the answered list into the note, every other part as stored.
base::Task<bool> storeAnswers(notes::StorageService& store, QString book, QString chapter, QString node,
                              Json storedList);

}  // namespace hz::library
