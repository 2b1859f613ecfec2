#pragma once

// What the update installer needs of the editors before the application is replaced.
// Provided by the notes area's document recovery.
#include "base/task.h"

namespace hz::seams {

// Drafts of the open editors.
class DocumentRecoverySeam {
 public:
  virtual ~DocumentRecoverySeam() = default;
  // Makes sure every open editor's draft is on disk; throws when that cannot be confirmed.
  virtual base::Task<> prepareForAppUpdate() = 0;
};

}  // namespace hz::seams
