/*
 * Shows the account's mind-map notes as rows of buttons and opens them in an editor page or a
 * window of their own. Being shown, a tab refresh and the closing of an editor each start a
 * reload, which replaces the entries, rebuilds the rows and emits listed. A click loads the note's
 * text first and then pushes an editor on it. This work runs as coroutines spawned on the page's
 * scope; since the page can go while one waits, a guarded pointer is tested before members are
 * used again in reload, open and createMap.
 */
#include "mindmap/area_ui/learning_notes_page.h"

#include "base/log.h"
#include "kit/ui/widget_style.h"
#include "notes/core/note_document_store.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace hz::mindmap {

LearningNotesPage::LearningNotesPage(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("LearningNotesPage"));
  const kit::KitStyle s = kit::styleFor(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);
  auto* head = new QHBoxLayout();
  auto* title = new QLabel(QStringLiteral("学习"), this);
  title->setTextFormat(Qt::PlainText);
  QFont f = kit::kitFont(s.fonts.body);
  f.setPixelSize(22);
  f.setBold(true);
  title->setFont(f);
  head->addWidget(title);
  head->addStretch(1);
  new_ = new QPushButton(QStringLiteral("新建"), this);
  new_->setToolTip(QStringLiteral("新建思维导图"));
  connect(new_, &QAbstractButton::clicked, this, [this] { scope_.spawn(createMap()); });
  head->addWidget(new_);
  // Without the callback the button is never made and import_ stays null, which applyColours
  // allows for.
  if (deps_.importDocument) {
    import_ = new QPushButton(QStringLiteral("导入"), this);
    import_->setToolTip(QStringLiteral("导入文档"));
    connect(import_, &QAbstractButton::clicked, this, [this] { deps_.importDocument(this); });
    head->addWidget(import_);
  }
  column->addLayout(head);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget(scroll);
  list_ = new QVBoxLayout(holder);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(6);
  empty_ = new QLabel(QStringLiteral("还没有思维导图笔记"), holder);
  empty_->setTextFormat(Qt::PlainText);
  list_->addWidget(empty_);
  // The stretch stays the last item of the layout and keeps the rows at the top; rebuildRows
  // counts on it when it inserts.
  list_->addStretch(1);
  scroll->setWidget(holder);
  // The list lies on the page's own background: a filled viewport or holder would paint the
  // window colour over it (a black box in the dark theme).
  holder->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  applyColours();
}

void LearningNotesPage::applyColours() {
  // A change event can arrive while the constructor is still building, before the buttons exist.
  if (!new_) return;
  const QColor text = kit::styleFor(this).colors.text;
  for (QAbstractButton* r : rows_) {
    QPalette pal = r->palette();
    pal.setColor(QPalette::ButtonText, text);
    r->setPalette(pal);
  }
  // The theme colour on the button's fill, as far from it as text needs.
  for (QAbstractButton* b : {new_, import_}) {
    if (!b) continue;
    QPalette pal = b->palette();
    // Both colours are read from the page's palette and not from the button's, which holds the
    // result of the last call. Each pass so starts from the theme colour again and adjustments do
    // not pile up.
    pal.setColor(QPalette::ButtonText,
                 kit::readableOn(palette().color(QPalette::ButtonText), palette().color(QPalette::Button)));
    b->setPalette(pal);
  }
}

void LearningNotesPage::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // A new parent can bring another inherited palette, so it counts like a change of theme.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange) applyColours();
}

void LearningNotesPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Shown again (an editor or another page over it is gone): notes may have come meanwhile,
  // from an import or another window.
  if (e->spontaneous()) return;
  // Spontaneous shows come from the window system, such as a minimised window being restored, and
  // do not read the list again.
  scope_.spawn(reload());
}

void LearningNotesPage::refreshTab(bool) { scope_.spawn(reload()); }

base::Task<> LearningNotesPage::reload() {
  QPointer<LearningNotesPage> self(this);
  std::vector<LearningNoteEntry> found;
  try {
    if (deps_.listNotes) found = co_await deps_.listNotes();
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[LearningNotes] 笔记列表读取失败: ") + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  // Entries and rows are replaced together with no suspension between them, because a row finds
  // its note by its index in entries_.
  entries_ = std::move(found);
  rebuildRows();
  Q_EMIT listed();
}

void LearningNotesPage::rebuildRows() {
  // Deletion is put off to the event loop, so that a row still handling an event is not destroyed
  // under it.
  for (QAbstractButton* r : rows_) r->deleteLater();
  rows_.clear();
  empty_->setVisible(entries_.empty());
  for (size_t i = 0; i < entries_.size(); ++i) {
    const LearningNoteEntry& n = entries_[i];
    QString label = n.node;
    if (!n.book.isEmpty()) label = n.book + QStringLiteral(" / ") + label;
    auto* row = new QPushButton(label, empty_->parentWidget());
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    connect(row, &QAbstractButton::clicked, this, [this, i] {
      // The index is looked up at the click; the check keeps a row of an older, longer list from
      // reading past the end.
      if (i < entries_.size()) scope_.spawn(open(entries_[i]));
    });
    if (deps_.windows) {
      row->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(row, &QWidget::customContextMenuRequested, this, [this, row, i](const QPoint& at) {
        if (QMenu* menu = rowMenu(static_cast<int>(i))) menu->popup(row->mapToGlobal(at));
      });
    }
    // Inserts just ahead of the stretch. With only the empty label and the stretch, count() is 2
    // and the first row goes to index 1, the next to 2.
    list_->insertWidget(list_->count() - 1, row);
    rows_ << row;
  }
  applyColours();
}

QWidget* LearningNotesPage::openEditor(const LearningNoteEntry& entry, std::optional<QString> content) {
  if (!deps_.editors) {
    base::logLine(QStringLiteral("[LearningNotes] 思维导图编辑器不可用: ") + entry.node);
    return nullptr;
  }
  seams::MindMapEditorParams p;
  p.content = std::move(content);
  p.title = entry.node;
  p.nodeTitle = entry.node;
  p.bookTitle = entry.book;
  p.chapterTitle = entry.chapter;
  // Without a document store the editor still opens, but p.store stays unset.
  if (deps_.documents) p.store = deps_.documents->open(notes::NoteAddress{entry.book, entry.chapter, entry.node});
  std::unique_ptr<QWidget> made = deps_.editors->createEditor(std::move(p));
  // An editor made with nowhere to push it is destroyed here by its unique_ptr.
  if (!made || !deps_.push) return nullptr;
  QWidget* page = made.get();
  // The list shows what the page stored once it is left (later: the list may be going too).
  connect(page, &QObject::destroyed, this, [this] {
    // Both connection and timer have this page as context, so neither fires once it is gone.
    QTimer::singleShot(0, this, [this] { scope_.spawn(reload()); });
  });
  deps_.push(made.release());
  return page;
}

// The entry is taken by value: a reload during the wait may replace entries_, and a reference into
// it would dangle.
base::Task<> LearningNotesPage::open(LearningNoteEntry entry) {
  QPointer<LearningNotesPage> self(this);
  std::optional<QString> content;
  try {
    if (deps_.store) content = co_await deps_.store->loadRavel(entry.book, entry.chapter, entry.node);
  } catch (const std::exception& e) {
    // A note that cannot be read is not opened: an empty map saved over it would lose it.
    if (self && deps_.toast) deps_.toast(QStringLiteral("打开笔记失败: ") + QString::fromUtf8(e.what()), true);
    co_return;
  }
  if (!self) co_return;
  openEditor(entry, std::move(content));
}

QMenu* LearningNotesPage::rowMenu(int row) {
  if (!deps_.windows || row < 0 || row >= static_cast<int>(entries_.size())) return nullptr;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // A copy, since the list may be reloaded while the menu is open.
  const LearningNoteEntry entry = entries_[static_cast<size_t>(row)];
  menu->addAction(QStringLiteral("在新窗口打开"), this, [this, entry] {
    // The wrapper drops the bool result. Page and entry are parameters, not captures, because a
    // coroutine's frame keeps its parameters, while captures would die with this temporary lambda.
    scope_.spawn([](LearningNotesPage* self, LearningNoteEntry e) -> base::Task<> {
      co_await self->openInNewWindow(std::move(e));
    }(this, entry));
  });
  return menu;
}

base::Task<bool> LearningNotesPage::openInNewWindow(LearningNoteEntry entry) {
  if (!deps_.windows) co_return false;
  std::optional<QString> content;
  try {
    if (deps_.store) content = co_await deps_.store->loadRavel(entry.book, entry.chapter, entry.node);
  } catch (const std::exception& e) {
    // The window reads the note itself; a failed read here only means no text is handed over.
    base::logLine(QStringLiteral("[LearningNotes] 笔记读取失败: ") + QString::fromUtf8(e.what()));
  }
  const QString chapter = entry.chapter;
  co_return co_await deps_.windows->openMindMapInNewWindow(entry.node, entry.book, chapter, entry.node,
                                                           std::move(content), std::nullopt, false);
}

base::Task<> LearningNotesPage::createMap() {
  QPointer<LearningNotesPage> self(this);
  if (!deps_.newDocument) co_return;
  std::optional<NewDocumentMade> made = co_await deps_.newDocument(this);
  // All is tested before the release below: on an early return the page made is still owned by the
  // result and is destroyed with it.
  if (!self || !made || !made->page || !deps_.push) co_return;
  // The list reads what was stored once the page is left (it shows again).
  deps_.push(made->page.release());
}

}  // namespace hz::mindmap
