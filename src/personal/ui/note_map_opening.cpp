/*
 * Finds a map's text, given by the caller or read from the stored note, works out what kind of
 * note it is and shows it near the calling widget. openNoteMap is a coroutine: it may suspend
 * while the note loads, then hands any kind other than a map to that kind's opener, or fills in
 * the editor's parameters and pushes the page it gets back. It returns true only when an opener
 * accepted the request or an editor page was pushed.
 */
#include "personal/ui/note_map_opening.h"

#include "base/describe_exception.h"
#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/note_card_store.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "seams/core/not_available.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QPointer>
#include <QWidget>

namespace hz::personal {

base::Task<bool> openNoteMap(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* from, NoteMapTarget target) {
  QPointer<QWidget> guard(from);
  auto* store = engine.find<notes::StorageService>();
  QString content = target.mapText;
  std::optional<base::Json> record;
  // The literal text "null" counts as no map, just like blank text. Without a book there is no
  // address to read from, so the content stays as given.
  if ((content.trimmed().isEmpty() || content.trimmed() == QLatin1String("null")) && store && !target.book.isEmpty()) {
    // A failed read is not reported here: record stays empty, content stays blank, and the check
    // below shows the toast.
    try {
      record = co_await store->loadContent(target.book, target.chapter, target.node);
    } catch (...) {
    }
    if (record && record->is_object() && record->contains("ravel")) content = base::jsonValueText((*record)["ravel"]);
  }
  // The widget may have been destroyed while the load was suspended, and from is used as a raw
  // pointer from here on.
  if (!guard) co_return false;
  if (content.trimmed().isEmpty() || content.trimmed() == QLatin1String("null")) {
    ui.showToast(QStringLiteral("未找到对应章节思维导图"), kit::ToastKind::Warning);
    co_return false;
  }
  // A note that is no map opens as the kind it is.
  if (auto* types = engine.tryGet<engine::ui::DocumentTypeRegistry>()) {
    // The registry judges the whole record when one was read; a caller's map text is wrapped as a
    // record whose sole key is "ravel".
    base::Json shown = record && record->is_object() ? *record : base::Json{{"ravel", base::toStd(content)}};
    engine::ui::NoteOpenRequest request{target.book, target.chapter, target.node, std::move(shown), std::nullopt,
                                        target.focusTopic.value_or(QString()), from};
    const QString kind = types->noteKindOf(request);
    if (kind.isEmpty()) {
      ui.showToast(engine::ui::unknownNoteKindMessage(target.title), kit::ToastKind::Error);
      co_return false;
    }
    if (kind != engine::ui::note_kinds::kMindMap) {
      if (target.onClosed) request.closed = target.onClosed;
      const engine::ui::NoteOpener* opener = types->noteOpener(kind);
      if (opener && (*opener)(request)) co_return true;
      ui.showToast(seams::notAvailableYet(target.title));
      co_return false;
    }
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
  // A map without its note's book has no note to go back to: nothing saves it.
  if (auto* documents = notes::NoteDocuments::of(engine); documents && !target.book.isEmpty()) {
    notes::NoteDocumentOptions options;
    if (record) options.opened = *record;
    std::shared_ptr<notes::NoteDocumentStore> doc =
        documents->open(notes::NoteAddress{target.book, target.chapter, target.node}, std::move(options));
    // The card store needs doc before the next line moves it away; in the other order it would get
    // a null pointer.
    if (auto* cards = flashcards::NoteCardStores::of(engine)) p.cardStore = cards->open(doc);
    p.store = std::move(doc);
  }
  if (target.onToggleFavorite) p.onToggleFavorite = target.onToggleFavorite;
  std::unique_ptr<QWidget> page = editors->createEditor(std::move(p));
  if (!page) co_return false;
  // Connected before release() empties page. The callback is copied because target dies with this
  // coroutine, and from as context drops the connection if that widget goes first.
  if (target.onClosed) QObject::connect(page.get(), &QObject::destroyed, from, [closed = target.onClosed] { closed(); });
  ui.pushNear(from, page.release());
  co_return true;
}

}  // namespace hz::personal
