#pragma once

namespace hz::engine { class Engine; }

namespace hz::library {

// The recent local files (the window's record of every file opened or saved from disk), the
// workspace's shared list cache, and the seams the workspace reads.
void registerWorkspaceCore(engine::Engine& engine);

}  // namespace hz::library
