#include "personal/ui/note_map_opening.h"

#include "base/describe_exception.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "notes/core/storage_service.h"
#include "seams/core/not_available.h"
#include "seams/ui/editor_seams.h"

#include <QPointer>
#include <QWidget>

namespace hz::personal {

base::Task<std::optional<QString>> saveNoteMap(notes::StorageService* store, QString book, QString chapter, QString node,
                                               QString json) {
  if (!store || book.isEmpty()) co_return QStringLiteral("未找到这张导图所在的笔记，修改未保存");
  notes::NotePatch patch;
  patch.ravel = base::Json(json.toStdString());
  patch.hasRavel = true;
  QString failure;
  try {
    base::Task<> saving = store->mergeSaveContent(book, chapter, node, patch);
    co_await std::move(saving);
  } catch (...) {
    failure = QStringLiteral("本地笔记保存失败: ") + base::describeException(std::current_exception());
  }
  if (failure.isEmpty()) co_return std::nullopt;
  co_return failure;
}

base::Task<std::optional<QString>> saveSubMapText(notes::StorageService* store, QString id, QString json) {
  if (!store || id.isEmpty()) co_return QStringLiteral("机制推导导图未能保存");
  QString failure;
  try {
    base::Task<> saving = store->saveSubMap(id, json);
    co_await std::move(saving);
  } catch (...) {
    failure = QStringLiteral("机制推导导图保存失败: ") + base::describeException(std::current_exception());
  }
  if (failure.isEmpty()) co_return std::nullopt;
  co_return failure;
}

base::Task<bool> openNoteMap(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* from, NoteMapTarget target) {
  QPointer<QWidget> guard(from);
  auto* store = engine.find<notes::StorageService>();
  QString content = target.mapText;
  if ((content.trimmed().isEmpty() || content.trimmed() == QLatin1String("null")) && store && !target.book.isEmpty()) {
    std::optional<base::Json> record;
    try {
      record = co_await store->loadContent(target.book, target.chapter, target.node);
    } catch (...) {
    }
    if (record && record->is_object() && record->contains("ravel")) content = base::jsonValueText((*record)["ravel"]);
  }
  if (!guard) co_return false;
  if (content.trimmed().isEmpty() || content.trimmed() == QLatin1String("null")) {
    ui.showToast(QStringLiteral("未找到对应章节思维导图"), kit::ToastKind::Warning);
    co_return false;
  }
  auto* editors = engine.find<seams::MindMapEditorSeam>();
  if (!editors) {
    ui.showToast(seams::notAvailableYet(QStringLiteral("思维导图编辑器")));
    co_return false;
  }
  seams::MindMapEditorParams p;
  p.content = content;
  p.title = target.title;
  p.nodeTitle = target.node;
  if (!target.book.isEmpty()) p.bookTitle = target.book;
  p.chapterTitle = target.chapter;
  if (target.themeColor.isValid()) p.themeColor = target.themeColor;
  p.focusNodeText = target.focusTopic;
  p.isFavorite = target.isFavorite;
  const QString book = target.book, chapter = target.chapter, node = target.node;
  p.onSave = [store, book, chapter, node](QString json) { return saveNoteMap(store, book, chapter, node, std::move(json)); };
  if (target.onToggleFavorite) p.onToggleFavorite = target.onToggleFavorite;
  QWidget* page = editors->createEditor(std::move(p));
  if (!page) co_return false;
  if (target.onClosed) QObject::connect(page, &QObject::destroyed, from, [closed = target.onClosed] { closed(); });
  ui.pushNear(from, page);
  co_return true;
}

}  // namespace hz::personal
