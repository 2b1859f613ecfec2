/*
 * Reads a window's argument map into a document, fills in its content from a file or the note
 * store, and saves the editor's text back to the file. The loaded content has a second use: saving
 * takes it as the possible wrapper to update, so the document passed to the save must still hold
 * the text read at load.
 */
#include "shell/core/mind_map_window_doc.h"

#include "base/json.h"
#include "base/log.h"
#include "base/time.h"
#include "shell/core/file_open_rules.h"
#include "seams/core/edit_lease_key.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace hz::shell {

namespace {

// A missing key, a null and arguments that are no object all count as absent.
std::optional<QString> textOf(const base::Json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::nullopt;
  return base::jsonValueText(*it);
}

}  // namespace

std::optional<QString> MindMapWindowDoc::documentKey() const {
  // The file path wins over note titles. Making it absolute gives two spellings one key: "a.qmind"
  // opened in /d becomes "file:/d/a.qmind".
  if (hasFilePath()) return QStringLiteral("file:") + QFileInfo(*filePath).absoluteFilePath();
  // The editor page's own key of the note, so a page in another window is refused.
  if (!bookTitle || bookTitle->isEmpty()) return std::nullopt;
  // The fallbacks for chapter and node match those in loadMindMapWindowDoc, so the key names the
  // same note that is loaded.
  return seams::cloudNoteLeaseKey(*bookTitle, chapterTitle.value_or(QString()), nodeTitle.value_or(title));
}

MindMapWindowDoc readMindMapWindowArgs(const base::Json& args) {
  MindMapWindowDoc doc;
  if (auto t = textOf(args, "title")) doc.title = *t;
  doc.filePath = textOf(args, "filePath");
  doc.bookTitle = textOf(args, "bookTitle");
  doc.chapterTitle = textOf(args, "chapterTitle");
  doc.nodeTitle = textOf(args, "nodeTitle");
  // A window given a file is local whatever the flag says.
  doc.isLocal = base::jsonBool(args, "isLocal") || doc.hasFilePath();
  doc.content = textOf(args, "contentJson");
  // An empty text counts as no content; otherwise it would keep the load from asking the note
  // store.
  if (doc.content && doc.content->isEmpty()) doc.content.reset();
  return doc;
}

// args is taken by value so that it lives in the coroutine's frame; a reference could dangle once
// the task suspends. store is only borrowed and must outlive the task.
base::Task<MindMapWindowDoc> loadMindMapWindowDoc(base::Json args, seams::NoteStoreSeam* store) {
  MindMapWindowDoc doc = readMindMapWindowArgs(args);
  if (doc.hasFilePath()) {
    QFile file(*doc.filePath);
    if (file.exists()) {
      if (file.open(QIODevice::ReadOnly)) doc.content = QString::fromUtf8(file.readAll());
      else base::logLine(QStringLiteral("[SubWindow] 读取本地文件失败: ") + file.errorString());
    }
  } else if (!doc.content && doc.bookTitle) {
    if (!store) {
      base::logLine(QStringLiteral("[SubWindow] 读取云端缓存失败: 笔记存储不可用"));
    } else {
      try {
        // The assignment happens only after the awaited load returns, so an exception leaves
        // content empty.
        doc.content = co_await store->loadRavel(*doc.bookTitle, doc.chapterTitle.value_or(QString()),
                                                doc.nodeTitle.value_or(doc.title));
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("[SubWindow] 读取云端缓存失败: ") + QString::fromUtf8(e.what()));
      }
    }
  }
  co_return doc;
}

base::Task<std::optional<QString>> saveMindMapWindowFile(MindMapWindowDoc doc, QString documentJson,
                                                         seams::RecentFilesSeam* recent) {
  // The file path alone decides here; isLocal is not consulted.
  if (!doc.hasFilePath()) co_return QStringLiteral("这份导图没有本地文件");
  const QString text = composeSaveBackText(doc.content, documentJson, base::Timestamp::now());
  // A failed write returns at once, so the recent list records only files that were saved.
  if (auto error = writeUserFile(*doc.filePath, text)) co_return *error;
  if (recent) {
    try {
      co_await recent->recordFileOpen(*doc.filePath);
    } catch (const std::exception& e) {
      // The file is saved; only the recent list missed it.
      base::logLine(QStringLiteral("[SubWindow] 记录最近文件失败: ") + QString::fromUtf8(e.what()));
    }
  }
  co_return std::nullopt;
}

}  // namespace hz::shell
