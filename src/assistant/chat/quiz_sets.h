#pragma once

// The question sets the assistant writes into the bank (follow-up and studio quizzes).
#include "quiz/core/quiz_records.h"

#include <QString>

#include <optional>

namespace hz::quiz { class QuizService; }

namespace hz::assistant {

// Records a set's question count: the existing set's count, or a new quiz set named after its
// node at that place.
void recordQuizSet(quiz::QuizService& bank, const std::optional<quiz::AiCollection>& existing, const QString& id,
                   const QString& book, const QString& chapter, const QString& node, int count, qint64 createdAt);

}  // namespace hz::assistant
