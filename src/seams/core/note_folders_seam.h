#pragma once

// The note store's knowledge-base folders. Provided by the notes area.
#include "base/json_fwd.h"
#include "base/task.h"

#include <optional>

namespace hz::seams {

// The knowledge-base folders of the note store (the choice of a new cloud map's folder).
class NoteFoldersSeam {
 public:
  virtual ~NoteFoldersSeam() = default;
  // The folder records (objects with a "name"), or nothing when none could be had. Throws
  // on errors.
  virtual base::Task<std::optional<base::Json>> loadFolders() = 0;
};

}  // namespace hz::seams
