// The workspace tab and the learning toolbox driven offscreen over a real note store: a new
// map and an imported Markdown file show in the recent list, saves never land on another
// note, files are routed by their extension, and the toolbox shows what the user chose.
#include "engine/ui/window_ui.h"
#include "kit/kit_test_host.h"
#include "library/ui/library_ui.h"
#include "library/workspace/recent_files.h"
#include "library/workspace/recent_sources.h"
#include "library/workspace_ui/learning_toolbox_page.h"
#include "library/workspace_ui/workspace_page.h"
#include "library/workspace_ui/workspace_ui.h"
#include "mindmap/area_ui/new_map_maker.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "seams/core/knowledge_absorber_seam.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <memory>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz::library;
using hz::base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// The root's text matters beyond display: a save through an editor's store takes the note's title
// from it, so passing another text here asks for a rename.
QString mapJson(const QString& root) {
  return hz::base::dumpJsonText(Json{{"rootNode", {{"id", "r"}, {"text", hz::base::toStd(root)}, {"children", Json::array()}}}});
}

// Stands in for the real editor: it keeps the parameters of each opening, whose store the tests
// then save through as an editor would, and hands back an empty widget.
class FakeEditors : public hz::seams::MindMapEditorSeam {
 public:
  std::vector<hz::seams::MindMapEditorParams> opened;
  // The caller owns the pages, so they are only watched here. An entry turns null when its page is
  // deleted, which is why deleting it again in TearDown does no harm.
  QList<QPointer<QWidget>> pages;
  std::unique_ptr<QWidget> createEditor(hz::seams::MindMapEditorParams params) override {
    opened.push_back(std::move(params));
    auto page = std::make_unique<QWidget>();
    // The pointer is taken before the return gives up ownership.
    pages << page.get();
    return page;
  }
};

// The absorber plugin as the extension centre answers for it.
class FakeAbsorber : public hz::seams::KnowledgeAbsorberSeam {
 public:
  bool enabled = false;
  int opened = 0;
  // Setting the flag alone tells nobody; a test also emits changed() to have the page ask again.
  bool isEnabled() override { return enabled; }
  void open(QWidget*) override { ++opened; }
};

// Builds a workspace page over a real note store, with the window's services replaced by lambdas
// that write down what they were asked. The page holds raw pointers to these members, so TearDown
// deletes it while they all still exist.
class WorkspacePageTest : public ::testing::Test {
 protected:
  FakeAbsorber absorber;
  hz::test::NotesFixture notes;
  QTemporaryDir dir;
  FakeEditors editors;
  RecentsCache cache;
  std::unique_ptr<RecentFilesService> files;
  hz::kit::test::Host host{false, QSize(900, 1100)};
  QStringList toasts;
  // The wizard's next answer. While it is empty the wizard returns no document, as when the user
  // cancels.
  std::optional<hz::mindmap::MindMapCreationConfig> nextMap;
  QStringList notAvailable;
  int fullSyncs = 0;
  QList<QStringList> importSettings;
  QStringList openedCardDocs;
  QList<QPointer<QWidget>> cardDocPages;
  QList<WorkspacePage::Tool> tools;
  QStringList ranTools;
  // A child of host, but deleted in TearDown, ahead of the members it points to.
  WorkspacePage* page = nullptr;

  void SetUp() override {
    RecentFilesService::Deps f;
    f.prefs = &notes.prefs();
    files = std::make_unique<RecentFilesService>(std::move(f));
    RecentListSources s;
    s.files = files.get();
    s.store = &notes.store();
    s.prefs = &notes.prefs();
    WorkspacePage::Deps d;
    d.recents = recentListDeps(s, &cache);
    d.store = &notes.store();
    d.documents = &notes.engine().get<hz::notes::NoteDocuments>();
    d.prefs = &notes.prefs();
    d.recentFiles = files.get();
    d.connectivity = &notes.connectivity();
    // Counts the run and finishes at once, so a test can tell that a sync was asked for without
    // any transfer.
    d.fullSync = [this]() -> hz::base::Task<> {
      ++fullSyncs;
      co_return;
    };
    d.editors = &editors;
    // Opened pages are not put on a navigation stack. They stay reachable through editors.pages
    // and cardDocPages, and deleting one there plays the user closing it.
    d.push = [](QWidget*) {};
    d.toast = [this](const QString& text, hz::kit::ToastKind) { toasts << text; };
    d.notAvailable = [this](const QString& entry) { notAvailable << entry; };
    // What the wizard answered, made by the mind map's own maker.
    d.newDocument = [this](QWidget*) -> hz::base::Task<std::optional<hz::mindmap::NewDocumentMade>> {
      // No answer queued: the maker is not run and no editor is created.
      if (!nextMap) co_return std::nullopt;
      hz::mindmap::NewMapDeps m;
      m.editors = &editors;
      m.documents = &notes.engine().get<hz::notes::NoteDocuments>();
      hz::mindmap::NewDocumentMade made;
      made.kind = hz::engine::ui::new_document_kinds::kMindMap;
      made.request = hz::mindmap::newMapRequest(*nextMap);
      hz::base::Task<std::unique_ptr<QWidget>> making = hz::mindmap::newMindMapMaker(std::move(m))(made.request);
      made.page = co_await std::move(making);
      co_return made;
    };
    d.openImportSettings = [this](QWidget*, QString path, QString name) { importSettings << QStringList{path, name}; };
    // The widget has no parent and is watched by a QPointer, so a test may delete it early and
    // TearDown still copes.
    d.openFlashcardDoc = [this](const QString& id) -> QWidget* {
      openedCardDocs << id;
      cardDocPages << new QWidget();
      return cardDocPages.back();
    };
    d.absorber = &absorber;
    // Hands out the list as it is at the time of the call, so a changed list shows once the page
    // asks again, as refreshTab makes it do.
    d.tools = [this] { return tools; };
    d.runTool = [this](const QString& id) { ranTools << id; };
    page = new WorkspacePage(std::move(d), &host);
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(page);
    page->show();
    // The first fetch is over before a test body starts, so what a test sees change comes from its
    // own steps.
    settle();
  }
  // Editors and card documents go before the workspace page, the order in which a window closes
  // what lies on top. Pages a test already closed are null here, and deleting null does nothing.
  void TearDown() override {
    for (const QPointer<QWidget>& p : editors.pages) delete p.data();
    for (const QPointer<QWidget>& p : cardDocPages) delete p.data();
    delete page;
  }
  // On a timeout the ASSERT leaves only this helper: the failure is recorded, but the calling test
  // runs on.
  void settle() { ASSERT_TRUE(waitUntil([this] { return !page->recents().isFetching(); })); }
  // Cards are identified by their accessible name, which holds the title, and come in the order
  // the page lists them.
  QStringList cardNames() const {
    QStringList out;
    for (QAbstractButton* c : page->cards()) out << c->accessibleName();
    return out;
  }
  // Polls because the list is read asynchronously. For a card that must be absent, settle first
  // and look at cardNames() directly, since a false from here costs the full timeout.
  bool showsCard(const QString& name) {
    return waitUntil([&] { return cardNames().contains(name); });
  }
  // Takes the place of the user closing the editor; i counts editors in the order they were
  // opened.
  void closeEditor(size_t i) { delete editors.pages[static_cast<int>(i)].data(); }
  // Asks the store and not the page, so it tells what was really written whatever the list shows.
  bool stored(const QString& book, const QString& node) {
    return awaitTask(notes.store().loadContent(book, QString(), node)).has_value();
  }
  // A new map stored as the workspace stores it.
  std::optional<QString> saveNewMap(const QString& book, const QString& title) {
    hz::notes::NoteDocumentOptions options;
    // Marks the note as not existing yet. The tests below rely on a new document's first save
    // being refused when the title is taken.
    options.isNew = true;
    auto doc = notes.engine().get<hz::notes::NoteDocuments>().open(hz::notes::NoteAddress{book, QString(), title}, options);
    // The result is an optional message: nullopt means stored, a value means the save was refused.
    return awaitTask(doc->save(mapJson(title)));
  }

  // The file lands in the fixture's temporary directory. It is closed when f goes out of scope, so
  // its bytes are on disk by the time the caller has the path.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
};

// The window's import banner lies over the top of every page: while it stands there the
// workspace keeps its title and subtitle below it; hidden or dragged away, the room goes.
TEST_F(WorkspacePageTest, TheImportBannerNeverCoversTheTitleAndSubtitle) {
  QLabel* title = nullptr;
  QLabel* subtitle = nullptr;
  // The labels are found by their exact wording, so a change of either text has to be made here
  // too; the ASSERT below catches a miss.
  for (QLabel* l : page->findChildren<QLabel*>()) {
    if (l->text() == QStringLiteral("工作台")) title = l;
    if (l->text() == QStringLiteral("导入医学资料，一键生成知识图谱与复习卡片")) subtitle = l;
  }
  ASSERT_TRUE(title && subtitle);
  // Goes through global coordinates into those of host. The banner is a direct child of host, so
  // its geometry is in the same system and the rectangles can be compared.
  auto box = [&](QWidget* w) { return QRect(host.mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->size()); };
  // Taken before any banner exists: the place the title has to return to when the room goes.
  const QRect titleAlone = box(title);
  // As the banner stands by default: centred, 10 below the window's top.
  auto* banner = new QWidget(&host);
  // Nothing in the page's dependencies points to the banner; this name and its place under the
  // same window are what mark it.
  banner->setObjectName(QStringLiteral("GlobalStickyNotificationBanner"));
  banner->hide();
  // The window's overlays exist before its pages are shown.
  page->hide();
  page->show();
  const struct Case {
    const char* name;
    QRect at;
    bool shown;
    bool room;
  } cases[] = {{"at the top", QRect(160, 10, 580, 76), true, true},
               {"taller", QRect(160, 10, 580, 120), true, true},
               {"dragged down", QRect(160, 600, 580, 76), true, false},
               {"hidden", QRect(160, 10, 580, 76), false, false},
               {"back at the top", QRect(160, 12, 580, 76), true, true}};
  // One banner runs through all cases in order, so each also covers the change from the one
  // before: the last shows that room is made again after it was given up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    banner->setGeometry(c.at);
    banner->setVisible(c.shown);
    banner->raise();
    if (c.room) {
      // QRect::bottom() is top + height - 1. The first banner covers rows 10 to 85, so the title
      // must start at 86 or lower; the taller one ends at 129, so a fixed offset made for the
      // first would not do.
      ASSERT_TRUE(waitUntil([&] { return box(title).top() > c.at.bottom(); }));
      EXPECT_FALSE(box(title).intersects(c.at));
      EXPECT_FALSE(box(subtitle).intersects(c.at));
    } else {
      // Compared for equality with the first position, so room left over from an earlier case
      // fails. The dragged banner is visible too, but starts at 600, well below the heading.
      ASSERT_TRUE(waitUntil([&] { return box(title).top() == titleAlone.top(); }));
    }
  }
}

// The plug-in tools on 工作台 say what they are beside their glyphs, at the size of the bar's
// words, not as bare small icons.
TEST_F(WorkspacePageTest, ThePluginToolsAreLabelled) {
  absorber.enabled = true;
  // The button follows the signal, while the tools list below takes a refresh to be read.
  Q_EMIT absorber.changed();
  tools = {{QStringLiteral("image_archiver"), QStringLiteral("医学识图与切片智能归档")}};
  page->refreshTab(false);
  // Lets the new buttons be laid out, since their widths are measured below.
  QCoreApplication::processEvents();
  auto* absorb = page->findChild<QToolButton*>(QStringLiteral("WorkspaceAbsorber"));
  // The object name is "workspaceTool_" followed by the tool's id.
  auto* archive = page->findChild<QToolButton*>(QStringLiteral("workspaceTool_image_archiver"));
  ASSERT_TRUE(absorb && archive);
  EXPECT_TRUE(absorb->text().contains(QStringLiteral("知识碎片吸附器")));
  EXPECT_TRUE(archive->text().contains(QStringLiteral("医学识图与切片智能归档")));
  for (QToolButton* b : {absorb, archive}) {
    EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_GE(b->font().pixelSize(), 13) << b->objectName().toStdString();
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << "the label is not cut";
  }
}

TEST_F(WorkspacePageTest, ANewMapShowsInTheListOnceSavedAndClosed) {
  ASSERT_TRUE(host.exposed);
  EXPECT_FALSE(cardNames().contains(QStringLiteral("心脏")));
  // Title first, then book: the reverse of NoteAddress, which starts with the book.
  nextMap = hz::mindmap::cloudCreationConfig(QStringLiteral("心脏"), QStringLiteral("生理"));
  QTest::mouseClick(page->newDocumentButton(), Qt::LeftButton);
  // The click only starts the creation, which runs as a task, so the editor has to be waited for.
  ASSERT_TRUE(waitUntil([&] { return editors.opened.size() == 1; }));
  // Refers into the vector, which is fine as long as this test opens no second editor.
  const hz::seams::MindMapEditorParams& p = editors.opened[0];
  EXPECT_EQ(p.title, QStringLiteral("心脏"));
  EXPECT_EQ(p.bookTitle, QStringLiteral("生理"));
  // No content means that the editor starts on a blank map, unlike an imported file, which brings
  // its own.
  EXPECT_FALSE(p.content);
  // Nothing is stored before the first save.
  EXPECT_FALSE(stored(QStringLiteral("生理"), QStringLiteral("心脏")));
  EXPECT_EQ(awaitTask(p.store->save(mapJson(QStringLiteral("心脏")))), std::nullopt);
  // No fetch is called after this: the page has to read its list again by itself.
  closeEditor(0);
  ASSERT_TRUE(showsCard(QStringLiteral("心脏")));
  EXPECT_TRUE(stored(QStringLiteral("生理"), QStringLiteral("心脏")));
}

// A note stored behind the page's back (a finished import, another page, a pull) shows in the
// list without a tap: at once while the tab shows, when it shows again otherwise.
TEST_F(WorkspacePageTest, NotesStoredElsewhereShowWithoutATap) {
  struct Case {
    const char* name;
    bool hiddenMeanwhile;
  };
  const Case cases[] = {{"while the tab shows", false}, {"while another page covers it", true}};
  // Gives each case a title of its own, so the second cannot pass on the card the first one left.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString title = QStringLiteral("导入讲义 %1").arg(++n);
    if (c.hiddenMeanwhile) page->hide();
    hz::notes::NoteContent content;
    content.ravel = hz::base::toStd(mapJson(title));
    content.hasRavel = true;
    // Written straight to the store, past the page and its documents, so only the store's own news
    // can bring the card up.
    awaitTask(notes.store().saveContent(QStringLiteral("内科学"), QString(), title, std::move(content)));
    if (c.hiddenMeanwhile) {
      // Once any running fetch is over, the missing card shows that a hidden page leaves its list
      // alone until it is shown again.
      settle();
      EXPECT_FALSE(cardNames().contains(title));
      page->show();
    }
    EXPECT_TRUE(showsCard(title));
  }
}

TEST_F(WorkspacePageTest, ABlankNewMapIsStoredAsUntitledInTheDefaultSubject) {
  // Both names hold only spaces, two and one, so this covers trimming as well as empty input.
  nextMap = hz::mindmap::MindMapCreationConfig{false, QStringLiteral("  "), QStringLiteral(" "), std::nullopt};
  // Awaits the page's own task instead of clicking, so the editor is there on return and needs no
  // polling.
  awaitTask(page->newDocument());
  ASSERT_EQ(editors.opened.size(), 1u);
  EXPECT_EQ(editors.opened[0].title, QStringLiteral("未命名"));
  // A root without text keeps the current title.
  EXPECT_EQ(awaitTask(editors.opened[0].store->save(mapJson(QStringLiteral(" ")))), std::nullopt);
  EXPECT_TRUE(stored(QStringLiteral("默认科目"), QStringLiteral("未命名")));
}

TEST_F(WorkspacePageTest, RenamingTheRootMovesTheNoteButNeverOntoAnother) {
  ASSERT_EQ(saveNewMap(QStringLiteral("生理"), QStringLiteral("肺")), std::nullopt);
  // The whole content is kept, so a later comparison notices any change to the other note, not
  // just its loss.
  const Json lungBefore = *awaitTask(notes.store().loadContent(QStringLiteral("生理"), QString(), QStringLiteral("肺")));

  nextMap = hz::mindmap::cloudCreationConfig(QStringLiteral("心脏"), QStringLiteral("生理"));
  awaitTask(page->newDocument());
  // Refers into editors.opened, and opening another editor may move its elements. After the second
  // newDocument() the store is therefore reached through back() again.
  const auto& store = editors.opened.back().store;
  ASSERT_EQ(awaitTask(store->save(mapJson(QStringLiteral("心脏")))), std::nullopt);
  // The store remembers the note's current title: this save, with a new root text, moves 心脏 to 心衰,
  // so the old address must be empty and the new one filled.
  ASSERT_EQ(awaitTask(store->save(mapJson(QStringLiteral("心衰")))), std::nullopt);
  EXPECT_FALSE(stored(QStringLiteral("生理"), QStringLiteral("心脏")));
  EXPECT_TRUE(stored(QStringLiteral("生理"), QStringLiteral("心衰")));
  // The root renamed to the other note's title: the map stays under its own, and that note
  // is as it was.
  EXPECT_EQ(awaitTask(store->save(mapJson(QStringLiteral("肺")))), std::nullopt);
  EXPECT_EQ(*awaitTask(notes.store().loadContent(QStringLiteral("生理"), QString(), QStringLiteral("肺"))), lungBefore);
  EXPECT_TRUE(stored(QStringLiteral("生理"), QStringLiteral("心衰")));

  // A new map titled as an existing note: its first save does not write over it either.
  nextMap = hz::mindmap::cloudCreationConfig(QStringLiteral("肺"), QStringLiteral("生理"));
  awaitTask(page->newDocument());
  // Here the save must return a message. In the rename above the map had a title of its own to
  // stay under and was still saved; a new one has none, so its save is refused.
  EXPECT_TRUE(awaitTask(editors.opened.back().store->save(mapJson(QStringLiteral("肺")))));
  EXPECT_EQ(*awaitTask(notes.store().loadContent(QStringLiteral("生理"), QString(), QStringLiteral("肺"))), lungBefore);
}

TEST_F(WorkspacePageTest, AnImportedMarkdownFileShowsAsAMapAndKeepsItsSaves) {
  // The expected title is 循环系统, without the "03. " in front or the "-讲义" at the end of the file
  // name.
  const QString md = write(QStringLiteral("03. 循环系统-讲义.md"), "# 循环系统\n\n## 心脏\n泵血\n\n## 血管\n");
  // True says only that the file was accepted. Reading and storing go on afterwards, so the card
  // is waited for.
  ASSERT_TRUE(page->handleSelectedFile(md, QStringLiteral("03. 循环系统-讲义.md")));
  ASSERT_TRUE(showsCard(QStringLiteral("循环系统")));
  ASSERT_EQ(editors.opened.size(), 1u);
  ASSERT_TRUE(editors.opened[0].content);
  EXPECT_TRUE(editors.opened[0].content->contains(QStringLiteral("血管")));
  EXPECT_TRUE(stored(QStringLiteral("默认科目"), QStringLiteral("循环系统")));
  // Importing it again keeps the first copy and stores the second beside it.
  ASSERT_TRUE(page->handleSelectedFile(md, QStringLiteral("03. 循环系统-讲义.md")));
  ASSERT_TRUE(showsCard(QStringLiteral("循环系统 (2)")));
  // The root text equals the title the second copy was given, so this is a plain save and not a
  // rename. It must go to the copy and leave the first note in place.
  EXPECT_EQ(awaitTask(editors.opened[1].store->save(mapJson(QStringLiteral("循环系统 (2)")))), std::nullopt);
  EXPECT_TRUE(stored(QStringLiteral("默认科目"), QStringLiteral("循环系统")));
}

TEST_F(WorkspacePageTest, PickedFilesAreRoutedByTheirExtension) {
  // accepted is what handleSelectedFile returns, toSettings whether the import settings open, and
  // warning the toast expected, null for no check. A blank Markdown file is accepted by its
  // extension and only then found empty, so it is true with a warning.
  const struct {
    const char* name;
    bool accepted;
    bool toSettings;
    const char* warning;
  } cases[] = {
      {"讲义.PDF", true, true, nullptr},
      {"表.xls", true, true, nullptr},
      {"old.doc", false, false, "暂不支持 .doc 格式，仅支持 PDF、Word (.docx)、PPT (.pptx)、Markdown、TXT、Excel 等文档"},
      {"noext", false, false, "暂不支持 . 格式，仅支持 PDF、Word (.docx)、PPT (.pptx)、Markdown、TXT、Excel 等文档"},
      {"blank.MD", true, false, "导入的 Markdown 文件为空"},
  };
  for (const auto& c : cases) {
    // Both lists are emptied so that one case's toast or settings page cannot satisfy the next.
    toasts.clear();
    importSettings.clear();
    const QString name = QString::fromUtf8(c.name);
    // Every file gets the same whitespace. It matters only for the Markdown case, which is read
    // here; the others are decided by name. "讲义.PDF" and "blank.MD" also show that case is
    // ignored, and "noext" gives an empty extension, hence the bare dot in its message.
    const QString path = write(name, "   \n");
    EXPECT_EQ(page->handleSelectedFile(path, name), c.accepted) << c.name;
    if (c.warning) {
      // Polled because the warning about an empty file may come after the call has returned.
      EXPECT_TRUE(waitUntil([&] { return toasts.contains(QString::fromUtf8(c.warning)); })) << c.name;
    }
    EXPECT_EQ(importSettings.size(), c.toSettings ? 1 : 0) << c.name;
  }
  EXPECT_TRUE(editors.opened.empty());
}

TEST_F(WorkspacePageTest, MapsShowTenToAPageAndAShrunkenListNeverShowsAnEmptyPage) {
  // Eleven is the smallest number that needs a second page. The numbers are padded to two digits,
  // 图00 to 图10.
  for (int i = 0; i < 11; ++i) {
    ASSERT_EQ(saveNewMap(QStringLiteral("B"), QStringLiteral("图%1").arg(i, 2, 10, QLatin1Char('0'))), std::nullopt);
  }
  page->recents().fetch(true);
  settle();
  // Read from the list instead of assumed, so the sums below also hold if it has more than these
  // eleven.
  const int total = static_cast<int>(page->recents().maps().size());
  ASSERT_GE(total, 11);
  EXPECT_EQ(page->cards().size(), 10);
  ASSERT_TRUE(page->pageLabel());
  // Adding 9 before the division rounds up: 11 maps give 20 / 10 = 2 pages, while 10 would give 19
  // / 10 = 1.
  EXPECT_EQ(page->pageLabel()->text(), QStringLiteral("第 1 / %1 页").arg((total + 9) / 10));
  EXPECT_FALSE(page->previousPageButton()->isEnabled());
  EXPECT_TRUE(page->nextPageButton()->isEnabled());
  // Pages count from 0, though the label starts at 1. The request for 7 is kept as it is, and only
  // the page shown is limited to the last: with 11 maps that is page 1, holding 11 - 10 * 1 = 1
  // card.
  page->setMapPage(7);
  EXPECT_EQ(page->mapPage(), 7);
  EXPECT_EQ(page->shownMapPage(), page->mapPageCount() - 1);
  EXPECT_EQ(page->cards().size(), total - 10 * (page->mapPageCount() - 1));
  EXPECT_FALSE(page->nextPageButton()->isEnabled());
}

TEST_F(WorkspacePageTest, RemovingACloudMapFromTheListHidesItUntilItChanges) {
  ASSERT_EQ(saveNewMap(QStringLiteral("B"), QStringLiteral("肝")), std::nullopt);
  page->recents().fetch(true);
  ASSERT_TRUE(showsCard(QStringLiteral("肝")));
  RecentMapItem item;
  for (const RecentMapItem& m : page->recents().maps())
    if (m.nodeTitle == QStringLiteral("肝")) item = m;
  // Guards against the loop finding nothing, which would pass an empty item to the removal.
  ASSERT_EQ(item.nodeTitle, QStringLiteral("肝"));
  QTest::qWait(5);  // the hiding time lies after the note's last change
  // Writes down when the map was hidden and leaves the note alone. A map stays out of the list
  // while its last change is older than that time.
  awaitTask(page->removeMapRecord(item));
  ASSERT_TRUE(waitUntil([&] { return !cardNames().contains(QStringLiteral("肝")) && !page->recents().isFetching(); }));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已从近期记录移除，导图本身仍在")));
  EXPECT_TRUE(stored(QStringLiteral("B"), QStringLiteral("肝")));
  // Puts the next save clearly after the hiding time, so the two cannot fall on the same tick.
  QTest::qWait(5);
  auto again = notes.engine().get<hz::notes::NoteDocuments>().open(hz::notes::NoteAddress{QStringLiteral("B"), QString(), QStringLiteral("肝")});
  // The text is the same as before: the save itself counts as the change that brings the map back.
  ASSERT_EQ(awaitTask(again->save(mapJson(QStringLiteral("肝")))), std::nullopt);
  page->recents().fetch(true);
  EXPECT_TRUE(showsCard(QStringLiteral("肝")));
}

TEST_F(WorkspacePageTest, RecentLocalDocumentsShowUnderTheirTab) {
  const QString md = write(QStringLiteral("笔记.md"), "# 笔记\n");
  const QString txt = write(QStringLiteral("摘录.txt"), "文字");
  // Recorded before the Markdown file but expected after it, since the list starts with the
  // latest.
  files->record(txt);
  files->record(md);
  files->record(write(QStringLiteral("图.qmind"), "{}"));
  page->recents().fetch(true);
  settle();
  page->setRecentTab(WorkspaceRecentTab::document);
  // Compared as a whole, so it checks the order and also that the .qmind file is not among the
  // documents. That one belongs to the maps tab, under its name without the extension.
  EXPECT_EQ(cardNames(), (QStringList{QStringLiteral("笔记.md"), QStringLiteral("摘录.txt")}));
  page->setRecentTab(WorkspaceRecentTab::mindMap);
  EXPECT_TRUE(cardNames().contains(QStringLiteral("图")));
}

TEST_F(WorkspacePageTest, ARecentCardDocumentOpensInItsEditorAndTheListIsReadAgainAfterIt) {
  RecentDocItem item;
  item.kind = RecentDocKind::flashcardDoc;
  item.title = QStringLiteral("循环");
  item.flashcardDocId = QStringLiteral("doc_42");
  int reads = 0;
  // Has page as context, so the connection, whose lambda refers to a local, ends with the page at
  // the latest.
  QObject::connect(&page->recents(), &WorkspaceRecents::changed, page, [&] { ++reads; });
  awaitTask(page->openDocument(item));
  EXPECT_EQ(openedCardDocs, QStringList{QStringLiteral("doc_42")});
  EXPECT_TRUE(notAvailable.isEmpty());
  // Opening alone does not read the list again; closing the document does.
  EXPECT_EQ(reads, 0);
  delete cardDocPages.back().data();
  // Checked without waiting: changed() must already be emitted while the document's page is being
  // deleted.
  EXPECT_GT(reads, 0);
  settle();
  // A record from the snapshot has no id yet: nothing opens.
  item.flashcardDocId.reset();
  awaitTask(page->openDocument(item));
  EXPECT_EQ(openedCardDocs.size(), 1);
  EXPECT_TRUE(toasts.contains(QStringLiteral("列表正在刷新，请稍后再试")));
}

TEST_F(WorkspacePageTest, TheOfflineBannerShowsWhileOfflineAndAnOnlineCheckSyncsAndRefreshes) {
  EXPECT_FALSE(page->offlineBanner()->isVisible());
  // A network without any interface names counts as offline.
  notes.network->names.clear();
  EXPECT_FALSE(awaitTask(notes.connectivity().checkConnectivity(true)));
  EXPECT_TRUE(page->offlineBanner()->isVisible());
  // Still offline: nothing more happens.
  awaitTask(page->checkNetwork());
  EXPECT_EQ(fullSyncs, 0);
  EXPECT_TRUE(page->offlineBanner()->isVisible());
  notes.network->names = {QStringLiteral("eth0")};
  // The generation rises with a refresh, so comparing it shows that one was started even if the
  // list reads the same afterwards.
  const int generation = page->recents().generation();
  awaitTask(page->checkNetwork());
  EXPECT_FALSE(page->offlineBanner()->isVisible());
  EXPECT_EQ(fullSyncs, 1);
  EXPECT_GT(page->recents().generation(), generation);
}

// ---- The toolbox ----

class ToolboxPageTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Must stay below dir, which gives it its path: members are built in this order and destroyed in
  // reverse, so the database goes before its directory.
  hz::platform::PreferenceStore prefs{dir.filePath(QStringLiteral("p.sqlite"))};
  QSet<QString> installed;
  QStringList opened;
  hz::kit::test::Host host{false, QSize(1000, 900)};

  // May be called more than once in a test. Each page is a child of host and shares prefs and
  // installed, so a second one shows what a later visit finds in the stored choices.
  LearningToolboxPage* make() {
    LearningToolboxPage::Deps d;
    d.prefs = &prefs;
    d.pluginInstalled = [this](const QString& id) { return installed.contains(id); };
    d.open = [this](const QString& id) { opened << id; };
    auto* page = new LearningToolboxPage(std::move(d), &host);
    page->resize(host.size());
    page->show();
    return page;
  }
};

TEST_F(ToolboxPageTest, AFreshInstallShowsTheEightModulesThenInstalledPluginsThenTheExtensionCard) {
  // The eight built-in modules and this plug-in's make nine; the extension centre card, which is
  // no module, brings the cards to ten.
  installed = {QStringLiteral("official.plugin.heart_sound")};
  LearningToolboxPage* page = make();
  const QStringList shown = page->shownModules();
  ASSERT_EQ(shown.size(), 9);
  EXPECT_EQ(shown.first(), QStringLiteral("handwritten_notes"));
  EXPECT_EQ(shown.last(), QStringLiteral("heart_sound_training"));
  ASSERT_EQ(page->cards().size(), 10);
  // The last card is clicked first, and the order in opened then shows which card led where.
  QTest::mouseClick(page->cards().last(), Qt::LeftButton);
  QTest::mouseClick(page->cards().first(), Qt::LeftButton);
  EXPECT_EQ(opened, (QStringList{LearningToolboxPage::extensionCenterId(), QStringLiteral("handwritten_notes")}));
  page->resize(1000, 900);
  // The number of columns follows the width, 3 at 1000 and 2 at 700, once the resize has reached
  // the layout.
  EXPECT_TRUE(waitUntil([&] { return page->columns() == 3; }));
  page->resize(700, 900);
  EXPECT_TRUE(waitUntil([&] { return page->columns() == 2; }));
}

TEST_F(ToolboxPageTest, HidingEverythingLeavesTheExtensionCardAndAPluginInstalledLaterStaysHidden) {
  LearningToolboxPage* page = make();
  page->showCustomiseDialog();
  // Eight and not more: a plug-in that is not installed gets no switch.
  EXPECT_EQ(page->customiseSwitches().size(), 8);
  // Also decides for modules that have no switch yet, which is what keeps the plug-in below hidden
  // when it arrives.
  page->setAllVisible(false);
  EXPECT_TRUE(page->shownModules().isEmpty());
  EXPECT_EQ(page->cards().size(), 1);
  installed.insert(QStringLiteral("official.plugin.heart_sound"));
  LearningToolboxPage* again = make();
  EXPECT_TRUE(again->shownModules().isEmpty());
  again->showCustomiseDialog();
  ASSERT_TRUE(again->customiseSwitches().contains(QStringLiteral("heart_sound_training")));
  QCheckBox* heart = again->customiseSwitches().value(QStringLiteral("heart_sound_training"));
  EXPECT_FALSE(heart->isChecked());
  // A switch takes effect at once, with no confirming step: the card shows, and the choice is
  // stored under a key ending in the module's id.
  heart->setChecked(true);
  EXPECT_EQ(again->shownModules(), QStringList{QStringLiteral("heart_sound_training")});
  EXPECT_EQ(prefs.getBool(QStringLiteral("pref_learning_module_visible_heart_sound_training")), true);
}

// The symptom reference and the English terms ship teaching samples, not the hundreds of
// entries the first edition counted; no card's own line counts anything either: what a
// module holds is counted by its area, and a card shows that count, drawn again when what is
// installed changed while the toolbox was covered.
TEST_F(ToolboxPageTest, CardsCountOnlyWhatTheirAreaCounts) {
  // Four plug-ins and the eight built-in modules give the twelve checked below.
  installed = {QStringLiteral("official.plugin.heart_sound"), QStringLiteral("official.plugin.lung_sound"),
               QStringLiteral("official.plugin.abg_training"), QStringLiteral("official.plugin.neurolab")};
  // Relies on cards() starting with the modules in the order of shownModules(), with the extension
  // card after them, so one index serves both. A module that is not shown gives an empty list.
  const auto cardTexts = [](LearningToolboxPage* page, const QString& id) {
    QStringList texts;
    const int at = page->shownModules().indexOf(id);
    if (at >= 0)
      for (QLabel* l : page->cards()[at]->findChildren<QLabel*>()) texts << l->text();
    return texts;
  };
  LearningToolboxPage* page = make();
  ASSERT_EQ(page->shownModules().size(), 12);
  for (const QString& id : page->shownModules()) {
    EXPECT_TRUE(cardTexts(page, id).contains(page->subtitleOf(id))) << id.toStdString();
    EXPECT_FALSE(page->subtitleOf(id).contains(QRegularExpression(QStringLiteral("\\d")))) << page->subtitleOf(id).toStdString();
  }
  EXPECT_EQ(page->subtitleOf(QStringLiteral("clinical_symptoms")), QStringLiteral("临床常见表现 · 鉴别诊断"));

  QString featured = QStringLiteral("2 大核心学科 · 3 篇精选笔记");
  LearningToolboxPage::Deps d;
  d.prefs = &prefs;
  d.pluginInstalled = [this](const QString& id) { return installed.contains(id); };
  // Captures featured by reference, so changing the string later changes the answer. An empty
  // answer means that the area counts nothing, and the card falls back to its own line.
  d.countLine = [&featured](const QString& id) { return id == QLatin1String("featured_notes") ? featured : QString(); };
  auto* counted = new LearningToolboxPage(std::move(d), &host);
  counted->resize(host.size());
  counted->show();
  EXPECT_EQ(counted->subtitleOf(QStringLiteral("featured_notes")), featured);
  EXPECT_TRUE(cardTexts(counted, QStringLiteral("featured_notes")).contains(featured));
  EXPECT_EQ(counted->subtitleOf(QStringLiteral("clinical_symptoms")), QStringLiteral("临床常见表现 · 鉴别诊断")) << "a module its area does not count keeps its own line";
  counted->hide();
  featured = QStringLiteral("2 大核心学科 · 4 篇精选笔记");  // a content update brought a note
  // Being shown again is what makes the page ask for the count; nothing else tells it about the
  // new text.
  counted->show();
  EXPECT_TRUE(cardTexts(counted, QStringLiteral("featured_notes")).contains(featured));
}

// A pack installed from the extension centre shows its card once the user comes back to the
// toolbox, which stayed underneath meanwhile: the cards follow what is installed now.
TEST_F(ToolboxPageTest, APluginInstalledWhileAwayShowsItsCardOnReturn) {
  LearningToolboxPage* page = make();
  // The eight modules and the extension card.
  ASSERT_EQ(page->cards().size(), 9);
  page->hide();  // the extension centre covers it
  installed.insert(QStringLiteral("official.plugin.neurolab"));
  page->show();  // back from the extension centre
  ASSERT_EQ(page->cards().size(), 10);
  // Places 0 to 7 are the built-in modules and 9 is the extension card, so 8 is where a single
  // plug-in appears.
  QTest::mouseClick(page->cards()[8], Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{QStringLiteral("neurolab_training")});
  // The way back: what is no longer installed loses its card on the next show, just as a new one
  // gained it.
  installed.clear();
  page->hide();
  page->show();
  EXPECT_EQ(page->cards().size(), 9) << "a removed pack's card goes";
}

// The page lies on whatever its window paints (the main window's gradient): in dark as in
// light, the grid's scroll view leaves it showing instead of filling the window colour.
TEST(ToolboxBackground, TheScrollViewShowsThePageUnderIt) {
  for (const bool dark : {false, true}) {
    hz::kit::test::Host host{dark, QSize(1000, 900)};
    class Backdrop : public QWidget {
     public:
      using QWidget::QWidget;
      void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0xFF, 0x00, 0xFF)); }
    };
    auto* backdrop = new Backdrop(&host);
    backdrop->resize(host.size());
    // Empty dependencies, with no preferences and no callbacks: the page must still come up with
    // its cards.
    auto* page = new LearningToolboxPage(LearningToolboxPage::Deps{}, backdrop);
    page->resize(host.size());
    backdrop->show();
    ASSERT_TRUE(waitUntil([&] { return page->isVisible() && !page->cards().isEmpty(); }));
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QImage shot = backdrop->grab().toImage();
    // The bottom of the scroll view, below every card.
    const QPoint below = scroll->viewport()->mapTo(backdrop, QPoint(20, scroll->viewport()->height() - 10));
    // Makes sure that the sampled point really lies on the scroll view's empty content: from the
    // widget found there, the parent is the viewport and the next parent the scroll area. On a
    // card the chain would be longer, and the colour would prove nothing.
    ASSERT_EQ(qobject_cast<QScrollArea*>(backdrop->childAt(below)->parentWidget()->parentWidget()), scroll);
    EXPECT_EQ(shot.pixelColor(below), QColor(0xFF, 0x00, 0xFF)) << (dark ? "dark" : "light");
  }
}

// The toolbox as the window registers it: a module whose page this application does not
// build says so under its title and promises no contents; a built one keeps its line.
TEST(ToolboxInAWindow, ModulesNotBuiltPromiseNoContents) {
  hz::test::NotesFixture fx;
  hz::engine::ui::WindowUi ui{fx.engine()};
  QStringList toasts;
  ui.setToastPresenter([&toasts](const QString& text, hz::kit::ToastKind) { toasts << text; });
  // Only the card hub is built in this window, and its area registers the module it opens.
  Json opened;
  ui.registerPage(hz::seams::pages::kFlashcardHub, [&opened](hz::engine::Engine&, hz::engine::ui::WindowUi&, const Json& args) -> std::unique_ptr<QWidget> {
    opened = args;
    return std::make_unique<QWidget>();
  });
  // The id is tied to the page to open and to the arguments it gets, so the tap at the end can be
  // checked by what reaches the page factory.
  ui.registries().toolboxModules.add(QStringLiteral("medical_english"),
                                     {hz::seams::pages::kFlashcardHub, Json{{"category", "医学专业英语"}}});
  // An area that registered its module but whose page is not in this window.
  ui.registries().toolboxModules.add(QStringLiteral("featured_notes"), {QStringLiteral("no_such_page"), Json::object()});
  // Registers the toolbox page, so it has to come before createPage().
  registerWorkspaceUi(fx.engine(), ui);
  // Created without a parent, so it is owned here and goes before the ui and the engine it was
  // made from.
  std::unique_ptr<QWidget> created(ui.createPage(kLearningToolboxPage));
  auto* page = qobject_cast<LearningToolboxPage*>(created.get());
  ASSERT_NE(page, nullptr);
  const QString notYet = QStringLiteral("尚未开放，敬请期待");
  const QStringList shown = page->shownModules();
  // No plug-in is installed in this window, so just the built-in eight show.
  ASSERT_EQ(shown.size(), 8);
  for (int i = 0; i < shown.size(); ++i) {
    QStringList texts;
    for (QLabel* l : page->cards()[i]->findChildren<QLabel*>()) texts << l->text();
    const bool built = shown[i] == QStringLiteral("medical_english");
    // Checks both ways: a module that is not built must carry the notice, and the built one must
    // not.
    EXPECT_EQ(texts.contains(notYet), !built) << shown[i].toStdString();
    // No count of sheets, terms or slides for anything that is not there.
    for (const QString& t : texts)
      EXPECT_FALSE(t.contains(QRegularExpression(QStringLiteral("\\d")))) << shown[i].toStdString() << " " << t.toStdString();
  }
  page->showCustomiseDialog();
  ASSERT_TRUE(page->customiseSwitches().contains(QStringLiteral("clinical_symptoms")));
  EXPECT_TRUE(page->customiseSwitches().value(QStringLiteral("clinical_symptoms"))->text().endsWith(notYet));
  // Its card still tells that the module is not there when tapped.
  QTest::mouseClick(page->cards()[shown.indexOf(QStringLiteral("clinical_symptoms"))], Qt::LeftButton);
  // This module is registered, but its page is not, and that must count as not built: the same
  // kind of toast and no attempt to open it.
  QTest::mouseClick(page->cards()[shown.indexOf(QStringLiteral("featured_notes"))], Qt::LeftButton);
  EXPECT_EQ(toasts, (QStringList{hz::seams::notAvailableYet(QStringLiteral("常见症状")),
                                 hz::seams::notAvailableYet(QStringLiteral("精选笔记专栏"))}));
  // The page factory sets opened when it runs, so null proves that neither tap reached it.
  EXPECT_TRUE(opened.is_null()) << "nothing opened";
  // The registered module opens its area's page with the arguments it registered.
  QTest::mouseClick(page->cards()[shown.indexOf(QStringLiteral("medical_english"))], Qt::LeftButton);
  EXPECT_EQ(opened, (Json{{"category", "医学专业英语"}}));
  // Still the two from before: opening the built module raises no notice.
  EXPECT_EQ(toasts.size(), 2);
}

}  // namespace

// The button exists from the start and is only shown or hidden, so the pointer can be asked for
// before the plug-in is enabled. Visibility is checked right after each changed(), without waiting
// or refreshing.
TEST_F(WorkspacePageTest, TheAbsorberButtonFollowsItsPluginAndOpensItsDialog) {
  ASSERT_TRUE(page->absorberButton());
  EXPECT_EQ(page->absorberButton()->toolTip(), QStringLiteral("知识碎片吸附器"));
  EXPECT_FALSE(page->absorberButton()->isVisible());
  absorber.enabled = true;
  Q_EMIT absorber.changed();
  EXPECT_TRUE(page->absorberButton()->isVisible());
  QTest::mouseClick(page->absorberButton(), Qt::LeftButton);
  EXPECT_EQ(absorber.opened, 1);
  absorber.enabled = false;
  Q_EMIT absorber.changed();
  EXPECT_FALSE(page->absorberButton()->isVisible());
}

// Unlike the absorber's button, these come from a list the page reads on refreshTab(), so each
// change to tools is followed by a refresh before the buttons are checked.
TEST_F(WorkspacePageTest, ThePlugInToolsShowWhileTheyCanRunAndStartTheirCommand) {
  EXPECT_TRUE(page->toolButtons().isEmpty());
  tools = {{"banks.imageArchiver", QStringLiteral("医学识图与切片智能归档")}};
  page->refreshTab(false);
  ASSERT_EQ(page->toolButtons().size(), 1);
  QAbstractButton* archiver = page->toolButtons().front();
  EXPECT_EQ(archiver->toolTip(), QStringLiteral("医学识图与切片智能归档"));
  EXPECT_TRUE(archiver->isVisible());
  archiver->click();
  // The command gets the tool's id exactly as listed, not its label.
  EXPECT_EQ(ranTools, QStringList{"banks.imageArchiver"});
  // Switched off (its plug-in removed): the button goes at the next refresh.
  tools.clear();
  page->refreshTab(false);
  EXPECT_TRUE(page->toolButtons().isEmpty());
  // Lets any fetch the refreshes started come to an end before TearDown deletes the page.
  settle();
}
