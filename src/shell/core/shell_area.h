#pragma once

namespace hz::engine { class Engine; }

namespace hz::shell {

// Registers the shell's UI-free services on a new engine (the registration function of
// the whole area, registerShell, calls it).
void registerCore(engine::Engine& engine);

}  // namespace hz::shell
