#pragma once

namespace hz::engine { class Engine; }

namespace hz::quiz {

// Registers the question bank (QuizService, also as the QuizStoreSeam and the QuizBookSeam)
// and its part of the account switch. Needs accounts and net registered first.
void registerCore(engine::Engine& engine);

}  // namespace hz::quiz
