/*
 * Gathers a question's passages from the backend first and from the local chunk index second. The
 * backend's answer is filtered by title and cut to 6; matchLocalChunks then supplies up to 3
 * passages from titles the backend did not cover, or the whole result when the backend gave
 * nothing. Failures on either side are logged and do not end the query.
 */
#include "assistant/sources/notebook_chunk_retrieval.h"

#include "assistant/sources/chunk_index.h"
#include "base/describe_exception.h"
#include "base/log.h"

#include <exception>

namespace hz::assistant {

namespace {

// An empty set lifts the restriction. With {"A"}, title "A" and untitled chunks pass.
bool allowedTitle(const QSet<QString>& allowed, const std::optional<QString>& title) {
  return allowed.isEmpty() || !title || allowed.contains(*title);
}

}  // namespace

SourceChunks NotebookChunkRetrieval::matchLocalChunks(const QString& query, bool fallback,
                                                      const QSet<QString>& allowedTitles, const QString& notebookId) {
  return deps_.index->match(notebookId, query, fallback,
                            [&](const std::optional<QString>& title) { return allowedTitle(allowedTitles, title); });
}

base::Task<SourceChunks> NotebookChunkRetrieval::queryNotebookChunks(QString query, QString notebookId,
                                                                     QSet<QString> allowedTitles) {
  SourceChunks remote;
  if (deps_.retrieve) {
    try {
      const QStringList types{QStringLiteral("user_material")};
      // Asks for 12 to keep 6, as the title filter may drop some.
      SourceChunks answer = co_await deps_.retrieve(query, types, 12, notebookId);
      for (SourceChunk& c : answer) {
        if (remote.size() == 6) break;
        if (allowedTitle(allowedTitles, c.sourceTitle)) remote.push_back(std::move(c));
      }
    } catch (...) {
      base::logLine(QStringLiteral("NotebookService"),
                    QStringLiteral("云端资料检索失败: ") + base::describeException(std::current_exception()));
      remote.clear();
    }
  }
  SourceChunks local;
  try {
    // Fallback chunks come in just when remote is empty, so a top-up consists of scored hits.
    local = matchLocalChunks(query, remote.empty(), allowedTitles, notebookId);
  } catch (...) {
    // The turn goes on with what the backend gave.
    base::logLine(QStringLiteral("NotebookService"),
                  QStringLiteral("本地资料检索失败: ") + base::describeException(std::current_exception()));
  }
  if (remote.empty()) co_return local;
  QSet<QString> remoteTitles;
  bool remoteUntitled = false;
  for (const SourceChunk& c : remote) {
    if (c.sourceTitle) remoteTitles.insert(*c.sourceTitle);
    else remoteUntitled = true;
  }
  int extra = 0;
  for (SourceChunk& c : local) {
    if (extra == 3) break;
    // Compares with the backend's titles alone, so several local chunks of one new title can be
    // added.
    if (c.sourceTitle ? remoteTitles.contains(*c.sourceTitle) : remoteUntitled) continue;
    remote.push_back(std::move(c));
    ++extra;
  }
  co_return remote;
}

}  // namespace hz::assistant
