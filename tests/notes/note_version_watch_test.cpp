// An open map and a second computer of the same user against the backend stand-in: a
// version saved on the other computer reaches the open editor through the pull's notice,
// unless local work is pending; the chip follows the note's sync state.
#include "notes/core/note_version_watch.h"

#include "editing/fake_editor_clock.h"
#include "editing/map_kind.h"
#include "editing/core/editor_save_session.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "notes/core/sync_status_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "editing/two_computers_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace hz;
using hz::notes::CloudCheckOutcome;
using hz::notes::NoteVersionWatch;
using hz::editing::EditorSaveSession;
using test::awaitTask;
using test::waitUntil;

namespace {

// The text goes in unescaped, so it must hold no quote or backslash. Tests compare whole map
// strings, so both sides of a comparison come from this helper.
QString watchedMap(const QString& text) { return QStringLiteral(R"({"rootNode":{"text":"%1"}})").arg(text); }

// An editor page on one note of one profile, with its save session and freshness watcher.
struct OpenMap {
  // A reference, so the profile must outlive the page. The callbacks below capture this, so an
  // OpenMap must stay where it was built.
  test::NotesFixture& profile;
  QString text;
  // The text last saved or loaded. The page counts as modified exactly while text differs from it.
  QString stored;
  bool editingText = false;
  std::vector<QString> toasts;
  std::vector<CloudCheckOutcome> checks;
  // Declared before save and fresh, as members are destroyed in reverse: the watcher goes first,
  // then the session it refers to, then the clock that session uses.
  test::FakeEditorClock clock;
  std::unique_ptr<EditorSaveSession> save;
  std::unique_ptr<NoteVersionWatch> fresh;

  // Builds the save session before the watcher, which takes a reference to it. The watcher is not
  // started here, so a test can still set the page up before the first check runs.
  OpenMap(test::NotesFixture& p, const QString& book, const QString& node, const QString& opened)
      : profile(p), text(opened), stored(opened) {
    // The scope as it is on opening; the accountScope and currentScope callbacks read it afresh on
    // each call.
    const QString scope = p.store().currentScope();
    editing::EditorSaveHost sh;
    sh.currentText = [this] { return text; };
    sh.isModified = [this] { return text != stored; };
    sh.markSaved = [this](const QString& s) { stored = s; };
    sh.accountScope = [this] { return profile.store().currentScope(); };
    editing::EditorSaveOptions so;
    so.kind = hz::test::mapKind();
    // The captures live in the closure and not in the coroutine frame, so the closure must outlive
    // a running save. The json parameter is taken by value and stays valid across the co_await.
    so.onSave = [this, book, node](QString json) -> base::Task<std::optional<QString>> {
      // The patch fills in the map alone and goes through the merging save, under an empty
      // chapter.
      notes::NotePatch patch;
      patch.ravel = base::toStd(json);
      patch.hasRavel = true;
      co_await profile.store().mergeSaveContent(book, QString(), node, patch);
      // No value means the save succeeded; a string would be the reason of a failure.
      co_return std::nullopt;
    };
    so.openedText = opened;
    so.openedWithContent = true;
    so.backupScope = scope;
    save = std::make_unique<EditorSaveSession>(sh, so, clock);

    editing::DocumentWatchParams params;
    params.kind = hz::test::mapKind();
    params.title = node;
    params.bookTitle = book;
    params.openedContent = opened;
    params.backupScope = scope;
    editing::DocumentWatchHost h;
    h.hasUnsavedChanges = [this] { return text != stored; };
    h.isEditingText = [this] { return editingText; };
    h.appBarTitle = [node] { return node; };
    // Both fields are set together: with text alone changed, the loaded version would look like
    // unsaved local work and hold back the next reload.
    h.loadStoredVersion = [this](const QString& map) { text = stored = map; };
    h.currentScope = [this] { return profile.store().currentScope(); };
    h.toast = [this](const QString& t, kit::ToastKind) { toasts.push_back(t); };
    // The last entry, the alias service, is null: no note is renamed in these tests.
    notes::NoteWatchServices services{&p.store(), &p.cloud(), &p.sync(), &p.engine().get<notes::SyncStatusService>(),
                                          nullptr};
    fresh = std::make_unique<NoteVersionWatch>(params, h, *save, services);
    // Connected before start() is called, so the first outcome is recorded too. The connection
    // ends with the watcher, so a replaced watcher needs its own.
    QObject::connect(fresh.get(), &NoteVersionWatch::checkFinished,
                     [this](CloudCheckOutcome o) { checks.push_back(o); });
  }
  // The next check that ended (it may have ended already).
  CloudCheckOutcome nextCheck() {
    // A failed EXPECT does not leave the function, so after a timeout the next line answers
    // NotRunning instead of reading past the end. With two outcomes recorded and one consumed, it
    // returns checks[1] at once and consumed becomes 2.
    EXPECT_TRUE(waitUntil([&] { return checks.size() > consumed; }, 15000));
    return checks.size() > consumed ? checks[consumed++] : CloudCheckOutcome::NotRunning;
  }
  // Index of the first outcome no test has read yet; setting it to checks.size() skips those
  // already recorded.
  size_t consumed = 0;
};

class NoteVersionWatchTest : public test::TwoComputersOfOneUser {
 protected:
  NoteVersionWatchTest() : TwoComputersOfOneUser("fresh") {}
};

TEST_F(NoteVersionWatchTest, ANewerVersionFromTheOtherComputerIsLoadedOrKeptApart) {
  const QString book = QStringLiteral("内科");
  const QString node = QStringLiteral("心衰");
  store(here, book, node, watchedMap("第一版"));
  awaitTask(there.sync().syncCloudToLocal());

  // Opened with the very text that is stored; any other text would end the first check as
  // StaleCopy.
  OpenMap page(here, book, node, watchedMap("第一版"));
  page.fresh->start();
  EXPECT_EQ(page.nextCheck(), CloudCheckOutcome::SameVersion);
  EXPECT_TRUE(here.store().isOpenInEditor(*page.fresh->openInEditorKey()));
  // The chip learns that the stored note is synchronised.
  awaitTask(page.fresh->restoreCloudSaveStatus());
  EXPECT_TRUE(page.save->cloudSynced());

  // Saved on the other computer; this computer's pull only announces it, and the editor
  // loads it (the etag changed).
  store(there, book, node, watchedMap("另一台电脑改过"));
  // The pull leaves a note that is open in an editor to its watcher, so the reload seen next is
  // the watcher's work.
  awaitTask(here.sync().syncCloudToLocal());
  EXPECT_EQ(page.nextCheck(), CloudCheckOutcome::Reloaded);
  EXPECT_EQ(page.text, watchedMap("另一台电脑改过"));
  EXPECT_EQ(page.toasts.back(), QStringLiteral("已载入另一台设备上的最新版本"));
  // The local record follows, with the new etag: a second check finds nothing new.
  EXPECT_TRUE(awaitTask(here.store().loadContent(book, QString(), node))->at("ravel") ==
              base::toStd(watchedMap("另一台电脑改过")));
  // Called directly, so its outcome comes back from the task and may also be recorded through
  // checkFinished. The next line skips it, or the later nextCheck() could return this SameVersion
  // in place of the third version's outcome.
  EXPECT_EQ(awaitTask(page.fresh->checkCloudVersion(true)), CloudCheckOutcome::SameVersion);
  page.consumed = page.checks.size();

  // With a topic being edited here, a newer version is kept apart and nothing reloads.
  page.editingText = true;
  // Here text still equals stored, so the editing flag alone is what keeps this version from being
  // loaded.
  store(there, book, node, watchedMap("第三版"));
  awaitTask(here.sync().syncCloudToLocal());
  EXPECT_EQ(page.nextCheck(), CloudCheckOutcome::KeptBoth);
  EXPECT_EQ(page.text, watchedMap("另一台电脑改过"));
  EXPECT_EQ(page.toasts.back(),
            QStringLiteral("另一台设备更新了这份导图。你这边的改动会照常保存，那边的版本会另存一份，不会丢"));

  // Closing the page lets pulls write the note again.
  const QString key = *page.fresh->openInEditorKey();
  // Destroying the watcher gives up the note's open mark. The key was copied out first because it
  // can no longer be asked for afterwards.
  page.fresh.reset();
  EXPECT_FALSE(here.store().isOpenInEditor(key));
}

TEST_F(NoteVersionWatchTest, AStaleCopyIsNotRefreshedAndSyncEventsOfOtherNotesAreIgnored) {
  const QString book = QStringLiteral("外科");
  // This stored text differs from the one the page opens with, which is what makes the copy stale.
  store(here, book, QStringLiteral("阑尾炎"), watchedMap("存着的"));
  // The page was opened with another text than the stored one.
  OpenMap page(here, book, QStringLiteral("阑尾炎"), watchedMap("旧副本"));
  page.fresh->start();
  EXPECT_EQ(page.nextCheck(), CloudCheckOutcome::StaleCopy);

  auto& status = here.engine().get<notes::SyncStatusService>();
  struct Event {
    QString book;
    QString node;
    bool failed;
    EditorSaveSession::SyncState expected;
  };
  // The order matters, as the state carries over from row to row. The two foreign notes come
  // first, one differing in book and one in node, while the state is still None; after the last
  // row they would have to expect Failed.
  const Event events[] = {
      {QStringLiteral("内科"), QStringLiteral("阑尾炎"), true, EditorSaveSession::SyncState::None},
      {book, QStringLiteral("胆囊炎"), true, EditorSaveSession::SyncState::None},
      {book, QStringLiteral("阑尾炎"), false, EditorSaveSession::SyncState::Syncing},
      {book, QStringLiteral("阑尾炎"), true, EditorSaveSession::SyncState::Failed},
  };
  for (const Event& e : events) {
    if (e.failed) status.notifySyncFailed(e.book, e.node, QStringLiteral("离线"));
    else status.notifySyncing(e.book, e.node);
    // Read right after the notice without waiting, so the notice has to reach the session
    // synchronously.
    EXPECT_EQ(page.save->syncState(), e.expected) << e.book.toStdString() << "/" << e.node.toStdString();
  }
}

// Etags compared without letter case; "默认章节" and no chapter are the same chapter.
TEST(NoteVersionWatchRules, EtagCaseAndDefaultChapter) {
  struct Case {
    const char* name;
    QString localEtag;
    QString cloudEtag;
    QString pageChapter;
    QString cloudChapter;
    CloudCheckOutcome outcome;
  };
  const QString def = QStringLiteral("默认章节");
  // The chapter rows use differing etags on purpose: a matching chapter then shows as Reloaded and
  // a mismatch as NoEntry, whereas equal etags would hide a reload.
  const Case cases[] = {
      {"same etag", QStringLiteral("e-abc"), QStringLiteral("e-abc"), QString(), QString(), CloudCheckOutcome::SameVersion},
      {"etag in other case", QStringLiteral("e-abc"), QStringLiteral("E-ABC"), QString(), QString(),
       CloudCheckOutcome::SameVersion},
      {"newer etag", QStringLiteral("e-abc"), QStringLiteral("e-abd"), QString(), QString(), CloudCheckOutcome::Reloaded},
      {"cloud in the default chapter", QStringLiteral("e-1"), QStringLiteral("e-2"), QString(), def,
       CloudCheckOutcome::Reloaded},
      {"page in the default chapter", QStringLiteral("e-1"), QStringLiteral("e-2"), def, QString(),
       CloudCheckOutcome::Reloaded},
      {"another chapter", QStringLiteral("e-1"), QStringLiteral("e-2"), QStringLiteral("第一章"), QString(),
       CloudCheckOutcome::NoEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new profile for each case, so that no record or cloud entry of an earlier row is found.
    test::NotesFixture f;
    f.signIn();
    const QString book = QStringLiteral("病理"), node = QStringLiteral("炎症");
    const QString opened = watchedMap("本机");
    // Saved raw so that the record carries the etag of the case, which the check compares with the
    // cloud's.
    base::Json local = {{"ravel", base::toStd(opened)}, {"hasRavel", true}, {"sync_status", 0},
                        {"cloud_etag", base::toStd(c.localEtag)}};
    awaitTask(f.store().saveRawContent(book, c.pageChapter, node, local));
    // The cloud map differs from the local one even where the etags match, so the page's text
    // shows whether it was loaded.
    f.api.put(book, c.cloudChapter, node, base::Json{{"ravel", base::toStd(watchedMap("云端"))}, {"hasRavel", true}},
              c.cloudEtag);

    // Supplies the text, the save session and the outcome list. Its own watcher knows no chapter
    // and is dropped before it is started.
    OpenMap page(f, book, node, opened);
    // The page's chapter is that of the opener.
    page.fresh.reset();
    editing::DocumentWatchParams params;
    params.kind = hz::test::mapKind();
    params.title = node;
    params.bookTitle = book;
    params.chapterTitle = c.pageChapter;
    params.openedContent = opened;
    params.backupScope = f.store().currentScope();
    // The title, editing and toast callbacks stay unset, so a reload has to work without them.
    editing::DocumentWatchHost h;
    h.hasUnsavedChanges = [&] { return page.text != page.stored; };
    h.loadStoredVersion = [&](const QString& map) { page.text = page.stored = map; };
    h.currentScope = [&] { return f.store().currentScope(); };
    // The status and alias services are left out: the comparison needs just the store, the cloud
    // and the sync service.
    page.fresh = std::make_unique<NoteVersionWatch>(params, h, *page.save,
                                                        notes::NoteWatchServices{&f.store(), &f.cloud(), &f.sync()});
    QObject::connect(page.fresh.get(), &NoteVersionWatch::checkFinished,
                     [&](CloudCheckOutcome o) { page.checks.push_back(o); });
    page.fresh->start();
    EXPECT_EQ(page.nextCheck(), c.outcome);
    // SameVersion and NoEntry must both leave the opened text as it was.
    EXPECT_EQ(page.text, c.outcome == CloudCheckOutcome::Reloaded ? watchedMap("云端") : opened);
  }
}

}  // namespace
