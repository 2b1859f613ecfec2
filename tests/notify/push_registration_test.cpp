// The push token over the host's push channel: registered with the backend after a sign-in,
// removed before a sign-out, broadcasts in front handed to their handler.
#include "channel/method_channel.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/fake_transport.h"
#include "notify/core/in_app_top_notification.h"
#include "notify/core/push_registration_service.h"
#include "support/await_task.h"

#include <QCborArray>
#include <QCborMap>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;

namespace {

// The two ends of the messenger pair stand for the host and the program: the host end answers the
// push channel, the service under test sits on the other. The transport answers every request with
// 200 and an empty object and keeps it for the tests to count. Members are built in the order they
// are declared and later ones take earlier ones, so that order must stay.
struct PushFixture : ::testing::Test {
  channel::MessengerPair pair;
  // Shared, so that a second client built in a test finds the session that signIn() wrote.
  std::shared_ptr<net::MemorySecretStore> secrets = std::make_shared<net::MemorySecretStore>();
  test::FakeTransport transport{[](const net::HttpRequest&) { return test::FakeTransport::json(200, "{}"); }};
  net::BackendClient client{net::BackendConfig{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon")}, transport,
                            secrets, net::BackendClient::Options{false}};
  net::ClientInfo info;
  net::ApiAuth auth{client, info};
  notify::PushRegistrationService push{pair.second(), client, auth, transport, QStringLiteral("1.0.0+1")};
  // The handler reads this at the time of the call, so a test can change the host's answer any
  // time before it registers.
  QCborValue hostAnswer = QStringLiteral("0a1b2c");

  void SetUp() override {
    // The channel object is a temporary; the handler has to live on with the messenger under the
    // channel's name to answer later calls.
    channel::MethodChannel(pair.first(), notify::PushRegistrationService::channelName())
        .setMethodCallHandler([this](const channel::MethodCall& call, channel::MethodReply reply) {
          if (call.method == QLatin1String("register")) reply(channel::MethodResult::success(hostAnswer));
          else if (call.method == QLatin1String("deliveredBroadcastIds"))
            reply(channel::MethodResult::success(QCborArray{7, 9, QStringLiteral("x")}));
          else reply(channel::MethodResult::notImplemented());
        });
    // The store is still empty here, so this client starts without a session.
    test::awaitTask(client.initialize());
  }
  // Writes a session into the store and leaves the fixture's own client signed out. Only a client
  // initialised afterwards picks the session up, so tests call this before initialize().
  void signIn() {
    // Counting starts from zero after a sign-in.
    transport.requests.clear();
    net::Session s;
    s.accessToken = QStringLiteral("token-a");
    s.refreshToken = QStringLiteral("refresh-a");
    s.expiresIn = 3600;
    // An hour ahead, so the session is not due for a refresh, which would add a request to those
    // counted.
    s.expiresAt = net::nowSeconds() + 3600;
    s.user = net::AuthUser::fromJson(base::Json{{"id", "u1"}});
    test::awaitTask(secrets->write(client.storageKey(), base::dumpJson(s.toJson())));
  }
};

}  // namespace

TEST_F(PushFixture, TokenIsRegisteredWithTheSessionAndRemovedBeforeSignOut) {
  // Without a session the token is remembered but nothing is sent.
  test::awaitTask(push.registerToken());
  EXPECT_EQ(push.token(), QStringLiteral("0a1b2c"));
  // The fixture's client has no session, so the token is kept but the backend hears nothing.
  EXPECT_TRUE(transport.requests.isEmpty());

  // The same configuration gives the same storage key, and with the shared store this client reads
  // the session written next.
  net::BackendClient signedIn(client.config(), transport, secrets, net::BackendClient::Options{false});
  signIn();
  test::awaitTask(signedIn.initialize());
  net::ApiAuth signedAuth(signedIn, info);
  notify::PushRegistrationService p(pair.second(), signedIn, signedAuth, transport, QStringLiteral("1.0.0+1"));
  test::awaitTask(p.registerToken());
  ASSERT_EQ(transport.requests.size(), 1);
  const auto& r = transport.requests.front();
  EXPECT_EQ(r.url.toString(), QStringLiteral("http://127.0.0.1:9/api/user/push_token"));
  EXPECT_EQ(r.timeoutMs, 10000);
  EXPECT_TRUE(std::any_of(r.headers.begin(), r.headers.end(),
                          [](const auto& h) { return h.first == "Authorization" && h.second == "Bearer token-a"; }));
  const auto body = base::parseJson(r.body);
  ASSERT_TRUE(body);
  // Compared as parsed JSON, so the order of the keys in the body does not matter.
  EXPECT_EQ(*body, (base::Json{{"token", "0a1b2c"}, {"platform", "linux"}, {"env", "production"}, {"app_version", "1.0.0+1"}}));

  test::awaitTask(p.unregisterBeforeSignOut());
  ASSERT_EQ(transport.requests.size(), 2);
  EXPECT_EQ(transport.requests.back().url.path(), QStringLiteral("/api/user/push_token/remove"));
  // Removal gets half the time limit of the registration, 5 seconds against 10.
  EXPECT_EQ(transport.requests.back().timeoutMs, 5000);
  EXPECT_EQ(*base::parseJson(transport.requests.back().body), (base::Json{{"token", "0a1b2c"}}));
}

TEST_F(PushFixture, NoTokenNoRequests) {
  // The host answers but has no token. With a session in place, the missing token is the only
  // thing that can hold the requests back.
  hostAnswer = QCborValue(QCborValue::Null);
  signIn();
  net::BackendClient signedIn(client.config(), transport, secrets, net::BackendClient::Options{false});
  test::awaitTask(signedIn.initialize());
  net::ApiAuth signedAuth(signedIn, info);
  notify::PushRegistrationService p(pair.second(), signedIn, signedAuth, transport, QString());
  test::awaitTask(p.registerToken());
  test::awaitTask(p.unregisterBeforeSignOut());
  EXPECT_FALSE(p.token());
  EXPECT_TRUE(transport.requests.isEmpty());
}

TEST_F(PushFixture, DeliveredIdsAndForegroundBroadcasts) {
  // The host's answer also holds the string "x", which is dropped; only the numbers come through
  // as ids.
  EXPECT_EQ(test::awaitTask(push.deliveredBroadcastIds()), (QSet<qint64>{7, 9}));
  struct Got {
    qint64 id;
    QString title, body;
  };
  QList<Got> got;
  push.broadcastHandler = [&got](qint64 id, const QString& t, const QString& b) { got.append({id, t, b}); };
  push.init();
  channel::MethodChannel host(pair.first(), notify::PushRegistrationService::channelName());
  // A fractional id is cut to its whole part, 12.9 to 12, and the missing title is filled with the
  // program's name.
  host.invokeMethod(QStringLiteral("onForegroundBroadcast"),
                    QCborMap{{QStringLiteral("id"), 12.9}, {QStringLiteral("body"), QStringLiteral("正文")}});
  // Without an id the broadcast is dropped. It is sent between two good ones, so finding id 3 in
  // second place shows that it was skipped and not merely late.
  host.invokeMethod(QStringLiteral("onForegroundBroadcast"), QCborMap{{QStringLiteral("title"), QStringLiteral("无编号")}});
  host.invokeMethod(QStringLiteral("onForegroundBroadcast"),
                    QCborMap{{QStringLiteral("id"), 3}, {QStringLiteral("title"), QStringLiteral("标题")}});
  ASSERT_TRUE(test::waitUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[0].id, 12);
  EXPECT_EQ(got[0].title, QStringLiteral("衡知册")) << "a broadcast without a title";
  EXPECT_EQ(got[0].body, QStringLiteral("正文"));
  EXPECT_EQ(got[1].id, 3);
  EXPECT_EQ(got[1].body, QString());
}

TEST(TopNoticeTest, ANewNoticeReplacesTheShownOneAndGetsItsOwnFourSeconds) {
  notify::InAppTopNotificationManager m;
  m.show(notify::TopNoticeIcon::Campaign, QStringLiteral("第一条"), QStringLiteral("公告"));
  QTest::qWait(300);
  m.show(notify::TopNoticeIcon::Celebration, QStringLiteral("第二条"), QStringLiteral("奖励"));
  ASSERT_TRUE(m.current());
  EXPECT_EQ(m.current()->message, QStringLiteral("第二条"));
  // The first notice had used up 300 ms, so its timer would have at most 3700 left of its 4000. At
  // least 3900 is possible only if the second notice started its own; the 100 ms between allow for
  // a slow run.
  EXPECT_GE(m.remainingMs(), 3900);
  m.dismiss();
  EXPECT_FALSE(m.current());
  EXPECT_FALSE(m.timerActive());
}
