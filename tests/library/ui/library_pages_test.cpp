// The library tab and a folder page as real widgets: what they list, a search and the hit
// it opens, the folder page's orders and its empty state.
#include "engine/command_registry.h"
#include "library/ui/folder_detail_page.h"
#include "library/ui/learning_page.h"

#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "support/note_kind_claims.h"
#include "platform/preference_store.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <memory>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::library;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// Records what an opener asks of the editor.
class RecordingEditors : public hz::seams::MindMapEditorSeam {
 public:
  std::unique_ptr<QWidget> createEditor(hz::seams::MindMapEditorParams p) override {
    params.push_back(std::move(p));
    return std::make_unique<QWidget>();
  }
  std::vector<hz::seams::MindMapEditorParams> params;
};

void saveMap(hz::notes::StorageService& s, const QString& book, const QString& node, const QString& topic) {
  hz::notes::NoteContent c;
  c.ravel = hz::base::toStd(QStringLiteral(R"({"rootNode":{"id":"r","text":"%1","children":[{"id":"t","text":"%2"}]}})").arg(node, topic));
  c.hasRavel = true;
  awaitTask(s.saveContent(book, QString(), node, c));
}

struct Pages {
  Pages() {
    hz::test::claimStoredNotes(types);
    types.addNoteKind(hz::engine::ui::note_kinds::kMindMap, [this](const hz::engine::ui::NoteOpenRequest& r) {
      mapsAsked.push_back(r);
      return true;
    });
  }
  hz::test::NotesFixture f;
  RecordingEditors editors;
  // The window's document kinds, here with the map kind only.
  hz::engine::ui::DocumentTypeRegistry types;
  std::vector<hz::engine::ui::NoteOpenRequest> mapsAsked;
  std::vector<QWidget*> pushed;
  QStringList toasts;

  LearningPage::Deps learningDeps() {
    LearningPage::Deps d;
    d.folders.store = &f.store();
    d.folders.cloud = &f.cloud();
    d.folders.prefs = &f.prefs();
    d.commands = &f.engine().get<hz::engine::CommandRegistry>();
    d.types = &types;
    d.push = [this](QWidget* w) { pushed.push_back(w); };
    d.toast = [this](const QString& t, hz::kit::ToastKind) { toasts << t; };
    return d;
  }
  FolderDetailPage::Deps folderDeps() {
    FolderDetailPage::Deps d;
    d.commands = &f.engine().get<hz::engine::CommandRegistry>();
    d.store = &f.store();
    d.documents = &f.engine().get<hz::notes::NoteDocuments>();
    d.editors = &editors;
    d.types = &types;
    d.push = [this](QWidget* w) { pushed.push_back(w); };
    d.toast = [this](const QString& t, hz::kit::ToastKind) { toasts << t; };
    return d;
  }
  ~Pages() {
    for (QWidget* w : pushed) delete w;
  }
};

}  // namespace

TEST(LibraryPages, FoldersSearchAndOpeningTheHit) {
  Pages p;
  saveMap(p.f.store(), "内科", "心衰", "心力衰竭的治疗");
  saveMap(p.f.store(), "外科", "阑尾", "阑尾炎");
  saveMap(p.f.store(), "temp", "x", "y");
  p.f.prefs().setString(QStringLiteral("global_sort_preference"), QStringLiteral("nameDesc"));
  LearningPage page(p.learningDeps());
  page.resize(430, 800);
  page.show();
  ASSERT_TRUE(hz::test::waitUntil([&] { return !page.folderTitles().isEmpty(); }, 5000));
  auto* title = page.findChild<QLabel*>(QStringLiteral("learningPageTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("思维导图"));
  // Nobody signed in: the local books, system names hidden, in the stored order.
  EXPECT_EQ(page.folderTitles(), (QStringList{"外科", "内科"}));

  page.searchField()->setText(QStringLiteral("衰竭"));
  QTest::keyClick(page.searchField(), Qt::Key_Return);
  ASSERT_TRUE(hz::test::waitUntil([&] { return page.searchMode(); }, 5000));
  EXPECT_TRUE(page.searchMode());
  ASSERT_EQ(page.hitCards().size(), 1);
  EXPECT_TRUE(page.folderTiles().isEmpty());
  page.hitCards().front()->click();
  hz::test::waitUntil([&] { return static_cast<int>(p.mapsAsked.size()) == 1; }, 5000);
  ASSERT_EQ(static_cast<int>(p.mapsAsked.size()), 1);
  const auto& opened = p.mapsAsked.front();
  EXPECT_EQ(opened.focusText, QStringLiteral("心力衰竭的治疗"));
  EXPECT_EQ(opened.bookTitle, QStringLiteral("内科"));
  EXPECT_EQ(opened.nodeTitle, QStringLiteral("心衰"));
  EXPECT_TRUE(opened.record.contains("ravel")) << "the stored record goes with it";
  EXPECT_EQ(opened.from.data(), &page);
  EXPECT_EQ(p.toasts, QStringList{QStringLiteral("正在打开「心衰」…")});

  // The filter at none shows nothing; clearing the field leaves search mode.
  page.setCategories({});
  EXPECT_TRUE(page.hitCards().isEmpty());
  EXPECT_EQ(page.emptyText()->text(), QStringLiteral("没有找到相关本地知识"));
  page.searchField()->clear();
  EXPECT_FALSE(page.searchMode());
  EXPECT_EQ(page.folderTitles(), (QStringList{"外科", "内科"}));
  // The query went into the history, shown when the empty field is focused.
  page.searchField()->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(hz::library::SearchHistory(p.f.prefs()).records(), QStringList{"衰竭"});
}

// The search history lies over the page under the empty, focused field: a panel as wide as
// the field with its head (搜索历史, 清空) and one row per query, newest first, each with its
// own delete; a row searches its query; a press outside the panel closes it.
TEST(LibraryPages, SearchHistoryIsAPanelUnderTheField) {
  Pages p;
  saveMap(p.f.store(), "内科", "心衰", "心力衰竭的治疗");
  LearningPage page(p.learningDeps());
  page.resize(480, 800);
  page.show();
  page.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  ASSERT_TRUE(hz::test::waitUntil([&] { return !page.folderTiles().isEmpty(); }, 5000));
  for (const char* q : {"衰竭", "心衰"}) {
    QSignalSpy shown(&page, &LearningPage::resultsShown);
    page.searchField()->setText(QString::fromUtf8(q));
    QTest::keyClick(page.searchField(), Qt::Key_Return);
    ASSERT_TRUE(hz::test::waitUntil([&] { return shown.count() > 0; }, 5000));
  }
  page.searchField()->clear();
  ASSERT_TRUE(hz::test::waitUntil([&] { return !page.folderTiles().isEmpty(); }, 5000));
  QPushButton* tile = page.folderTiles().front();
  auto panel = [&] {
    QWidget* w = page.window()->findChild<QWidget*>(QStringLiteral("librarySearchHistoryPanel"));
    return w && w->isVisible() ? w : nullptr;
  };
  auto rows = [&] {
    QStringList out;
    if (QWidget* w = panel())
      for (QWidget* r : w->findChildren<QWidget*>(QStringLiteral("librarySearchHistoryRow")))
        if (r->isVisible()) out << r->property("entry").toString();
    return out;
  };
  auto open = [&] {
    page.searchField()->clearFocus();
    QApplication::processEvents();
    page.searchField()->setFocus();
    ASSERT_TRUE(hz::test::waitUntil([&] { return panel() != nullptr; }, 2000));
  };
  ASSERT_NO_FATAL_FAILURE(open());
  QWidget* w = panel();
  QLineEdit* field = page.searchField();
  const QRect fieldBox(w->parentWidget()->mapFromGlobal(field->mapToGlobal(QPoint(0, 0))), field->size());
  // The card (inside the panel's shadow margins) starts 8 below the field, as wide as it.
  EXPECT_EQ(w->geometry().top() + 2, fieldBox.bottom() + 1 + 8);
  EXPECT_EQ(w->geometry().width() - 12, fieldBox.width());
  EXPECT_LE(w->geometry().height() - 12, 260);
  auto* head = w->findChild<QLabel*>(QStringLiteral("librarySearchHistoryTitle"));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->text(), QStringLiteral("搜索历史"));
  auto* clear = w->findChild<QAbstractButton*>(QStringLiteral("librarySearchHistoryClear"));
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->text(), QStringLiteral("清空"));
  EXPECT_EQ(rows(), (QStringList{"心衰", "衰竭"}));
  const QPoint tileAt = tile->mapTo(&page, QPoint(0, 0));

  // A row's own delete takes that query only.
  QAbstractButton* del = nullptr;
  for (QWidget* r : w->findChildren<QWidget*>(QStringLiteral("librarySearchHistoryRow")))
    if (r->isVisible() && r->property("entry").toString() == QStringLiteral("衰竭"))
      del = r->findChild<QAbstractButton*>(QStringLiteral("librarySearchHistoryDelete"));
  ASSERT_TRUE(del);
  QTest::mouseClick(del, Qt::LeftButton);
  ASSERT_TRUE(hz::test::waitUntil([&] { return rows() == QStringList{"心衰"}; }, 2000));
  EXPECT_EQ(SearchHistory(p.f.prefs()).records(), QStringList{"心衰"});

  // A press outside the panel closes it and takes the focus from the field.
  QTest::mouseClick(w->parentWidget(), Qt::LeftButton, {}, QPoint(w->parentWidget()->width() / 2, w->parentWidget()->height() - 20));
  ASSERT_TRUE(hz::test::waitUntil([&] { return panel() == nullptr; }, 2000));
  EXPECT_FALSE(field->hasFocus());
  // It lay over the page: the folder list stays where it was when it goes.
  QApplication::processEvents();
  EXPECT_EQ(tile->mapTo(&page, QPoint(0, 0)), tileAt);

  // A row searches its query.
  ASSERT_NO_FATAL_FAILURE(open());
  QWidget* row = nullptr;
  for (QWidget* r : panel()->findChildren<QWidget*>(QStringLiteral("librarySearchHistoryRow")))
    if (r->isVisible()) row = r;
  ASSERT_TRUE(row);
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 3, row->height() / 2));
  ASSERT_TRUE(hz::test::waitUntil([&] { return page.searchMode(); }, 5000));
  EXPECT_EQ(field->text(), QStringLiteral("心衰"));
  EXPECT_EQ(panel(), nullptr);

  // 清空 empties the history and closes the panel.
  field->clear();
  ASSERT_NO_FATAL_FAILURE(open());
  QTest::mouseClick(panel()->findChild<QAbstractButton*>(QStringLiteral("librarySearchHistoryClear")), Qt::LeftButton);
  ASSERT_TRUE(hz::test::waitUntil([&] { return panel() == nullptr; }, 2000));
  EXPECT_TRUE(SearchHistory(p.f.prefs()).records().isEmpty());
}

TEST(LibraryPages, FolderPageOrdersAndEmptyState) {
  Pages p;
  for (const char* n : {"b", "a", "c"}) saveMap(p.f.store(), "解剖", n, "x");
  FolderDetailPage page("解剖", p.folderDeps());
  page.show();
  hz::test::waitUntil([&] { return page.list()->count() == 3; }, 5000);
  ASSERT_EQ(page.list()->count(), 3);
  auto rows = [&page] {
    QStringList out;
    for (int i = 0; i < page.list()->count(); ++i) out << page.list()->item(i)->text().section(QLatin1Char(' '), 1, 1);
    return out;
  };
  EXPECT_EQ(rows(), (QStringList{"c", "a", "b"}));
  page.setSortMode(kFolderSortNameAsc);
  hz::test::waitUntil([&] { return page.sortMode() == kFolderSortNameAsc; }, 5000);
  ASSERT_EQ(page.sortMode(), kFolderSortNameAsc);
  EXPECT_EQ(rows(), (QStringList{"a", "b", "c"}));
  awaitTask(page.reorder(2, 0));
  EXPECT_EQ(page.sortMode(), kFolderSortManual);
  EXPECT_EQ(rows(), (QStringList{"c", "a", "b"}));
  page.setSortMode(kFolderSortTimeDesc);
  page.setSortMode(kFolderSortManual);
  EXPECT_EQ(rows(), (QStringList{"c", "a", "b"}));
  EXPECT_TRUE(page.floatingButton()->isVisible());

  // Opening a note: its editor gets no sub-map deletion.
  awaitTask(page.open(0));
  ASSERT_EQ(p.editors.params.size(), 1u);
  EXPECT_FALSE(p.editors.params.front().onDeleteSubMap);
  EXPECT_FALSE(p.editors.params.front().readOnly);

  FolderDetailPage empty("空", p.folderDeps());
  empty.show();
  hz::test::waitUntil([&] { return empty.emptyText()->text() == QStringLiteral("此文件夹暂无内容"); }, 5000);
  ASSERT_EQ(empty.emptyText()->text(), QStringLiteral("此文件夹暂无内容"));
  EXPECT_TRUE(empty.emptyText()->isVisible());
  EXPECT_EQ(empty.emptyText()->text(), QStringLiteral("此文件夹暂无内容"));
  EXPECT_FALSE(empty.floatingButton()->isVisible());
}

// A map opened from a folder reviews the association cards of that folder.
TEST(LibraryPages, AnOpenedMapReviewsTheFoldersAssociationCards) {
  Pages p;
  saveMap(p.f.store(), "生理", "心动周期", "x");
  std::vector<Json> asked;
  auto deps = p.folderDeps();
  deps.openPage = [&](QString name, Json args) {
    EXPECT_EQ(name, hz::seams::pages::kVokReview);
    asked.push_back(std::move(args));
    return true;
  };
  FolderDetailPage page("生理", deps);
  page.show();
  hz::test::waitUntil([&] { return page.list()->count() == 1; }, 5000);
  ASSERT_EQ(page.list()->count(), 1);
  awaitTask(page.open(0));
  ASSERT_EQ(p.editors.params.size(), 1u);
  p.editors.params.front().onOpenFlashcardReview();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (Json{{"bookTitle", "生理"}}));
  EXPECT_EQ(p.pushed.size(), 1u);  // the editor; the review went through the page table
  EXPECT_TRUE(p.toasts.isEmpty());

  // Without the page the opener says so instead of opening nothing silently.
  FolderDetailPage bare("生理", p.folderDeps());
  bare.show();
  hz::test::waitUntil([&] { return bare.list()->count() == 1; }, 5000);
  ASSERT_EQ(bare.list()->count(), 1);
  awaitTask(bare.open(0));
  ASSERT_EQ(p.editors.params.size(), 2u);
  p.editors.params.back().onOpenFlashcardReview();
  EXPECT_EQ(p.pushed.size(), 2u);
  ASSERT_EQ(p.toasts.size(), 1);
  EXPECT_TRUE(p.toasts.front().contains(QStringLiteral("闪卡复习")));
}

// A hit that is not a map opens as the kind its note is, through the opener the kind's area
// registered; a kind no area registered says it is not available.
TEST(LibraryPages, AHitOpensThroughTheRegisteredOpenKind) {
  namespace kinds = hz::engine::ui::note_kinds;
  Pages p;
  hz::notes::NoteContent cards;
  cards.tesk = "[]";
  awaitTask(p.f.store().saveContent(QStringLiteral("生理"), QString(), QStringLiteral("心动周期"), cards));
  hz::notes::NoteContent questions;
  questions.kivrel = Json::array({Json{{"id", "q1"}, {"questionText", "心输出量"}}}).dump();
  awaitTask(p.f.store().saveContent(QStringLiteral("生理"), QString(), QStringLiteral("血压"), questions));
  hz::notes::NoteContent none;
  none.kivrel = "[]";
  awaitTask(p.f.store().saveContent(QStringLiteral("生理"), QString(), QStringLiteral("心率"), none));
  saveMap(p.f.store(), QStringLiteral("生理"), QStringLiteral("循环"), QStringLiteral("心输出量"));
  struct Case {
    const char* name;
    const char* node;
    const char* category;
    QString registeredKind;  // empty: none
    QString toast;           // empty: it opened
  };
  const Case cases[] = {
      {"cards with their kind registered", "心动周期", "闪卡", kinds::kFlashcardReview, {}},
      {"cards without it", "心动周期", "闪卡", {}, hz::seams::notAvailableYet(QStringLiteral("闪卡复习"))},
      {"questions with the player registered", "血压", "题目", kinds::kQuizPlayer, {}},
      {"questions with only the cards' kind", "血压", "题目", kinds::kFlashcardReview,
       hz::seams::notAvailableYet(QStringLiteral("导图练习题"))},
      {"no questions with the sheet registered", "心率", "题目", kinds::kQuizSheet, {}},
      {"no questions with only the player", "心率", "题目", kinds::kQuizPlayer, hz::seams::notAvailableYet(QStringLiteral("导图练习题"))},
      {"a map with its kind registered", "循环", "思维导图", kinds::kMindMap, {}},
      {"a map without it", "循环", "思维导图", kinds::kFlashcardReview, hz::seams::notAvailableYet(QStringLiteral("思维导图编辑器"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hz::engine::ui::DocumentTypeRegistry registry;
    hz::test::claimStoredNotes(registry);
    std::vector<hz::engine::ui::NoteOpenRequest> asked;
    if (!c.registeredKind.isEmpty())
      registry.addNoteKind(c.registeredKind, [&asked](const hz::engine::ui::NoteOpenRequest& r) {
        asked.push_back(r);
        return true;
      });
    auto deps = p.learningDeps();
    deps.types = &registry;
    LearningPage page(deps);
    p.toasts.clear();
    SearchHit hit;
    hit.bookTitle = QStringLiteral("生理");
    hit.nodeTitle = QString::fromUtf8(c.node);
    hit.category = QString::fromUtf8(c.category);
    awaitTask(page.openHit(hit));
    ASSERT_FALSE(p.toasts.isEmpty());
    EXPECT_EQ(p.toasts.size(), c.toast.isEmpty() ? 1 : 2) << p.toasts.join(QStringLiteral(" | ")).toStdString();
    if (c.toast.isEmpty()) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].bookTitle, QStringLiteral("生理"));
      EXPECT_EQ(asked[0].nodeTitle, QString::fromUtf8(c.node));
      EXPECT_EQ(asked[0].from.data(), &page);
    } else {
      EXPECT_TRUE(asked.empty());
      EXPECT_EQ(p.toasts.back(), c.toast);
    }
  }
}

// A folder's question set opens as the sheet kind the quiz area registered, under the
// folder's name; without it the folder says the quiz is not available.
TEST(LibraryPages, AFolderQuestionSetOpensThroughTheSheetKind) {
  Pages p;
  hz::notes::NoteContent set;
  set.kivrel = Json::array({Json{{"id", "q1"}, {"questionText", "心输出量"}}}).dump();
  awaitTask(p.f.store().saveContent(QStringLiteral("生理"), QString(), QStringLiteral("血压"), set));
  for (const bool registered : {true, false}) {
    SCOPED_TRACE(registered ? "registered" : "not registered");
    hz::engine::ui::DocumentTypeRegistry kinds;
    std::vector<hz::engine::ui::NoteOpenRequest> asked;
    if (registered) {
      kinds.addNoteKind(hz::engine::ui::note_kinds::kQuizSheet, [&asked](const hz::engine::ui::NoteOpenRequest& r) {
        asked.push_back(r);
        return true;
      });
      // As the areas claim their notes.
      hz::test::claimStoredNotes(kinds);
    }
    auto deps = p.folderDeps();
    deps.types = &kinds;
    FolderDetailPage page(QStringLiteral("生理"), deps);
    page.show();
    hz::test::waitUntil([&] { return page.list()->count() == 1; }, 5000);
    ASSERT_EQ(page.list()->count(), 1);
    p.toasts.clear();
    awaitTask(page.open(0));
    EXPECT_TRUE(p.editors.params.empty()) << "a question set is no map";
    if (registered) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].bookTitle, QStringLiteral("生理"));
      EXPECT_EQ(asked[0].nodeTitle, QStringLiteral("血压"));
      EXPECT_TRUE(asked[0].record.contains("kivrel"));
      EXPECT_EQ(asked[0].from.data(), &page);
      EXPECT_TRUE(p.toasts.isEmpty());
    } else {
      // No area claims a question set: the folder says it cannot open it, and opens nothing.
      EXPECT_EQ(p.toasts, QStringList{hz::engine::ui::unknownNoteKindMessage(QStringLiteral("血压"))});
    }
  }
}

// A note saved while the folder's sheet was open is in the folder's list once the sheet
// closed, without leaving the folder.
TEST(LibraryPages, AFolderShowsANoteSavedInItsSheetOnReturn) {
  Pages p;
  hz::notes::NoteContent set;
  set.kivrel = Json::array({Json{{"id", "q1"}, {"questionText", "心输出量"}}}).dump();
  awaitTask(p.f.store().saveContent(QStringLiteral("生理"), QString(), QStringLiteral("血压"), set));
  hz::engine::ui::DocumentTypeRegistry kinds;
  QPointer<QWidget> sheet;
  kinds.addNoteKind(hz::engine::ui::note_kinds::kQuizSheet, [&sheet](const hz::engine::ui::NoteOpenRequest& r) {
    sheet = new QWidget;
    hz::engine::ui::callWhenClosed(r, sheet);
    return true;
  });
  hz::test::claimStoredNotes(kinds);
  auto deps = p.folderDeps();
  deps.types = &kinds;
  FolderDetailPage page(QStringLiteral("生理"), deps);
  page.show();
  ASSERT_TRUE(hz::test::waitUntil([&] { return page.list()->count() == 1; }, 5000));
  awaitTask(page.open(0));
  ASSERT_FALSE(sheet.isNull());
  // What the sheet stores: a second question set of the folder, of which the folder hears
  // nothing (as from a sheet that stored through another connection).
  set.kivrel = Json::array({Json{{"id", "q2"}, {"questionText", "心率"}}}).dump();
  {
    const QSignalBlocker quiet(&p.f.store());
    awaitTask(p.f.store().saveContent(QStringLiteral("生理"), QString(), QStringLiteral("心率"), set));
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(page.list()->count(), 1) << "the list is read again when the sheet closes";
  delete sheet.data();
  ASSERT_TRUE(hz::test::waitUntil([&] { return page.list()->count() == 2; }, 5000));
  QStringList titles;
  for (const auto& f : page.files()) titles << f.address.nodeTitle;
  EXPECT_TRUE(titles.contains(QStringLiteral("心率"))) << titles.join(u',').toStdString();
}

namespace {

// Every entry of a page's context menu is a command of the page's scope in the window's
// registry, shown with that command's label; the ids of the entries, in order.
QStringList commandEntries(QMenu* menu, const hz::engine::CommandScope* scope) {
  QStringList ids;
  if (!menu || !scope) return ids;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    ids << a->objectName();
    EXPECT_TRUE(scope->owns(a->objectName())) << a->objectName().toStdString();
    EXPECT_EQ(a->text(), scope->label(a->objectName()));
  }
  return ids;
}

}  // namespace

// The folder tiles' and the file rows' menus are built from their pages' commands, and an
// entry runs its command on the folder or row it was opened on.
TEST(LibraryPages, TheFolderAndFileMenusRunTheirPagesCommands) {
  Pages p;
  saveMap(p.f.store(), "内科", "心衰", "x");
  saveMap(p.f.store(), "外科", "阑尾", "y");
  p.f.prefs().setString(QStringLiteral("global_sort_preference"), QStringLiteral("nameDesc"));
  {
    LearningPage page(p.learningDeps());
    page.resize(430, 800);
    page.show();
    ASSERT_TRUE(hz::test::waitUntil([&] { return page.folderTitles().size() == 2; }));
    ASSERT_EQ(page.folderTitles(), (QStringList{"外科", "内科"}));
    // The tile's menu among the page's menus (the filter has one too).
    auto shownMenu = [&page]() -> QMenu* {
      for (QMenu* m : page.findChildren<QMenu*>())
        if (m->findChild<QAction*>(QStringLiteral("learning_folder_rename"))) return m;
      return nullptr;
    };
    auto menuOfTile = [&page, &shownMenu](int i) {
      QPushButton* tile = page.folderTiles().value(i);
      Q_EMIT tile->customContextMenuRequested(QPoint(4, 4));
      return shownMenu();
    };
    QMenu* menu = menuOfTile(1);
    EXPECT_EQ(commandEntries(menu, page.commands()),
              (QStringList{"learning_folder_pin", "learning_folder_rename", "learning_folder_delete"}));
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction*>(QStringLiteral("learning_folder_pin"))->trigger();
    menu->close();
    ASSERT_TRUE(hz::test::waitUntil([&] { return page.folderTitles() == QStringList{"内科", "外科"}; }));
    ASSERT_TRUE(hz::test::waitUntil([&] { return shownMenu() == nullptr; }));
    menu = menuOfTile(0);
    EXPECT_EQ(commandEntries(menu, page.commands()),
              (QStringList{"learning_folder_unpin", "learning_folder_rename", "learning_folder_delete"}));
  }
  FolderDetailPage page("内科", p.folderDeps());
  page.show();
  ASSERT_TRUE(hz::test::waitUntil([&] { return page.files().size() == 1u; }));
  QMenu* menu = page.rowMenu(0);
  EXPECT_EQ(commandEntries(menu, page.commands()),
            (QStringList{"folder_file_open_window", "folder_file_pin", "folder_file_rename", "folder_file_delete"}));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(page.rowMenu(1), nullptr);
  menu->findChild<QAction*>(QStringLiteral("folder_file_pin"))->trigger();
  ASSERT_TRUE(hz::test::waitUntil([&] { return !page.files().empty() && page.files()[0].isPinned; }));
  EXPECT_EQ(commandEntries(page.rowMenu(0), page.commands())[1], QStringLiteral("folder_file_unpin"));
}
