// The study report and the reward notices against the backend stand-in: scripted XP,
// league and promotions; notices shown and acknowledged once; the archive in the account's
// metadata.
#include "base/json.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "net/client_info.h"
#include "platform/preference_store.h"
#include "review/progress/reward_notification_service.h"
#include "review/progress/study_activity_tracker.h"
#include "review/progress/study_archives_service.h"
#include "support/await_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::review;

namespace {

// Keeps the archive under one key of the signed-in user's metadata, so that the service's cloud
// calls become ordinary user requests. It holds only a reference: the client must outlive it and
// any task it has started.
class MetadataCloud : public StudyArchiveCloud {
 public:
  explicit MetadataCloud(net::BackendClient& c) : client(c) {}
  net::BackendClient& client;
  bool hasSession() const override { return client.currentSession().has_value(); }
  base::Task<base::Json> fetchArchiveValue() override {
    base::Task<net::AuthUser> asking = client.getUser();
    const net::AuthUser user = co_await std::move(asking);
    // An account that has never pushed has no such key and yields a null value instead of an
    // error.
    co_return user.userMetadata.value("study_archives", base::Json());
  }
  base::Task<> pushArchiveValue(base::Json archive) override {
    net::UserAttributes a;
    a.data = base::Json{{"study_archives", std::move(archive)}};
    base::Task<net::AuthUser> updating = client.updateUser(std::move(a));
    co_await std::move(updating);
  }
};

// One record for both kinds of notice, so that banners and desktop notices can be checked alike.
struct Shown {
  RewardNotificationService::Icon icon;
  QString message, title;
};

// One server runs for the whole suite, while each test gets its own client, preferences and
// freshly registered account. Members are destroyed in reverse order, so auth goes before the
// client it refers to, and the client before its transport; keep that order when adding members.
class ProgressStandIn : public ::testing::Test {
 protected:
  static inline std::unique_ptr<test::StandInBackend> server;
  static void SetUpTestSuite() {
    server = std::make_unique<test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  QTemporaryDir dir;
  // Its initializer reads dir, which must therefore stay declared above it; the database is also
  // closed before the directory is removed.
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("p.sqlite"))};
  net::QtHttpTransport transport;
  std::shared_ptr<net::MemorySecretStore> secrets = std::make_shared<net::MemorySecretStore>();
  std::unique_ptr<net::BackendClient> client;
  net::ClientInfo info;
  std::unique_ptr<net::ApiAuth> auth;
  QString email;

  void SetUp() override {
    net::BackendClient::Options o;
    o.autoRefresh = false;
    client = std::make_unique<net::BackendClient>(server->config(), transport, secrets, o);
    test::awaitTask(client->initialize());
    static int n = 0;
    // The counter keeps addresses apart when two tests start within the same second. Since the
    // server outlives a test, a reused address would bring along scripts and notices from an
    // earlier one.
    email = QStringLiteral("progress-%1-%2@example.com").arg(net::nowSeconds()).arg(++n);
    net::OtpRequest otp;
    otp.email = email;
    test::awaitTask(client->signInWithOtp(otp));
    // The code can be read only after the sign-in request has finished, which is why that call is
    // awaited first.
    test::awaitTask(client->verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
    auth = std::make_unique<net::ApiAuth>(*client, info);
  }
  // The assertion needs a void function, and its failure leaves only this helper: the calling test
  // goes on.
  void post(const char* path, const base::Json& body) {
    const auto r = server->post(QString::fromLatin1(path), base::dumpJson(body), {{"Content-Type", "application/json"}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
  }
  std::vector<qint64> acked() {
    const auto r = server->get(QStringLiteral("/test/reward_acks?email=") + email);
    const auto json = r.json();
    std::vector<qint64> out;
    // A reply that is not JSON gives an empty list, the same as no acknowledgements, so callers
    // compare with an expected count or list.
    if (json)
      for (const auto& id : (*json)["acked"]) out.push_back(id.get<qint64>());
    return out;
  }
};

}  // namespace

TEST_F(ProgressStandIn, StudyReportGivesXpLeagueAndPromotionsInOrder) {
  MetadataCloud cloud(*client);
  // Today at noon: thirty minutes from the real time would cross midnight in the last half hour of a day.
  const QDate today = base::Timestamp::now().localDate();
  base::Timestamp now = base::Timestamp::fromLocal(today.year(), today.month(), today.day(), 12);
  // The clock captures now by reference, so moving the variable forward in the loop below moves
  // the service's time as well.
  StudyArchivesService archives(prefs, [] { return QStringLiteral("acc"); }, &cloud, [&now] { return now; });
  std::vector<StudyEvents> celebrated;
  StudyActivityTracker::Deps d;
  d.transport = &transport;
  d.baseUrl = [this] { return client->config().baseUrl; };
  d.headers = [this] { return auth->jsonHeaders(); };
  d.celebrate = [&celebrated](const StudyEvents& e) { celebrated.push_back(e); };
  StudyActivityTracker tracker(archives, std::move(d));
  tracker.start(false);
  archives.autoCheckin();
  // Runs from 12:00 to 12:30, so all thirty minutes fall under one date key, which the last check
  // of the test reads.
  for (int i = 0; i < 30; ++i) {
    archives.addMinutes();
    now = now + std::chrono::seconds(60);
  }
  // By the stated rule: 10 + 30 + 20 for the goal of 30.
  test::awaitTask(tracker.report());
  EXPECT_EQ(archives.loadFromLocal().xp(), 60);
  EXPECT_EQ(archives.loadFromLocal().stored().serverLeague, QStringLiteral("bronze"));

  post("/test/study_script",
       base::Json{{"email", base::toStd(email)},
                  {"answer", {{"xp", 650}, {"league", "gold"}, {"new_promotions", {{{"id", "silver"}}, {{"id", "gold"}}}}}}});
  test::awaitTask(tracker.report());
  // The server's figure replaces the 60 held before; adding would give 710.
  EXPECT_EQ(archives.loadFromLocal().xp(), 650);
  ASSERT_FALSE(celebrated.empty());
  // Both promotions arrive as one batch in the reply's order. Looking at the last batch leaves
  // aside whatever was celebrated earlier.
  EXPECT_EQ(celebrated.back(), (StudyEvents{StudyEvent::leaguePromoted(QStringLiteral("silver")),
                                            StudyEvent::leaguePromoted(QStringLiteral("gold"))}));
  // A reply without "xp" keeps the XP the archive holds.
  post("/test/study_script", base::Json{{"email", base::toStd(email)}, {"answer", {{"omit", {"xp"}}, {"league", "gold"}}}});
  test::awaitTask(tracker.report());
  ASSERT_TRUE(tracker.serverReply());
  EXPECT_FALSE(tracker.serverReply()->contains("xp"));
  EXPECT_EQ(archives.loadFromLocal().xp(), 650);

  // The cloud copy lives in the account's metadata and comes back on the next sync.
  EXPECT_TRUE(test::awaitTask(archives.pushToCloud(archives.loadFromLocal())));
  // Shares the preferences but uses another account key, so the 30 minutes below have to come from
  // the pushed copy and not from the local archive.
  StudyArchivesService other(prefs, [] { return QStringLiteral("acc2"); }, &cloud, [&now] { return now; });
  const StudyArchiveData synced = test::awaitTask(other.syncArchive());
  EXPECT_EQ(synced.minutesOn(studyDateKey(now.localDate())), 30);
}

// Four notices cover the cases: a plain one, one with an empty message, one whose id is not a
// number, and a broadcast. The service polls, shows through the callbacks and acknowledges to the
// server, whose own list is then read back.
TEST_F(ProgressStandIn, NoticesAreShownAndAcknowledgedOnce) {
  post("/test/reward_notice", base::Json{{"email", base::toStd(email)}, {"message", "会员已到账"}});
  post("/test/reward_notice", base::Json{{"email", base::toStd(email)}, {"message", ""}, {"title", "空"}});
  post("/test/reward_notice", base::Json{{"email", base::toStd(email)}, {"message", "编号不是数字"}, {"raw_id", "gift-7"}});
  post("/test/reward_notice", base::Json{{"kind", "broadcast"}, {"message", "版本更新"}, {"title", "公告"}});
  std::vector<Shown> banners;
  std::vector<Shown> desktop;
  RewardNotificationService::Deps d;
  d.transport = &transport;
  d.baseUrl = [this] { return client->config().baseUrl; };
  d.hasUser = [this] { return client->currentUser().has_value(); };
  d.headers = [this] { return auth->jsonHeaders(); };
  d.banner = [&banners](RewardNotificationService::Icon i, const QString& m, const QString& t) { banners.push_back({i, m, t}); };
  // This callback gets no icon, so Campaign merely fills the field and says nothing about the
  // notice.
  d.systemNotice = [&desktop](const QString& m, const QString& t) { desktop.push_back({RewardNotificationService::Icon::Campaign, m, t}); };
  RewardNotificationService service(std::move(d));
  test::awaitTask(service.checkUnreadNotifications());
  // Three of four: the notice with an empty message gets no banner despite its title. The
  // assertion is fatal because the lines below index into the list.
  ASSERT_EQ(banners.size(), 3u);
  EXPECT_EQ(banners[0].message, QStringLiteral("会员已到账"));
  // The first notice was posted without a title, so this is the default one.
  EXPECT_EQ(banners[0].title, QStringLiteral("衡知册权益到账通知"));
  EXPECT_EQ(banners[0].icon, RewardNotificationService::Icon::CardGiftcard);
  EXPECT_EQ(banners[2].title, QStringLiteral("公告"));
  EXPECT_EQ(banners[2].icon, RewardNotificationService::Icon::Campaign);
  const auto first = acked();
  EXPECT_EQ(first.size(), 2u);  // the numbered personal notice and the broadcast

  // The next poll: the acknowledged ones are gone; the one with a foreign id is listed
  // again (its acknowledgement reads as 0) but not shown a second time in this run.
  test::awaitTask(service.checkUnreadNotifications());
  EXPECT_EQ(banners.size(), 3u);
  // The same list as before, so the second poll added no acknowledgement.
  EXPECT_EQ(acked(), first);
  // In the background a notice becomes a desktop notice.
  service.onLifecycle(engine::AppLifecycleState::Paused);
  post("/test/reward_notice", base::Json{{"email", base::toStd(email)}, {"message", "积分到账"}});
  test::awaitTask(service.checkUnreadNotifications());
  ASSERT_EQ(desktop.size(), 1u);
  EXPECT_EQ(desktop[0].message, QStringLiteral("积分到账"));
  // One more than the two before: a notice shown on the desktop is acknowledged just like a
  // banner.
  EXPECT_EQ(acked().size(), 3u);
}
