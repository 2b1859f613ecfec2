#pragma once

namespace hz::engine { class Engine; }

namespace hz::docimport {

// Provides the window's AiParsingTaskManager, whose steps use the window's AI gateway, note
// store and desktop notices. Needs the ai, notes and notify areas registered first.
void registerCore(engine::Engine& engine);

}  // namespace hz::docimport
