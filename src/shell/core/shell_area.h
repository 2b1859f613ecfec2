#pragma once

namespace hz::engine { class Engine; }

namespace hz::shell {

// Registers the shell's services and start-up steps on a new engine.
void registerCore(engine::Engine& engine);

}  // namespace hz::shell
