#pragma once

#include "base/task.h"

namespace hz::engine { class Engine; }

namespace hz::review {

// The window's mind-map notes (Word and table notes are not maps) and their subjects.
struct MindMapCounts {
  int mindMaps = 0;
  int subjects = 0;
};
base::Task<MindMapCounts> countMindMapNotes(engine::Engine* engine);

// Provides the study archive, the activity tracker, the celebration queue, the reward
// notices and the rating bookkeeping, and fills the primary window's start-up slots.
void registerProgressCore(engine::Engine& engine);

}  // namespace hz::review
