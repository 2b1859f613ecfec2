#pragma once

// The handwritten-notes catalog as the study archive counts it. Provided by the materials area.
#include "base/task.h"

#include <optional>

namespace hz::seams {

// The handwritten-notes catalog, for the study archive's count of notes kept on this computer.
class HandwrittenNotesSeam {
 public:
  virtual ~HandwrittenNotesSeam() = default;
  // How many notes have a local copy; none when it could not be counted.
  virtual base::Task<std::optional<int>> cachedNoteCount() = 0;
};

}  // namespace hz::seams
