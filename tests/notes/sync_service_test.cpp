// The sync engine: the incremental pull by the content index, the legacy pull, pushing
// what waits, and the full sync with the study snapshots.
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "notes/notes_fixture.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "seams/core/flashcard_store_seam.h"
#include "seams/core/quiz_store_seam.h"
#include "seams/core/study_archive_seam.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace hz::notes;
using hz::base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// Tests start signed in, because pulls and pushes do nothing without a session; those about guests
// sign out themselves. The helpers work on book B, and local() gives a null Json for a missing
// record.
class Sync : public ::testing::Test {
 protected:
  hz::test::NotesFixture f;
  void SetUp() override { f.signIn(); }
  StorageService& s() { return f.store(); }
  Json local(const QString& n, const QString& c = QString()) {
    auto r = awaitTask(s().loadRawContent("B", c, n));
    return r ? *r : Json(nullptr);
  }
  int gets(const QString& path) const { return f.api.count("GET", path); }
  // Answers the index with `entries` instead of the API's own list.
  void indexAnswers(Json entries) {
    // The entries are captured by value, since the handler outlives this call. Returning nullopt
    // passes a request on to the fake API, so downloads still work while the index is replaced.
    f.transport->intercept = [entries](const hz::net::HttpRequest& r) -> std::optional<hz::net::HttpResponse> {
      if (r.url.path() != QLatin1String("/api/content/index")) return std::nullopt;
      hz::net::HttpResponse res;
      res.status = 200;
      res.body = hz::base::dumpJson(entries);
      return res;
    };
  }
};

// The etag is a Json so that it can be null, for a note the cloud lists without one. The node text
// is copied into the entry, so a temporary string may be passed.
Json entry(const char* node, Json etag, bool deleted = false, const char* updatedAt = nullptr) {
  Json e = {{"bookTitle", "B"}, {"chapterTitle", ""}, {"nodeTitle", node}, {"etag", etag}, {"is_deleted", deleted}};
  if (updatedAt) e["updated_at"] = updatedAt;
  return e;
}

}  // namespace

TEST_F(Sync, ThePullDownloadsOnlyChangedNotesInBatchesOfFour) {
  Json index = Json::array();
  for (int i = 0; i < 10; ++i) {
    const QString node = QStringLiteral("n%1").arg(i);
    f.api.put("B", "", node, Json{{"nodeTitle", hz::base::toStd(node)}, {"vok", "cloud"}});
    index.push_back(entry(hz::base::toStd(node).c_str(), hz::base::toStd(f.api.get("B", "", node)->etag)));
  }
  awaitTask(s().saveRawContent("B", "", "same", Json{{"vok", "x"}, {"cloud_etag", "abc"}}));
  index.push_back(entry("same", "ABC"));  // etags compare without letter case
  awaitTask(s().saveRawContent("B", "", "both without", Json{{"vok", "x"}}));
  // Neither side has an etag, which counts as unchanged; otherwise the note would be downloaded
  // again at each pull.
  index.push_back(entry("both without", nullptr));
  // A local edit that waits for its upload.
  s().database().put(s().generateKey("B", "", "pending"), NoteAddress{"B", "", "pending"},
                     Json{{"vok", "edited"}, {"sync_status", 1}});
  index.push_back(entry("pending", "E99"));
  indexAnswers(index);

  f.transport->delayMs = 20;
  // This list runs parallel to requests, with one number per request sent. Both are cleared
  // together, or the lookup by shared position below would pair the wrong entries.
  f.transport->inFlightAtSend.clear();
  f.transport->requests.clear();
  const int before = gets(QStringLiteral("/api/content"));
  int changes = 0;
  QObject::connect(&f.sync(), &SyncService::cloudChangesAppliedChanged, [&changes](int n) { changes = n; });
  // The index holds 13 entries, and 10 are applied: the matching etag, the pair without etags and
  // the pending edit are skipped.
  EXPECT_EQ(awaitTask(f.sync().syncCloudToLocal()), 10);
  EXPECT_EQ(gets(QStringLiteral("/api/content")) - before, 10);
  QList<int> downloads;
  for (int i = 0; i < f.transport->requests.size(); ++i)
    if (f.transport->requests[i].url.path() == QLatin1String("/api/content"))
      downloads << f.transport->inFlightAtSend[i];
  // The numbers are requests in flight at each send. Ten downloads go as 4 + 4 + 2, and the fall
  // back to 1 shows that a batch ends before the next begins; a sliding window would stay at 4.
  EXPECT_EQ(downloads.mid(downloads.size() - 10), (QList<int>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(local("n3")["vok"], "cloud");
  EXPECT_EQ(local("n3")["sync_status"], 0);
  EXPECT_EQ(local("n3")["cloud_etag"], hz::base::toStd(f.api.get("B", "", "n3")->etag));
  EXPECT_EQ(local("pending")["vok"], "edited");
  // The value counts pulls that changed something, not notes: ten notes arrived and it is 1.
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(f.sync().lastPullError());
}

TEST_F(Sync, TombstonesAndFailedDownloadsOfAPull) {
  awaitTask(s().saveRawContent("B", "", "newer here", Json{{"vok", "x"}, {"updated_at", "2024-05-02T10:00:00.000"}}));
  awaitTask(s().saveRawContent("B", "", "open", Json{{"vok", "x"}}));
  awaitTask(s().saveRawContent("B", "", "gone", Json{{"vok", "x"}, {"cloud_etag", "E1"}, {"updated_at", "2024-05-01T10:00:00.000"}}));
  f.api.put("B", "", "ok", Json{{"vok", "fine"}}, QStringLiteral("E5"));
  f.api.put("B", "", "broken", Json{{"vok", "x"}}, QStringLiteral("E6"));
  f.api.failReads.insert(QStringLiteral("broken"));
  // Makes the downloads answer without an etag header, so the etag stored for "ok" can come from
  // nowhere but the index entry.
  f.api.omitEtagHeader = true;
  indexAnswers(Json::array({entry("newer here", "T", true, "2024-05-01T10:00:00.000"),
                            entry("open", "T", true, "2024-05-03T10:00:00.000"),
                            entry("gone", "T", true, "2024-05-03T10:00:00.000"), entry("ok", "E5"), entry("broken", "E6")}));
  const QString openKey = s().generateKey("B", "", "open");
  // Has to happen before the pull, which looks at this mark when it meets the tombstone.
  s().markOpenInEditor(openKey);
  QStringList remote;
  QObject::connect(&s(), &StorageService::remoteUpdates, [&remote](const QString& k) { remote << k; });

  // Of five entries two count: "gone" is deleted and "ok" is downloaded. The newer local note, the
  // open note and the failed download do not.
  EXPECT_EQ(awaitTask(f.sync().syncCloudToLocal()), 2);
  EXPECT_FALSE(isTombstone(local("newer here")));  // a newer local change outlives the deletion
  EXPECT_FALSE(local("open").contains("is_deleted"));     // open in an editor: only told
  EXPECT_EQ(remote, QStringList{openKey});
  const Json gone = local("gone");
  EXPECT_EQ(gone["is_deleted"], true);
  // The deletion keeps the cloud's time instead of the time of the pull, so later comparisons by
  // time still see when the note was really deleted.
  EXPECT_EQ(gone["updated_at"], "2024-05-03T10:00:00.000");
  EXPECT_FALSE(gone.contains("cloud_etag"));
  EXPECT_EQ(gone["sync_status"], 0);
  EXPECT_EQ(local("ok")["cloud_etag"], "E5");  // no etag header: the index's etag
  // One failed download does not undo the others: "ok" was stored, and the failure is reported
  // separately through the error text.
  EXPECT_EQ(f.sync().lastPullError(), QStringLiteral("部分导图刷新失败"));
}

TEST_F(Sync, CallersDuringAPullShareItAndQuickPullKeepsItsInterval) {
  f.api.put("B", "", "n", Json{{"vok", "v"}});
  f.transport->delayMs = 30;
  int first = -1;
  int second = -1;
  hz::base::AsyncScope scope;
  scope.spawn([](SyncService* sync, int* out) -> hz::base::Task<> { *out = co_await sync->syncCloudToLocal(); }(&f.sync(), &first));
  scope.spawn([](SyncService* sync, int* out) -> hz::base::Task<> { *out = co_await sync->syncCloudToLocal(); }(&f.sync(), &second));
  // The pull is already under way when spawn returns, so the second caller is sure to meet a
  // running one.
  EXPECT_TRUE(f.sync().isPulling());
  ASSERT_TRUE(waitUntil([&] { return first >= 0 && second >= 0; }));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  // A single index request served both callers, and each received the same count of 1 from it.
  EXPECT_EQ(gets(QStringLiteral("/api/content/index")), 1);

  f.transport->delayMs = 0;
  awaitTask(f.sync().quickPull());  // 15 s have not passed
  EXPECT_EQ(gets(QStringLiteral("/api/content/index")), 1);
  // With an interval of zero any earlier pull is old enough, so the checks below can fail for no
  // reason but the setting or the missing session.
  awaitTask(f.sync().quickPull(std::chrono::milliseconds(0)));
  EXPECT_EQ(gets(QStringLiteral("/api/content/index")), 2);
  f.prefs().setBool(hz::platform::prefs::kAutoSync.key(), false);
  awaitTask(f.sync().quickPull(std::chrono::milliseconds(0)));
  EXPECT_EQ(gets(QStringLiteral("/api/content/index")), 2);
  // Removing the entry restores the default, which leaves the missing session as the sole reason
  // the next call does nothing.
  f.prefs().remove(hz::platform::prefs::kAutoSync.key());
  f.signOut();
  awaitTask(f.sync().quickPull(std::chrono::milliseconds(0)));  // no session: nothing
  EXPECT_EQ(gets(QStringLiteral("/api/content/index")), 2);
}

TEST_F(Sync, WithoutAnIndexTheFullListingDecidesByTime) {
  f.api.indexMissing = true;
  // Same time as the cloud's live version in the full listing. On a tie the local deletion stands;
  // the note "older" differs in that the cloud's version is an hour later and therefore wins.
  awaitTask(s().saveRawContent("B", "", "deleted", Json{{"is_deleted", true}, {"updated_at", "2024-05-01T10:00:00.000"}}));
  awaitTask(s().saveRawContent("B", "", "older", Json{{"is_deleted", true}, {"updated_at", "2024-05-01T10:00:00.000"}}));
  f.api.put("B", "", "deleted", Json{{"vok", "same time"}, {"updated_at", "2024-05-01T10:00:00.000"}});
  f.api.put("B", "", "older", Json{{"vok", "newer in the cloud"}, {"updated_at", "2024-05-01T11:00:00.000"}});
  f.api.put("B", "", "fresh", Json{{"vok", "new"}});
  // "older" and "fresh" are applied, and the tie on "deleted" is not counted.
  EXPECT_EQ(awaitTask(f.sync().syncCloudToLocal()), 2);
  EXPECT_EQ(local("deleted")["is_deleted"], true);
  EXPECT_EQ(local("older")["vok"], "newer in the cloud");
  EXPECT_EQ(local("fresh")["sync_status"], 0);
  EXPECT_EQ(gets(QStringLiteral("/api/content/all")), 1);
}

TEST_F(Sync, PushingHoldsLargeNotesBackOnAMeteredConnection) {
  f.network->names = {QStringLiteral("wwan0")};
  awaitTask(f.connectivity().checkConnectivity(true));
  f.transport->intercept = [](const hz::net::HttpRequest& r) -> std::optional<hz::net::HttpResponse> {
    if (r.method == "POST") return hz::net::HttpResponse{503, {}, {}, false, false, {}};  // keep them pending
    return std::nullopt;
  };
  NoteContent big;
  big.vok = std::string(110000, 'x');
  awaitTask(s().saveContent("B", "", "big", big));
  NoteContent small;
  small.vok = "small";
  awaitTask(s().saveContent("B", "", "small", small));
  auto posts = [&] {
    int n = 0;
    for (const auto& r : f.transport->requests) n += r.method == "POST";
    return n;
  };
  // Both saves try to upload at once, the large one included; holding back concerns the push
  // below. Lifting the 503 answer before both attempts were made could let the large note through
  // early.
  ASSERT_TRUE(waitUntil([&] { return posts() == 2; }));
  f.transport->intercept = nullptr;
  awaitTask(f.sync().syncLocalToCloud());
  EXPECT_EQ(local("small")["sync_status"], 0);
  EXPECT_EQ(local("big")["sync_status"], 1);
  // The connection is still wwan0. With this setting off the same push sends the large note, so
  // its size alone was not what held it back.
  f.prefs().setBool(QStringLiteral("wifi_only_sync"), false);
  awaitTask(f.sync().syncLocalToCloud());
  EXPECT_EQ(local("big")["sync_status"], 0);
}

namespace {

struct CardSnapshots : hz::seams::FlashcardStoreSeam {
  QStringList* calls;
  hz::base::Task<> deleteMapCards(QString b, QString n) override {
    *calls << QStringLiteral("cards deleted ") + b + '/' + n;
    co_return;
  }
  hz::base::Task<> renameNodeTitle(QString, QString, QString) override { co_return; }
  hz::base::Task<bool> syncWithCloud() override {
    *calls << QStringLiteral("cards");
    co_return true;
  }
};

struct FailingQuizzes : hz::seams::QuizStoreSeam {
  QStringList* calls;
  hz::base::Task<> renameNodeTitle(QString, QString, QString) override { co_return; }
  hz::base::Task<bool> syncWithCloud() override {
    *calls << QStringLiteral("quiz");
    throw std::runtime_error("bucket gone");
    // Not reached, but it makes the function a coroutine. Without it the exception would leave the
    // call itself instead of surfacing when the task is awaited.
    co_return false;
  }
};

struct Archives : hz::seams::StudyArchiveSeam {
  QStringList* calls;
  hz::base::Task<> syncWithCloud() override {
    *calls << QStringLiteral("archive");
    co_return;
  }
};

}  // namespace

TEST_F(Sync, AFullSyncRecordsItsTimeAndOneFailingSnapshotStopsNoOther) {
  QStringList calls;
  f.engine().services().provide<hz::seams::FlashcardStoreSeam>([&calls](hz::engine::Engine&) {
    auto s = std::make_unique<CardSnapshots>();
    s->calls = &calls;
    return s;
  });
  f.engine().services().provide<hz::seams::QuizStoreSeam>([&calls](hz::engine::Engine&) {
    auto s = std::make_unique<FailingQuizzes>();
    s->calls = &calls;
    return s;
  });
  f.engine().services().provide<hz::seams::StudyArchiveSeam>([&calls](hz::engine::Engine&) {
    auto s = std::make_unique<Archives>();
    s->calls = &calls;
    return s;
  });
  f.signOut();
  // Without a session a full sync must neither record a time nor touch a snapshot, so the time
  // found after the next one is known to come from it.
  awaitTask(f.sync().fullSync());
  EXPECT_FALSE(f.prefs().containsKey(hz::platform::prefs::kLastSync.key()));
  EXPECT_TRUE(calls.isEmpty());

  f.signIn();
  awaitTask(s().saveRawContent("B", "默认章节", "old chapter", Json{{"bookTitle", "B"}, {"nodeTitle", "old chapter"}}));
  awaitTask(f.sync().fullSync());
  // The test does not depend on the order in which the snapshots run. Sorting leaves just the
  // question of whether all three were reached although the quiz one threw.
  calls.sort();
  EXPECT_EQ(calls, (QStringList{"archive", "cards", "quiz"}));
  const auto at = hz::base::Timestamp::parse(f.prefs().getString(hz::platform::prefs::kLastSync.key()).value_or(QString()));
  ASSERT_TRUE(at);
  EXPECT_LT(std::abs((hz::base::Timestamp::now() - *at).count()), 10'000'000);
  // The legacy chapter was folded into the default one before the push.
  EXPECT_TRUE(local("old chapter").is_object());
  // The note was moved, not copied; a record left under the old chapter would go up as a second
  // note.
  EXPECT_TRUE(local("old chapter", QStringLiteral("默认章节")).is_null());

  // Deleting a live note by saving it as deleted clears its mind-map cards once.
  NoteContent tomb;
  tomb.isDeleted = true;
  awaitTask(s().saveContent("B", "", "old chapter", tomb));
  // The note is already deleted by now, so this save must not clear the cards again. The filter
  // below expects one entry, and passes over those left by the full sync.
  awaitTask(s().saveContent("B", "", "old chapter", tomb));
  EXPECT_EQ(calls.filter(QStringLiteral("cards deleted")), QStringList{QStringLiteral("cards deleted B/old chapter")});
}

TEST_F(Sync, APullStopsWhenTheAccountChangesOnItsWay) {
  // Six notes make a batch of four and one of two, so a second batch is still to come when the
  // account changes.
  for (int i = 0; i < 6; ++i) f.api.put("B", "", QStringLiteral("n%1").arg(i), Json{{"vok", "u1's"}});
  f.transport->delayMs = 40;
  int applied = -1;
  hz::base::AsyncScope scope;
  scope.spawn([](SyncService* sync, int* out) -> hz::base::Task<> { *out = co_await sync->syncCloudToLocal(); }(&f.sync(), &applied));
  // Sign out while the first batch of downloads is on its way.
  ASSERT_TRUE(waitUntil([&] { return f.transport->inFlightByPath.value(QStringLiteral("/api/content")) > 0; }));
  f.signOut();
  ASSERT_TRUE(waitUntil([&] { return applied >= 0; }));
  // Downloads answered after the sign-out are thrown away. The pull still ends and returns a
  // count, so its callers are not left waiting.
  EXPECT_EQ(applied, 0);
  EXPECT_TRUE(awaitTask(s().getAllLocalContentMeta()).empty());  // the guest got none of them
}
