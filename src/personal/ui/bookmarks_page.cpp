/*
 * Loads the bookmarks together with the notes, turns them into entries and draws one row for each.
 * A tap opens the entry by its type: a sub-map by its id, a main map through the note found for
 * it. Changing the star in the editor or closing a main map leads back to reload, so the list
 * follows what was stored. The loading and opening steps are coroutines, so they check after
 * waiting that the page still exists before they touch it.
 */
#include "personal/ui/bookmarks_page.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/settings_rows.h"
#include "kit/ui/widget_style.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "personal/ui/note_map_opening.h"
#include "personal/ui/settings_scaffold.h"
#include "seams/core/home_frame.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hz::personal {

namespace {

QLabel* bookmarkText(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  l->setFont(kit::kitFont(kit::FontSpec{14}));
  kit::followTextColor(l, [](const kit::KitStyle& s) { return s.colors.pageTextSecondary; });
  return l;
}

// Writes the star in two places: the bookmark by its id, then the favourite by the note's address.
// If either write throws, the error is logged, the result is false and the after callback is not
// run. An entry with the title T and no node is bookmarked under T.
base::Task<bool> toggleStar(notes::StorageService* store, BookmarkEntry e, bool on, std::function<void()> after) {
  try {
    base::Task<> marking = store->toggleBookmark(e.id, on, e.node.isEmpty() ? e.title : e.node, e.type);
    co_await std::move(marking);
    // The favourite needs a book to address the note, and sub-maps have none of these favourites,
    // so for them the bookmark alone is written.
    if (!e.book.isEmpty() && e.type != QLatin1String("submap")) {
      base::Task<bool> favourite = store->toggleFavorite(e.book, e.chapter, on, e.node);
      co_await std::move(favourite);
    }
  } catch (...) {
    base::logLine(QStringLiteral("[BookmarksPage] 收藏状态保存失败: ") + base::describeException(std::current_exception()));
    co_return false;
  }
  if (after) after();
  co_return true;
}

}  // namespace

BookmarksPage::BookmarksPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("BookmarksPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SettingsScaffold(QStringLiteral("我的收藏"), this);
  outer->addWidget(frame);
  QWidget* holder = frame->columnWidget();
  status_ = bookmarkText(QStringLiteral("正在加载…"), holder);
  status_->setObjectName(QStringLiteral("bookmarksStatus"));
  frame->column()->addWidget(status_);
  listHolder_ = new QWidget(holder);
  list_ = new QVBoxLayout(listHolder_);
  list_->setContentsMargins(0, 0, 0, 0);
  frame->column()->addWidget(listHolder_);
  frame->column()->addStretch(1);
  reload();
}

void BookmarksPage::reload() { engine_.spawn(load(), this); }

// A missing store or a failure in either read leaves built empty, and the entries of the previous
// load stay in place. The loaded signal is sent in those cases too, but not when the page is gone.
base::Task<> BookmarksPage::load() {
  QPointer<BookmarksPage> self(this);
  loading_ = true;
  auto* store = engine_.find<notes::StorageService>();
  std::optional<std::vector<BookmarkEntry>> built;
  if (store) {
    try {
      const base::Json marks = co_await store->syncBookmarksWithCloud();
      const std::vector<base::Json> notes = co_await store->loadAllValidNotes();
      built = bookmarkEntries(marks, notes);
    } catch (...) {
      base::logLine(QStringLiteral("加载收藏列表异常: ") + base::describeException(std::current_exception()));
    }
  }
  if (!self) co_return;
  if (built) entries_ = std::move(*built);
  // Must be cleared before redraw, which picks the status text by this flag.
  loading_ = false;
  redraw();
  Q_EMIT loaded();
}

void BookmarksPage::redraw() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    // Deleting the layout item does not delete its widget. The widget goes through deleteLater, so
    // it survives until control returns to the event loop, even when one of its own handlers led
    // here.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  auto* group = new kit::SettingsGroup(listHolder_);
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const BookmarkEntry& e = entries_[static_cast<size_t>(i)];
    const bool sub = e.type == QLatin1String("submap");
    const QString kind = sub ? QStringLiteral("机制推导子图") : QStringLiteral("学习界面主导图");
    kit::SettingsRow* row = group->addRow(e.title, e.book.isEmpty() ? kind : e.book + QStringLiteral(" · ") + kind);
    row->setObjectName(QStringLiteral("bookmark%1").arg(i));
    row->setChevron(true);
    // The row keeps an index, not an entry. That works because load replaces entries_ and redraws
    // without waiting in between.
    row->setAction([this, i] { open(i); });
    if (!e.book.isEmpty()) {
      auto* folder = new QPushButton(QStringLiteral("学科"), row);
      folder->setObjectName(QStringLiteral("openFolder"));
      folder->setToolTip(QStringLiteral("在学习界面打开该学科"));
      // A copy, because the reference e points into entries_, which a later load replaces.
      const QString book = e.book;
      connect(folder, &QPushButton::clicked, this, [this, book] {
        auto* ref = engine_.find<seams::HomeFrameRef>();
        seams::HomeFrame* home = ref ? ref->current() : nullptr;
        if (!home) return;
        if (auto* frame = findChild<SettingsScaffold*>()) frame->goBack();
        home->navigateToLearningFolder(book);
      });
      row->setTrailingControl(folder);
    }
  }
  list_->addWidget(group);
  group->setVisible(!entries_.empty());
  // Three cases: loading, an empty list with a hint, or rows with no text. With three entries
  // loaded the text is empty, and the next statement hides the label.
  status_->setText(loading_ ? QStringLiteral("正在加载…")
                            : entries_.empty() ? QStringLiteral("暂无收藏导图\n在学习界面浏览或编辑导图时，点击星标即可快速收藏")
                                               : QString());
  status_->setVisible(!status_->text().isEmpty());
}

void BookmarksPage::open(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  engine_.spawn(openEntry(entries_[static_cast<size_t>(index)]), this);
}

// Takes the entry by value, so a reload that replaces entries_ during one of the waits does not
// disturb it.
base::Task<> BookmarksPage::openEntry(BookmarkEntry e) {
  QPointer<BookmarksPage> self(this);
  auto* store = engine_.find<notes::StorageService>();
  if (!store) co_return;
  if (e.type == QLatin1String("submap")) {
    std::optional<QString> doc;
    try {
      doc = co_await store->loadSubMap(e.id);
    } catch (...) {
    }
    if (!self) co_return;
    if (!doc || doc->trimmed().isEmpty()) {
      ui_.showToast(QStringLiteral("暂未找到该机制推导数据"), kit::ToastKind::Warning);
      co_return;
    }
    auto* editors = engine_.find<seams::MindMapEditorSeam>();
    if (!editors) co_return;
    seams::MindMapEditorParams p;
    p.content = *doc;
    p.title = e.title;
    p.themeColor = QColor(Qt::darkBlue);
    p.isFavorite = true;
    if (auto* documents = notes::NoteDocuments::of(engine_)) p.store = documents->openSubMap(e.id);
    // The editor may call this after the page has closed, so the page is reached only through the
    // guarded pointer. The lambda is no coroutine itself: it returns the task of toggleStar, which
    // holds its own copies of the arguments.
    p.onToggleFavorite = [store, e, self](bool on) -> base::Task<bool> {
      return toggleStar(store, e, on, [self] {
        if (self) self->reload();
      });
    };
    if (std::unique_ptr<QWidget> page = editors->createEditor(std::move(p))) ui_.pushNear(this, page.release());
    co_return;
  }
  // The note of a main map: by its address, else the first one with its node or book.
  QString node = e.node.isEmpty() ? e.title : e.node;
  std::optional<base::Json> record;
  try {
    if (!e.book.isEmpty()) {
      // Tries the tolerant search first and the plain address second. The scan over the loaded
      // notes below runs only when both find nothing or the entry has no book.
      record = co_await store->findNoteSmart(e.book, e.chapter, node);
      if (!record) record = co_await store->loadContent(e.book, e.chapter, node);
    }
    if (!record) {
      const std::vector<base::Json> notes = co_await store->loadAllValidNotes();
      for (const base::Json& n : notes)
        if (base::jsonString(n, "nodeTitle") == node || (!e.book.isEmpty() && base::jsonString(n, "bookTitle") == e.book)) {
          record = n;
          break;
        }
    }
  } catch (...) {
  }
  if (!self) co_return;
  NoteMapTarget t;
  t.book = e.book;
  t.chapter = e.chapter;
  t.node = node;
  t.title = node;
  if (record && record->is_object()) {
    // The found note decides where a save goes.
    if (t.book.isEmpty()) {
      t.book = base::jsonString(*record, "bookTitle");
      t.chapter = base::jsonString(*record, "chapterTitle");
      t.node = base::jsonString(*record, "nodeTitle", node);
    }
    // A record with a ravel part gives that part as the map text; a record without one is passed
    // on whole, as JSON text.
    t.mapText = record->contains("ravel") ? base::jsonValueText((*record)["ravel"]) : QString::fromStdString(record->dump());
  }
  t.isFavorite = true;
  notes::StorageService* s = store;
  // Keeps the bookmark's id and type but takes the address resolved above. For an entry without a
  // book whose note was found in book A, star.book becomes A, so toggleStar also updates the
  // favourite, which it would skip for an empty book.
  BookmarkEntry star = e;
  star.book = t.book;
  star.chapter = t.chapter;
  star.node = t.node;
  t.onToggleFavorite = [s, star, self](bool on) -> base::Task<bool> {
    return toggleStar(s, star, on, [self] {
      if (self) self->reload();
    });
  };
  t.onClosed = [self] {
    if (self) self->reload();
  };
  base::Task<bool> opening = openNoteMap(engine_, ui_, this, std::move(t));
  co_await std::move(opening);
}

}  // namespace hz::personal
