/*
 * Builds the page of one folder and runs its actions as coroutines on scope_. The shared state is
 * files_: reload() fills it in the order named by sortMode_, rebuild() draws the widgets from it,
 * and list row n stands for files_[n]. Row actions check the row and copy what they need out of
 * files_ before their first wait, because a reload can replace the vector meanwhile. After a wait
 * they test a QPointer before touching the page, which may be gone by then. Pinning, renaming and
 * deleting go through the store and then reload, so the list shows what was stored.
 */
#include "library/ui/folder_detail_page.h"

#include "base/log.h"
#include "docimport/core/ai_parsing_task_manager.h"
#include "engine/command_registry.h"
#include "engine/ui/command_menu.h"
#include "engine/ui/navigator.h"
#include "flashcards/core/note_card_store.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/page_header.h"
#include "kit/ui/refresh_when_shown.h"
#include "kit/ui/widget_style.h"
#include "library/core/note_opening.h"
#include "library/ui/learning_page.h"
#include "library/ui/library_dialogs.h"
#include "mindmap/area_ui/new_map_maker.h"
#include "notes/core/note_document_store.h"
#include "notes/core/note_search_text.h"
#include "seams/core/cloud_sync_seam.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace hz::library {

namespace {

// Plain char pointers let the table be constexpr; the texts become QStrings through fromUtf8 where
// they are used.
struct SortEntry {
  const char* value;
  const char* label;
};
// The dropdown is filled from this table, and rebuild() looks up the label for sortMode_ in it. A
// value is what setSortMode() receives when its entry is chosen.
constexpr SortEntry kFolderSorts[] = {{"timeDesc", "从新到旧"}, {"timeAsc", "从旧到新"}, {"nameAsc", "名称正序"},
                                      {"nameDesc", "名称倒序"}, {"manual", "自定义排序"}};

// What a row shows, beside its text.
enum FolderRowRole { kRowTitle = Qt::UserRole, kRowPinned, kRowLocal, kRowManual };

// A row as a card of the theme: the note icon, the title, the pin, where the note lives, and
// the drag handle in the user's own order.
class FolderRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Draws from the right edge inwards: `right` is the edge still free, and each badge drawn moves
  // it left past itself and a gap. The title comes last and gets what remains, so the order of the
  // blocks decides the layout.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const kit::KitColors c = kit::styleFor(option.widget).colors;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(2, 3, -2, -3);
    // The shadow is a faint copy of the card, shifted down by 1.5 and drawn first so that the card
    // covers all but its lower rim. Dark themes get a border instead.
    if (!c.dark) {
      p->setPen(Qt::NoPen);
      p->setBrush(QColor(0, 0, 0, 12));
      p->drawRoundedRect(card.translated(0, 1.5), 16, 16);
    }
    p->setPen(c.dark ? QPen(c.cardBorder, 1) : Qt::NoPen);
    QColor fill = c.card;
    // QColor::darker() with a factor below 100 lightens, so hovering brightens a dark card and
    // slightly dims a light one.
    if (option.state & QStyle::State_MouseOver) fill = fill.darker(c.dark ? 90 : 103);
    p->setBrush(fill);
    p->drawRoundedRect(card, 16, 16);
    const double mid = card.center().y();
    p->setFont(kit::kitFont(18, 500));
    p->setPen(c.primary);
    p->drawText(QRectF(card.left() + 14, mid - 14, 28, 28), Qt::AlignCenter, QStringLiteral("▤"));
    // With a card from 0 to 400 and all badges: right is 386, the handle starts at 356, the place
    // icon at 326 and the pin at 300, leaving right at 294. The title then runs from 52 for 238
    // pixels and ends at 290.
    double right = card.right() - 14;
    if (index.data(kRowManual).toBool()) {
      const QRectF handle(right - 30, mid - 15, 30, 30);
      QColor tint = c.dark ? QColor(255, 255, 255, 20) : c.primary;
      if (!c.dark) tint.setAlphaF(0.10);
      p->setPen(Qt::NoPen);
      p->setBrush(tint);
      p->drawRoundedRect(handle, 8, 8);
      p->setPen(c.textCaption);
      p->setFont(kit::kitFont(16, 500));
      p->drawText(handle, Qt::AlignCenter, QStringLiteral("⠿"));
      right = handle.left() - 8;
    }
    const bool local = index.data(kRowLocal).toBool();
    p->setFont(kit::kitFont(15, 500));
    p->setPen(local ? c.success : c.primary);
    const QRectF place(right - 22, mid - 11, 22, 22);
    p->drawText(place, Qt::AlignCenter, local ? QStringLiteral("💻") : QStringLiteral("☁"));
    right = place.left() - 6;
    if (index.data(kRowPinned).toBool()) {
      p->setPen(c.primary);
      const QRectF pin(right - 20, mid - 10, 20, 20);
      p->drawText(pin, Qt::AlignCenter, QStringLiteral("🔖"));
      right = pin.left() - 6;
    }
    // The title's font must be set before the text is elided, since fontMetrics() measures with
    // the painter's current font.
    p->setFont(kit::kitFont(16, 600));
    p->setPen(c.text);
    const QRectF text(card.left() + 52, card.top(), right - card.left() - 56, card.height());
    p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                p->fontMetrics().elidedText(index.data(kRowTitle).toString(), Qt::ElideRight, int(text.width())));
    p->restore();
  }
  // Of the 64 pixels paint() leaves 3 free above and 3 below, so the card itself is 58 high.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, 64}; }
};

}  // namespace

// Serves both as the picker's filter and as the check on the picked file in openImportPicker().
// Entries must be lower case, because that check lowers the file's suffix before comparing.
QStringList FolderDetailPage::importExtensions() {
  return {QStringLiteral("pdf"), QStringLiteral("pptx"), QStringLiteral("docx"), QStringLiteral("xlsx"),
          QStringLiteral("xls"), QStringLiteral("txt"),  QStringLiteral("md")};
}

FolderDetailPage::FolderDetailPage(QString folderName, Deps deps, QWidget* parent)
    : QWidget(parent), folder_(std::move(folderName)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("FolderDetailPage"));
  // Without a registry there is no command scope, and rowMenu() then gives no menu.
  if (deps_.commands) {
    commands_ = std::make_unique<engine::CommandScope>(*deps_.commands, QStringLiteral("folder_files"));
    auto add = [this](auto&&... entry) {
      engine::ui::addMenuCommand(*commands_, std::forward<decltype(entry)>(entry)...);
    };
    // menuRow_ starts at -1, and the list may have become shorter since the menu was built, so the
    // commands test the row against the present files_.
    auto chosen = [this] { return menuRow_ >= 0 && menuRow_ < static_cast<int>(files_.size()); };
    // Indexes without a check of its own, so it may be called only after chosen() returned true;
    // the && in the pin conditions keeps that order.
    auto pinned = [this] { return files_[static_cast<std::size_t>(menuRow_)].isPinned; };
    add("folder_file_open_window", QStringLiteral("在新窗口打开"), chosen, [this] {
          if (!deps_.windows) return;
          // The page and the file are parameters, not captures: a coroutine copies its parameters
          // into its frame, while captures stay in the lambda object, a temporary that is gone
          // once the coroutine has suspended and control returns here.
          scope_.spawn([](FolderDetailPage* self, FolderFile f) -> base::Task<> {
            QPointer<FolderDetailPage> page(self);
            std::optional<QString> text;
            const QString title = f.address.nodeTitle.isEmpty() ? QStringLiteral("未命名笔记") : f.address.nodeTitle;
            // A local file skips both the load and the kind check and is passed on without text,
            // only marked as local.
            if (!f.isLocal) {
              const auto r =
                  co_await self->deps_.store->loadContent(f.address.bookTitle, f.address.chapterTitle, f.address.nodeTitle);
              if (!page) co_return;
              // A map window shows maps only.
              const engine::ui::NoteOpenRequest request{f.address.bookTitle, f.address.chapterTitle, f.address.nodeTitle,
                                                        r.value_or(Json::object()), std::nullopt, QString(), self};
              // When no content was loaded the request carries an empty object, and the kind is
              // judged from that. Without a type registry no kind is refused.
              if (self->deps_.types && self->deps_.types->noteKindOf(request) != engine::ui::note_kinds::kMindMap) {
                self->toast(QStringLiteral("「%1」不是思维导图，不能在新窗口中打开").arg(title), kit::ToastKind::Error);
                co_return;
              }
              if (r && r->contains("ravel")) text = notes::valueText((*r)["ravel"]);
            }
            co_await self->deps_.windows->openMindMapInNewWindow(title, f.address.bookTitle, f.address.chapterTitle, title,
                                                                 text, std::nullopt, f.isLocal);
          }(this, files_[static_cast<std::size_t>(menuRow_)]));
        });
    // Pin and unpin are two commands with opposite conditions but the same action, so that each
    // can carry its own label. rowMenu() lists the one that fits the row.
    add("folder_file_pin", QStringLiteral("收藏"), [chosen, pinned] { return chosen() && !pinned(); },
        [this] { scope_.spawn(togglePin(menuRow_)); });
    add("folder_file_unpin", QStringLiteral("取消收藏"), [chosen, pinned] { return chosen() && pinned(); },
        [this] { scope_.spawn(togglePin(menuRow_)); });
    add("folder_file_rename", QStringLiteral("重命名"), chosen, [this] { scope_.spawn(renameFile(menuRow_)); });
    add("folder_file_delete", QStringLiteral("删除"), chosen, [this] { scope_.spawn(deleteFile(menuRow_)); });
  }
  const kit::KitColors colors = kit::styleFor(this).colors;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 16);
  // The bar: back, the folder's name, the order.
  auto* head = new QHBoxLayout();
  auto* back = kit::pageBackButton(this, QStringLiteral("folderBack"));
  back->setFont(kit::kitFont(24, 500));
  back->setCursor(Qt::PointingHandCursor);
  back->setFixedSize(40, 40);
  connect(back, &QToolButton::clicked, this, &FolderDetailPage::goBack);
  back_ = back;
  title_ = new QLabel(folder_, this);
  // Plain text, so that a folder name containing markup is shown as typed and not rendered.
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(kit::kitFont(20, 700));
  sortText_ = new QLabel(this);
  sortText_->setFont(kit::kitFont(13, 600));
  kit::followTextColor(sortText_, [](const kit::KitStyle& st) { return st.colors.primaryText; });
  sortText_->setContentsMargins(10, 6, 10, 6);
  QList<kit::GlassDropdownItem> items;
  for (const SortEntry& e : kFolderSorts) {
    kit::GlassDropdownItem item;
    item.value = QString::fromUtf8(e.value);
    item.label = QString::fromUtf8(e.label);
    items << item;
  }
  kit::GlassDropdownOptions options;
  options.tooltip = QStringLiteral("排序方式");
  options.menuWidth = 150;
  sortBox_ = new kit::GlassDropdownButton(items, sortMode_, sortText_, std::nullopt, options, this);
  sortBox_->setObjectName(QStringLiteral("folderSort"));
  sortBox_->setToolTip(QStringLiteral("排序方式"));
  connect(sortBox_, &kit::GlassDropdownButton::changed, this,
          [this](const QVariant& value) { setSortMode(value.toString()); });
  head->addWidget(back);
  head->addWidget(title_, 1);
  head->addWidget(sortBox_);
  column->addLayout(head);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("folderFiles"));
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setDefaultDropAction(Qt::MoveAction);
  list_->setSpacing(2);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  list_->setItemDelegate(new FolderRowDelegate(list_));
  list_->viewport()->setAutoFillBackground(false);
  // Both numbers count rows as they were before the move, and the target is the row it lands in
  // front of. Dragging the first row to just below the third gives start 0 and row 3.
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int start, int, const QModelIndex&, int row) { scope_.spawn(reorder(start, row)); });
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { scope_.spawn(open(list_->row(item))); });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A click beside the rows finds no item and gives row -1, for which rowMenu() returns null, so
    // nothing pops up.
    if (QMenu* m = rowMenu(list_->row(list_->itemAt(at)))) m->popup(list_->viewport()->mapToGlobal(at));
  });
  column->addWidget(list_, 1);

  empty_ = new QLabel(QStringLiteral("此文件夹暂无内容"), this);
  empty_->setAlignment(Qt::AlignCenter);
  kit::setTextColor(empty_, colors.textCaption);
  emptyNew_ = new QPushButton(QStringLiteral("＋ 新建思维导图"), this);
  emptyNew_->setObjectName(QStringLiteral("folderEmptyNew"));
  plus_ = new QPushButton(QStringLiteral("＋"), this);
  plus_->setObjectName(QStringLiteral("folderPlus"));
  plus_->setToolTip(QStringLiteral("新建思维导图"));
  plus_->setFixedSize(56, 56);
  plus_->setFont(kit::kitFont(24, 500));
  // The theme's filled buttons: white on the primary colour.
  const kit::ColorPick primary = [](const kit::KitStyle& st) { return st.colors.primary; };
  kit::useFilledButton(plus_, primary, 16, QMargins(), kit::fixedColor(Qt::white));
  kit::useFilledButton(emptyNew_, primary, 10, QMargins(16, 8, 16, 8), kit::fixedColor(Qt::white));
  // Both buttons start the same flow. rebuild() shows at most one of them: the middle one for an
  // empty folder, the corner one when there are notes.
  for (QPushButton* b : {emptyNew_, plus_}) {
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QPushButton::clicked, this, [this] { scope_.spawn(openCreateOptions()); });
  }
  column->addWidget(empty_);
  column->addWidget(emptyNew_, 0, Qt::AlignCenter);
  column->addWidget(plus_, 0, Qt::AlignRight);
  rebuild();
  if (deps_.sync) {
    connect(deps_.sync, &seams::CloudSyncSeam::cloudChangesApplied, this, [this] { scope_.spawn(reload()); });
  }
  // A note stored, moved or deleted elsewhere shows here at once, or when the page is back on top.
  if (deps_.store) {
    auto* fresh = new kit::RefreshWhenShown(this, [this] { scope_.spawn(reload()); });
    connect(deps_.store, &notes::StorageService::notesChanged, fresh, &kit::RefreshWhenShown::changed);
  }
  if (deps_.imports) {
    // Imports already completed when the page opens are marked as seen; the first reload below
    // covers their notes. Only later completions cause a reload of their own.
    for (const docimport::AiParsingTask& t : deps_.imports->tasks())
      if (t.status == docimport::AiParsingStatus::completed) finishedImports_.insert(t.id);
    connect(deps_.imports, &docimport::AiParsingTaskManager::changed, this, &FolderDetailPage::onImportsChanged);
  }
  // Comes last because reload() ends in rebuild(), which needs all the widgets made above.
  scope_.spawn(reload());
}

// Members are destroyed in reverse order of declaration: scope_ is declared last and so goes
// first, while the fields its tasks work on still exist. Keep it last when adding members.
FolderDetailPage::~FolderDetailPage() = default;

void FolderDetailPage::onImportsChanged() {
  // A note newly stored in this folder by a finished import shows at once.
  bool mine = false;
  // The manager's signal names no task, so the whole list is scanned. An id is remembered the
  // first time it is seen completed, whichever folder it belongs to, so later signals do not count
  // it again.
  for (const docimport::AiParsingTask& t : deps_.imports->tasks()) {
    if (t.status != docimport::AiParsingStatus::completed || finishedImports_.contains(t.id)) continue;
    finishedImports_.insert(t.id);
    // A task without a book title is matched by its subject. Several imports finishing together
    // lead to a single reload after the loop.
    mine = mine || t.bookTitle.value_or(t.subject()) == folder_;
  }
  if (mine) scope_.spawn(reload());
}

void FolderDetailPage::goBack() { engine::ui::Navigator::popIfTop(this); }

void FolderDetailPage::toast(const QString& text, kit::ToastKind kind) {
  // The callback is optional; without it the message is dropped and the action goes on.
  if (deps_.toast) deps_.toast(text, kind);
}

// Replaces files_ as a whole and redraws. The old rows stay visible during the load, since nothing
// is changed before it has finished.
base::Task<> FolderDetailPage::reload() {
  QPointer<FolderDetailPage> self(this);
  auto files = co_await loadFolderFiles(*deps_.store, folder_, sortMode_);
  if (!self) co_return;
  files_ = std::move(files);
  // Never set back to true, so the loading text appears only before the first result, not on later
  // reloads.
  loading_ = false;
  rebuild();
  // Emitted after rebuild(), so a listener finds files() and the list widget in agreement.
  Q_EMIT listed();
}

// Shows one of three states: the loading text alone, the empty text with its button, or the list
// with the plus button. The visibility calls derive from loading_ and files_ only, so it can be
// called at any time after construction.
void FolderDetailPage::rebuild() {
  const bool none = !loading_ && files_.empty();
  empty_->setText(loading_ ? QStringLiteral("加载中…") : QStringLiteral("此文件夹暂无内容"));
  empty_->setVisible(loading_ || none);
  emptyNew_->setVisible(none);
  plus_->setVisible(!files_.empty());
  list_->setVisible(!files_.empty());
  sortBox_->setValue(sortMode_);
  // A mode that is not in the table leaves the label as it was.
  for (const SortEntry& e : kFolderSorts)
    if (sortMode_ == QLatin1String(e.value)) sortText_->setText(QString::fromUtf8(e.label) + QStringLiteral(" ▾"));
  // The model's signals reach the view: rows added while it was shown are drawn (a blocked
  // model left the view with the rows it had). Only a drag moves rows, never a rebuild.
  list_->clear();
  const bool manual = sortMode_ == kFolderSortManual;
  for (const FolderFile& file : files_) {
    // FolderRowDelegate paints from the roles set below, not from this text. Both carry the same
    // facts, so a new mark on a row has to be added in both places.
    QString text = QStringLiteral("📄 ") + (file.address.nodeTitle.isEmpty() ? QStringLiteral("未命名笔记") : file.address.nodeTitle);
    if (file.isPinned) text += QStringLiteral("  🔖");
    text += file.isLocal ? QStringLiteral("  💻") : QStringLiteral("  ☁");
    if (manual) text += QStringLiteral("  ⠿");
    auto* item = new QListWidgetItem(text, list_);
    item->setData(kRowTitle, file.address.nodeTitle.isEmpty() ? QStringLiteral("未命名笔记") : file.address.nodeTitle);
    item->setData(kRowPinned, file.isPinned);
    item->setData(kRowLocal, file.isLocal);
    item->setData(kRowManual, manual);
    item->setToolTip(file.isLocal ? QStringLiteral("本地磁盘工程") : QStringLiteral("云端同步文档"));
  }
}

// The label and the rows change together when the reload has finished, because only rebuild()
// writes them.
void FolderDetailPage::setSortMode(const QString& mode) {
  sortMode_ = mode;
  scope_.spawn(reload());
}

base::Task<> FolderDetailPage::reorder(int from, int to) {
  QPointer<FolderDetailPage> self(this);
  // The drag has moved the row in the widget only. The same move is made in files_ before anything
  // waits, so that a row number again leads to the right file.
  moveFolderFile(files_, from, to);
  // A drag in any order switches to the user's own: the order now on screen becomes the manual
  // one, and rebuild() adds the handles to the rows.
  sortMode_ = kFolderSortManual;
  rebuild();
  // The writes run to the end even when the page goes meanwhile.
  co_await storeManualOrder(*deps_.store, files_);
  (void)self;
}

// Where an opened map saves, keeps its cards and its bookmark: the note document at
// `address`, which follows a rename on save.
std::shared_ptr<notes::NoteDocumentStore> FolderDetailPage::keepInFolder(seams::MindMapEditorParams& p,
                                                                         notes::NoteAddress address, bool isNew) {
  // Without document stores p is left untouched: it gets no store, no card store and no bookmark
  // callback.
  if (!deps_.documents) return nullptr;
  notes::NoteDocumentOptions options;
  options.isNew = isNew;
  std::shared_ptr<notes::NoteDocumentStore> doc = deps_.documents->open(std::move(address), std::move(options));
  p.store = doc;
  if (deps_.cards) p.cardStore = deps_.cards->open(doc);
  // The callback below captures this pointer and the shared document but not the page, so it does
  // not depend on the page still existing.
  notes::StorageService* store = deps_.store;
  p.onToggleFavorite = [store, doc](bool bookmarked) -> base::Task<bool> {
    // The address is read when the bookmark is toggled, not when the map was opened, so a note
    // renamed in between is found under its new name.
    const notes::NoteAddress a = doc->address();
    base::Task<bool> toggling = store->toggleFavorite(a.bookTitle, a.chapterTitle, bookmarked, a.nodeTitle);
    co_return co_await std::move(toggling);
  };
  return doc;
}

// Returns the pushed page, or null when there is no editor, no way to push, or the editor could
// not be made. The page belongs to whoever push hands it to; the pointer is only a view of it.
QWidget* FolderDetailPage::openEditor(notes::NoteAddress address, std::optional<QString> content, bool pinned) {
  if (!deps_.editors || !deps_.push) {
    toast(seams::notAvailableYet(QStringLiteral("思维导图编辑器")), kit::ToastKind::Normal);
    return nullptr;
  }
  seams::MindMapEditorParams p;
  p.content = std::move(content);
  // The title is what the editor shows and is never empty; nodeTitle keeps the real one, even when
  // that is empty.
  p.title = address.nodeTitle.isEmpty() ? QStringLiteral("未命名") : address.nodeTitle;
  p.nodeTitle = address.nodeTitle;
  p.bookTitle = folder_;
  p.chapterTitle = address.chapterTitle;
  p.isFavorite = pinned;
  // The note the editor shows follows a rename on save.
  keepInFolder(p, address, false);
  // No "删除此机制推导图" here: an ordinary note is no sub-map.
  // A folder's map reviews the association cards of the whole folder.
  p.onOpenFlashcardReview = [this, book = address.bookTitle] {
    base::Json args{{"bookTitle", base::toStd(book)}};
    // A missing callback and a page name nobody registered end in the same message.
    if (!deps_.openPage || !deps_.openPage(seams::pages::kVokReview, std::move(args)))
      toast(seams::notAvailableYet(QStringLiteral("闪卡复习")), kit::ToastKind::Normal);
  };
  std::unique_ptr<QWidget> made = deps_.editors->createEditor(std::move(p));
  if (!made) return nullptr;
  QWidget* page = made.get();
  // The reload waits for the next turn of the event loop, so that the closing editor is completely
  // destroyed first. With this page as the context, both the connection and the timer lapse if the
  // page goes earlier.
  connect(page, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { scope_.spawn(reload()); }); });
  deps_.push(made.release());
  return page;
}

base::Task<> FolderDetailPage::open(int row) {
  QPointer<FolderDetailPage> self(this);
  if (row < 0 || row >= static_cast<int>(files_.size())) co_return;
  // A copy, not a reference: a reload during the wait below would replace the vector under it.
  const FolderFile file = files_[static_cast<std::size_t>(row)];
  const auto record = co_await deps_.store->loadContent(file.address.bookTitle, file.address.chapterTitle, file.address.nodeTitle);
  if (!self) co_return;
  // A note without a record goes on as an empty object, so the lookups below give an empty path
  // instead of failing.
  const Json r = record.value_or(Json::object());
  // "localFilePath" wins over "filePath"; with neither the path is empty.
  const QString path = notes::memberText(r, "localFilePath").value_or(notes::memberText(r, "filePath").value_or(QString()));
  // A file marked local but without a path is not opened from disk; it goes on below and opens by
  // its kind like a stored note.
  if (file.isLocal && !path.isEmpty()) {
    if (deps_.openLocalFile) co_await deps_.openLocalFile(this, path);
    else toast(seams::notAvailableYet(QStringLiteral("本地磁盘工程")), kit::ToastKind::Normal);
    if (self) co_await reload();
    co_return;
  }
  // The note opens as the kind it is: a map here, in its folder's editor; another kind (a
  // Word note, a question set) as its area registered it.
  engine::ui::NoteOpenRequest request{folder_, file.address.chapterTitle, file.address.nodeTitle, r, std::nullopt, QString(), this};
  // Without a registry the kind stays empty, which ends in the unknown-kind message below.
  const QString kind = deps_.types ? deps_.types->noteKindOf(request) : QString();
  if (kind == engine::ui::note_kinds::kMindMap) {
    openEditor(file.address, notes::mapPartText(r), file.isPinned);
    co_return;
  }
  if (kind.isEmpty()) {
    toast(engine::ui::unknownNoteKindMessage(file.address.nodeTitle), kit::ToastKind::Error);
    co_return;
  }
  // What was saved there shows in the list once it closed.
  request.closed = [self] {
    if (self) QTimer::singleShot(0, self.data(), [self] { self->scope_.spawn(self->reload()); });
  };
  // deps_.types needs no test here: a kind that is not empty can only have come from it.
  const engine::ui::NoteOpener* opener = deps_.types->noteOpener(kind);
  // The same message covers a kind with no opener and an opener that returned false.
  if (!opener || !(*opener)(request)) toast(seams::notAvailableYet(noteKindEntry(kind)), kit::ToastKind::Normal);
}

base::Task<> FolderDetailPage::togglePin(int row) {
  QPointer<FolderDetailPage> self(this);
  if (row < 0 || row >= static_cast<int>(files_.size())) co_return;
  const notes::NoteAddress a = files_[static_cast<std::size_t>(row)].address;
  // A failed write is logged and ends here, so the row keeps the pin it shows.
  try {
    co_await toggleNotePin(*deps_.store, a.bookTitle, a.chapterTitle, a.nodeTitle);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Toggle pin failed: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  if (self) co_await reload();
}

base::Task<> FolderDetailPage::renameFile(int row) {
  QPointer<FolderDetailPage> self(this);
  if (row < 0 || row >= static_cast<int>(files_.size())) co_return;
  const notes::NoteAddress a = files_[static_cast<std::size_t>(row)].address;
  const auto name = co_await askText(this, QStringLiteral("重命名"), QStringLiteral("输入新的名称"), a.nodeTitle,
                                     QStringLiteral("确定"));
  // Cancelling, an empty name and an unchanged name all end silently. The name is compared and
  // stored exactly as typed, without trimming.
  if (!self || !name || name->isEmpty() || *name == a.nodeTitle) co_return;
  // The new name comes before the old one. Both are plain strings, so swapping them would still
  // compile.
  const auto result = co_await deps_.store->renameContent(a.bookTitle, a.chapterTitle, *name, a.nodeTitle);
  if (!self) co_return;
  if (result == notes::RenameContentResult::success) {
    toast(QStringLiteral("重命名成功"), kit::ToastKind::Success);
    co_await reload();
  } else if (result == notes::RenameContentResult::conflict) {
    // After a conflict or a failure the list is not reloaded; the user can start the rename again
    // from the same row.
    toast(QStringLiteral("已存在名为「%1」的导图，请换一个名字").arg(*name), kit::ToastKind::Error);
  } else {
    toast(QStringLiteral("重命名失败，请重试"), kit::ToastKind::Error);
  }
}

base::Task<> FolderDetailPage::deleteFile(int row) {
  QPointer<FolderDetailPage> self(this);
  if (row < 0 || row >= static_cast<int>(files_.size())) co_return;
  const notes::NoteAddress a = files_[static_cast<std::size_t>(row)].address;
  const bool yes = co_await confirmAction(this, QStringLiteral("彻底删除"),
                                          QStringLiteral("您确定要彻底删除 \"%1\" 吗？此操作不可恢复。").arg(a.nodeTitle),
                                          QStringLiteral("删除"), true);
  if (!self || !yes) co_return;
  // Reached only after the user has confirmed; closing the dialog or leaving the page during the
  // question deletes nothing.
  co_await deps_.store->deleteMindMap(a.bookTitle, a.chapterTitle, a.nodeTitle);
  if (self) co_await reload();
}

QMenu* FolderDetailPage::rowMenu(int row) {
  if (!commands_ || row < 0 || row >= static_cast<int>(files_.size())) return nullptr;
  const bool pinned = files_[static_cast<std::size_t>(row)].isPinned;
  const QStringList ids = {QStringLiteral("folder_file_open_window"),
                           pinned ? QStringLiteral("folder_file_unpin") : QStringLiteral("folder_file_pin"),
                           QStringLiteral("folder_file_rename"), QStringLiteral("folder_file_delete")};
  // The commands take no row themselves: the callback puts this one into menuRow_, which their
  // conditions and actions read.
  return engine::ui::commandMenu(*commands_, ids, this, [this, row] { menuRow_ = row; });
}

// Asks for the settings, then takes one of two paths: a local map is pushed and the list reloaded
// straight away, while a map of this folder reloads the list when its page closes.
base::Task<> FolderDetailPage::createMap() {
  QPointer<FolderDetailPage> self(this);
  if (!deps_.askNewMap) co_return;
  const auto config = co_await deps_.askNewMap(this, folder_);
  if (!self || !config) co_return;
  if (config->isLocal) {
    const QString path = config->localFilePath.value_or(QString());
    if (path.isEmpty() || !deps_.makeNewMap) {
      toast(seams::notAvailableYet(QStringLiteral("纯本地工程")), kit::ToastKind::Normal);
      co_return;
    }
    // Only for the message at the end; the request is built from the config itself. A title of
    // nothing but spaces counts as missing and is replaced by the default.
    const QString localTitle = config->title.trimmed().isEmpty() ? mindmap::kNewLocalMapTitle : config->title.trimmed();
    std::unique_ptr<QWidget> page = co_await deps_.makeNewMap(mindmap::newMapRequest(*config));
    if (!self || !page || !deps_.push) co_return;
    deps_.push(page.release());
    co_await reload();
    // The reload was another wait, so the page is tested again before commands_ and the toast are
    // used.
    if (self) {
      // The key the user saves with; without one the sentence names none.
      const QString key = commands_ ? commands_->shortcutText(QStringLiteral("save_file")) : QString();
      const QString saveWith = key.isEmpty() ? QString() : QStringLiteral("按 %1 ").arg(key);
      toast(QStringLiteral("已创建纯本地工程「%1」，%2直接物理落盘 (0 字节上云)").arg(localTitle, saveWith),
            kit::ToastKind::Success);
    }
    co_return;
  }
  if (!deps_.makeNewMap || !deps_.push) co_return;
  engine::ui::NewDocumentRequest request = mindmap::newMapRequest(*config);
  // Normally this folder.
  if (request.folder.trimmed().isEmpty()) request.folder = folder_;
  std::unique_ptr<QWidget> page = co_await deps_.makeNewMap(std::move(request));
  if (!self || !page) co_return;
  // Connected while the pointer still owns the page, because release() in the push below empties
  // it. The reload is put off by a timer for the same reason as in openEditor().
  connect(page.get(), &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { scope_.spawn(reload()); }); });
  deps_.push(page.release());
}

base::Task<> FolderDetailPage::openCreateOptions() {
  QPointer<FolderDetailPage> self(this);
  // Without a dialog to choose from, the plus button leads straight to a new map.
  if (!deps_.askCreateChoice) {
    co_await createMap();
    co_return;
  }
  const auto choice = co_await deps_.askCreateChoice(this);
  if (!self || !choice) co_return;
  switch (*choice) {
    case mindmap::CreateMindMapChoice::newEmpty: co_await createMap(); break;
    case mindmap::CreateMindMapChoice::aiImport: co_await openImportPicker(); break;
    case mindmap::CreateMindMapChoice::openLocalQmind: co_await openLocalMapFile(); break;
  }
}

base::Task<> FolderDetailPage::openImportPicker() {
  if (!deps_.pickFile) co_return;
  const std::optional<QString> path = deps_.pickFile(this, importExtensions());
  if (!path || path->isEmpty()) co_return;
  const QString name = QFileInfo(*path).fileName();
  // The picked file is checked again, whatever the picker let through. Only the part after the
  // last dot counts, in lower case: "Report.PDF" gives "pdf" and passes, "notes.tar.gz" gives "gz"
  // and is refused.
  if (!importExtensions().contains(QFileInfo(*path).suffix().toLower())) {
    toast(QStringLiteral("暂不支持 .") + QFileInfo(*path).suffix() +
              QStringLiteral(" 格式，仅支持 PDF、Word (.docx)、PPT (.pptx)、Markdown、TXT、Excel 等文档"),
          kit::ToastKind::Warning);
    co_return;
  }
  if (!deps_.importDocument) {
    toast(seams::notAvailableYet(QStringLiteral("AI 导入文档")), kit::ToastKind::Normal);
    co_return;
  }
  // Nothing is reloaded here: the import runs in the background, and onImportsChanged() refreshes
  // the list once it has completed.
  deps_.importDocument(this, *path, name, folder_);
}

base::Task<> FolderDetailPage::openLocalMapFile() {
  if (!deps_.pickFile) co_return;
  std::optional<QString> path;
  // An exception from the picker is logged and ends the flow, whereas a cancelled choice ends it
  // below without a trace.
  try {
    path = deps_.pickFile(this, {QStringLiteral("qmind")});
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("选择本地思维簿失败: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  if (!path || path->isEmpty()) co_return;
  if (!deps_.openLocalFile) {
    toast(seams::notAvailableYet(QStringLiteral("本地思维簿")), kit::ToastKind::Normal);
    co_return;
  }
  // The list stays as it is: a local file is no note of this folder.
  if (!co_await deps_.openLocalFile(this, *path)) base::logLine(QStringLiteral("选择本地思维簿失败: ") + *path);
}

}  // namespace hz::library
