#pragma once

// The local PDF of a study-material document, for the pages that open one without it (the
// single-page editor when its file is missing, unreadable or to be downloaded afresh). The
// study-material area provides it; page arguments carry the document as JSON.
#include "base/json_fwd.h"
#include "base/task.h"

#include <QString>

#include <functional>
#include <optional>

namespace hz::seams {

class MaterialFilesSeam {
 public:
  using Progress = std::function<void(qint64 received, qint64 total)>;
  virtual ~MaterialFilesSeam() = default;
  // Prepares the document `source` names ({"collection": "summary_tables", "item": {...}} or
  // {"collection": "handwritten_notes" | "featured_notes", "relPath": ...}) as its catalog
  // does: the cache, a seed folder, else a download with progress. None when there is no
  // file; throws std::runtime_error with a sentence for the user when it is refused.
  virtual base::Task<std::optional<QString>> prepare(base::Json source, bool forceRedownload, Progress progress) = 0;
};

}  // namespace hz::seams
