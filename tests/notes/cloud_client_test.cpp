// The note content client's requests and the way it reads answers, the connectivity
// check's stages, and the time limit on every request.
#include "accounts/core/privacy_service.h"
#include "net/http_transport.h"
#include "net/network_connectivity_service.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/sync_status_service.h"
#include "notes/notes_fixture.h"
#include "seams/core/ai_consent_seam.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace hz::notes;
using hz::base::Json;
using hz::net::HttpResponse;
using hz::test::awaitTask;

namespace {

// Sets status and body alone. Tests that need a network error or a timeout fill an HttpResponse
// themselves.
HttpResponse answer(int status, QByteArray body = {}) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// A signed-in client whose API traffic is scripted. Set next, make a call, then look at its
// result, at last() for what was sent and at events for what was announced. The same answer serves
// all API requests until next is replaced.
class Client : public ::testing::Test {
 protected:
  hz::test::NotesFixture f;
  std::optional<HttpResponse> next;  // the answer to every API request while set
  QList<SyncEvent> events;
  void SetUp() override {
    f.signIn();
    // An empty optional hands the request back to the transport's own handling. That happens for
    // paths outside /api/, and for API paths while next is unset.
    f.transport->intercept = [this](const hz::net::HttpRequest& r) -> std::optional<HttpResponse> {
      if (!r.url.path().startsWith(QLatin1String("/api/"))) return std::nullopt;
      return next;
    };
    QObject::connect(&f.engine().get<SyncStatusService>(), &SyncStatusService::lastEventChanged,
                     [this](const SyncEvent& e) { events << e; });
  }
  CloudStorageService& c() { return f.cloud(); }
  // Refers into the request list, so use it before another request is sent, and only after at
  // least one has been.
  const hz::net::HttpRequest& last() const { return f.transport->requests.last(); }
};

}  // namespace

TEST_F(Client, SaveSendsTheRecordWithoutCloudKeysAndReadsEveryAnswer) {
  // The two cloud_ keys are bookkeeping kept with the local record; the content sent must hold vok
  // alone.
  const Json record = {{"vok", "v"}, {"cloud_etag", "E1"}, {"cloud_base_fp", "[]"}};
  next = answer(201);  // an empty body is a success without etag
  // The last argument is a null QString that is given, not left out, and it is sent as an empty
  // baseEtag. Leaving it out, as saveContent does below, drops the key from the body.
  CloudSyncResult r = awaitTask(c().saveContentWithResult("B", "", "N", record, false, QString()));
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.etag);
  const Json body = Json::parse(last().body.toStdString());
  EXPECT_EQ(body, Json::parse(R"({"bookTitle":"B","chapterTitle":"","nodeTitle":"N","content":{"vok":"v"},"baseEtag":""})"));
  // Pins the position as well: Authorization is the first header.
  EXPECT_EQ(last().headers.first().first, "Authorization");
  EXPECT_EQ(events.last().type, SyncEventType::success);

  next = answer(200, R"({"etag":"E2"})");
  awaitTask(c().saveContent("B", "", "N", record));  // no base etag given: none sent
  EXPECT_FALSE(Json::parse(last().body.toStdString()).contains("baseEtag"));

  // A 409 is a conflict of its own kind: the other device's content and etag come back in the
  // result, so the caller can merge and retry.
  next = answer(409, R"({"cloud":{"vok":"theirs"},"etag":"E3"})");
  r = awaitTask(c().saveContentWithResult("B", "", "N", record, false, QStringLiteral("E1")));
  EXPECT_TRUE(r.conflict);
  EXPECT_EQ(r.message, QStringLiteral("云端已被另一台设备更新"));
  EXPECT_EQ(r.cloud, Json({{"vok", "theirs"}}));
  EXPECT_EQ(r.cloudEtag, QStringLiteral("E3"));
  // The event carries its own wording, different from the message in the result.
  EXPECT_EQ(events.last().err, QStringLiteral("云端版本冲突，正在处理并重试"));

  // An unreadable body does not hide the conflict. The status alone decides it, and the cloud copy
  // and its etag are simply absent.
  next = answer(409, "not json");
  r = awaitTask(c().saveContentWithResult("B", "", "N", record, false, QStringLiteral("E1")));
  EXPECT_TRUE(r.conflict);
  EXPECT_FALSE(r.cloud);
  EXPECT_FALSE(r.cloudEtag);

  next = answer(500);
  r = awaitTask(c().saveContentWithResult("B", "", "N", record, false));
  EXPECT_EQ(r.message, QStringLiteral("云端返回异常 (HTTP 500)"));

  // Both flags are set: a timeout is a network error too, but it gets its own message and does not
  // mark the result as offline.
  HttpResponse timeout;
  timeout.networkError = true;
  timeout.timedOut = true;
  next = timeout;
  r = awaitTask(c().saveContentWithResult("B", "", "N", record, false));
  EXPECT_EQ(r.message, QStringLiteral("连接云端服务器超时，请检查网络质量"));
  EXPECT_FALSE(r.offline);
}

TEST_F(Client, NoSessionOrOfflineSendsNothing) {
  const int before = f.transport->requests.size();
  f.network->names.clear();
  // Forced, so that the check runs now and the client knows it is offline before the save.
  awaitTask(f.connectivity().checkConnectivity(true));
  CloudSyncResult r = awaitTask(c().saveContentWithResult("B", "", "N", Json::object(), false));
  EXPECT_TRUE(r.offline);
  EXPECT_EQ(r.message, QStringLiteral("当前处于离线模式，已安全保存在本地"));
  EXPECT_TRUE(events.last().offline);
  // The network is still down here, yet the result names the missing session and is not offline:
  // the session is looked at before the network.
  f.signOut();
  r = awaitTask(c().saveContentWithResult("B", "", "N", Json::object(), false));
  EXPECT_FALSE(r.offline);
  EXPECT_EQ(r.message, QStringLiteral("未检测到登录会话或登录已失效，无法同步至云端"));
  // Connectivity checks may send requests of their own, so only API paths are ruled out.
  for (int i = before; i < f.transport->requests.size(); ++i)
    EXPECT_FALSE(f.transport->requests[i].url.path().startsWith(QLatin1String("/api/")));
}

TEST_F(Client, ASocketErrorRechecksTheNetwork) {
  HttpResponse refused;
  // timedOut stays unset, which leads to the general network message with errorText inside it.
  refused.networkError = true;
  refused.errorText = QStringLiteral("Connection refused");
  next = refused;
  f.network->names.clear();  // the re-check will find no network
  const CloudSyncResult r = awaitTask(c().saveContentWithResult("B", "", "N", Json::object(), false));
  EXPECT_EQ(r.message, QStringLiteral("网络连接异常 (Connection refused)，无法到达云端服务器"));
  // The re-check may end after the save has returned, hence the wait instead of a direct check.
  ASSERT_TRUE(hz::test::waitUntil([&] { return !f.connectivity().isOnline(); }));
}

TEST_F(Client, TheIndexAndTheFolderList) {
  // A 404 means there is no index yet and gives an empty result, while another failing status
  // raises. A caller can thus tell "nothing stored" from "could not look".
  next = answer(404);
  EXPECT_FALSE(awaitTask(c().loadIndex()));
  next = answer(500);
  // A try block rather than EXPECT_THROW, because the text of the error is checked as well.
  try {
    awaitTask(c().loadIndex());
    FAIL() << "a failing index must raise";
  } catch (const CloudIndexError& e) {
    EXPECT_STREQ(e.what(), "云端索引返回 HTTP 500");
  }
  // Valid JSON of the wrong shape gives an empty result and does not raise.
  next = answer(200, R"({"not":"a list"})");
  EXPECT_FALSE(awaitTask(c().loadIndex()));
  // The bare 3 is skipped, so two of the three elements remain. The number 7 becomes the text "7",
  // and a missing bookTitle reads as an empty string.
  next = answer(200, R"([{"nodeTitle":"N","etag":7,"is_deleted":"true"},3,{"bookTitle":"B","is_deleted":true}])");
  const auto index = awaitTask(c().loadIndex());
  ASSERT_TRUE(index);
  ASSERT_EQ(index->size(), 2u);
  EXPECT_EQ((*index)[0].bookTitle, QString());
  EXPECT_EQ((*index)[0].etag, QStringLiteral("7"));
  EXPECT_FALSE((*index)[0].isDeleted);  // only the JSON true counts
  EXPECT_TRUE((*index)[1].isDeleted);

  // The first four names are dropped, " Images " despite its spaces. "foldersX" stays, so
  // beginning with "folders" is not enough to be left out.
  next = answer(200, R"([{"name":" Images "},{"name":"_x"},{"name":"a/b"},{"name":"闪卡笔记"},{"name":"foldersX"},{"name":"病理"}])");
  const auto folders = awaitTask(c().loadFolders());
  ASSERT_TRUE(folders);
  EXPECT_EQ(*folders, Json::parse(R"([{"name":"foldersX"},{"name":"病理"}])"));
}

TEST_F(Client, EveryRequestHasATimeLimitAndQueriesAreEncoded) {
  next = answer(200, "[]");
  // Forgets what was sent before, so the count of 10 below covers exactly the ten calls of this
  // test.
  f.transport->requests.clear();
  awaitTask(c().loadContent("C++ & 药", "", "a=b"));
  // The title must come back whole. A raw & would end the value after "C++ ", and the rest would
  // be read as another parameter.
  EXPECT_EQ(QUrlQuery(last().url).queryItemValue(QStringLiteral("bookTitle"), QUrl::FullyDecoded), QStringLiteral("C++ & 药"));
  awaitTask(c().loadContentWithEtag("B", "", "N"));
  awaitTask(c().loadAllUserContent());
  awaitTask(c().loadBookContent("B"));
  awaitTask(c().createFolder("F"));
  awaitTask(c().loadFolders());
  awaitTask(c().deleteFolder("F", QStringLiteral("id1")));
  awaitTask(c().renameFolder("F", "G"));
  awaitTask(c().renameNoteVectors("B", "", "new", "old"));
  awaitTask(c().saveContent("B", "", "N", Json::object()));
  ASSERT_EQ(f.transport->requests.size(), 10);
  // Each limit must lie between 1 and 15000 ms. The results of the calls do not matter here.
  for (const auto& r : f.transport->requests) {
    EXPECT_GT(r.timeoutMs, 0) << r.url.toString().toStdString();
    EXPECT_LE(r.timeoutMs, 15000) << r.url.toString().toStdString();
  }
}

namespace {

// Answers with a flag the test can flip at any time, and notes which user was asked about.
struct Consent : hz::seams::AiConsentSeam {
  bool allowed = false;
  QStringList asked;
  bool isAiDataUploadAllowed(const QString& userId) override {
    asked << userId;
    return allowed;
  }
};

}  // namespace

TEST_F(Client, NoteTextsGoToTheAssistantOnlyWithConsent) {
  auto* consent = new Consent;
  // The services own the object once the factory has run; the test keeps a plain pointer to flip
  // the flag. The factory must run no more than once, as each run would wrap the same pointer in a
  // new unique_ptr.
  f.engine().services().provide<hz::seams::AiConsentSeam>(
      [consent](hz::engine::Engine&) { return std::unique_ptr<hz::seams::AiConsentSeam>(consent); });
  next = answer(200, "{}");
  f.transport->requests.clear();
  const Json record = {{"vok", "心衰的病因"}, {"ravel", ""}};
  EXPECT_FALSE(awaitTask(c().vectorizeCurrentNote("内科", "默认章节", "心衰", record)));
  // Without consent the call returns false and the text never reaches the transport.
  EXPECT_TRUE(f.transport->requests.isEmpty());
  EXPECT_EQ(consent->asked, QStringList{QStringLiteral("u1")});
  // Flipping the flag is enough for the next call to pass, so consent is asked again each time and
  // not remembered.
  consent->allowed = true;
  EXPECT_TRUE(awaitTask(c().vectorizeCurrentNote("内科", "默认章节", "心衰", record)));
  // The source is built from book and node without the chapter, and the empty ravel adds nothing
  // to the content.
  EXPECT_EQ(Json::parse(last().body.toStdString()),
            Json::parse(R"({"user_id":"u1","content":"心衰的病因","source":"我的笔记 - 内科/心衰"})"));
  // Consent is granted by now, so the false result comes from the text, which is blank once
  // trimmed.
  EXPECT_FALSE(awaitTask(c().vectorizeCurrentNote("内科", "", "空", Json{{"vok", "  "}})));  // nothing to index
}

// The consent the user gives in the account's privacy settings is the one the note store
// asks before it sends a note's text to be indexed.
TEST_F(Client, TheAccountsConsentReachesTheNoteIndexing) {
  const Json record = {{"vok", "心衰的病因"}, {"ravel", ""}};
  // The last round goes back to false to show that withdrawing consent takes effect on the very
  // next call.
  for (const bool allowed : {false, true, false}) {
    f.engine().get<hz::accounts::PrivacyService>().setAiDataUploadAllowed(allowed);
    next = answer(200, "{}");
    f.transport->requests.clear();
    EXPECT_EQ(awaitTask(c().vectorizeCurrentNote("内科", "默认章节", "心衰", record)), allowed) << allowed;
    // Fatal on purpose: last() below needs a request in the list.
    ASSERT_EQ(f.transport->requests.size(), allowed ? 1 : 0) << allowed;
    if (allowed) EXPECT_TRUE(last().url.path().endsWith(QStringLiteral("/save_note")));
  }
}

namespace {

// The check's stages without the fixture's engine: a fake network and clock, and the
// API base answering HEAD with a chosen status.
struct Probe {
  // Members are built in this order. The transport takes api, and the service takes network,
  // transport and a clock that reads now, so the service must stay last.
  hz::test::FakeContentApi api;
  hz::test::ScriptedTransport transport{api};
  hz::test::FakeNetwork network;
  // Milliseconds. The test moves the clock by hand, so the throttle is checked without waiting.
  qint64 now = 1000000;
  int headStatus = 404;
  hz::net::NetworkConnectivityService service{network, transport,
                                              hz::net::ReachabilityTargets{QStringLiteral("resolver"), QStringLiteral("1.2.3.4"),
                                                                           QStringLiteral("http://127.0.0.1:9")},
                                              [this] { return now; }};
  Probe() {
    // With name resolution failing, a check has to go on to the HEAD request, the stage under
    // test.
    network.resolverReachable = false;
    // headStatus is read when the request arrives, so a test can change it between two checks.
    transport.intercept = [this](const hz::net::HttpRequest& r) -> std::optional<HttpResponse> {
      EXPECT_EQ(r.method, "HEAD");
      EXPECT_EQ(r.timeoutMs, 3500);
      return answer(headStatus);
    };
  }
};

}  // namespace

TEST(Connectivity, StagesThrottleAndRestoreEvents) {
  Probe p;
  int restored = 0;
  QObject::connect(&p.service, &hz::net::NetworkConnectivityService::networkRestored, [&restored] { ++restored; });
  EXPECT_TRUE(p.service.isOnline());  // assumed online until a check says otherwise

  // Name resolution and TCP fail, the API answers 404: online (and the first check restores nothing).
  EXPECT_TRUE(awaitTask(p.service.checkConnectivity()));
  // The service already counted as online, so a first check that confirms it is no change and
  // raises no event.
  EXPECT_EQ(restored, 0);
  EXPECT_FALSE(p.service.offlineReason());

  // A second unforced check 1 s later gives the stored answer without looking.
  p.now += 1000;
  // With no interface left, a real look would say offline. The answer stays online and the listing
  // count stays at 1, so the stored result was used.
  p.network.names.clear();
  EXPECT_TRUE(awaitTask(p.service.checkConnectivity()));
  EXPECT_EQ(p.network.listings, 1);
  // A forced one 100 ms later runs.
  p.now += 100;
  // Forcing skips the throttle, and an empty interface list settles the matter with its own
  // reason.
  EXPECT_FALSE(awaitTask(p.service.checkConnectivity(true)));
  EXPECT_EQ(p.service.offlineReason(), QStringLiteral("设备未连接任何网络接口（已断开网络）"));

  p.network.names = {QStringLiteral("eth0")};
  // An interface is back, but 503 does not count as reaching the service, unlike the 404 above.
  // Hence the other reason. The 5 s step lets an unforced check run.
  p.headStatus = 503;
  p.now += 5000;
  EXPECT_FALSE(awaitTask(p.service.checkConnectivity()));
  EXPECT_EQ(p.service.offlineReason(), QStringLiteral("无法连接公网服务器，网络受限或云端服务离线"));

  // A listing that times out is treated like an empty one, even though eth0 is still in names.
  p.network.listingTimesOut = true;
  EXPECT_FALSE(awaitTask(p.service.checkConnectivity(true)));
  EXPECT_EQ(p.service.offlineReason(), QStringLiteral("设备未连接任何网络接口（已断开网络）"));

  p.network.listingTimesOut = false;
  p.headStatus = 200;
  EXPECT_TRUE(awaitTask(p.service.checkConnectivity(true)));
  EXPECT_TRUE(awaitTask(p.service.checkConnectivity(true)));
  EXPECT_EQ(restored, 1);  // offline → online once; staying online is no event
}

TEST(SyncStatus, EventsAndTheirTexts) {
  SyncStatusService status;
  int changes = 0;
  QObject::connect(&status, &SyncStatusService::lastEventChanged, [&changes] { ++changes; });
  status.notifySyncFailed("B", "N", QStringLiteral("离线"), true);
  // The whole text is compared, so changing a field's name or order breaks this test.
  EXPECT_EQ(status.lastEvent()->toString(), QStringLiteral("SyncEvent(type: SyncEventType.failed, doc: B/N, err: 离线, offline: true)"));
  status.notifySyncing("B", "N");
  EXPECT_TRUE(status.isSyncing());
  status.notifySyncSuccess("B", "N");
  status.notifySyncSuccess("B", "N");
  EXPECT_FALSE(status.isSyncing());
  // One failure, one start and two successes make 4.
  EXPECT_EQ(changes, 4);  // every call notifies, even a repeat
}
