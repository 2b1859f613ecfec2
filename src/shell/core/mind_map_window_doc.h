#pragma once

#include "base/json_fwd.h"
#include "base/task.h"
#include "seams/core/note_store_seam.h"
#include "seams/core/recent_files_seam.h"

#include <QString>

#include <optional>

namespace hz::shell {

// What a mind-map window shows and where it saves to.
struct MindMapWindowDoc {
  QString title = QStringLiteral("思维导图");
  std::optional<QString> filePath;
  std::optional<QString> bookTitle;
  std::optional<QString> chapterTitle;
  std::optional<QString> nodeTitle;
  bool isLocal = false;
  // The text loaded at start (a wrapper, a bare document or Markdown), or nothing.
  std::optional<QString> content;

  bool hasFilePath() const { return filePath && !filePath->isEmpty(); }
  // The key of the document's edit lease: "file:" and the absolute path; for a note "note:"
  // and the JSON array of its book, chapter and node titles; none for neither.
  std::optional<QString> documentKey() const;
};

// The window's argument map read as texts; nothing loaded yet.
MindMapWindowDoc readMindMapWindowArgs(const base::Json& args);

// Loads the content: the local file when it exists (it replaces `contentJson`), else,
// without content, the note's map from the note store. Failures are logged and leave the
// content as it was. `store` may be null (not available).
base::Task<MindMapWindowDoc> loadMindMapWindowDoc(base::Json args, seams::NoteStoreSeam* store);

// Saves the editor's document to the window's local file, keeping a wrapper's other
// members (a note's map is saved by its note document). The reason it failed, or nothing.
base::Task<std::optional<QString>> saveMindMapWindowFile(MindMapWindowDoc doc, QString documentJson,
                                                         seams::RecentFilesSeam* recent);

}  // namespace hz::shell
