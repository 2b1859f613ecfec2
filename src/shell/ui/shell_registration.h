#pragma once

#include "engine/engine_fwd.h"

namespace hz::shell {

// The shell's registration function: its services, pages, menu bar and start-up steps
// on a new engine.
void registerShell(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::shell
