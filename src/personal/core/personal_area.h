#pragma once

namespace hz::engine { class Engine; }

namespace hz::personal {

// Feeds the mind-map preferences' theme colour, follow switch and gradient angle into the
// window's theme, now and at every change (the preferences page changes them). Needs the
// mind-map area's registration first.
void registerCore(engine::Engine& engine);

}  // namespace hz::personal
