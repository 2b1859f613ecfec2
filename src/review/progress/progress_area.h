#pragma once

namespace hz::engine { class Engine; }

namespace hz::review {

// Provides the study archive, the activity tracker, the celebration queue, the reward
// notices and the rating bookkeeping, and fills the primary window's start-up slots.
void registerProgressCore(engine::Engine& engine);

}  // namespace hz::review
