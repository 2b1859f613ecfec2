// The folder page's ways in and out, driven offscreen: the AI import into the folder over the
// real background tasks, opening a local project, the back button, notes pulled from the cloud,
// and the library's pull to sync.
#include "docimport/core/ai_parsing_task_manager.h"
#include "docimport/fake_import_steps.h"
#include "docimport/ui/ai_import_entry.h"
#include "engine/command_registry.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/kit_test_host.h"
#include "library/ui/folder_detail_page.h"
#include "library/ui/learning_page.h"
#include "library/ui/library_ui.h"
#include "library/ui/local_file_opening.h"
#include "library/ui/pull_to_sync.h"
#include "mindmap/export/mind_map_file.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "seams/core/cloud_sync_seam.h"
#include "support/await_task.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace hz::library;
using hz::base::Json;
using hz::kit::GlassRoute;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// One root with a single childless node is enough for a map. The imported note is listed under the
// file name 心衰.pdf, not under this root_title.
const QString kFolderTree =
    QStringLiteral(R"({"root_title":"心力衰竭","nodes":[{"title":"病因","content":"心肌损害","children":[]}]})");

// The background import's steps with the window's note store behind them.
class StoreSteps : public hz::docimport::test::FakeImportSteps {
 public:
  // The store is held by reference, so the fixture that owns it has to outlive these steps.
  explicit StoreSteps(hz::notes::StorageService& s) : store(s) {}
  hz::notes::StorageService& store;
  // When set, uploadAndParse throws this text before the base class does anything; when empty, the
  // upload goes through the base class.
  std::optional<QString> uploadFailure;

  hz::base::Task<QString> uploadAndParse(QString path, QString name, hz::ai::ImportProgress* progress) override {
    if (uploadFailure) throw std::runtime_error(uploadFailure->toStdString());
    co_return co_await FakeImportSteps::uploadAndParse(std::move(path), std::move(name), progress);
  }
  hz::base::Task<bool> noteExists(QString book, QString node) override {
    // Presence alone decides: a stored note counts as existing whatever its fields hold. The
    // chapter is empty here and in the other steps, so all of them address the same note.
    co_return (co_await store.loadContent(book, QString(), node)).has_value();
  }
  hz::base::Task<> saveNewNote(QString book, QString node, QString map) override {
    hz::notes::NoteContent c;
    c.ravel = hz::base::toStd(map);
    c.hasRavel = true;
    co_await store.saveContent(book, QString(), node, c);
  }
  hz::base::Task<std::optional<QString>> loadMap(QString book, QString node) override {
    const auto r = co_await store.loadContent(book, QString(), node);
    // A missing note, a missing map and a map that is not text all give nullopt. Checking the type
    // first matters because get<std::string>() throws on any other JSON type.
    if (!r || !r->contains("ravel") || !(*r)["ravel"].is_string()) co_return std::nullopt;
    co_return hz::base::toQt((*r)["ravel"].get<std::string>());
  }
  hz::base::Task<> saveMap(QString book, QString node, QString map) override {
    // The patch sets the map alone and goes through the merging save, whereas saveNewNote hands
    // over a whole NoteContent.
    hz::notes::NotePatch patch;
    patch.ravel = hz::base::toStd(map);
    co_await store.mergeSaveContent(book, QString(), node, std::move(patch));
  }
};

// Every operation finishes at once and changes nothing. The test emits cloudChangesApplied itself,
// so it decides when a change from the cloud arrives.
class FakeSync : public hz::seams::CloudSyncSeam {
 public:
  hz::base::Task<> quickPull(int) override { co_return; }
  void startAutoPull() override {}
  hz::base::Task<> fullSync() override { co_return; }
  hz::base::Task<> migrateLegacyIfNeeded() override { co_return; }
};

// Stores a note without a chapter whose map is a lone root named after the note. The map fields
// are written over whatever extra holds under the same keys; other keys, such as is_local, go into
// the record as given.
void saveNote(hz::notes::StorageService& s, const QString& book, const QString& node, Json extra = Json::object()) {
  extra["ravel"] = hz::base::toStd(QStringLiteral(R"({"rootNode":{"id":"r","text":"%1"}})").arg(node));
  extra["hasRavel"] = true;
  awaitTask(s.saveRawContent(book, QString(), node, std::move(extra)));
}

// Keeps the order of the page's own list, so callers either expect at most one title, look for one
// by name, or turn the result into a set.
QStringList titles(const FolderDetailPage& page) {
  QStringList out;
  for (const FolderFile& f : page.files()) out << f.address.nodeTitle;
  return out;
}

// Members are destroyed in reverse order, so the host and the pages parented to it go before the
// fixture whose store they use.
struct FolderPages {
  hz::test::NotesFixture f;
  hz::kit::test::Host host;
  QStringList toasts;

  FolderDetailPage::Deps deps() {
    FolderDetailPage::Deps d;
    d.store = &f.store();
    d.documents = &f.engine().get<hz::notes::NoteDocuments>();
    // The callback captures this, so a FolderPages object has to stay where it is for as long as a
    // page made from these deps may show a toast.
    d.toast = [this](const QString& t, hz::kit::ToastKind) { toasts << t; };
    return d;
  }
};

}  // namespace

// Both cases take the same route up to the upload: create choice, file choice, settings dialog,
// model tile. The failing one must then leave no task, no stored note and no block on a new
// attempt.
TEST(FolderPage, AnAiImportEndsListedInTheFolderOrAsAMessageWithNothingStored) {
  struct Case {
    const char* name;
    std::optional<QString> uploadFailure;
  };
  const Case cases[] = {{"the import succeeds", std::nullopt}, {"the upload fails", QStringLiteral("网络中断")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FolderPages p;
    auto steps = std::make_shared<StoreSteps>(p.f.store());
    steps->uploadFailure = c.uploadFailure;
    steps->builds = {hz::docimport::test::tree(kFolderTree)};
    steps->lateError = QStringLiteral("late fields are not part of this");
    hz::docimport::AiParsingTaskManager manager(steps);
    // Records the folder offered as specialty at each confirmation, and the callback accepts it
    // unchanged. An empty list after a failed upload shows that the import stopped before this
    // step.
    std::vector<std::optional<QString>> presets;
    hz::docimport::AiImportEntry::Deps ed;
    ed.upload = [&manager](QString path, QString name, hz::ai::ImportProgress* progress) {
      return manager.uploadAndParse(std::move(path), std::move(name), progress);
    };
    ed.confirmSpecialty = [&presets](QWidget*, QString, std::optional<QString> preset) -> hz::base::Task<std::optional<QString>> {
      presets.push_back(preset);
      co_return preset;
    };
    ed.startTask = [&manager](QString m, QString s, QString prompt, QString name, QString path, QString mode, QString text,
                              std::optional<QString> folder) {
      manager.startParsingTask(m, s, prompt, name, path, mode, text, folder);
    };
    ed.toast = [&p](const QString& t, hz::kit::ToastKind) { p.toasts << t; };
    ed.settleMs = 5;
    hz::docimport::AiImportEntry entry(std::move(ed));
    // The scope holds the import that importDocument spawns. It is declared after entry and
    // manager and so is destroyed before them, while both can still be used by a running import.
    hz::base::AsyncScope scope;

    // The old note gives the page something to load: once it is listed, the first load is over,
    // and in the failing case it must remain the only entry.
    saveNote(p.f.store(), QStringLiteral("内科学"), QStringLiteral("旧笔记"));
    FolderDetailPage::Deps d = p.deps();
    d.askCreateChoice = [](QWidget*) -> hz::base::Task<std::optional<hz::mindmap::CreateMindMapChoice>> {
      co_return hz::mindmap::CreateMindMapChoice::aiImport;
    };
    QStringList askedFor;
    d.pickFile = [&askedFor](QWidget*, QStringList extensions) -> std::optional<QString> {
      askedFor = extensions;
      return QStringLiteral("/docs/心衰.pdf");
    };
    d.importDocument = [&](QWidget* page, QString path, QString name, QString folder) {
      scope.spawn(entry.openFolderImportSettings(page, path, name, folder));
    };
    d.imports = &manager;
    auto* page = new FolderDetailPage(QStringLiteral("内科学"), std::move(d), &p.host);
    page->resize(p.host.size());
    page->show();
    ASSERT_TRUE(waitUntil([&] { return titles(*page) == QStringList{"旧笔记"}; }));

    // This returns although the settings dialog has not been answered, because importDocument only
    // spawns the import and does not wait for it. Awaiting the dialog here would block before the
    // test could click in it.
    awaitTask(page->openCreateOptions());
    EXPECT_TRUE(askedFor.contains(QStringLiteral("md")) && askedFor.contains(QStringLiteral("pdf")));
    hz::docimport::ImportSettingsDialog* settings = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (settings = p.host.findChild<hz::docimport::ImportSettingsDialog*>()) != nullptr; }));
    // Finding the dialog is not enough, since its route may still be opening; the click is sent
    // once the top route counts as open.
    ASSERT_TRUE(hz::kit::test::routeOpen(GlassRoute::topRoute(&p.host)));
    // Picking a model is the only input the dialog gets, and it is what sets the upload going.
    QTest::mouseClick(settings->modelTile(QStringLiteral("qwen-plus")), Qt::LeftButton);

    if (!c.uploadFailure) {
      // The longer limit covers the whole chain: upload, background parsing, the save into the
      // store and the page's reload.
      ASSERT_TRUE(waitUntil([&] { return titles(*page).contains(QStringLiteral("心衰.pdf")); }, 8000))
          << titles(*page).join(',').toStdString();
      // One entry means the confirmation ran once, and its value shows that the page's own folder
      // was passed along as the preset.
      EXPECT_EQ(presets, (std::vector<std::optional<QString>>{QStringLiteral("内科学")}));
      EXPECT_TRUE(p.toasts.contains(QStringLiteral("「心衰.pdf」已转入后台解析，完成后将在顶部置顶提醒")));
      EXPECT_TRUE(awaitTask(p.f.store().loadContent(QStringLiteral("内科学"), QString(), QStringLiteral("心衰.pdf"))));
      continue;
    }
    const QString message = QStringLiteral("文件解析异常，无法获取文档内容：网络中断");
    // The exception's text must reach the user behind a fixed prefix. Hidden labels are skipped,
    // so a message that is present but not shown does not pass.
    ASSERT_TRUE(waitUntil([&] {
      for (QLabel* l : p.host.findChildren<QLabel*>())
        if (l->isVisible() && l->text().contains(message)) return true;
      return false;
    }));
    EXPECT_TRUE(manager.tasks().empty()) << "nothing started";
    EXPECT_TRUE(presets.empty());
    // The single row is the old note saved before the import.
    EXPECT_EQ(p.f.store().database().listBookMeta(QStringLiteral("内科学")).size(), 1u) << "nothing stored";
    EXPECT_EQ(titles(*page), QStringList{"旧笔记"});
    EXPECT_FALSE(entry.isImportingInto(QStringLiteral("内科学"))) << "another try may start";
  }
}

// A folder page left on the stack follows what happens elsewhere: a note stored in its folder,
// or one deleted, shows at once while the page shows, or when it is back on top.
TEST(FolderPage, NotesChangedElsewhereShowWhileShownOrOnceBackOnTop) {
  struct Case {
    const char* name;
    bool covered;
    bool remove;
  };
  const Case cases[] = {
      {"stored while shown", false, false},
      {"stored while covered", true, false},
      {"deleted while covered", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FolderPages p;
    saveNote(p.f.store(), QStringLiteral("内科学"), QStringLiteral("旧笔记"));
    auto* page = new FolderDetailPage(QStringLiteral("内科学"), p.deps(), &p.host);
    page->resize(p.host.size());
    page->show();
    ASSERT_TRUE(waitUntil([&] { return titles(*page) == QStringList{"旧笔记"}; }));
    // Hiding the page stands in for another page lying on top of it in the stack.
    if (c.covered) page->hide();
    if (c.remove) {
      awaitTask(p.f.store().deleteContent(QStringLiteral("内科学"), QString(), QStringLiteral("旧笔记")));
    } else {
      saveNote(p.f.store(), QStringLiteral("内科学"), QStringLiteral("新笔记"));
      // This note belongs to a different folder and must not turn up; the expected set below
      // leaves it out.
      saveNote(p.f.store(), QStringLiteral("外科学"), QStringLiteral("别处的笔记"));
    }
    // Sets are compared because the order of the old and the new note is not the point here. After
    // the deletion the folder is expected to be empty.
    const QSet<QString> expected = c.remove ? QSet<QString>{} : QSet<QString>{"新笔记", "旧笔记"};
    auto shown = [&] {
      const QStringList t = titles(*page);
      return QSet<QString>(t.begin(), t.end());
    };
    if (c.covered) {
      // Gives a reload that was wrongly queued the chance to run, so that the unchanged list
      // afterwards means the page really waits.
      QCoreApplication::processEvents();
      EXPECT_EQ(titles(*page), QStringList{"旧笔记"}) << "a covered page waits";
      page->show();
    }
    EXPECT_TRUE(waitUntil([&] { return shown() == expected; })) << titles(*page).join(',').toStdString();
    delete page;
  }
}

TEST(FolderPage, ALocalProjectOpensInItsEditorOrSaysItsFileIsGone) {
  QTemporaryDir dir;
  const QString present = dir.filePath(QStringLiteral("在.qmind"));
  {
    // The end of the block closes the file, so it is on disk before the first case runs. Its
    // content does not matter, because the opener registered below only notes the path.
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
  }
  const QString missing = dir.filePath(QStringLiteral("不在.qmind"));
  struct Case {
    QString path;
    bool opens;
    QString toast;
  };
  const Case cases[] = {{present, true, QString()}, {missing, false, QStringLiteral("未找到对应文件: ") + missing}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    FolderPages p;
    // The stored record is the same in both cases except for the path; whether a file lies there
    // decides the outcome.
    saveNote(p.f.store(), QStringLiteral("本地"), QStringLiteral("工程"),
             Json{{"is_local", true}, {"localFilePath", hz::base::toStd(c.path)}});
    hz::engine::ui::DocumentTypeRegistry types;
    QStringList opened;
    // The opener records the path and reports success. In the missing case opened has to stay
    // empty, so the file check must come before this call.
    types.add({QStringLiteral("map"), {QStringLiteral(".qmind")},
               [&opened](hz::engine::ui::DocumentOpenRequest r) -> hz::base::Task<bool> {
                 opened << r.path;
                 co_return true;
               },
               {}});
    FolderDetailPage::Deps d = p.deps();
    d.openLocalFile = [&](QWidget* context, QString path) {
      // how keeps a plain pointer to types, which is declared before the page and so outlives it.
      LocalFileOpening how;
      how.types = &types;
      how.toast = [&p](const QString& t, hz::kit::ToastKind) { p.toasts << t; };
      return openLocalDocument(std::move(how), context, std::move(path));
    };
    FolderDetailPage page(QStringLiteral("本地"), std::move(d));
    ASSERT_TRUE(waitUntil([&] { return page.files().size() == 1; }));
    ASSERT_TRUE(page.files()[0].isLocal);
    awaitTask(page.open(0));
    EXPECT_EQ(opened, c.opens ? QStringList{c.path} : QStringList{});
    EXPECT_EQ(p.toasts, c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
  }
}

TEST(FolderPage, ADeletedMapIsAskedOutOfTheAssistantsIndex) {
  FolderPages p;
  p.f.signIn();
  saveNote(p.f.store(), QStringLiteral("病理学"), QStringLiteral("炎症"));
  saveNote(p.f.store(), QStringLiteral("病理学"), QStringLiteral("肿瘤"));
  auto* page = new FolderDetailPage(QStringLiteral("病理学"), p.deps(), &p.host);
  page->resize(p.host.size());
  page->show();
  ASSERT_TRUE(waitUntil([&] { return page->files().size() == 2; }));
  // The row is looked up by title instead of assuming how the two notes are sorted. indexOf gives
  // -1 when the title is absent, which the next check stops on.
  const int row = titles(*page).indexOf(QStringLiteral("炎症"));
  ASSERT_GE(row, 0);
  // Drops whatever was sent while signing in and saving, so that only requests made from the
  // deletion onwards are counted.
  p.f.transport->requests.clear();
  // The deletion has to run alongside the test, since it waits for a dialog that the test answers
  // below. The page and row are parameters, not captures: parameters are copied into the
  // coroutine's frame, while captures would die with this temporary lambda at its first
  // suspension.
  hz::kit::test::Running<bool> deleting([](FolderDetailPage* pg, int r) -> hz::base::Task<bool> {
    co_await pg->deleteFile(r);
    co_return true;
  }(page, row));
  QAbstractButton* ok = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (ok = p.host.findChild<QAbstractButton*>(QStringLiteral("libraryDialogOk"))) != nullptr; }));
  ASSERT_TRUE(hz::kit::test::routeOpen(GlassRoute::topRoute(&p.host)));
  QTest::mouseClick(ok, Qt::LeftButton);
  ASSERT_TRUE(deleting.wait());
  EXPECT_EQ(titles(*page), QStringList{QStringLiteral("肿瘤")});
  QList<Json> asked;
  // Other traffic is ignored, but the list is compared whole, so a second deletion request would
  // fail the test. The source joins book and note with a slash; the empty chapter leaves no mark
  // in it.
  for (const hz::net::HttpRequest& r : p.f.transport->requests)
    if (r.method == "POST" && r.url.path() == QLatin1String("/api/delete_note")) asked << Json::parse(r.body.toStdString());
  EXPECT_EQ(asked, QList<Json>{(Json{{"source", "我的笔记 - 病理学/炎症"}})});
}

TEST(FolderPage, TheBackButtonPopsThePageAndCloudChangesReloadIt) {
  FolderPages p;
  FakeSync sync;
  FolderDetailPage::Deps d = p.deps();
  d.sync = &sync;
  hz::engine::ui::Navigator nav;
  // A plain widget at the bottom gives the navigator something to return to, so the back button
  // brings the depth from 2 to 1.
  nav.push(new QWidget);
  // QPointer turns null when the page is deleted, which is how the test sees that popping destroys
  // the page and does not just hide it.
  QPointer<FolderDetailPage> page = new FolderDetailPage(QStringLiteral("病理学"), std::move(d));
  nav.push(page);
  nav.show();
  EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("病理学"));
  // The empty text begins with 加载 while the list loads. Waiting until it changes means that the
  // empty file list below comes from an empty folder and not from an unfinished load.
  ASSERT_TRUE(waitUntil([&] { return !page->emptyText()->text().startsWith(QStringLiteral("加载")); }));
  EXPECT_TRUE(page->files().empty());

  // A pulled note shows without anything else.
  saveNote(p.f.store(), QStringLiteral("病理学"), QStringLiteral("炎症"));
  Q_EMIT sync.cloudChangesApplied();
  ASSERT_TRUE(waitUntil([&] { return titles(*page) == QStringList{"炎症"}; }));

  QTest::mouseClick(page->backButton(), Qt::LeftButton);
  EXPECT_EQ(nav.depth(), 1);
  ASSERT_TRUE(waitUntil([&] { return page.isNull(); }));
  Q_EMIT sync.cloudChangesApplied();  // the page is gone: nothing reloads
  QApplication::processEvents();
}

TEST(LibraryPull, PullingPastTheTopRunsTheSyncAndTellsHowItWent) {
  struct Case {
    const char* name;
    std::optional<QString> failure;
    QString after;
  };
  const Case cases[] = {{"the sync succeeds", std::nullopt, QString()},
                        {"the sync fails", QStringLiteral("网络中断"), QStringLiteral("云端同步失败：网络中断")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hz::test::NotesFixture f;
    int syncs = 0;
    // The gate starts closed and holds the sync in progress, so the running state can be looked at
    // for as long as needed. Setting closed to false further down lets it finish.
    hz::docimport::test::Gate gate{true};
    LearningPage::Deps d;
    d.folders.store = &f.store();
    d.folders.cloud = &f.cloud();
    d.folders.prefs = &f.prefs();
    d.fullSync = [&]() -> hz::base::Task<> {
      // Counted before the gate, so a sync that has started but not finished is already visible in
      // the number.
      ++syncs;
      co_await gate.pass();
      if (c.failure) throw std::runtime_error(c.failure->toStdString());
    };
    LearningPage page(std::move(d));
    page.resize(430, 700);
    page.show();
    QWidget* viewport = page.findChild<QScrollArea*>()->viewport();
    // One call is one notch of the wheel upwards, 120 units of angle. The event is sent straight
    // to the viewport, whose list is still at its top, so each notch pulls past the top.
    auto wheelUp = [viewport] {
      const QPointF at(20, 20);
      QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &e);
    };
    // Two notches make 240 units and must not start anything; the third brings the sum to 360 and
    // does. The page's threshold therefore has to lie above 240 and no higher than 360.
    wheelUp();
    wheelUp();
    EXPECT_EQ(syncs, 0) << "a short pull is no pull";
    wheelUp();
    ASSERT_TRUE(waitUntil([&] { return syncs == 1; }));
    EXPECT_TRUE(page.syncStatus()->isVisible());
    EXPECT_EQ(page.syncStatus()->text(), QStringLiteral("正在同步云端笔记…"));
    // Three more notches would be enough for another pull if none were running.
    for (int i = 0; i < 3; ++i) wheelUp();
    QApplication::processEvents();
    EXPECT_EQ(syncs, 1) << "a pull while one runs is ignored";
    gate.closed = false;
    ASSERT_TRUE(waitUntil([&] { return !page.pull()->isRunning(); }));
    // After a success the status line disappears; after a failure it stays and carries the reason.
    EXPECT_EQ(page.syncStatus()->isVisible(), !c.after.isEmpty());
    if (!c.after.isEmpty()) {
      EXPECT_EQ(page.syncStatus()->text(), c.after);
    }
  }
}

namespace {
// The library tab over a fixture's store, its cloud and its preferences.
LearningPage::Deps learningDeps(hz::test::NotesFixture& f) {
  // The deps point into the fixture, so it has to be declared before the page that uses them.
  LearningPage::Deps d;
  d.folders.store = &f.store();
  d.folders.cloud = &f.cloud();
  d.folders.prefs = &f.prefs();
  return d;
}
}  // namespace

// A book started or emptied by notes stored elsewhere shows on the folder grid while it is
// shown, or once it is back on top.
TEST(LibraryPull, TheFolderGridFollowsNotesStoredElsewhere) {
  for (const bool covered : {false, true}) {
    SCOPED_TRACE(covered ? "covered" : "shown");
    hz::test::NotesFixture f;
    // The first list is shown before the page is placed.
    LearningPage page(learningDeps(f));
    page.resize(430, 700);
    page.show();
    auto shown = [&] { return page.folderTitles(); };
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown().contains(QStringLiteral("病理学")));
    // Hidden only after the first list was checked, so the page already has a grid that can go out
    // of date.
    if (covered) page.hide();
    hz::notes::NoteContent c;
    c.ravel = R"({"rootNode":{"id":"r","text":"炎症"}})";
    c.hasRavel = true;
    awaitTask(f.store().saveContent(QStringLiteral("病理学"), QString(), QStringLiteral("炎症"), c));
    if (covered) {
      QCoreApplication::processEvents();
      EXPECT_FALSE(shown().contains(QStringLiteral("病理学"))) << "a covered page waits";
      page.show();
    }
    EXPECT_TRUE(waitUntil([&] { return shown().contains(QStringLiteral("病理学")); })) << shown().join(',').toStdString();
    // This was the book's only note, so removing it must take the whole folder off the grid. The
    // page is visible again in both runs by now.
    awaitTask(f.store().deleteContent(QStringLiteral("病理学"), QString(), QStringLiteral("炎症")));
    EXPECT_TRUE(waitUntil([&] { return !shown().contains(QStringLiteral("病理学")); })) << shown().join(',').toStdString();
  }
}

TEST(LibraryPull, TheToolboxCardOpensTheToolboxPageWhereItIsRegistered) {
  struct Case {
    bool registered;
    bool toasted;
  };
  // openPage answers false when no such page is registered, and the library page has to turn that
  // answer into a toast. The request itself is made in both cases.
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    hz::test::NotesFixture f;
    QStringList asked, toasts;
    LearningPage::Deps d;
    d.folders.store = &f.store();
    d.folders.cloud = &f.cloud();
    d.folders.prefs = &f.prefs();
    d.toast = [&toasts](const QString& t, hz::kit::ToastKind) { toasts << t; };
    d.openPage = [&asked, c](const QString& name, const Json&) {
      asked << name;
      return c.registered;
    };
    LearningPage page(std::move(d));
    auto* card = page.findChild<QPushButton*>(QStringLiteral("libraryToolbox"));
    ASSERT_NE(card, nullptr);
    card->click();
    EXPECT_EQ(asked, QStringList{kLearningToolboxPage});
    EXPECT_EQ(toasts.size(), c.toasted ? 1 : 0);
    // The extension-toolbox card opens the extension centre on all its kinds.
    auto* extensions = page.findChild<QPushButton*>(QStringLiteral("libraryExtensions"));
    ASSERT_NE(extensions, nullptr);
    extensions->click();
    EXPECT_EQ(asked, (QStringList{kLearningToolboxPage, hz::engine::ui::pages::kExtensionStore}));
    // The lists are not cleared between the clicks, so each unregistered page adds one toast: 1
    // after the first card, 2 after the second.
    EXPECT_EQ(toasts.size(), c.toasted ? 2 : 0);
  }
}

TEST(LibraryPull, ACardHitOpensTheCardReviewOfItsNote) {
  hz::test::NotesFixture f;
  hz::notes::NoteContent c;
  c.ravel = R"({"rootNode":{"id":"r","text":"强心药"}})";
  c.hasRavel = true;
  // The query 洋地黄 occurs only on the front of this card, not in the map or the titles, so the hit
  // can come from nowhere but the cards.
  c.flashcards = Json::array({Json{{"front", "洋地黄中毒"}, {"back", "停药"}}});
  awaitTask(f.store().saveContent("药理", "", "强心药", c));
  std::vector<hz::engine::ui::NoteOpenRequest> asked;
  hz::engine::ui::DocumentTypeRegistry kinds;
  // Stands in for the review: it keeps the request for the checks below and reports it as handled.
  kinds.addNoteKind(hz::engine::ui::note_kinds::kFlashcardReview, [&asked](const hz::engine::ui::NoteOpenRequest& r) {
    asked.push_back(r);
    return true;
  });
  LearningPage::Deps d;
  d.folders.store = &f.store();
  d.folders.cloud = &f.cloud();
  d.folders.prefs = &f.prefs();
  d.types = &kinds;
  LearningPage page(std::move(d));
  page.setCategories({QStringLiteral("闪卡")});
  awaitTask(page.performSearch(QStringLiteral("洋地黄")));
  ASSERT_EQ(page.hitCards().size(), 1);
  page.hitCards().front()->click();
  // The click may return before the note has been opened, so the test waits for the request before
  // reading its first entry.
  ASSERT_TRUE(waitUntil([&] { return !asked.empty(); }));
  EXPECT_EQ(asked[0].bookTitle, QStringLiteral("药理"));
  EXPECT_EQ(asked[0].chapterTitle, QString());
  EXPECT_EQ(asked[0].nodeTitle, QStringLiteral("强心药"));
  EXPECT_TRUE(asked[0].record.contains("flashcards")) << "the stored record goes with it";
}

// The toast after a local map was made names the key the user saves with, and no key when
// saving has none.
TEST(FolderPage, TheLocalMapsToastNamesTheUsersSaveKey) {
  struct Case {
    const char* name;
    std::optional<QList<QKeySequence>> save;  // nothing: the window's own key
    QString toast;
  };
  const Case cases[] = {
      {"the default", std::nullopt, QStringLiteral("已创建纯本地工程「心电图」，按 Ctrl+S 直接物理落盘 (0 字节上云)")},
      {"the user's own", QList<QKeySequence>{QKeySequence(Qt::Key_F5)},
       QStringLiteral("已创建纯本地工程「心电图」，按 F5 直接物理落盘 (0 字节上云)")},
      {"no key", QList<QKeySequence>{}, QStringLiteral("已创建纯本地工程「心电图」，直接物理落盘 (0 字节上云)")},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FolderPages p;
    hz::engine::CommandRegistry commands;
    // The command carries Ctrl+S as its own shortcut, and its action is empty because the test
    // reads the key and never saves.
    hz::engine::Command save;
    save.id = QStringLiteral("save_file");
    save.shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_S)};
    save.run = [] {};
    ASSERT_TRUE(commands.add(hz::engine::CommandRegistry::kWindowScope, std::move(save)));
    // Whether a value is present decides here, not whether the list is empty. An empty list is
    // applied as a real choice that removes the key, while nullopt leaves Ctrl+S in force.
    if (c.save) commands.setCustomShortcuts({{QStringLiteral("save_file"), *c.save}});
    FolderDetailPage::Deps d = p.deps();
    d.commands = &commands;
    const QString path = dir.filePath(QStringLiteral("心电图.qmind"));
    d.askNewMap = [path](QWidget*, QString) -> hz::base::Task<std::optional<hz::mindmap::MindMapCreationConfig>> {
      hz::mindmap::MindMapCreationConfig config;
      config.isLocal = true;
      config.title = QStringLiteral("心电图");
      config.localFilePath = path;
      co_return config;
    };
    d.makeNewMap = [](hz::engine::ui::NewDocumentRequest) -> hz::base::Task<std::unique_ptr<QWidget>> {
      co_return std::make_unique<QWidget>();
    };
    std::vector<std::unique_ptr<QWidget>> pushed;
    // Takes ownership of the page that createMap pushes. The vector is declared before the folder
    // page, so the pushed widget is destroyed after it.
    d.push = [&pushed](QWidget* page) { pushed.emplace_back(page); };
    FolderDetailPage page(QStringLiteral("本地"), std::move(d));
    awaitTask(page.createMap());
    EXPECT_EQ(p.toasts, QStringList{c.toast});
  }
}

// A query that many notes hold: every hit is listed at once, but only a page of cards is
// made (their records read) until the list scrolls to its end; each shown card is whole.
TEST(LibrarySearchPage, ManyHitsShowAPageOfCardsAndMoreAsTheListScrolls) {
  hz::test::NotesFixture f;
  // Has to exceed kHitPage, since the test reads the row just past the first page. If each turn
  // below adds one page, four pages must also cover all 75 notes, which needs a page of at least
  // 19.
  constexpr int kNotes = 75;
  for (int i = 0; i < kNotes; ++i) {
    hz::notes::NoteContent c;
    // Only the child's text contains 衰竭; the root and the titles, such as 心衰3, do not. The
    // numbered ids k0, k1 and so on let the checks below tell which note a row was read from.
    c.ravel = Json{{"rootNode", Json{{"id", "r"}, {"text", "根"}, {"children", Json::array({Json{{"id", "k" + std::to_string(i)}, {"text", "心力衰竭的分级"}}})}}}}.dump();
    c.hasRavel = true;
    awaitTask(f.store().saveContent("内科", "", QStringLiteral("心衰%1").arg(i), c));
  }
  LearningPage page(learningDeps(f));
  page.resize(600, 500);
  page.show();
  awaitTask(page.performSearch(QStringLiteral("衰竭")));
  EXPECT_EQ(page.currentResults().size(), std::size_t(kNotes));
  ASSERT_EQ(page.hitCards().size(), LearningPage::kHitPage);
  // A copy taken before scrolling, so it keeps the state in which only the first page has been
  // read.
  const auto shown = page.currentResults();
  for (int i = 0; i < LearningPage::kHitPage; ++i) {
    EXPECT_EQ(shown[i].snippet, QStringLiteral("心力衰竭的分级")) << i;
    // Row i must belong to note i, so hits that match equally well are expected in the order the
    // notes were saved.
    EXPECT_EQ(shown[i].matchedNodeId, std::optional<QString>(QStringLiteral("k%1").arg(i))) << i;
  }
  // Not read yet: the rows past the first page.
  EXPECT_TRUE(shown[LearningPage::kHitPage].snippet.isEmpty());
  auto* scroll = page.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // Each turn must add at least one card, and the loop ends early once all are made. The count
  // after it catches a list that still falls short after three turns.
  for (int turn = 0; turn < 3; ++turn) {
    const int before = page.hitCards().size();
    if (before == kNotes) break;
    // Scrolled to the end again at each look: the end moves once the last page's cards are laid out.
    ASSERT_TRUE(waitUntil([&] {
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      return page.hitCards().size() > before;
    })) << turn;
  }
  EXPECT_EQ(page.hitCards().size(), kNotes);
  EXPECT_EQ(page.currentResults().back().snippet, QStringLiteral("心力衰竭的分级"));
}
