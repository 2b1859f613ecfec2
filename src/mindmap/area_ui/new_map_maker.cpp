/*
 * Creates a new mind map and returns its page, either by writing a starter file and opening it or
 * by opening a new note document for an editor. newMindMapMaker chooses the route, and both routes
 * are coroutines that own their arguments by value. Failures leave as std::runtime_error, and only
 * the local route also logs them.
 */
#include "mindmap/area_ui/new_map_maker.h"

#include "base/log.h"
#include "mindmap/export/mind_map_file.h"
#include "notes/core/note_document_store.h"
#include "seams/core/map_card_store.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace hz::mindmap {

namespace {

// The log gets the path and the cause, the exception only the message to tell. Since this never
// returns, callers use it as a guard without a return after it.
[[noreturn]] void fail(const QString& logged, const QString& told) {
  base::logLine(QStringLiteral("[FileOpenService] 创建并打开本地文件失败: ") + logged);
  throw std::runtime_error(told.toStdString());
}

base::Task<std::unique_ptr<QWidget>> makeLocalMap(NewMapDeps deps, QString path, QString title) {
  if (title.trimmed().isEmpty()) title = kNewLocalMapTitle;
  // Tested before the disk is touched, so no file is created that could not be opened afterwards.
  if (!deps.openFile) fail(path + QStringLiteral(" (无法打开本地文件)"), QStringLiteral("无法打开本地文件"));
  const QFileInfo info(path);
  // A new map never replaces what is on disk already.
  if (info.exists()) fail(path + QStringLiteral(" (文件已存在)"), QStringLiteral("已存在同名文件: ") + info.fileName());
  // mkpath also creates missing parent folders and succeeds when the folder already exists.
  if (!QDir().mkpath(info.absolutePath())) {
    fail(path + QStringLiteral(" (无法创建文件夹)"), QStringLiteral("无法创建文件夹: ") + info.absolutePath());
  }
  QString error;
  if (!writeExportFile(path, MindMapExportService::createInitialQmindString(title).toUtf8(), &error)) {
    fail(path + QStringLiteral(" (") + error + QLatin1Char(')'), error);
  }
  base::Task<std::unique_ptr<QWidget>> opening = deps.openFile(path);
  co_return co_await std::move(opening);
}

base::Task<std::unique_ptr<QWidget>> makeCloudMap(NewMapDeps deps, QString folder, QString title) {
  if (!deps.editors) throw std::runtime_error(QStringLiteral("思维导图编辑器不可用").toStdString());
  // "  Plan " is stored as "Plan", and blanks alone give the default. The local route tests the
  // trimmed title too but keeps a non-blank one as typed.
  folder = folder.trimmed();
  if (folder.isEmpty()) folder = kNewMapDefaultSubject;
  title = title.trimmed();
  if (title.isEmpty()) title = kNewCloudMapTitle;
  seams::MindMapEditorParams p;
  p.title = title;
  p.nodeTitle = title;
  p.bookTitle = folder;
  p.chapterTitle = QString();
  // Never a map whose saves would go nowhere.
  if (!deps.documents) throw std::runtime_error(QStringLiteral("云端知识库不可用").toStdString());
  // No content: the editor starts a map whose root is the title.
  {
    notes::NoteDocumentOptions options;
    options.isNew = true;
    std::shared_ptr<notes::NoteDocumentStore> doc =
        deps.documents->open(notes::NoteAddress{folder, QString(), title}, std::move(options));
    // One document is shared by the page, its card store and the favorite callback.
    p.store = doc;
    if (deps.cards) p.cardStore = deps.cards(doc);
    if (deps.toggleFavorite) {
      // The note where it is then: a save may have renamed it.
      p.onToggleFavorite = [toggle = deps.toggleFavorite, doc](bool bookmarked) { return toggle(doc->address(), bookmarked); };
    }
  }
  std::unique_ptr<QWidget> page = deps.editors->createEditor(std::move(p));
  co_return page;
}

}  // namespace

engine::ui::NewDocumentMaker newMindMapMaker(NewMapDeps deps) {
  return [deps = std::move(deps)](engine::ui::NewDocumentRequest r) -> base::Task<std::unique_ptr<QWidget>> {
    // A local request with an empty path goes to the cloud route.
    if (r.isLocal && !r.filePath.isEmpty()) return makeLocalMap(deps, std::move(r.filePath), std::move(r.title));
    return makeCloudMap(deps, std::move(r.folder), std::move(r.title));
  };
}

}  // namespace hz::mindmap
