#pragma once

// The local chunk index of the notebooks: chunks_index.json in each notebook's folder, held
// in memory with an inverted index of its character pairs once it has been read, and
// rewritten whole on every change. One index per account serialises every change: each one
// runs to its end without waiting, so two ingestions never lose each other's chunks.
#include "assistant/retrieval/source_chunk.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <map>
#include <vector>

namespace hz::assistant {

// "notebook::<notebook id>::<source title>": the source id of its chunks and the key of its
// server-side vectors.
QString sourceKey(const QString& notebookId, const QString& title);

// The retrieval chunks of one source's text: by page marks ("--- Page N ---") when there are
// any, else paragraphs packed into sections of about 500 characters.
SourceChunks chunkExtractedText(const QString& notebookId, const QString& title, const QString& text);

// The search terms of a query: its tokens of at least 2 characters and, for longer tokens,
// each 2- and 3-character piece; each distinct term once, in first-seen order.
QStringList localMatchTerms(const QString& query);

class ChunkIndex {
 public:
  // The notebook's folder; throws for an id that is not a notebook's.
  using FolderFn = std::function<QString(const QString& notebookId)>;
  explicit ChunkIndex(FolderFn folder);
  ~ChunkIndex();
  ChunkIndex(const ChunkIndex&) = delete;
  ChunkIndex& operator=(const ChunkIndex&) = delete;

  static QString fileName() { return QStringLiteral("chunks_index.json"); }
  QString filePath(const QString& notebookId) const;

  // The notebook's chunks in index order (empty when the file is missing, empty or broken).
  SourceChunks chunks(const QString& notebookId);
  // The chunks whose source title is `title`, in index order.
  SourceChunks chunksOf(const QString& notebookId, const QString& title);

  // Drops every chunk whose source title is one of `titles` and appends `added`; one write of
  // the file. Throws when the file cannot be written; the index then stays as it was.
  void replaceSources(const QString& notebookId, const QStringList& titles, SourceChunks added);
  // Rewrites the index with exactly these chunks; throws like replaceSources.
  void saveAll(const QString& notebookId, SourceChunks all);
  // Forgets the notebook's cached index (its folder was deleted).
  void forget(const QString& notebookId);

  // The keyword match: up to 6 chunks of allowed sources by score; with `fallback`, the first
  // 6 allowed chunks when nothing scores. `allowed` gets the chunk's source title (none passes).
  SourceChunks match(const QString& notebookId, const QString& query, bool fallback,
                     const std::function<bool(const std::optional<QString>&)>& allowed);

  // Reads from disk since this object was made (tests and benchmarks check the cache with it).
  int diskReads() const { return diskReads_; }
  int diskWrites() const { return diskWrites_; }

 private:
  struct Book;
  Book& book(const QString& notebookId);
  // Writes the index as these stored chunk texts; throws when it cannot.
  void write(const QString& notebookId, Book& book, const std::vector<const QByteArray*>& parts);

  FolderFn folder_;
  std::map<QString, std::unique_ptr<Book>> books_;
  int diskReads_ = 0;
  int diskWrites_ = 0;
};

}  // namespace hz::assistant
