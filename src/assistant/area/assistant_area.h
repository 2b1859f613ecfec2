#pragma once

namespace hz::engine { class Engine; }

namespace hz::assistant {

// Registers the assistant's services: the notebook store, retrieval, the web fetcher and the
// chat's stores. Needs accounts, notes, AI and quizzes registered first.
void registerCore(engine::Engine& engine);

}  // namespace hz::assistant
