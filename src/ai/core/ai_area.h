#pragma once

namespace hz::engine { class Engine; }

namespace hz::ai {

// Provides the window's AI services: the model catalogue, the gateway with its generators
// (which also fills the specialty classifier), the assistant's chat request and the saved
// conversations; loads the catalogue at start-up.
void registerCore(engine::Engine& engine);

}  // namespace hz::ai
