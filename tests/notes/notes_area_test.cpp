// The notes area inside an engine: its start-up slots, the seams the shell calls, the pull
// on the return to the foreground, drafts on the lifecycle and on exit, sign-out and purge.
#include "accounts/core/account_hooks.h"
#include "accounts/core/account_purge.h"
#include "accounts/core/account_scope.h"
#include "net/network_connectivity_service.h"
#include "notes/core/document_recovery_service.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "seams/core/cloud_sync_seam.h"
#include "seams/core/note_folders_seam.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace hz::notes;
using hz::base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// The lambda is a coroutine that reads its captured text from the closure, not from the coroutine
// frame, so the session holding getContent must outlive the task it returns.
ActiveEditingSession draft(const QString& id, const QString& content) {
  ActiveEditingSession s;
  s.sessionId = id;
  s.docType = QStringLiteral("mind_map");
  s.title = id;
  s.getContent = [content]() -> hz::base::Task<QString> { co_return content; };
  return s;
}

}  // namespace

TEST(NotesArea, StartUpSeamsForegroundAndExit) {
  hz::test::NotesFixture f;
  EXPECT_TRUE(f.connectivity().isInitialized());  // ConnectivityInit ran
  auto* sync = f.engine().find<hz::seams::CloudSyncSeam>();
  ASSERT_NE(sync, nullptr);
  f.signIn();
  int applied = 0;
  QStringList notices;
  QObject::connect(sync, &hz::seams::CloudSyncSeam::cloudChangesApplied, [&applied] { ++applied; });
  QObject::connect(sync, &hz::seams::CloudSyncSeam::syncNotice, [&notices](const QString& t) { notices << t; });
  // Emitting the store's signal by hand checks only the forwarding from store to seam. Comparing
  // the whole list also catches a notice that is forwarded twice.
  Q_EMIT f.store().syncNotices(QStringLiteral("通知"));
  EXPECT_EQ(notices, QStringList{QStringLiteral("通知")});

  // Back in the foreground: a pull.
  f.api.put("B", "", "N", Json{{"vok", "cloud"}});
  // The note has to be in the fake API before this call, because the pull reads whatever the API
  // holds when it runs. The counter starts at the connect above, so 1 means the first round of
  // changes announced since then.
  f.engine().notifyLifecycle(hz::engine::AppLifecycleState::Resumed);
  ASSERT_TRUE(waitUntil([&] { return applied == 1; }));
  EXPECT_TRUE(awaitTask(f.store().loadContent("B", "", "N")));

  // Leaving it: drafts go to disk; quitting does the same through the engine's flush.
  f.recovery().registerSession(draft(QStringLiteral("d1"), QStringLiteral("草稿")));
  f.engine().notifyLifecycle(hz::engine::AppLifecycleState::Inactive);
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(f.recovery().snapshotPath(QStringLiteral("d1"))); }));
  // Registered only after the file of d1 has been seen, so the snapshot of d2 comes from the flush
  // and not from the lifecycle event. The flush is awaited, so its file can be checked without
  // polling.
  f.recovery().registerSession(draft(QStringLiteral("d2"), QStringLiteral("草稿二")));
  awaitTask(f.engine().emergencyFlushAll());
  EXPECT_TRUE(QFile::exists(f.recovery().snapshotPath(QStringLiteral("d2"))));
  EXPECT_TRUE(f.recovery().snapshotPath(QStringLiteral("d2")).startsWith(f.dir.filePath(QStringLiteral("data"))));
}

TEST(NotesArea, ThePurgeRemovesTheAccountsNotesDraftsAndKeysOnly) {
  hz::test::NotesFixture f;
  NoteContent c;
  c.vok = "guest note";
  // Saved before the sign-in, so it lands in the guest's database and can show that the purge
  // stays within one account.
  awaitTask(f.store().saveContent("B", "", "G", c));
  f.signIn();
  awaitTask(f.store().saveContent("B", "", "mine", c));
  awaitTask(f.engine().get<NoteAliasService>().recordRenameNode("B", "mine", "B", "old"));
  awaitTask(f.store().saveExamSchedule(Json{{"subject", "内科"}}));
  awaitTask(f.store().saveSubMap("m1", QStringLiteral("{}")));
  f.recovery().registerSession(draft(QStringLiteral("d"), QStringLiteral("草稿")));
  awaitTask(f.recovery().writeSnapshot(QStringLiteral("d")));
  // The path is taken while the account is still signed in. Asserting that the file exists keeps
  // the later check for its absence from passing on a file that was never made.
  const QString notesDb = f.store().database().pathFor(QStringLiteral("u1"));
  ASSERT_TRUE(QFile::exists(notesDb));

  // Sign-out closes the account's database; the purge then removes what it kept.
  f.signOut();
  // Awaiting the client's sign-out does not show that the store has left the account, so the scope
  // is polled. The purge must come after this, since it deletes a file that would otherwise still
  // be open.
  ASSERT_TRUE(waitUntil([&] { return f.store().database().openScope() != QLatin1String("u1"); }));
  hz::accounts::PurgeTarget target{QStringLiteral("u1"), QStringLiteral("u1"), {}, {}};
  awaitTask(f.engine().get<hz::accounts::AccountLocalCleanupService>().purgeAccountLocalData(target));
  EXPECT_FALSE(QFile::exists(notesDb));
  // SQLite's write-ahead log can hold committed rows that have not reached the main file, so
  // leaving it behind would leave note text on disk.
  EXPECT_FALSE(QFile::exists(notesDb + QStringLiteral("-wal")));
  EXPECT_FALSE(QDir(f.recovery().folderFor(QStringLiteral("u1"))).exists());
  // The user id can end a key or stand inside it: "x_u1" is caught by the first check and
  // "x_u1_m1" by the second. A key such as "x_u10" matches neither.
  for (const QString& key : f.prefs().keys()) {
    EXPECT_FALSE(key.endsWith(QStringLiteral("_u1"))) << key.toStdString();
    EXPECT_FALSE(key.contains(QStringLiteral("_u1_"))) << key.toStdString();
  }
  // The guest's note is untouched.
  EXPECT_TRUE(awaitTask(f.store().loadContent("B", "", "G")));
}

// The new-map dialog's folder choice reads the account's cloud folders through the seam,
// without the system folders; signed out there are none.
TEST(NotesArea, TheFoldersSeamListsTheAccountsCloudFolders) {
  hz::test::NotesFixture f;
  auto* folders = f.engine().find<hz::seams::NoteFoldersSeam>();
  ASSERT_NE(folders, nullptr);
  int asked = 0;
  // The transport asks this hook before the fake API. Returning nullopt passes the request on,
  // which lets the sign-in below work as usual.
  f.transport->intercept = [&asked](const hz::net::HttpRequest& r) -> std::optional<hz::net::HttpResponse> {
    if (!r.url.path().endsWith(QLatin1String("/folders"))) return std::nullopt;
    ++asked;
    hz::net::HttpResponse res;
    res.status = 200;
    res.body = hz::base::dumpJson(Json::array({Json{{"name", "内科"}}, Json{{"name", "images"}}, Json{{"name", "外科"}}}));
    res.headers = {{"Content-Type", "application/json"}};
    return res;
  };
  // Signed out, the answer is nullopt and not an empty list, and the zero count shows that no
  // request was sent for it.
  EXPECT_EQ(awaitTask(folders->loadFolders()), std::nullopt);
  EXPECT_EQ(asked, 0);
  f.signIn();
  const std::optional<Json> listed = awaitTask(folders->loadFolders());
  // The count runs from the start of the test, so 1 also means that signing in requested no
  // folders.
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(*listed, Json::array({Json{{"name", "内科"}}, Json{{"name", "外科"}}}));
}
