/*
 * Opens the note behind a citation and reports progress and failure as toasts. openNote() starts a
 * coroutine that asks the resolver; a hit goes to navigateToMindMapEditor(), while a miss with
 * candidates shows a NoteMappingPicker. A choice there closes the sheet, and pick() records the
 * mapping before it opens the note through the same navigateToMindMapEditor(). The coroutines can
 * outlast the navigator or its page, so they check both after a suspension before using them.
 */
#include "assistant/citations_ui/note_navigator.h"

#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/note_card_store.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/note_document_store.h"
#include "notes/core/note_record.h"
#include "notes/core/storage_service.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace hz::assistant {

using base::Json;

namespace {

// Missing and null members become an empty string, so callers can compare and display titles
// without checking for absence.
QString textOf(const Json& record, const char* key) { return notes::memberText(record, key).value_or(QString()); }

// One note of the picker.
class PickerRow : public QWidget {
 public:
  // The tap is a plain callback rather than a signal, so this local class needs no Q_OBJECT. A
  // preferred row differs from the others in the colour of its subtitle.
  PickerRow(const QString& node, const QString& book, bool preferred, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    auto* icon = new QLabel(QStringLiteral("🗺"), this);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(node, this);
    title->setFont(kit::kitFont(14, 700));
    auto* subtitle = new QLabel(QStringLiteral("科目：") + book, this);
    subtitle->setFont(kit::kitFont(12));
    // Picked again once the row is in the window: the theme is the window's, not the default.
    if (preferred)
      kit::onThemeChange(subtitle, [subtitle] {
        kit::setTextColor(subtitle, kit::readableTextOn(subtitle, kit::colorsFor(subtitle).primary()));
      });
    texts->addWidget(title);
    texts->addWidget(subtitle);
    auto* arrow = new QLabel(QStringLiteral("›"), this);
    row->addWidget(icon);
    row->addLayout(texts, 1);
    row->addWidget(arrow);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release inside the row, so pressing and then dragging off the row cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

// ---- NoteNavigator ----

NoteNavigator::Deps NoteNavigator::depsFor(engine::Engine& engine, engine::ui::WindowUi& ui) {
  // Services fetched with tryGet() may be null and are checked where they are used. The store and
  // the alias service must exist, because the constructor dereferences them.
  Deps d;
  d.store = &engine.get<notes::StorageService>();
  d.documents = notes::NoteDocuments::of(engine);
  d.aliases = &engine.get<notes::NoteAliasService>();
  d.cloud = &engine.get<notes::CloudStorageService>();
  d.cards = engine.tryGet<flashcards::NoteCardStores>();
  d.editors = engine.tryGet<seams::MindMapEditorSeam>();
  // The editor covers the whole window, even from a side panel or sheet.
  d.pushEditor = [w = &ui](QWidget* editor) {
    if (auto* nav = w->rootNavigator()) nav->push(editor);
    else delete editor;
  };
  d.openPage = [w = &ui](const QString& name, const Json& args) {
    // An unknown page name or a failed creation returns false, which lets the caller tell the user
    // that the page is not available.
    if (!w->hasPage(name)) return false;
    std::unique_ptr<QWidget> page = w->createPage(name, args);
    if (!page) return false;
    if (auto* nav = w->rootNavigator()) nav->push(std::move(page));
    return true;
  };
  d.types = engine.tryGet<engine::ui::DocumentTypeRegistry>();
  return d;
}

// resolver_ is built from deps_ after the parameter has been moved from, so deps_ must stay
// declared ahead of resolver_ in the class. The cloud service is passed as a pointer and may be
// null.
NoteNavigator::NoteNavigator(QWidget* page, Deps deps)
    : QObject(page), page_(page), deps_(std::move(deps)), resolver_(*deps_.store, *deps_.aliases, deps_.cloud) {}

// The kind is a kit::ToastKind passed as int and cast back here. Without a page there is nowhere
// to show the toast, and the call does nothing.
void NoteNavigator::toast(const QString& text, int kind) {
  if (page_) kit::AppToast::showKind(page_, text, static_cast<kit::ToastKind>(kind));
}

void NoteNavigator::openNote(QString book, QString chapter, QString node, std::optional<QString> targetNodeText) {
  // The strings are moved into the coroutine's own parameters, so the task does not depend on the
  // caller's variables once this returns.
  scope_.spawn(openNoteTask(std::move(book), std::move(chapter), std::move(node), std::move(targetNodeText)), page_);
}

base::Task<> NoteNavigator::openNoteTask(QString book, QString chapter, QString node,
                                         std::optional<QString> targetNodeText) {
  // The navigator can be destroyed while the lookup is suspended. Members may be touched
  // afterwards only once this pointer has been checked, and that includes the catch block.
  QPointer<NoteNavigator> self(this);
  toast(QStringLiteral("正在打开「") + node + QStringLiteral("」…"), static_cast<int>(kit::ToastKind::Normal));
  try {
    NoteLookup found = co_await resolver_.lookup(book, chapter, node, targetNodeText);
    if (!self) co_return;
    if (!found.found) {
      // The picker receives the target text as cited, not the refined focus, since a miss has no
      // FoundNote to carry one. With no candidates there is nothing to map to, so a warning is
      // shown instead.
      if (!found.candidates.empty() && page_) {
        showMappingPicker(std::move(found.candidates), found.preferredBook, found.citedNode, targetNodeText);
      } else {
        toast(QStringLiteral("未能找到笔记【") + found.citedNode + QStringLiteral("】（可能已被彻底删除）"),
              static_cast<int>(kit::ToastKind::Warning));
      }
      co_return;
    }
    // A reference into the lookup result, which stays alive in the coroutine frame through the
    // call below. The record is moved out because it is not needed again.
    FoundNote& n = *found.found;
    navigateToMindMapEditor(n.book, n.chapter, n.content, n.node, n.focus, std::move(n.record));
  } catch (const std::exception& e) {
    const QString error = QString::fromUtf8(e.what());
    base::logLine(QStringLiteral("Error loading note: ") + error);
    if (self) toast(QStringLiteral("加载笔记出错: ") + error, static_cast<int>(kit::ToastKind::Error));
  }
}

// Returns the picker so a caller can reach it, or null when the page is gone or the sheet did not
// open.
NoteMappingPicker* NoteNavigator::showMappingPicker(std::vector<Json> notes, QString preferredBook, QString citedNode,
                                                     std::optional<QString> targetNodeText) {
  if (!page_) return nullptr;
  NoteMappingPicker* picker = nullptr;
  // The builder captures local variables by reference and moves the notes out, so it has to run
  // once, before this call returns. The null check after it covers a builder that did not run.
  kit::GlassSheetRoute* route = kit::openAppGlassModalPopup(page_, [&](kit::GlassSheetRoute& r) -> QWidget* {
    picker = new NoteMappingPicker(std::move(notes), preferredBook, citedNode);
    QWidget* window = kit::overlayHost(page_);
    // The sheet takes 72 percent of the window height, 720 for a window of 1000, or a fixed 480
    // when no host window is found.
    picker->setFixedHeight(window ? window->height() * 72 / 100 : 480);
    (void)r;
    return picker;
  });
  if (!route || !picker) return nullptr;
  QPointer<kit::GlassSheetRoute> sheet(route);
  // With this as the context object, Qt drops the connection when the navigator is destroyed. The
  // sheet is held weakly because it may already be gone by the time a row is chosen.
  connect(picker, &NoteMappingPicker::chosen, this,
          [this, sheet, preferredBook, citedNode, targetNodeText](const Json& record) {
            if (sheet) sheet->close();
            scope_.spawn(pick(record, preferredBook, citedNode, targetNodeText), page_);
          });
  Q_EMIT pickerShown(picker);
  return picker;
}

// The record is a copy owned by the coroutine, so it remains valid after the picker and its list
// are gone.
base::Task<> NoteNavigator::pick(Json record, QString preferredBook, QString citedNode, std::optional<QString> target) {
  QPointer<NoteNavigator> self(this);
  const QString book = textOf(record, "bookTitle");
  const QString chapter = textOf(record, "chapterTitle");
  const QString node = textOf(record, "nodeTitle");
  // Waits for the mapping to be recorded before opening, so the success toast is not shown ahead
  // of it.
  co_await resolver_.rememberMapping(book, node, preferredBook, citedNode);
  if (!self || !page_) co_return;
  toast(QStringLiteral("已绑定映射并打开【") + node + QStringLiteral("】"), static_cast<int>(kit::ToastKind::Success));
  // The picked map opens at the cited text as it was given.
  navigateToMindMapEditor(book, chapter, noteDocumentText(record), node, target, record);
}

// Returns the editor for a mind map. Null covers the other outcomes, including a note of another
// kind that its own opener has opened, so null does not by itself mean failure.
QWidget* NoteNavigator::navigateToMindMapEditor(QString book, QString chapter, QString content, QString node,
                                                std::optional<QString> focus, Json openedRecord) {
  if (!page_) return nullptr;
  // A cited note that is no map opens as the kind it is.
  if (deps_.types) {
    // The kind is judged from the record. If that is not a JSON object, the content is wrapped as
    // {"ravel": content} so that there is still something to inspect.
    engine::ui::NoteOpenRequest request{book, chapter, node, openedRecord.is_object() ? openedRecord : Json{{"ravel", base::toStd(content)}},
                                        std::nullopt, focus.value_or(QString()), page_};
    const QString kind = deps_.types->noteKindOf(request);
    if (kind.isEmpty()) {
      toast(engine::ui::unknownNoteKindMessage(node), static_cast<int>(kit::ToastKind::Error));
      return nullptr;
    }
    // Other kinds go to their registered opener. A missing opener and one that returns false give
    // the same toast, and either way the map editor below is not reached.
    if (kind != engine::ui::note_kinds::kMindMap) {
      const engine::ui::NoteOpener* opener = deps_.types->noteOpener(kind);
      if (!opener || !(*opener)(request))
        toast(seams::notAvailableYet(kind == engine::ui::note_kinds::kWordNote ? QStringLiteral("云端 Word 笔记") : node),
              static_cast<int>(kit::ToastKind::Normal));
      return nullptr;
    }
  }
  // Reached for mind maps, and for any note when there is no type registry.
  if (!deps_.editors || !deps_.pushEditor) {
    toast(seams::notAvailableYet(QStringLiteral("思维导图编辑器")), static_cast<int>(kit::ToastKind::Normal));
    return nullptr;
  }
  seams::MindMapEditorParams p;
  p.content = content;
  p.title = node;
  p.themeColor = seams::kStandardBlue;
  p.bookTitle = book;
  p.chapterTitle = chapter;
  // Blank focus text is left out, so the editor is not asked to focus on nothing.
  if (focus && !focus->trimmed().isEmpty()) p.focusNodeText = focus;
  if (deps_.documents) {
    notes::NoteDocumentOptions options;
    // This must stay a copy: the same record is moved into the card store's argument a few lines
    // below.
    if (openedRecord.is_object()) options.opened = openedRecord;
    std::shared_ptr<notes::NoteDocumentStore> doc = deps_.documents->open(notes::NoteAddress{book, chapter, node}, std::move(options));
    // A note found in the cloud keeps the parts it was opened with when its cards are saved.
    std::optional<Json> opened;
    if (openedRecord.is_object()) opened = std::move(openedRecord);
    // The cards and the editor share one document store, so doc is copied here and moved only in
    // the next statement. Without a document service the editor gets neither.
    if (deps_.cards) p.cardStore = deps_.cards->open(doc, std::move(opened));
    p.store = std::move(doc);
  }
  QPointer<NoteNavigator> self(this);
  // The editor keeps this callback and may outlive the navigator, so it captures a weak pointer
  // and copies of the titles.
  p.onOpenFlashcardReview = [self, book, chapter, node] {
    if (!self) return;
    const Json args{{"bookTitle", base::toStd(book)},
                    {"chapterTitle", base::toStd(chapter.isEmpty() ? notes::kDefaultChapter : chapter)},
                    {"nodeTitle", base::toStd(node)},
                    {"reviewAhead", false}};
    if (!self->deps_.openPage || !self->deps_.openPage(seams::pages::kFlashcardReview, args))
      self->toast(seams::notAvailableYet(QStringLiteral("闪卡复习")), static_cast<int>(kit::ToastKind::Normal));
  };
  // Creation may fail and yield null; that is checked before ownership is released to pushEditor.
  std::unique_ptr<QWidget> made = deps_.editors->createEditor(std::move(p));
  if (!made) return nullptr;
  // The navigator it is pushed on takes it over.
  QWidget* editor = made.release();
  deps_.pushEditor(editor);
  Q_EMIT editorOpened(editor);
  return editor;
}

// ---- NoteMappingPicker ----

NoteMappingPicker::NoteMappingPicker(std::vector<Json> notes, QString preferredBook, QString citedNode, QWidget* parent)
    : QWidget(parent), notes_(std::move(notes)), preferredBook_(std::move(preferredBook)) {
  setObjectName(QStringLiteral("NoteMappingPicker"));
  // The sheet's own panel: the theme's card, in either theme.
  kit::BoxLook panel;
  panel.fill = [](const kit::KitStyle& st) { return st.colors.card; };
  panel.radius = kit::KitMetrics().sheet.radius;
  kit::useBoxLook(this, panel);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 10, 20, 16);
  column->setSpacing(10);
  auto* handle = new QFrame(this);
  handle->setFixedSize(40, 4);
  handle->setFrameShape(QFrame::StyledPanel);
  column->addWidget(handle, 0, Qt::AlignHCenter);
  auto* header = new QHBoxLayout;
  auto* icon = new QLabel(QStringLiteral("⤳"), this);
  auto* title = new QLabel(QStringLiteral("重命名导图关联重定向"), this);
  title->setFont(kit::kitFont(17, 700));
  header->addWidget(icon);
  header->addWidget(title, 1);
  column->addLayout(header);
  explanation_ = new QLabel(QStringLiteral("原名称【") + citedNode +
                                QStringLiteral("】可能已被重命名。请选择当前对应的思维导图，系统将自动绑定映射并打开："),
                            this);
  explanation_->setWordWrap(true);
  column->addWidget(explanation_);
  kit::GlassTextFieldOptions o;
  o.hintText = QStringLiteral("搜索现有思维导图...");
  o.prefixIcon = kit::KitIcon::Search;
  // The field is a child of the picker, so the captured pointer stays valid while the field can
  // still report changes.
  o.onChanged = [this](const QString& text) { setQuery(text); };
  search_ = new kit::AppGlassTextField(std::move(o), this);
  column->addWidget(search_);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  kit::useThinScrollBars(scroll);
  // Created without a parent because setWidget() hands it to the scroll area, which then owns it.
  list_ = new QWidget;
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(0);
  scroll->setWidget(list_);
  scroll->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  scroll_ = scroll;
  // The label and the scroll area share the same place in the column with equal stretch; rebuild()
  // shows one and hides the other.
  empty_ = new QLabel(QStringLiteral("暂无匹配的思维导图"), this);
  empty_->setAlignment(Qt::AlignCenter);
  column->addWidget(empty_, 1);
  // Has to come last: it uses the list layout, the scroll area and the empty label created above.
  rebuild();
}

QString NoteMappingPicker::explanation() const { return explanation_->text(); }

// isVisibleTo() asks whether the label would show if the picker did, so the answer is right even
// before the picker is on screen.
QString NoteMappingPicker::emptyText() const { return empty_->isVisibleTo(this) ? empty_->text() : QString(); }

void NoteMappingPicker::setQuery(const QString& query) {
  query_ = query.trimmed();
  rebuild();
}

// Recomputes the filtered list and recreates its rows. Both must change together, because a row
// knows its note only by its index in shown_.
void NoteMappingPicker::rebuild() {
  shown_.clear();
  const QString q = query_.toLower();
  std::vector<Json> others;
  for (const Json& n : notes_) {
    const QString book = textOf(n, "bookTitle");
    const QString node = textOf(n, "nodeTitle");
    // The query may match the book or the node title, ignoring case; an empty query keeps all
    // notes.
    if (!q.isEmpty() && !book.toLower().contains(q) && !node.toLower().contains(q)) continue;
    (book == preferredBook_ ? shown_ : others).push_back(n);
  }
  shown_.insert(shown_.end(), others.begin(), others.end());

  // Deleting a layout item does not delete its widget, so the two are handled separately; the
  // stretch at the end has no widget. deleteLater() leaves old rows alive until control returns to
  // the event loop, so one still handling an event is not destroyed under it.
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (int i = 0; i < static_cast<int>(shown_.size()); ++i) {
    const Json& n = shown_[static_cast<std::size_t>(i)];
    // Dividers go between rows, so three rows get two, and none stands above the first.
    if (i > 0) {
      listLayout_->addWidget(kit::thinDivider(list_));
    }
    const QString book = textOf(n, "bookTitle");
    listLayout_->addWidget(
        new PickerRow(textOf(n, "nodeTitle"), book, book == preferredBook_, [this, i] { choose(i); }, list_));
  }
  // Pushes a short list to the top. The next rebuild takes the stretch out along with the rows, so
  // stretches do not pile up.
  listLayout_->addStretch(1);
  scroll_->setVisible(!shown_.empty());
  empty_->setVisible(shown_.empty());
}

void NoteMappingPicker::choose(int row) {
  // An index outside the current list is ignored, which covers a row index that outlived a
  // narrower filter as well as calls with a bad number.
  if (row < 0 || row >= static_cast<int>(shown_.size())) return;
  Q_EMIT chosen(shown_[static_cast<std::size_t>(row)]);
}

}  // namespace hz::assistant
