#pragma once

#include "base/task.h"
#include "quiz/core/quiz_records.h"

#include <vector>

namespace hz::engine { class Engine; class OperationRegistry; }

namespace hz::quiz {

// Registers the question bank (QuizService, also as the QuizStoreSeam and the QuizBookSeam)
// and its part of the account switch. Needs accounts and net registered first.
void registerCore(engine::Engine& engine);

// Stores a question set with its questions through the window's "quiz.saveQuestionSet", the
// operation automations and extensions call too; throws what the operation throws.
base::Task<> saveQuestionSet(engine::OperationRegistry& operations, std::vector<QuizQuestion> questions, AiCollection set);

}  // namespace hz::quiz
