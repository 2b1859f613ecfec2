#pragma once

// What the update installer needs of the editors before the application is replaced.
// Provided by the areas that own the editors, like the seams of shell_seams.h.
#include "base/task.h"

namespace hz::seams {

// Drafts of the open editors.
class DocumentRecoverySeam {
 public:
  virtual ~DocumentRecoverySeam() = default;
  // Makes sure every open editor's draft is on disk; throws when that cannot be confirmed.
  virtual base::Task<> prepareForAppUpdate() = 0;
};

// Backups of mind maps that are waiting to be written.
class MindMapBackupSeam {
 public:
  virtual ~MindMapBackupSeam() = default;
  // Writes the pending backups now; throws when one cannot be written.
  virtual base::Task<> flushPending() = 0;
};

}  // namespace hz::seams
