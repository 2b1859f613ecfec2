#pragma once

// The note store's sync of the study archive. Provided by the review area.
#include "base/task.h"

namespace hz::seams {

// The study archive (review progress and achievements).
class StudyArchiveSeam {
 public:
  virtual ~StudyArchiveSeam() = default;
  virtual base::Task<> syncWithCloud() = 0;
};

}  // namespace hz::seams
