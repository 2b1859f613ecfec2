#pragma once

#include "engine/engine_fwd.h"

namespace hz::app {

// The one place that knows every area: registers each area's services, start-up steps,
// pages and overlays on a new engine, in the order the areas build on each other.
void composeEngine(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::app
