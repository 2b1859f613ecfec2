// Two profiles of the application against one stand-in, as a user with two computers: a
// note made on one reaches the other, a note changed on both keeps both versions, and the
// stand-in keeps every user to their own notes.
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/content_cloud_service.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::notes;
using base::Json;
using test::awaitTask;
using test::waitUntil;

namespace {

class TwoProfiles : public ::testing::Test {
 protected:
  static inline std::unique_ptr<test::StandInBackend> server;
  static void SetUpTestSuite() {
    server = std::make_unique<test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  test::NotesFixture a{test::NotesFixture::RealBackend{server->config()}};
  test::NotesFixture b{test::NotesFixture::RealBackend{server->config()}};

  static QString uniqueEmail(const char* stem) {
    static int n = 0;
    return QStringLiteral("%1-%2-%3@example.com").arg(QLatin1String(stem)).arg(net::nowSeconds()).arg(++n);
  }
  // Signs in by e-mail code (the account is made on first use).
  static void signIn(test::NotesFixture& profile, const QString& email) {
    net::OtpRequest request;
    request.email = email;
    awaitTask(profile.client().signInWithOtp(request));
    awaitTask(profile.client().verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
    ASSERT_FALSE(profile.client().currentUserId().isEmpty());
  }
  static Json local(test::NotesFixture& p, const QString& book, const QString& node) {
    auto r = awaitTask(p.store().loadContent(book, QString(), node, true));
    return r ? *r : Json(nullptr);
  }
  static bool synced(test::NotesFixture& p, const QString& book, const QString& node) {
    const Json r = local(p, book, node);
    return r.is_object() && r["sync_status"] == 0;
  }
  static void save(test::NotesFixture& p, const QString& book, const QString& node, const QString& map) {
    NoteContent c;
    c.ravel = base::toStd(map);
    c.hasRavel = true;
    awaitTask(p.store().saveContent(book, QString(), node, c));
  }
  QByteArray bearer(test::NotesFixture& p) { return "Bearer " + p.client().currentSession()->accessToken.toUtf8(); }
};

QString mapOf(const QString& text) { return QStringLiteral(R"({"rootNode":{"text":"%1"}})").arg(text); }

}  // namespace

TEST_F(TwoProfiles, ANoteTravelsAndAConflictKeepsBothVersions) {
  const QString email = uniqueEmail("two");
  signIn(a, email);
  signIn(b, email);

  // Made on A, pulled by B.
  save(a, "内科", "心衰", mapOf("A 的第一版"));
  ASSERT_TRUE(waitUntil([&] { return synced(a, "内科", "心衰"); }));
  EXPECT_EQ(awaitTask(b.sync().syncCloudToLocal()), 1);
  EXPECT_EQ(local(b, "内科", "心衰")["ravel"], base::toStd(mapOf("A 的第一版")));
  EXPECT_TRUE(synced(b, "内科", "心衰"));

  // Edited on both: A first, then B on its older copy.
  QStringList noticesOnB;
  QObject::connect(&b.store(), &StorageService::syncNotices, [&](const QString& t) { noticesOnB << t; });
  save(a, "内科", "心衰", mapOf("A 改过"));
  ASSERT_TRUE(waitUntil([&] { return synced(a, "内科", "心衰"); }));
  save(b, "内科", "心衰", mapOf("B 改过"));
  ASSERT_TRUE(waitUntil([&] { return synced(b, "内科", "心衰") && !noticesOnB.isEmpty(); }, 10000));
  ASSERT_EQ(noticesOnB.size(), 1);
  EXPECT_TRUE(noticesOnB[0].startsWith(QStringLiteral("《心衰》在另一台设备上也改过，那边的版本已另存为《心衰（另一台设备的版本 ")));

  // After A's pull both sides hold both versions: B's under the title, A's as the copy (once
  // B has sent that copy up).
  ASSERT_TRUE(waitUntil([&] {
    for (const ListingEntry& e : awaitTask(b.store().getAllLocalContent()))
      if (!synced(b, e.address.bookTitle, e.address.nodeTitle)) return false;
    return true;
  }, 10000));
  awaitTask(a.sync().syncCloudToLocal());
  for (test::NotesFixture* p : {&a, &b}) {
    QStringList titles;
    QStringList maps;
    for (const ListingEntry& e : awaitTask(p->store().getAllLocalContent())) {
      titles << e.address.nodeTitle;
      maps << QString::fromStdString(Json::parse(e.content["ravel"].get<std::string>())["rootNode"]["text"].get<std::string>());
    }
    maps.sort();
    EXPECT_EQ(maps, (QStringList{QStringLiteral("A 改过"), QStringLiteral("B 改过")}));
    EXPECT_EQ(local(*p, "内科", "心衰")["ravel"], base::toStd(mapOf("B 改过")));
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles.filter(QStringLiteral("心衰（另一台设备的版本 ")).size() == 1) << titles.join(' ').toStdString();
  }

  // Deleted on B, gone on A after its pull.
  EXPECT_TRUE(awaitTask(b.store().deleteContent("内科", "", "心衰")));
  awaitTask(a.sync().syncCloudToLocal());
  EXPECT_TRUE(isTombstone(local(a, "内科", "心衰")));
  EXPECT_FALSE(awaitTask(a.store().loadContent("内科", "", "心衰")));

  // Without the index (an older server) the full listing still brings changes.
  ASSERT_EQ(server->post(QStringLiteral("/test/content_index?enabled=false"), {}).status, 200);
  save(b, "外科", "阑尾炎", mapOf("新"));
  ASSERT_TRUE(waitUntil([&] { return synced(b, "外科", "阑尾炎"); }));
  EXPECT_GE(awaitTask(a.sync().syncCloudToLocal()), 1);
  EXPECT_EQ(local(a, "外科", "阑尾炎")["ravel"], base::toStd(mapOf("新")));
  ASSERT_EQ(server->post(QStringLiteral("/test/content_index?enabled=true"), {}).status, 200);
}

TEST_F(TwoProfiles, FoldersRenamedOnTheServerMoveForEveryDevice) {
  const QString email = uniqueEmail("folders");
  signIn(a, email);
  signIn(b, email);
  save(a, "病理", "炎症", mapOf("炎症"));
  save(a, "病理学", "肿瘤", mapOf("肿瘤"));  // a book whose name begins like the other
  ASSERT_TRUE(waitUntil([&] { return synced(a, "病理", "炎症") && synced(a, "病理学", "肿瘤"); }));
  awaitTask(b.sync().syncCloudToLocal());

  ASSERT_TRUE(awaitTask(a.cloud().renameFolder("病理", "病理总论")));
  awaitTask(a.store().renameFolderLocally("病理", "病理总论"));
  awaitTask(b.sync().syncCloudToLocal());
  EXPECT_EQ(local(b, "病理总论", "炎症")["ravel"], base::toStd(mapOf("炎症")));
  EXPECT_TRUE(isTombstone(local(b, "病理", "炎症")));
  EXPECT_FALSE(isTombstone(local(b, "病理学", "肿瘤")));
  const auto folders = awaitTask(b.cloud().loadFolders());
  ASSERT_TRUE(folders);
  QStringList names;
  for (const Json& f : *folders) names << QString::fromStdString(f["name"].get<std::string>());
  EXPECT_TRUE(names.contains(QStringLiteral("病理总论")));
  EXPECT_FALSE(names.contains(QStringLiteral("病理")));
}

TEST_F(TwoProfiles, EveryRouteKeepsAUserToTheirOwnNotes) {
  signIn(a, uniqueEmail("owner"));
  signIn(b, uniqueEmail("stranger"));
  save(a, "私人", "日记", mapOf("秘密"));
  ASSERT_TRUE(waitUntil([&] { return synced(a, "私人", "日记"); }));

  // Another user sees nothing of it, and writing to the same titles makes their own note.
  EXPECT_EQ(awaitTask(b.sync().syncCloudToLocal()), 0);
  EXPECT_FALSE(awaitTask(b.cloud().loadContent("私人", "", "日记")));
  EXPECT_EQ(awaitTask(b.cloud().loadBookContent("私人"))->size(), 0u);
  save(b, "私人", "日记", mapOf("别人的"));
  ASSERT_TRUE(waitUntil([&] { return synced(b, "私人", "日记"); }));
  EXPECT_EQ((*awaitTask(a.cloud().loadContent("私人", "", "日记")))["ravel"], base::toStd(mapOf("秘密")));

  // The assistant's index takes the user from the token, never from the body.
  Json body = {{"user_id", "someone-else"}, {"content", "x"}, {"source", "我的笔记 - 私人/日记"}};
  EXPECT_EQ(server->post(QStringLiteral("/api/save_note"), base::dumpJson(body),
                         {{"Authorization", bearer(a)}, {"Content-Type", "application/json"}})
                .status,
            403);
  body["user_id"] = base::toStd(a.client().currentUserId());
  EXPECT_EQ(server->post(QStringLiteral("/api/save_note"), base::dumpJson(body),
                         {{"Authorization", bearer(a)}, {"Content-Type", "application/json"}})
                .status,
            200);
  // No token, a forged one, or one whose session has ended: refused.
  EXPECT_EQ(server->get(QStringLiteral("/api/content/index")).status, 401);
  EXPECT_EQ(server->get(QStringLiteral("/api/content/index"), {{"Authorization", "Bearer " + net::BackendConfig::defaultAnonKey().toUtf8()}}).status, 401);
  const QByteArray old = bearer(a);
  awaitTask(a.client().signOut());
  EXPECT_EQ(server->get(QStringLiteral("/api/content/index"), {{"Authorization", old}}).status, 401);
}

namespace {

// The sources of the user's entries in the stand-in's assistant index (read beside the server).
QStringList indexedSources(const QString& dataPath, const QString& userId) {
  QStringList out;
  sqlite3* db = nullptr;
  const QByteArray path = (dataPath + QStringLiteral("/backend.sqlite")).toUtf8();
  if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT source FROM note_vectors WHERE user_id = ? ORDER BY source", -1, &st, nullptr) ==
        SQLITE_OK) {
      const QByteArray id = userId.toUtf8();
      sqlite3_bind_text(st, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
      while (sqlite3_step(st) == SQLITE_ROW) out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
  } else {
    ADD_FAILURE() << "cannot open " << path.constData();
  }
  sqlite3_close(db);
  return out;
}

}  // namespace

TEST_F(TwoProfiles, ADeletedMapLeavesTheAssistantsIndex) {
  signIn(a, uniqueEmail("index"));
  signIn(b, uniqueEmail("other"));
  save(a, "内科", "心衰", mapOf("心衰"));
  ASSERT_TRUE(waitUntil([&] { return synced(a, "内科", "心衰"); }));
  const auto index = [this](test::NotesFixture& p, const char* source) {
    const Json body = {{"user_id", base::toStd(p.client().currentUserId())}, {"content", "x"}, {"source", source}};
    return server->post(QStringLiteral("/api/save_note"), base::dumpJson(body),
                        {{"Authorization", bearer(p)}, {"Content-Type", "application/json"}})
        .status;
  };
  for (const char* source : {"我的笔记 - 内科/心衰", "我的笔记 - 内科/肺炎"}) ASSERT_EQ(index(a, source), 200);
  ASSERT_EQ(index(b, "我的笔记 - 内科/心衰"), 200);

  // Deleting the map (its chapter the default one) removes its entry, and only the user's own.
  awaitTask(a.store().deleteMindMap("内科", "默认章节", "心衰"));
  EXPECT_FALSE(awaitTask(a.store().loadContent("内科", QString(), "心衰")));
  EXPECT_EQ(indexedSources(server->dataPath(), a.client().currentUserId()), QStringList{"我的笔记 - 内科/肺炎"});
  EXPECT_EQ(indexedSources(server->dataPath(), b.client().currentUserId()), QStringList{"我的笔记 - 内科/心衰"});
}

namespace {

int put(const QString& url, const QByteArray& body) {
  QNetworkAccessManager nam;
  QNetworkReply* reply = nam.put(QNetworkRequest(QUrl(url)), body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  return status;
}

}  // namespace

TEST_F(TwoProfiles, SignedContentUrlsExpireAndNeedASession) {
  const QByteArray picture(2048, 'p');
  ASSERT_EQ(put(server->baseUrl() + QStringLiteral("/test/official/atlas/heart/a.png"), picture), 200);
  ASSERT_EQ(put(server->baseUrl() + QStringLiteral("/test/official/featured/内科/笔记.pdf"), "pdf"), 200);
  auto& content = a.engine().get<ContentCloudService>();

  try {
    awaitTask(content.noteUrl(QStringLiteral("featured"), QStringLiteral("内科/笔记.pdf")));
    FAIL() << "a note URL without a session";
  } catch (const NoteAccessException& e) {
    EXPECT_TRUE(e.isDenied());
    EXPECT_EQ(e.message(), QStringLiteral("请先登录后再下载该笔记"));
  }
  signIn(a, uniqueEmail("content"));
  const QString noteUrl = awaitTask(content.noteUrl(QStringLiteral("featured"), QStringLiteral("内科/笔记.pdf")));
  EXPECT_EQ(server->get(noteUrl).body, "pdf");
  EXPECT_THROW(awaitTask(content.noteUrl(QStringLiteral("featured"), QStringLiteral("../../backend.sqlite"))),
               NoteAccessException);

  const auto urls = awaitTask(content.signMedia(QStringLiteral("atlas"), {QStringLiteral("heart/a.png"), QStringLiteral("missing.png")}));
  ASSERT_EQ(urls.size(), 1);
  const QString url = urls.value(QStringLiteral("heart/a.png"));
  EXPECT_EQ(server->get(url).body, picture);
  QString forged = url;
  forged.replace(QRegularExpression(QStringLiteral("expires=(\\d+)")), QStringLiteral("expires=9999999999"));
  EXPECT_EQ(server->get(forged).status, 403);
}

// Exam schedules of one account on two computers: whichever list was changed last wins,
// whether that change waited offline on one computer or came later from the other.
TEST_F(TwoProfiles, TheLaterChangedExamScheduleListWinsOnBothComputers) {
  const QString email = uniqueEmail("schedules");
  signIn(a, email);
  signIn(b, email);
  qint64 clockA = 1'000'000;
  qint64 clockB = 1'000'000;
  a.store().setScheduleClock([&] { return clockA; });
  b.store().setScheduleClock([&] { return clockB; });
  const auto subjects = [](const Json& list) {
    QStringList out;
    for (const Json& r : list) out << QString::fromStdString(r.value("subject", std::string()));
    return out;
  };
  const auto offline = [](test::NotesFixture& p, bool off) {
    p.network->names = off ? QStringList{} : QStringList{QStringLiteral("eth0")};
    awaitTask(p.connectivity().checkConnectivity(true));
  };

  awaitTask(a.store().saveExamSchedule(Json{{"subject", "内科"}}));
  ASSERT_TRUE(waitUntil([&] { return subjects(awaitTask(b.store().loadExamSchedules())) == QStringList{"内科"}; }));

  // B changes its list offline, later than A's copy in the cloud: back online, B's list goes up.
  offline(b, true);
  clockB += 1000;
  awaitTask(b.store().saveExamSchedule(Json{{"subject", "外科"}}));
  offline(b, false);
  EXPECT_EQ(subjects(awaitTask(b.store().loadExamSchedules())), (QStringList{"内科", "外科"}));
  ASSERT_TRUE(waitUntil([&] { return subjects(awaitTask(a.store().loadExamSchedules())) == QStringList({"内科", "外科"}); }));

  // B changes offline again, but A changes the list later: A's newer cloud copy wins on B.
  offline(b, true);
  clockB += 1000;
  awaitTask(b.store().saveExamSchedule(Json{{"subject", "儿科"}}));
  clockA += 5000;
  awaitTask(a.store().saveExamSchedule(Json{{"subject", "妇产科"}}));
  const auto inCloud = [&] {
    const auto answer = awaitTask(a.cloud().loadContent("_settings", "_schedules", "_data"));
    if (!answer) return QStringList();
    const Json& c = answer->contains("content") ? (*answer)["content"] : *answer;
    return c.contains("schedules") ? subjects(c["schedules"]) : QStringList();
  };
  ASSERT_TRUE(waitUntil([&] { return inCloud() == QStringList({"内科", "外科", "妇产科"}); }));
  offline(b, false);
  ASSERT_TRUE(waitUntil([&] { return subjects(awaitTask(b.store().loadExamSchedules())) == QStringList({"内科", "外科", "妇产科"}); }));
  // B's older change did not go up over A's.
  EXPECT_EQ(subjects(awaitTask(a.store().loadExamSchedules())), (QStringList{"内科", "外科", "妇产科"}));
}
