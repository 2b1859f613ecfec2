#pragma once

#include "engine/engine_fwd.h"

namespace hz::notes {

// Registers the network and sync settings page under its page name.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::notes
