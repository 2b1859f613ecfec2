#pragma once

namespace hz::engine { class Engine; }

namespace hz::assistant {

// The chunk index, the notebook passages of a turn, the sources service and the studio's
// text preparation of one engine.
void registerSources(engine::Engine& engine);

}  // namespace hz::assistant
