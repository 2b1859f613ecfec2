#pragma once

// The notebook half of a turn's retrieval: the backend's passages of the selected sources,
// topped up (or, without them, replaced) by the keyword match over the local chunk index.
#include "assistant/retrieval/retrieval.h"

#include <QStringList>

#include <functional>

namespace hz::assistant {

class ChunkIndex;

struct NotebookChunkRetrievalDeps {
  ChunkIndex* index = nullptr;
  // RagService.retrieveRelevantChunks: (query, source types, top k, notebook id); never fails.
  std::function<base::Task<SourceChunks>(QString query, QStringList sourceTypes, int topK, QString notebookId)> retrieve;
};

class NotebookChunkRetrieval : public NotebookRetrieval {
 public:
  explicit NotebookChunkRetrieval(NotebookChunkRetrievalDeps deps) : deps_(std::move(deps)) {}
  base::Task<SourceChunks> queryNotebookChunks(QString query, QString notebookId, QSet<QString> allowedTitles) override;
  // The local keyword match (up to 6); with `fallback`, the first allowed chunks when none scores.
  SourceChunks matchLocalChunks(const QString& query, bool fallback, const QSet<QString>& allowedTitles,
                                const QString& notebookId);

 private:
  NotebookChunkRetrievalDeps deps_;
};

}  // namespace hz::assistant
