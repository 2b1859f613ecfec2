#pragma once

// The note store as mind-map windows use it. Provided by the notes area.
#include "base/task.h"

#include <QString>

#include <optional>

namespace hz::seams {

// The note store, as far as mind-map windows use it.
class NoteStoreSeam {
 public:
  virtual ~NoteStoreSeam() = default;
  // The `ravel` part of the note (a map encoded as JSON text), or nothing. Throws on errors.
  virtual base::Task<std::optional<QString>> loadRavel(QString book, QString chapter, QString node) = 0;
  // Stores `ravel` as the note's mind map (hasRavel true). Every other part and flag of the
  // stored record is kept as it is. Throws on errors.
  virtual base::Task<> saveRavel(QString book, QString chapter, QString node, QString ravel) = 0;
};

}  // namespace hz::seams
