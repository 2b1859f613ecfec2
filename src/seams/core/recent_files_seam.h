#pragma once

// The list of recently opened files. Provided by the library's workspace.
#include "base/task.h"

#include <QString>

namespace hz::seams {

// The list of recently opened files.
class RecentFilesSeam {
 public:
  virtual ~RecentFilesSeam() = default;
  virtual base::Task<> recordFileOpen(QString path) = 0;
};

}  // namespace hz::seams
