#pragma once

// The note store's flush of the mind-map backups. Provided by the mind-map area.
#include "base/task.h"

namespace hz::seams {

// The versioned mind-map backups.
class MindMapBackupSeam {
 public:
  virtual ~MindMapBackupSeam() = default;
  // Writes the backups that wait for their debounce.
  virtual base::Task<> flushPending() = 0;
};

}  // namespace hz::seams
