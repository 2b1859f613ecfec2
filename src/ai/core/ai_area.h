#pragma once

namespace hz::engine { class Engine; }

namespace hz::ai {

// Provides the window's AI services: for now the specialty classifier, which stays empty
// until the AI gateway fills it.
void registerCore(engine::Engine& engine);

}  // namespace hz::ai
