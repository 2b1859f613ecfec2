#pragma once

namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine

namespace hz::kit {

// Provides the kit's per-window services (theme provider, theme-colour source, glass flag,
// device helper, editor preferences, font list, specialty classifier seam), fills its
// start-up slots and makes the window's toasts real.
void registerArea(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::kit
