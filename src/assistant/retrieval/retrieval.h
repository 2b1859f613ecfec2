#pragma once

// The passages a chat turn grounds its answer on: of the selected sources of a notebook and
// of the textbooks. Both never fail: every failure gives an empty list.
#include "assistant/retrieval/source_chunk.h"
#include "base/task.h"

#include <QSet>
#include <QString>

#include <optional>

namespace hz::assistant {

class NotebookRetrieval {
 public:
  virtual ~NotebookRetrieval() = default;
  // At most 9 passages of the notebook's sources whose titles are allowed (all when empty).
  virtual base::Task<SourceChunks> queryNotebookChunks(QString query, QString notebookId, QSet<QString> allowedTitles) = 0;
};

class TextbookRetrieval {
 public:
  virtual ~TextbookRetrieval() = default;
  virtual base::Task<SourceChunks> retrieveTextbookChunks(bool isAllSubjects, QString query,
                                                          std::optional<QString> subject) = 0;
};

}  // namespace hz::assistant
