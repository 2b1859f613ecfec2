#pragma once

#include "engine/engine_fwd.h"

namespace hz::app {

// Provides the kit's per-window services (theme provider, theme-colour source, device
// helper, font list), fills their start-up slots and makes the window's toasts real.
void wireKit(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::app
