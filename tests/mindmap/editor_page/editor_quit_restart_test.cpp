// One computer quitting and starting again against the backend stand-in: a note edited in
// the open page right before quitting, and the guide note opened without edits. The next
// start must find every etag current (no conflict with itself) and the guide synchronised.
#include "mindmap/starter/starter_mind_map.h"
#include "support/window_registry.h"
#include "notes/core/note_document_store.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "notes/core/document_recovery_service.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "notes/core/sync_status_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace hz;
using hz::mindmap::RavelMindMapEditor;
using test::awaitTask;
using test::waitUntil;

namespace {

const QString kBook = QStringLiteral("内科");
const QString kNode = QStringLiteral("心衰");

QString guideTitle() { return QString::fromUtf8(mindmap::StarterMindMapService::kNoteTitle); }

base::Task<> flushPage(QPointer<RavelMindMapEditor> page) {
  if (page) co_await page->emergencyFlush();
}

// One run of the application on the computer: the engine with its note store, signed in,
// and the pages it has open.
struct AppRun {
  QStringList failures;  // messages of failed uploads, as the sync status reports them
  std::unique_ptr<test::NotesFixture> app;
  std::vector<std::unique_ptr<RavelMindMapEditor>> pages;

  AppRun(const net::BackendConfig& config, const QString& folder, const QString& email, test::StandInBackend& server) {
    app = std::make_unique<test::NotesFixture>(test::NotesFixture::RealBackend{config, folder});
    QObject::connect(&app->engine().get<notes::SyncStatusService>(), &notes::SyncStatusService::lastEventChanged,
                     [this](const notes::SyncEvent& e) {
                       if (e.type == notes::SyncEventType::failed) failures << e.err.value_or(QString());
                     });
    net::OtpRequest request;
    request.email = email;
    awaitTask(app->client().signInWithOtp(request));
    awaitTask(app->client().verifyOtp(net::OtpType::Email, email, server.lastCode(email)));
  }

  notes::StorageService& store() { return app->store(); }

  // What the home frame does once shown: the guide note, then the full sync.
  void startUp() {
    mindmap::StarterMindMapService::Deps d;
    d.prefs = &app->prefs();
    d.notes = &store();
    d.currentScope = [s = &store()] { return s->currentScope(); };
    mindmap::StarterMindMapService starter(d);
    awaitTask(starter.ensureStarterMindMapInjected());
    awaitTask(app->sync().fullSync());
  }

  // Opens a stored note as the library does; the page's flush joins the window's.
  RavelMindMapEditor& open(const QString& book, const QString& node) {
    const auto record = awaitTask(store().loadContent(book, QString(), node));
    EXPECT_TRUE(record.has_value());
    seams::MindMapEditorParams p;
    if (record && (*record)["ravel"].is_string()) p.content = base::toQt((*record)["ravel"].get<std::string>());
    p.title = node;
    p.nodeTitle = node;
    p.bookTitle = book;
    p.chapterTitle = QString();
    p.store = app->engine().get<notes::NoteDocuments>().open(notes::NoteAddress{book, QString(), node});
    mindmap::EditorPageServices s;
    s.commands = &app->engine().get<hz::engine::CommandRegistry>();
    s.toast = [](const QString&, kit::ToastKind) {};
    s.close = [](QWidget*) {};
    s.accountScope = [st = &store()] { return st->currentScope(); };
    s.recovery = &app->recovery();
    pages.push_back(std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s)));
    RavelMindMapEditor* page = pages.back().get();
    page->resize(900, 600);
    page->show();
    app->engine().addEmergencyFlush([q = QPointer<RavelMindMapEditor>(page)] { return flushPage(q); });
    return *page;
  }

  // Quits as the host does: the window's flush, then the window goes on the next turn of
  // the event loop, with whatever is still under way.
  void quit() {
    awaitTask(app->engine().emergencyFlushAll());
    QEventLoop turn;
    QTimer::singleShot(0, &turn, &QEventLoop::quit);
    turn.exec();
    pages.clear();
    app.reset();
  }
};

class QuitAndStartAgain : public ::testing::Test {
 protected:
  static inline std::unique_ptr<test::StandInBackend> server;
  static void SetUpTestSuite() {
    server = std::make_unique<test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  QTemporaryDir computer;
  QString email = QStringLiteral("restart-%1@example.com").arg(net::nowSeconds());

  std::unique_ptr<AppRun> start() { return std::make_unique<AppRun>(server->config(), computer.path(), email, *server); }
  static bool synced(AppRun& run, const QString& book, const QString& node) {
    const auto r = awaitTask(run.store().loadContent(book, QString(), node, true));
    return r && (*r)["sync_status"] == 0;
  }
  static QStringList titles(AppRun& run) {
    QStringList out;
    for (const auto& m : awaitTask(run.store().getAllLocalContentMeta())) out << m.address.nodeTitle;
    return out;
  }
};

}  // namespace

TEST_F(QuitAndStartAgain, TheComputerNeverConflictsWithItselfAndTheGuideNoteReachesSynced) {
  const QString conflict = QStringLiteral("云端版本冲突，正在处理并重试");
  {
    auto run = start();
    run->startUp();
    notes::NoteContent c;
    c.ravel = R"({"rootNode":{"id":"r","text":"心衰"},"title":"心衰"})";
    c.hasRavel = true;
    awaitTask(run->store().saveContent(kBook, QString(), kNode, c));
    ASSERT_TRUE(waitUntil([&] { return synced(*run, kBook, kNode) && synced(*run, QString(), guideTitle()); }, 10000));
    // Both open when the user quits: the note just edited, the guide only looked at.
    RavelMindMapEditor& note = run->open(kBook, kNode);
    run->open(QString(), guideTitle());
    note.edits().addChild(note.document().rootNode.id);
    note.finishEditing();
    ASSERT_TRUE(note.hasUnsavedWork());
    run->quit();
  }
  for (int again = 1; again <= 2; ++again) {
    SCOPED_TRACE(again);
    auto run = start();
    run->startUp();
    EXPECT_FALSE(run->failures.contains(conflict)) << run->failures.join(QLatin1Char('|')).toStdString();
    for (const QString& t : titles(*run)) EXPECT_FALSE(t.contains(QStringLiteral("另一台设备的版本"))) << t.toStdString();
    EXPECT_TRUE(synced(*run, kBook, kNode));
    const auto stored = awaitTask(run->store().loadContent(kBook, QString(), kNode));
    ASSERT_TRUE(stored.has_value());
    // Every topic added before a quit is there.
    const auto map = base::parseJson(base::toQt((*stored)["ravel"].get<std::string>()));
    ASSERT_TRUE(map && (*map)["rootNode"].contains("children"));
    EXPECT_EQ((*map)["rootNode"]["children"].size(), static_cast<size_t>(again));

    RavelMindMapEditor& guide = run->open(QString(), guideTitle());
    EXPECT_TRUE(waitUntil([&] { return guide.frame().saveStatusText() == QStringLiteral("已同步云端"); }, 10000))
        << guide.frame().saveStatusText().toStdString();
    RavelMindMapEditor& note = run->open(kBook, kNode);
    note.edits().addChild(note.document().rootNode.id);
    note.finishEditing();
    run->quit();
  }
}
