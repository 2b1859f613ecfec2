#pragma once

#include "base/task.h"

namespace hz::engine { class Engine; }
namespace hz::notes { class StorageService; }

namespace hz::review {

// Provides the study archive, the activity tracker, the celebration queue, the reward
// notices and the rating bookkeeping, and fills the primary window's start-up slots.
void registerProgressCore(engine::Engine& engine);

// The mind maps among the stored notes (Word and table notes are not maps) and the subjects
// (their books) they cover.
struct MapAssetCounts {
  int mindMaps = 0;
  int subjects = 0;
};
base::Task<MapAssetCounts> countMapAssets(notes::StorageService& store);

}  // namespace hz::review
