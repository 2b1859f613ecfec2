#pragma once

#include "engine/engine_fwd.h"

namespace hz::assistant {

// Registers the home frame's 芮可 tab and the assistant's pages.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::assistant
