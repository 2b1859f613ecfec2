#pragma once

#include "engine/engine_fwd.h"

namespace hz::notify {

// Places the top notice in the window's top-notice overlay.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::notify
