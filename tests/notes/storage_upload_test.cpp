// Uploads: one chain per note, the write-back of each result, and the conflict rule that
// keeps the other device's version as a copy.
#include "net/network_connectivity_service.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace hz::notes;
using hz::base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

class Uploads : public ::testing::Test {
 protected:
  hz::test::NotesFixture f;
  QStringList notices;
  void SetUp() override {
    f.signIn();
    QObject::connect(&f.store(), &StorageService::syncNotices, [this](const QString& t) { notices << t; });
  }
  StorageService& s() { return f.store(); }
  Json local(const QString& b, const QString& c, const QString& n) {
    auto r = awaitTask(s().loadRawContent(b, c, n));
    return r ? *r : Json(nullptr);
  }
  int posts() const { return f.api.count("POST", QStringLiteral("/api/content")); }
  void save(const QString& n, const QString& vok) {
    NoteContent c;
    c.vok = hz::base::toStd(vok);
    awaitTask(s().saveContent("B", "", n, c));
  }
  bool synced(const QString& n) {
    const Json r = local("B", "", n);
    return r.is_object() && r["sync_status"] == 0;
  }
};

}  // namespace

TEST_F(Uploads, SavesInOneGoAreSentOnceAndASaveDuringAnUploadIsSentNext) {
  f.transport->delayMs = 40;
  awaitTask([](StorageService* store) -> hz::base::Task<> {
    NoteContent c;
    c.vok = "v1";
    co_await store->saveContent("B", "", "N", c);
    c.vok = "v2";
    co_await store->saveContent("B", "", "N", c);
  }(&s()));
  ASSERT_TRUE(waitUntil([&] { return synced("N"); }));
  ASSERT_TRUE(waitUntil([&] { return !f.transport->inFlight; }));
  EXPECT_EQ(posts(), 1);  // the second queued upload found the note synced
  EXPECT_EQ(f.api.get("B", "", "N")->content["vok"], "v2");

  // A save while an upload is on its way: the upload's result does not mark it synced.
  save("N", "v3");
  ASSERT_TRUE(waitUntil([&] { return f.transport->inFlight == 1; }));
  save("N", "v4");
  ASSERT_TRUE(waitUntil([&] { return synced("N") && posts() == 3; }));
  EXPECT_EQ(f.api.get("B", "", "N")->content["vok"], "v4");
  EXPECT_EQ(local("B", "", "N")["cloud_etag"], hz::base::toStd(f.api.get("B", "", "N")->etag));
  EXPECT_FALSE(local("B", "", "N").contains("cloud_base_fp"));
  // Nothing of the local bookkeeping went up.
  EXPECT_FALSE(f.api.get("B", "", "N")->content.contains("cloud_etag"));
}

TEST_F(Uploads, AVersionChangedElsewhereIsKeptAsOneCopyWithANotice) {
  f.api.put("B", "", "心衰", Json{{"bookTitle", "B"}, {"nodeTitle", "心衰"}, {"vok", "from the other device"},
                                 {"ravel", R"({"rootNode":{"text":"心衰"}})"}, {"updated_at", "2024-03-07T21:05:00.000"}},
            QStringLiteral("E7"));
  awaitTask(s().saveRawContent("B", "", "心衰", Json{{"vok", "base"}, {"cloud_etag", "E5"}}));
  save("心衰", "mine");
  const QString copyTitle = QStringLiteral("心衰（另一台设备的版本 03-07 21:05）");
  ASSERT_TRUE(waitUntil([&] { return synced("心衰") && f.api.get("B", "", copyTitle).has_value(); }));
  EXPECT_EQ(f.api.get("B", "", "心衰")->content["vok"], "mine");  // the local version won the retry
  const Json copy = local("B", "", copyTitle);
  EXPECT_EQ(copy["vok"], "from the other device");
  EXPECT_EQ(Json::parse(copy["ravel"].get<std::string>())["rootNode"]["text"], hz::base::toStd(copyTitle));
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0], QStringLiteral("《心衰》在另一台设备上也改过，那边的版本已另存为《") + copyTitle +
                            QStringLiteral("》，两份都保留了"));

  // Changed there again within the same minute: a second copy, not an overwrite of the first.
  f.api.put("B", "", "心衰", Json{{"vok", "second other version"}, {"updated_at", "2024-03-07T21:05:30.000"}},
            QStringLiteral("E8"));
  save("心衰", "mine again");
  const QString second = QStringLiteral("心衰（另一台设备的版本 03-07 21:05，第2份）");
  ASSERT_TRUE(waitUntil([&] { return synced("心衰") && local("B", "", second).is_object(); }));
  EXPECT_EQ(local("B", "", copyTitle)["vok"], "from the other device");
  EXPECT_EQ(local("B", "", second)["vok"], "second other version");
  EXPECT_EQ(notices.size(), 2);
}

TEST_F(Uploads, NoCopyWhenTheCloudVersionHoldsNothingNew) {
  struct Case {
    const char* name;
    Json cloud;
  };
  // Local base content is {"vok":"base"}; the local edit is "mine".
  const Case cases[] = {
      {"tombstone", Json{{"vok", "other"}, {"is_deleted", true}}},
      {"empty", Json::object()},
      {"same as local", Json{{"vok", "mine"}}},
      {"the base itself", Json{{"vok", "base"}, {"sync_status", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString node = QString::fromLatin1(c.name);
    f.api.put("B", "", node, c.cloud, QStringLiteral("CLOUD"));
    // A synced record without an etag: its content becomes the base of the edit.
    awaitTask(s().saveRawContent("B", "", node, Json{{"vok", "base"}}));
    save(node, "mine");
    ASSERT_TRUE(waitUntil([&] { return synced(node); }));
    EXPECT_EQ(f.api.get("B", "", node)->content["vok"], "mine");
  }
  EXPECT_TRUE(notices.isEmpty());
  EXPECT_EQ(awaitTask(s().getAllLocalContentMeta()).size(), std::size(cases));
}

TEST_F(Uploads, AConflictWithoutTheCloudCopyFetchesItOrStaysPending) {
  f.api.conflictWithoutCloud = true;
  f.api.put("B", "", "N", Json{{"vok", "theirs"}}, QStringLiteral("E2"));
  awaitTask(s().saveRawContent("B", "", "N", Json{{"vok", "base"}, {"cloud_etag", "E1"}}));
  save("N", "mine");
  ASSERT_TRUE(waitUntil([&] { return synced("N"); }));
  EXPECT_EQ(notices.size(), 1);

  f.api.put("B", "", "M", Json{{"vok", "theirs"}}, QStringLiteral("E2"));
  f.api.failReads.insert(QStringLiteral("M"));
  awaitTask(s().saveRawContent("B", "", "M", Json{{"vok", "base"}, {"cloud_etag", "E1"}}));
  save("M", "mine");
  const CloudSyncResult r = awaitTask(s().pushToCloud("B", "", "M"));
  EXPECT_TRUE(r.conflict);
  EXPECT_EQ(local("B", "", "M")["sync_status"], 1);
  EXPECT_EQ(local("B", "", "M")["cloud_etag"], "E1");  // nothing was changed
  EXPECT_EQ(notices.size(), 1);
}

TEST_F(Uploads, ATombstoneAnsweredWithoutEtagEndsSyncedWithoutOne) {
  f.transport->intercept = [](const hz::net::HttpRequest& r) -> std::optional<hz::net::HttpResponse> {
    if (r.method != "POST" || !r.body.contains("\"is_deleted\":true")) return std::nullopt;
    hz::net::HttpResponse res;
    res.status = 201;
    return res;  // empty body: success without etag
  };
  awaitTask(s().saveRawContent("B", "", "N", Json{{"vok", "x"}, {"cloud_etag", "E1"}}));
  f.api.put("B", "", "N", Json{{"vok", "x"}}, QStringLiteral("E1"));
  EXPECT_TRUE(awaitTask(s().deleteContent("B", "", "N")));
  const Json r = local("B", "", "N");
  EXPECT_EQ(r["is_deleted"], true);
  EXPECT_EQ(r["sync_status"], 0);
  EXPECT_FALSE(r.contains("cloud_etag"));
}

TEST_F(Uploads, OfflineNothingIsSentAndTheNetworkReturnPushesWhatWaited) {
  f.network->names.clear();
  ASSERT_FALSE(awaitTask(f.connectivity().checkConnectivity(true)));
  awaitTask(s().saveRawContent("B", "默认章节", "N", Json{{"vok", "x"}}));
  const int before = f.transport->requests.size();
  // Deleting by the empty chapter finds the note under "默认章节"; offline it stays pending.
  EXPECT_FALSE(awaitTask(s().deleteContent("B", "", "N")));
  EXPECT_EQ(f.transport->requests.size(), before);
  EXPECT_EQ(local("B", "默认章节", "N")["is_deleted"], true);
  EXPECT_EQ(awaitTask(f.sync().getPendingSyncCount()), 1);

  f.network->names = {QStringLiteral("wlan0")};
  ASSERT_TRUE(awaitTask(f.connectivity().checkConnectivity(true)));  // offline → online: the listener pushes
  ASSERT_TRUE(waitUntil([&] { return f.store().countPending() == 0; }));
  EXPECT_EQ(f.api.get("B", "默认章节", "N")->content["is_deleted"], true);
}

TEST_F(Uploads, AConflictAnsweredAfterASignOutLeavesTheNextAccountAlone) {
  f.api.put("B", "", "N", Json{{"vok", "from the other device"}, {"updated_at", "2024-03-07T21:05:00.000"}},
            QStringLiteral("E7"));
  awaitTask(s().saveRawContent("B", "", "N", Json{{"vok", "base"}, {"cloud_etag", "E5"}}));
  f.transport->delayMs = 40;
  save("N", "mine");
  ASSERT_TRUE(waitUntil([&] { return f.transport->inFlightByPath.value(QStringLiteral("/api/content")) > 0; }));
  f.signOut();
  ASSERT_TRUE(waitUntil([&] { return f.transport->inFlight == 0; }));
  hz::test::waitUntil([] { return false; }, 100);  // let a late write-back happen, if one would
  EXPECT_TRUE(awaitTask(s().getAllLocalContentMeta()).empty());  // no copy under the guest
  EXPECT_TRUE(notices.isEmpty());
}

// Quitting waits for the uploads under way, so the etag the cloud answered is stored and the
// next start does not send a stale one; an upload that hangs holds the quit only so long.
TEST_F(Uploads, QuittingWaitsForUploadsUnderWayButNotForEver) {
  struct Case {
    const char* name;
    int delayMs;
    bool syncedAfterQuit;
  };
  const Case cases[] = {{"answered in time", 300, true}, {"hanging", 8000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString node = QString::fromLatin1(c.name);
    f.transport->delayMs = c.delayMs;
    save(node, "last words");
    EXPECT_GT(s().uploadsUnderWay(), 0);
    QElapsedTimer quitting;
    quitting.start();
    awaitTask(f.engine().emergencyFlushAll());
    EXPECT_LT(quitting.elapsed(), 5000);
    EXPECT_EQ(synced(node), c.syncedAfterQuit);
    if (c.syncedAfterQuit) {
      EXPECT_EQ(s().uploadsUnderWay(), 0);
      EXPECT_EQ(local("B", "", node)["cloud_etag"], hz::base::toStd(f.api.get("B", "", node)->etag));
    }
    ASSERT_TRUE(waitUntil([&] { return s().uploadsUnderWay() == 0; }, 15000));
  }
}
