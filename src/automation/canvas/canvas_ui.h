#pragma once

#include "engine/engine_fwd.h"

namespace hz::automation::canvas {

// The page name of the canvas editor; its argument "itemId" names the automation to edit
// (none: a new automation).
inline constexpr const char* kCanvasPage = "automation_canvas";

// Registers the canvas editor page of the window.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::automation::canvas
