#pragma once

namespace hz::engine { class Engine; }

namespace hz::mindmap {

// The mind-map file services of one window's engine: preferences (loaded at start-up), the
// edit lease, and the text of new map files.
void registerCore(engine::Engine& engine);

}  // namespace hz::mindmap
