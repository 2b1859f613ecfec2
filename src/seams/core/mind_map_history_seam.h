#pragma once

// The note store's renames of a mind map's persisted history. Provided by the mind-map area.
#include "base/task.h"

#include <QString>

namespace hz::seams {

// The persisted undo history of mind maps, one per account and note.
class MindMapHistorySeam {
 public:
  virtual ~MindMapHistorySeam() = default;
  // Moves the history of the note (book, chapter, oldNode) of the signed-in account to the
  // note's new title; a history the new title has already is kept.
  virtual base::Task<> rename(QString book, QString chapter, QString oldNode, QString newNode) = 0;
};

}  // namespace hz::seams
