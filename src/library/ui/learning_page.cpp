/*
 * Builds the library tab, which shows either the folder list or the search results in one scrolled
 * column, and opens stored notes by their planned kind. User actions start coroutines in `scope_`.
 * These change the page's state (`folderList_`, `results_`, `prefs_`, `loading_`, `searchMode_`)
 * and then call `rebuild`, which throws away the cards and makes them anew from that state. The
 * page may be destroyed while a coroutine waits, so each one holds a QPointer to the page and
 * tests it before touching members again. Searches list rows first and read their records a page
 * at a time, and `resultGeneration_` tells a late completion that its rows have been replaced.
 */
#include "library/ui/learning_page.h"

#include "kit/ui/box_look.h"
#include "kit/ui/refresh_when_shown.h"

#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/ui/command_menu.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "library/core/note_opening.h"
#include "library/ui/library_dialogs.h"
#include "library/ui/library_ui.h"
#include "library/ui/pull_to_sync.h"
#include "library/ui/search_history_overlay.h"
#include "engine/ui/window_ui.h"
#include "seams/core/not_available.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::library {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Both quiz plans share one entry text, because the user knows them as one page.
const std::vector<HitKind>& hitKinds() {
  namespace kinds = engine::ui::note_kinds;
  static const std::vector<HitKind> all = {
      {OpenKind::quizPlayer, kinds::kQuizPlayer, QStringLiteral("导图练习题")},
      {OpenKind::quizSheet, kinds::kQuizSheet, QStringLiteral("导图练习题")},
      {OpenKind::flashcardReview, kinds::kFlashcardReview, QStringLiteral("闪卡复习")},
      {OpenKind::editor, kinds::kMindMap, QStringLiteral("思维导图编辑器")},
  };
  return all;
}

// The Word note is tested on its own because it has no row in the table. A kind found nowhere
// comes back unchanged, so the message still names something.
QString noteKindEntry(const QString& kind) {
  if (kind == engine::ui::note_kinds::kWordNote) return QStringLiteral("云端 Word 笔记");
  for (const HitKind& k : hitKinds())
    if (k.kind == kind) return k.entry;
  return kind;
}

// Works in two steps: the plan gives a kind, and the kind gives an opener. A null `types` is
// allowed and always ends in a failure message. In the result exactly one of the outcomes is
// filled in: the kind when an opener accepted the note, otherwise the text for the user.
StoredNoteOpening openStoredNote(const engine::ui::DocumentTypeRegistry* types, const engine::ui::NoteOpenRequest& request,
                                 const QString& category) {
  const OpenPlan plan = planOpening(request.record, category);
  QString kind;
  if (plan.kind == OpenKind::editor) {
    // The note's own kind: a map read-only at the topic found, a Word note in its editor.
    if (types) kind = types->noteKindOf(request);
    // Only the editor plan can end here: its kind comes from the registry, not from the table, so
    // a null registry or an unrecognised record leaves it empty.
    if (kind.isEmpty()) return {{}, engine::ui::unknownNoteKindMessage(request.nodeTitle)};
  } else {
    // Each plan has one row in the table, so at most one row matches. Were a plan listed twice,
    // the later row would win, as the loop does not stop at a match.
    for (const HitKind& k : hitKinds())
      if (k.plan == plan.kind) kind = k.kind;
  }
  const engine::ui::NoteOpener* opener = types ? types->noteOpener(kind) : nullptr;
  // An opener that returns false is treated like a missing one, and the user gets the same "not
  // available" message.
  if (opener && (*opener)(request)) return {kind, {}};
  return {{}, seams::notAvailableYet(noteKindEntry(kind))};
}

namespace {

// These strings are at once the keys compared with a hit's category and the labels of the filter
// menu, in menu order. `rebuild` compares the number chosen with 4, so a category added here must
// be counted there too.
const QStringList kAllCategories = {kCategoryMap, kCategoryQuestion, kCategoryQa, kCategoryCard};

// The text with every occurrence of the query (as typed, case ignored) marked.
QString highlightedHtml(const QString& text, const QString& query) {
  // This test also ends the loop below: an empty query would match at every position without
  // moving `from` forward. A query of blanks only is shown unmarked as well.
  if (query.trimmed().isEmpty()) return text.toHtmlEscaped();
  QString out;
  qsizetype from = 0;
  while (true) {
    // The search runs on the raw text and each piece is escaped afterwards, so a query cannot
    // match inside an entity. For "a<b" and the query "<", the pieces are "a", a marked "&lt;" and
    // "b".
    const qsizetype at = text.indexOf(query, from, Qt::CaseInsensitive);
    if (at < 0) break;
    out += text.mid(from, at - from).toHtmlEscaped();
    // The marked piece is cut from the text, not taken from the query, so the note's own upper and
    // lower case is kept.
    out += QStringLiteral("<span style=\"color:#E53935;background-color:rgba(255,235,59,77)\">") +
           text.mid(at, query.size()).toHtmlEscaped() + QStringLiteral("</span>");
    // Continues behind the match, so marks never overlap. In "Cell cell" the query "cell" matches
    // at 0 and 5, `from` becomes 4 and then 9, and the rest is empty. In "aaa" the query "aa"
    // marks the first two letters only.
    from = at + query.size();
  }
  return out + text.mid(from).toHtmlEscaped();
}

QString sortLabel(SortType s) {
  switch (s) {
    case SortType::newToOld: return QStringLiteral("从新到旧");
    case SortType::oldToNew: return QStringLiteral("从旧到新");
    case SortType::nameAsc: return QStringLiteral("按名称正序");
    case SortType::nameDesc: return QStringLiteral("按名称倒序");
  }
  // Reached only by a value outside the four enumerators, which gets an empty label.
  return {};
}

}  // namespace

// The folder store and the preferences must not be null, as the initialisers dereference both.
// They read `deps_` and not the parameter, which has been moved from by then. This relies on
// `deps_` being declared before the members built from it.
LearningPage::LearningPage(Deps deps, QWidget* parent)
    : QWidget(parent),
      deps_(std::move(deps)),
      folders_(deps_.folders),
      search_(std::make_unique<LibrarySearch>(*deps_.folders.store)),
      historyStore_(*deps_.folders.prefs),
      categories_(kAllCategories.begin(), kAllCategories.end()) {
  setObjectName(QStringLiteral("LearningPage"));
  // The page draws from its own `prefs_` and takes it afresh from `folders_` after each fetch and
  // pin change.
  prefs_ = folders_.prefs();
  if (deps_.commands) {
    commands_ = std::make_unique<engine::CommandScope>(*deps_.commands, QStringLiteral("learning_folders"));
    auto add = [this](auto&&... entry) {
      engine::ui::addMenuCommand(*commands_, std::forward<decltype(entry)>(entry)...);
    };
    // The menu commands take no argument and act on `menuEntry_`. Until a folder has been stored
    // there it is no JSON object, and the conditions below are false.
    auto chosen = [this] { return menuEntry_.is_object(); };
    auto pinned = [this] { return prefs_.pinned.contains(folderKey(menuEntry_)); };
    // Pin and unpin run the same toggle, and their conditions exclude each other, so just one of
    // them applies to a folder at a time.
    add("learning_folder_pin", QStringLiteral("置顶"), [chosen, pinned] { return chosen() && !pinned(); },
        [this] { togglePin(menuEntry_); });
    add("learning_folder_unpin", QStringLiteral("取消置顶"), [chosen, pinned] { return chosen() && pinned(); },
        [this] { togglePin(menuEntry_); });
    // The coroutine takes the entry by value, so a menu opened on another folder while the dialog
    // waits does not change which folder is renamed. Deletion works the same way.
    add("learning_folder_rename", QStringLiteral("重命名"), chosen, [this] { scope_.spawn(renameFolder(menuEntry_)); });
    add("learning_folder_delete", QStringLiteral("删除"), chosen, [this] { scope_.spawn(deleteFolder(menuEntry_)); });
  }
  const kit::KitStyle s = kit::styleFor(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("思维导图"), this);
  title->setObjectName(QStringLiteral("learningPageTitle"));
  QFont tf = kit::kitFont(s.fonts.body);
  tf.setPixelSize(22);
  tf.setBold(true);
  title->setFont(tf);
  column->addWidget(title);

  auto* searchRow = new QHBoxLayout();
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("librarySearchField"));
  field_->setPlaceholderText(QStringLiteral("搜索全部课件、导图、笔记..."));
  // Lets `eventFilter` see focus and mouse presses on the field, which is how the history opens
  // before anything is typed.
  field_->installEventFilter(this);
  auto* go = new QPushButton(QStringLiteral("搜索"), this);
  go->setObjectName(QStringLiteral("librarySearchButton"));
  searchRow->addWidget(field_, 1);
  searchRow->addWidget(go);
  column->addLayout(searchRow);
  field_->setMinimumHeight(38);
  go->setCursor(Qt::PointingHandCursor);
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    closeHistory();
    scope_.spawn(performSearch(field_->text()));
  });
  connect(go, &QPushButton::clicked, this, [this] {
    closeHistory();
    scope_.spawn(performSearch(field_->text()));
  });
  connect(field_, &QLineEdit::textChanged, this, &LearningPage::onTextChanged);

  // Folder mode head: the two toolbox cards and the sort.
  folderHead_ = new QWidget(this);
  auto* fh = new QVBoxLayout(folderHead_);
  fh->setContentsMargins(0, 0, 0, 0);
  for (const QString& entry : {QStringLiteral("学习工具集"), QStringLiteral("扩展工具集")}) {
    auto* card = new QPushButton(entry + QStringLiteral("  ›"), folderHead_);
    card->setFlat(true);
    card->setObjectName(entry == QStringLiteral("学习工具集") ? QStringLiteral("libraryToolbox") : QStringLiteral("libraryExtensions"));
    connect(card, &QPushButton::clicked, this, [this, entry] {
      const QString page = entry == QStringLiteral("学习工具集") ? kLearningToolboxPage : engine::ui::pages::kExtensionStore;
      // The tests run from left to right, so `openPage` is called only when it is set and the page
      // has a name. When it returns false the user gets the message instead of a click without
      // effect.
      if (page.isEmpty() || !deps_.openPage || !deps_.openPage(page, Json::object()))
        toast(seams::notAvailableYet(entry), kit::ToastKind::Normal);
    });
    fh->addWidget(card);
  }
  auto* headRow = new QHBoxLayout();
  auto* cloudTitle = new QLabel(QStringLiteral("云端文件夹"), folderHead_);
  kit::setFontWeight(cloudTitle, QFont::Bold);
  sortBox_ = new QComboBox(folderHead_);
  sortBox_->setObjectName(QStringLiteral("librarySort"));
  for (SortType t : {SortType::newToOld, SortType::oldToNew, SortType::nameAsc, SortType::nameDesc})
    sortBox_->addItem(sortLabel(t), static_cast<int>(t));
  // Uses the enum value as the row number, here and in `setSort`. That is right only while the
  // enum counts from 0 in the order the items were added above.
  sortBox_->setCurrentIndex(static_cast<int>(prefs_.sort));
  // `activated` comes from a choice by the user and not from `setCurrentIndex`, so `setSort` can
  // set the box without calling itself again.
  connect(sortBox_, &QComboBox::activated, this, [this](int i) { setSort(static_cast<SortType>(sortBox_->itemData(i).toInt())); });
  headRow->addWidget(cloudTitle);
  headRow->addStretch(1);
  headRow->addWidget(sortBox_);
  fh->addLayout(headRow);
  column->addWidget(folderHead_);

  // Search mode head: category filter and display condition.
  searchHead_ = new QWidget(this);
  auto* sh = new QHBoxLayout(searchHead_);
  sh->setContentsMargins(0, 0, 0, 0);
  filterButton_ = new QToolButton(searchHead_);
  filterButton_->setPopupMode(QToolButton::InstantPopup);
  auto* filterMenu = new QMenu(filterButton_);
  for (const QString& c : kAllCategories) {
    QAction* a = filterMenu->addAction(c);
    a->setCheckable(true);
    a->setChecked(true);
    connect(a, &QAction::toggled, this, [this, c](bool on) {
      // Works on a copy and hands it to `setCategories`, so the menu ticks, the set and the list
      // are all updated in one place.
      QSet<QString> next = categories_;
      if (on) next.insert(c);
      else next.remove(c);
      setCategories(next);
    });
  }
  filterMenu->addSeparator();
  filterMenu->addAction(QStringLiteral("全选"), this, [this] { setCategories({kAllCategories.begin(), kAllCategories.end()}); });
  filterMenu->addAction(QStringLiteral("全部取消"), this, [this] { setCategories({}); });
  filterButton_->setMenu(filterMenu);
  conditionBox_ = new QComboBox(searchHead_);
  // `setDisplayCondition` selects these by position, 0 for category and 1 for time, so the order
  // of the two items matters.
  conditionBox_->addItem(QStringLiteral("按分类"), QStringLiteral("category"));
  conditionBox_->addItem(QStringLiteral("按时间顺序"), QStringLiteral("time"));
  connect(conditionBox_, &QComboBox::activated, this,
          [this](int i) { setDisplayCondition(conditionBox_->itemData(i).toString()); });
  sh->addWidget(filterButton_);
  sh->addWidget(conditionBox_);
  sh->addStretch(1);
  column->addWidget(searchHead_);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget(scroll);
  holder->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  list_ = new QVBoxLayout(holder);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(8);
  empty_ = new QLabel(holder);
  empty_->setObjectName(QStringLiteral("libraryEmpty"));
  list_->addWidget(empty_);
  // The stretch must stay the last item: it keeps the cards at the top, and `makeCard` inserts
  // just before it.
  list_->addStretch(1);
  scroll->setWidget(holder);
  syncStatus_ = new QLabel(this);
  syncStatus_->setObjectName(QStringLiteral("librarySyncStatus"));
  syncStatus_->setWordWrap(true);
  kit::followTextColor(syncStatus_, [](const kit::KitStyle& st) { return st.colors.textCaption; });
  column->addWidget(syncStatus_);
  column->addWidget(scroll, 1);
  // More hit cards as the list nears its end.
  connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, scroll](int value) {
    // Loads more within one viewport height of the end. With a maximum of 2000 and a viewport of
    // 600, that is from a value of 1400 on.
    if (!searchMode_ || value < scroll->verticalScrollBar()->maximum() - scroll->viewport()->height()) return;
    if (static_cast<std::size_t>(shownHits_) >= resultOrder().size()) return;
    // The count may pass the number of hits: with 70 hits it goes 30, 60, 90. The loops that use
    // it therefore test the size of the order as well.
    shownHits_ += kHitPage;
    rebuild();
  });
  // The pull runs the sync only; the home frame refreshes the folders when it applied changes.
  pull_ = new PullToSync(scroll, syncStatus_, deps_.fullSync, this);

  newFolder_ = new QPushButton(QStringLiteral("新建云文件夹"), this);
  newFolder_->setObjectName(QStringLiteral("libraryNewFolder"));
  newFolder_->setCursor(Qt::PointingHandCursor);
  connect(newFolder_, &QPushButton::clicked, this, [this] { scope_.spawn(createFolder()); });
  column->addWidget(newFolder_, 0, Qt::AlignRight);
  // The theme's rounded field and filled buttons, as on the other pages, in the theme shown.
  {
    kit::BoxLook look;
    look.fill = [](const kit::KitStyle& st) { return st.colors.card; };
    look.text = [](const kit::KitStyle& st) { return st.colors.text; };
    look.border = [](const kit::KitStyle& st) { return st.colors.textFaint; };
    look.focusBorder = [](const kit::KitStyle& st) { return st.colors.primary; };
    look.radius = 18;
    look.padding = QMargins(16, 7, 16, 7);
    kit::useBoxLook(field_, look);
    field_->setFont(kit::kitFont(14));
  }
  for (QPushButton* b : {go, newFolder_}) {
    kit::BoxLook look;
    look.fill = [](const kit::KitStyle& st) { return st.colors.primary; };
    look.text = [](const kit::KitStyle& st) { return st.colors.onPrimary; };
    look.hoverFill = [](const kit::KitStyle& st) { return st.colors.primary.darker(112); };
    look.pressedFill = look.hoverFill;
    look.radius = 18;
    look.padding = QMargins(22, 8, 22, 8);
    kit::useBoxLook(b, look);
    b->setFont(kit::kitFont(14, 600));
  }

  rebuild();
  scope_.spawn(fetchFolders(false));
  // A book that notes stored elsewhere start or empty shows (or goes) without a pull.
  if (deps_.folders.store) {
    // The silent fetch keeps the present folders on screen until the new list is there, without
    // the loading text.
    auto* fresh = new kit::RefreshWhenShown(this, [this] { scope_.spawn(fetchFolders(true)); });
    connect(deps_.folders.store, &notes::StorageService::notesChanged, fresh, &kit::RefreshWhenShown::changed);
  }
}

// The overlay's callbacks hold a plain pointer to the page, so it must not outlive the page. The
// QPointer may be null by now, in which case the delete does nothing.
LearningPage::~LearningPage() {
  search_->cancel();
  // The history lies over the window, not inside the page.
  delete history_.data();
}

void LearningPage::toast(const QString& text, kit::ToastKind kind) {
  if (deps_.toast) deps_.toast(text, kind);
}

// The flag makes no difference: the reload is silent either way.
void LearningPage::refreshTab(bool) { scope_.spawn(fetchFolders(true)); }

// A failed fetch is logged and leaves the former `folderList_` in place, so the user keeps the
// last known folders. The loading state ends and `foldersShown` is emitted in both cases.
base::Task<> LearningPage::fetchFolders(bool silent) {
  QPointer<LearningPage> self(this);
  if (!silent) {
    loading_ = true;
    rebuild();
  }
  std::vector<Json> list;
  bool ok = true;
  try {
    list = co_await folders_.fetch();
  } catch (const std::exception& e) {
    ok = false;
    base::logLine(QStringLiteral("Error fetching/merging folders: ") + QString::fromUtf8(e.what()));
  }
  // After the wait the page may be gone, so this test must come before any member is used.
  if (!self) co_return;
  if (ok) folderList_ = std::move(list);
  prefs_ = folders_.prefs();
  loading_ = false;
  rebuild();
  Q_EMIT foldersShown();
}

void LearningPage::setSort(SortType sort) {
  prefs_.sort = sort;
  folders_.setSort(sort);
  sortBox_->setCurrentIndex(static_cast<int>(sort));
  rebuild();
}

void LearningPage::togglePin(const Json& entry) {
  folders_.togglePin(folderKey(entry));
  prefs_ = folders_.prefs();
  rebuild();
}

void LearningPage::setCategories(const QSet<QString>& categories) {
  categories_ = categories;
  for (QAction* a : filterButton_->menu()->actions()) {
    if (!a->isCheckable()) continue;
    // Without the blocker each changed tick would emit `toggled`, whose handler calls this method
    // again with a partly updated set. The separator and the two actions for all and none are not
    // checkable and are skipped above.
    QSignalBlocker block(a);
    a->setChecked(categories_.contains(a->text()));
  }
  rebuild();
}

void LearningPage::setDisplayCondition(const QString& condition) {
  displayCondition_ = condition;
  conditionBox_->setCurrentIndex(condition == QStringLiteral("time") ? 1 : 0);
  rebuild();
}

// Gives positions instead of copies, so that `completeShown` can write finished rows back to their
// places. Filtering never removes anything from `results_`, and a category ticked again brings its
// hits back without a new search.
std::vector<std::size_t> LearningPage::resultOrder() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < results_.size(); ++i)
    if (categories_.contains(results_[i].hit.category)) out.push_back(i);
  if (displayCondition_ == QStringLiteral("category")) {
    // Sorts by category rank and then by book title. The stable sort keeps the search's own order
    // among hits equal in both. Rows 0 (rank 2, book A), 1 (rank 1, book B) and 2 (rank 1, book A)
    // come out as 2, 1, 0.
    std::stable_sort(out.begin(), out.end(), [this](std::size_t x, std::size_t y) {
      const SearchHit& a = results_[x].hit;
      const SearchHit& b = results_[y].hit;
      const int ra = categoryRank(a.category), rb = categoryRank(b.category);
      return ra != rb ? ra < rb : a.bookTitle < b.bookTitle;
    });
  }
  return out;
}

std::vector<SearchHit> LearningPage::currentResults() const {
  std::vector<SearchHit> out;
  for (const std::size_t i : resultOrder()) out.push_back(results_[i].hit);
  return out;
}

// Reads the records of the incomplete rows among the first `shownHits_`. `wanted` and `rows` run
// in parallel: `wanted` remembers where each row sent out belongs in `results_`, because the
// filter or the order may change during the wait.
base::Task<> LearningPage::completeShown() {
  QPointer<LearningPage> self(this);
  const quint64 generation = resultGeneration_;
  const std::vector<std::size_t> order = resultOrder();
  std::vector<std::size_t> wanted;
  std::vector<SearchRow> rows;
  for (std::size_t k = 0; k < order.size() && k < static_cast<std::size_t>(shownHits_); ++k) {
    if (results_[order[k]].complete) continue;
    wanted.push_back(order[k]);
    rows.push_back(results_[order[k]]);
  }
  // Leaves before `completing_` is set, so having nothing to do cannot hold back a later
  // completion.
  if (rows.empty()) co_return;
  completing_ = true;
  std::vector<SearchRow> done;
  try {
    // Uses the query that produced the rows, since the text in the field may have changed
    // meanwhile. If this throws, `done` stays empty and the rows keep what they had.
    done = co_await search_->completed(resultQuery_, std::move(rows));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[LearningPage] 搜索失败: ") + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  // `resultGeneration_` goes up whenever `results_` is replaced or emptied. An unchanged number
  // therefore means that the positions in `wanted` are still valid.
  completing_ = false;
  // A newer search took over: its own rows are shown.
  if (generation != resultGeneration_) co_return;
  for (std::size_t k = 0; k < done.size() && k < wanted.size(); ++k) results_[wanted[k]] = std::move(done[k]);
  // A row that could not be read is shown with what it has rather than asked for again.
  for (const std::size_t i : wanted) results_[i].complete = true;
  // During `performSearch` the page is still loading, and that method rebuilds once itself when
  // the first page is ready.
  if (!loading_) rebuild();
}

QStringList LearningPage::folderTitles() const {
  QStringList out;
  // The button has no text of its own, as its title is a label inside it, so the name is read from
  // the property set by `rebuildFolders`.
  for (QPushButton* t : tiles_) out << t->property("display").toString();
  return out;
}

QList<QPushButton*> LearningPage::folderTiles() const { return tiles_; }

// Deletion waits for the event loop, so a card is not destroyed while one of its own signals is
// being delivered. The lists are emptied at once and never name a card that is on its way out.
void LearningPage::clearList() {
  for (QPushButton* w : tiles_) w->deleteLater();
  for (QPushButton* w : hitCards_) w->deleteLater();
  tiles_.clear();
  hitCards_.clear();
}

// Brings the whole page in line with the current state, so it has to be called after every change
// to the mode, the filter or the lists. Loading takes precedence over both modes: the old cards go
// and only the loading text is left.
void LearningPage::rebuild() {
  folderHead_->setVisible(!searchMode_);
  newFolder_->setVisible(!searchMode_);
  searchHead_->setVisible(searchMode_);
  const int n = static_cast<int>(categories_.size());
  // All four categories chosen reads as "all" and zero as "none". Any other number is shown
  // itself, so two chosen categories give "(2)".
  filterButton_->setText(n == 4 ? QStringLiteral("筛选条件: 全部")
                                : n == 0 ? QStringLiteral("筛选条件: 无") : QStringLiteral("筛选条件 (%1)").arg(n));
  clearList();
  if (loading_) {
    empty_->setText(QStringLiteral("加载中…"));
    empty_->show();
    return;
  }
  if (searchMode_) rebuildResults();
  else rebuildFolders();
}

// Both texts are shown as rich text, so callers must escape whatever comes from notes or folder
// names. An empty subtitle gives a lower card with a title only.
QPushButton* LearningPage::makeCard(const QString& titleHtml, const QString& subtitleHtml, unsigned colour) {
  auto* card = new QPushButton(empty_->parentWidget());
  card->setCursor(Qt::PointingHandCursor);
  card->setMinimumHeight(subtitleHtml.isEmpty() ? 52 : 84);
  const QColor c = QColor::fromRgba(colour);
  {
    kit::BoxLook look;
    look.border = kit::fixedColor(c);
    look.leftBorderWidth = 5;
    look.radius = 12;
    look.textLeft = true;
    look.padding = QMargins(8, 8, 8, 8);
    kit::useBoxLook(card, look);
  }
  auto* inner = new QVBoxLayout(card);
  inner->setContentsMargins(14, 6, 10, 6);
  // Cards lie on the page: their text takes the theme's text colour, light or dark.
  const kit::ColorPick textColour = [](const kit::KitStyle& st) { return st.colors.text; };
  auto* t = new QLabel(titleHtml, card);
  t->setTextFormat(Qt::RichText);
  kit::followTextColor(t, textColour);
  // The labels cover the button. Letting mouse events through them is what makes a click on the
  // text reach the card.
  t->setAttribute(Qt::WA_TransparentForMouseEvents);
  inner->addWidget(t);
  if (!subtitleHtml.isEmpty()) {
    auto* sub = new QLabel(subtitleHtml, card);
    sub->setTextFormat(Qt::RichText);
    sub->setWordWrap(true);
    kit::followTextColor(sub, textColour);
    sub->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(sub);
  }
  // Inserts before the closing stretch. With only the empty text and the stretch in the layout,
  // the count is 2 and the card goes in at 1. Later cards follow it in the order they are made.
  list_->insertWidget(list_->count() - 1, card);
  return card;
}

QMenu* LearningPage::folderMenu(const Json& entry) {
  if (!commands_) return nullptr;
  const bool pinned = prefs_.pinned.contains(folderKey(entry));
  const QStringList ids = {pinned ? QStringLiteral("learning_folder_unpin") : QStringLiteral("learning_folder_pin"),
                           QStringLiteral("learning_folder_rename"), QStringLiteral("learning_folder_delete")};
  // The callback puts this folder into `menuEntry_`, where the commands look for it. The entry is
  // captured by value, so the menu does not depend on a list that a fetch may replace.
  return engine::ui::commandMenu(*commands_, ids, this, [this, entry] { menuEntry_ = entry; });
}

void LearningPage::rebuildFolders() {
  // In folder mode the text in the search field filters the folders as it is typed, with no search
  // started.
  const auto shown = visibleFolders(folderList_, prefs_.pinned, prefs_.displayNames, prefs_.sort, field_->text());
  empty_->setText(QStringLiteral("此页面暂无课件或文件夹"));
  empty_->setVisible(shown.empty());
  const unsigned theme = kit::styleFor(this).colors.primary.rgba();
  for (const Json& entry : shown) {
    const QString display = displayNameOf(entry, prefs_.displayNames);
    const bool pinned = prefs_.pinned.contains(folderKey(entry));
    // Both values go into one `arg` call, which replaces the markers in a single pass. With
    // chained calls a folder name holding "%2" would be taken for a marker. The hit cards below do
    // the same.
    QPushButton* tile = makeCard(QStringLiteral("<b>📁 %1</b>%2").arg(display.toHtmlEscaped(), pinned ? QStringLiteral(" 📌") : QString()),
                                 QString(), theme);
    tile->setProperty("display", display);
    tile->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tile, &QPushButton::clicked, this, [this, entry] {
      if (!deps_.folderPage || !deps_.push) return;
      std::unique_ptr<QWidget> page = deps_.folderPage(folderName(entry));
      if (!page) return;
      // Must be connected before `release` empties the pointer. When the folder page goes, the
      // list is fetched again, as the folder may have changed in it. With `this` as context the
      // connection ends if the library page is destroyed first.
      connect(page.get(), &QObject::destroyed, this, [this] { refreshTab(false); });
      // Hands the bare pointer over: from here the receiver of `push` is responsible for the page.
      deps_.push(page.release());
    });
    connect(tile, &QWidget::customContextMenuRequested, this, [this, tile, entry](const QPoint& at) {
      if (QMenu* menu = folderMenu(entry)) menu->popup(tile->mapToGlobal(at));
    });
    tiles_ << tile;
  }
}

void LearningPage::rebuildResults() {
  const std::vector<std::size_t> order = resultOrder();
  empty_->setText(QStringLiteral("没有找到相关本地知识"));
  empty_->setVisible(order.empty());
  const QString q = field_->text();
  // The cards of the first rows in order, as far as they are complete; the rest are completed
  // (their records read) and shown as the list scrolls to its end.
  for (std::size_t k = 0; k < order.size() && k < static_cast<std::size_t>(shownHits_); ++k) {
    if (!results_[order[k]].complete) {
      // Drawing stops at the first incomplete row, so cards never appear out of order.
      // `completing_` keeps further rebuilds from asking for the same rows while a completion is
      // running, and that completion rebuilds the list when it is done.
      if (!completing_) scope_.spawn(completeShown());
      break;
    }
    const SearchHit& h = results_[order[k]].hit;
    QString title = h.bookTitle + QStringLiteral(" / ") + h.chapterTitle;
    if (h.category == kCategoryQuestion && h.matchedQuestionIndex)
      title += QStringLiteral(" / 第%1题").arg(*h.matchedQuestionIndex + 1);
    const QString colour = QColor::fromRgba(categoryColour(h.category)).name();
    QString body = QStringLiteral("<span style=\"color:%1\">节点: %2</span>").arg(colour, highlightedHtml(h.nodeTitle, q));
    // The question text gets its own line only when it says more than the node title already shown
    // above it.
    if (h.category == kCategoryQuestion && h.matchedNodeText != h.nodeTitle)
      body += QStringLiteral("<br>题目: ") + highlightedHtml(h.matchedNodeText, q);
    body += QStringLiteral("<br><small style=\"color:gray\">") + highlightedHtml(h.snippet, q) + QStringLiteral("</small>");
    QPushButton* card = makeCard(QStringLiteral("<b>%1</b> ☁ <span style=\"color:%2\">[%3]</span>")
                                     .arg(highlightedHtml(title, q), colour, h.category.toHtmlEscaped()),
                                 body, categoryColour(h.category));
    card->setToolTip(QStringLiteral("云端知识库"));
    // The hit is captured by value, because a new search may replace `results_` before the card is
    // clicked.
    connect(card, &QPushButton::clicked, this, [this, h] { scope_.spawn(openHit(h)); });
    hitCards_ << card;
  }
}

// A blank query leaves search mode and drops the hits. Otherwise the rows are listed, the first
// page of them is completed, and only then does the page switch to search mode.
base::Task<> LearningPage::performSearch(QString query) {
  QPointer<LearningPage> self(this);
  closeHistory();
  if (query.trimmed().isEmpty()) {
    searchMode_ = false;
    results_.clear();
    ++resultGeneration_;
    rebuild();
    co_return;
  }
  loading_ = true;
  rebuild();
  // Recorded before the search runs, so a query that fails or finds nothing is in the history too.
  historyStore_.add(query);
  // Without a value, the search was overtaken by a newer one and must not touch the page. An error
  // gives an empty list instead, so the page leaves the loading state and shows that nothing was
  // found.
  std::optional<std::vector<SearchRow>> hits;
  try {
    hits = co_await search_->list(query);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[LearningPage] 搜索失败: ") + QString::fromUtf8(e.what()));
    hits = std::vector<SearchRow>{};
  }
  // A newer search took over: it shows its own results.
  if (!self || !hits) co_return;
  // Raised along with the new rows, so a completion still waiting for the old ones drops its
  // answer and does not write into these.
  ++resultGeneration_;
  results_ = std::move(*hits);
  resultQuery_ = query;
  shownHits_ = kHitPage;
  completing_ = false;
  // The first page of hits is read before the list shows, so that it shows whole.
  co_await completeShown();
  if (!self) co_return;
  searchMode_ = true;
  loading_ = false;
  rebuild();
  Q_EMIT resultsShown();
}

// Takes the hit by value because it is used after the wait, when the card and the results may be
// gone. A missing record, a kind that cannot be opened and an exception each end in a message of
// their own.
base::Task<> LearningPage::openHit(SearchHit hit) {
  QPointer<LearningPage> self(this);
  toast(QStringLiteral("正在打开「%1」…").arg(hit.nodeTitle), kit::ToastKind::Normal);
  try {
    const auto record = co_await deps_.folders.store->loadContent(hit.bookTitle, hit.chapterTitle, hit.nodeTitle);
    if (!self) co_return;
    if (!record) {
      toast(QStringLiteral("无法加载笔记，未在本地找到。"), kit::ToastKind::Warning);
      co_return;
    }
    engine::ui::NoteOpenRequest request{hit.bookTitle, hit.chapterTitle, hit.nodeTitle, *record, hit.matchedQuestionIndex,
                                        hit.matchedNodeText, this};
    const StoredNoteOpening opening = openStoredNote(deps_.types, request, hit.category);
    // An empty `openedKind` is the sign of failure, and only then does `failure` hold a text.
    if (opening.openedKind.isEmpty()) toast(opening.failure, kit::ToastKind::Normal);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Error loading note: ") + QString::fromUtf8(e.what()));
    if (self) toast(QStringLiteral("加载笔记出错: ") + QString::fromUtf8(e.what()), kit::ToastKind::Error);
  }
}

base::Task<> LearningPage::createFolder() {
  QPointer<LearningPage> self(this);
  const auto name = co_await askText(this, QStringLiteral("新建云文件夹"), QStringLiteral("请输入文件夹名称 (如: 系统解剖学)"),
                                     QString(), QStringLiteral("创建"));
  // No value means the dialog gave no answer. An empty name is treated the same way, and the page
  // is left as it was.
  if (!self || !name || name->isEmpty()) co_return;
  loading_ = true;
  rebuild();
  if (co_await folders_.create(*name)) {
    // The page stays in the loading state until this fetch has finished, so the former list does
    // not flash up in between.
    if (self) co_await fetchFolders(false);
    co_return;
  }
  if (!self) co_return;
  loading_ = false;
  rebuild();
  toast(QStringLiteral("创建文件夹失败"), kit::ToastKind::Error);
}

base::Task<> LearningPage::renameFolder(Json entry) {
  QPointer<LearningPage> self(this);
  const QString display = displayNameOf(entry, prefs_.displayNames);
  const auto answer = co_await askText(this, QStringLiteral("重命名云文件夹"), QStringLiteral("请输入新名称"), display,
                                       QStringLiteral("保存"));
  // An unchanged name ends here as well, so no rename is sent for it.
  if (!self || !answer || answer->isEmpty() || *answer == display) co_return;
  loading_ = true;
  rebuild();
  const bool ok = co_await folders_.rename(display, folderKey(entry), folderName(entry), *answer, folderList_);
  if (!self) co_return;
  if (!ok) {
    // The fetch that would end the loading state does not run on this path, so it is ended here
    // and the former folders are drawn again.
    loading_ = false;
    rebuild();
    toast(QStringLiteral("云端重命名失败，请检查网络或稍后再试"), kit::ToastKind::Error);
    co_return;
  }
  toast(QStringLiteral("重命名成功"), kit::ToastKind::Success);
  co_await fetchFolders(false);
}

base::Task<> LearningPage::deleteFolder(Json entry) {
  QPointer<LearningPage> self(this);
  const QString display = displayNameOf(entry, prefs_.displayNames);
  // The question must name something: if the display name is blank, the folder's own name is used.
  // The label is only for the dialog, and the removal gets the untrimmed names.
  const QString label = display.trimmed().isEmpty() ? folderName(entry).trimmed() : display.trimmed();
  const bool yes = co_await confirmAction(
      this, QStringLiteral("删除确认"), QStringLiteral("确定要删除文件夹 \"%1\" 及其所有内容吗？此操作无法恢复。").arg(label),
      QStringLiteral("删除"), true);
  if (!self || !yes) co_return;
  loading_ = true;
  rebuild();
  try {
    const auto outcome = co_await folders_.remove(folderKey(entry), display, folderName(entry), folderList_);
    if (!self) co_return;
    // Any outcome other than `deleted` is reported as removed locally with the cloud not fully
    // answering. The list is fetched again in both cases.
    if (outcome == LibraryFolders::DeleteOutcome::deleted) toast(QStringLiteral("文件夹已删除"), kit::ToastKind::Success);
    else toast(QStringLiteral("本地内容已删除，云端未完全响应"), kit::ToastKind::Normal);
    co_await fetchFolders(false);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Error deleting folder: ") + QString::fromUtf8(e.what()));
    if (!self) co_return;
    loading_ = false;
    rebuild();
    toast(QStringLiteral("删除失败：") + QString::fromUtf8(e.what()), kit::ToastKind::Error);
  }
}

// Opens the history or refreshes the one already open. With no records, or while the page is
// hidden or the field has no width, it closes it instead.
void LearningPage::showHistory() {
  const QStringList records = historyStore_.records();
  if (records.isEmpty() || !isVisible() || field_->width() <= 0) {
    closeHistory();
    return;
  }
  if (!history_) {
    SearchHistoryOverlay::Actions a;
    a.pick = [this](const QString& entry) {
      {
        // Without the blocker `onTextChanged` would run for the text set here and filter the
        // folders by it just before the search starts.
        QSignalBlocker block(field_);
        field_->setText(entry);
      }
      closeHistory();
      scope_.spawn(performSearch(entry));
    };
    a.remove = [this](const QString& entry) {
      historyStore_.remove(entry);
      // Removing the last record closes the overlay, so an empty history is never left open.
      if (historyStore_.records().isEmpty()) closeHistory();
      else if (history_) history_->setRecords(historyStore_.records());
    };
    a.clear = [this] {
      historyStore_.clear();
      closeHistory();
    };
    a.dismiss = [this] {
      closeHistory();
      field_->clearFocus();
    };
    history_ = new SearchHistoryOverlay(field_, kit::overlayHost(this), std::move(a));
  }
  history_->setRecords(records);
  history_->show();
  history_->raise();
}

// The pointer is cleared before the overlay is hidden, so a call that comes in while hiding
// returns at once. Deletion is put off because the overlay's own callbacks end up here, and it
// must survive until they have returned.
void LearningPage::closeHistory() {
  if (!history_) return;
  SearchHistoryOverlay* overlay = history_.data();
  history_.clear();
  overlay->hide();
  overlay->deleteLater();
}

void LearningPage::hideEvent(QHideEvent* e) {
  // The overlay is not a child of the page, so hiding the page would leave it lying over the
  // window.
  closeHistory();
  QWidget::hideEvent(e);
}

// Typing filters the folders but leaves search results alone until a new search is started.
// Emptying the field ends search mode, and raising the generation makes a running completion drop
// its rows.
void LearningPage::onTextChanged(const QString& text) {
  if (!text.isEmpty()) {
    closeHistory();
    if (!searchMode_) rebuild();  // the folder filter follows the field
    return;
  }
  if (field_->hasFocus() && !historyStore_.records().isEmpty()) showHistory();
  if (searchMode_) {
    searchMode_ = false;
    results_.clear();
    ++resultGeneration_;
  }
  rebuild();
}

bool LearningPage::eventFilter(QObject* watched, QEvent* e) {
  // Mouse presses count too, because a click into a field that already has the focus brings no new
  // focus event.
  if (watched == field_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress)) {
    if (field_->text().isEmpty() && !historyStore_.records().isEmpty()) showHistory();
    else if (e->type() == QEvent::FocusIn) closeHistory();
  }
  // Nothing is swallowed: the field still gets the event and handles it as usual.
  return QWidget::eventFilter(watched, e);
}

}  // namespace hz::library
