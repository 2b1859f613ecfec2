#pragma once

// The note store's renames of a mind map's persisted history. Provided by the mind-map area.
#include "base/task.h"

#include <QString>

namespace hz::seams {

// The persisted undo history of mind maps.
class MindMapHistorySeam {
 public:
  virtual ~MindMapHistorySeam() = default;
  // Moves the history of `oldTitle` to `newTitle`; keeps the old one when `keepOld`.
  virtual base::Task<> rename(QString oldTitle, QString newTitle, bool keepOld) = 0;
};

}  // namespace hz::seams
