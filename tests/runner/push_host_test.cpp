// The host's push side against the stand-in's broadcast feed and a notification service on
// a private session bus.
#include "net/backend_harness.h"
#include "push_host.h"
#include "support/fake_notifications.h"
#include "support/test_env.h"

#include <QCborArray>
#include <QCborMap>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using hz::runner::PushHost;
using hz::test::waitUntil;

namespace {

// One call that the host made towards the application, as recorded by the sender the test sets.
struct Sent {
  QString method;
  QCborValue arguments;
};

// Backend and bus are static, so they start once and serve every test of the suite. Each host and
// each desktop service takes its own connection name on the shared bus.
class PushHostTest : public ::testing::Test {
 protected:
  static inline std::unique_ptr<test::StandInBackend> server;
  static inline std::unique_ptr<test::PrivateSessionBus> bus;
  static void SetUpTestSuite() {
    server = std::make_unique<test::StandInBackend>();
    ASSERT_TRUE(server->start());
    bus = std::make_unique<test::PrivateSessionBus>();
    ASSERT_TRUE(bus->start());
  }
  static void TearDownTestSuite() {
    server.reset();
    bus.reset();
  }

  // A register call; its answer lands in the returned holder.
  static std::shared_ptr<std::optional<channel::MethodResult>> callRegister(PushHost& host) {
    // The holder is shared with the callback, so an answer that comes after the caller dropped it
    // still writes to live memory. It stays empty until an answer arrives, which is what the tests
    // wait for.
    auto answer = std::make_shared<std::optional<channel::MethodResult>>();
    host.handle(channel::MethodCall{QStringLiteral("register"), {}}, [answer](const channel::MethodResult& r) { *answer = r; });
    return answer;
  }
  // Asks the host which broadcasts it lists as delivered. The callback fills a local list by
  // reference, so this relies on the host answering before handle returns.
  static QList<qint64> delivered(PushHost& host) {
    QList<qint64> ids;
    host.handle(channel::MethodCall{QStringLiteral("deliveredBroadcastIds"), {}}, [&ids](const channel::MethodResult& r) {
      for (const QCborValue& v : r.value.toArray()) ids << v.toInteger();
    });
    return ids;
  }
  // Posts a broadcast and returns the id the backend gave it, or -1 when the reply holds no JSON.
  // The tests compare this id with the one the host passes on.
  qint64 broadcast(const char* title, const char* body, const char* channel) {
    const auto reply = server->post(QStringLiteral("/test/broadcast"),
                                    base::dumpJson(base::Json{{"title", title}, {"body", body}, {"channel", channel}}));
    EXPECT_EQ(reply.status, 200);
    return reply.json() ? base::jsonInt(*reply.json(), "id") : -1;
  }
};

}  // namespace

TEST_F(PushHostTest, RegisterAnswersEveryWaitingCallWithOneTokenOrSaysWhyNot) {
  // Two calls before the token: both get it; a later call gets it at once.
  PushHost::Options o;
  o.backendUrl = QUrl(server->baseUrl());
  o.bus = bus->connect(QStringLiteral("host-register"));
  PushHost host(o);
  auto first = callRegister(host);
  auto second = callRegister(host);
  ASSERT_TRUE(waitUntil([&] { return first->has_value() && second->has_value(); }, 5000));
  ASSERT_EQ((*first)->kind, channel::MethodResult::Kind::Success);
  const QString token = (*first)->value.toString();
  // The anchors make the whole token count: exactly 64 lowercase hexadecimal digits and nothing
  // around them.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch()) << token.toStdString();
  EXPECT_EQ((*second)->value.toString(), token);
  auto later = callRegister(host);
  ASSERT_TRUE(later->has_value()) << "a known token is answered at once";
  EXPECT_EQ((*later)->value.toString(), token);
  // The host's next run on this computer finds its one subscription again.
  PushHost::Options nextRun = o;
  // Only the bus connection differs from the first host's options, so an equal token can't come
  // from the first host object itself.
  nextRun.bus = bus->connect(QStringLiteral("host-register-again"));
  PushHost again(nextRun);
  auto rerun = callRegister(again);
  ASSERT_TRUE(waitUntil([&] { return rerun->has_value(); }, 5000));
  EXPECT_EQ((*rerun)->value.toString(), token);

  // No feed, or none listening: "register_failed" at once.
  QTcpServer closed;
  // Listening for a moment yields a free port number. It is read before close, since a closed
  // server reports port 0, and afterwards a connection to it is refused.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 closedPort = closed.serverPort();
  closed.close();
  for (const QUrl& url : {QUrl(), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort))}) {
    PushHost::Options failing;
    failing.backendUrl = url;
    // Longer than the 3000 ms the test waits below, so an answer that came merely because this
    // time ran out would arrive too late to pass.
    failing.registerWaitMs = 4000;
    // No connection of this name was opened, so the host has no bus here; registering must give
    // its answer without one.
    failing.bus = QDBusConnection(QStringLiteral("no-bus"));
    PushHost other(failing);
    auto answer = callRegister(other);
    ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }, 3000)) << url.toString().toStdString();
    EXPECT_EQ((*answer)->kind, channel::MethodResult::Kind::Error) << url.toString().toStdString();
    EXPECT_EQ((*answer)->errorCode, QStringLiteral("register_failed"));
    EXPECT_FALSE((*answer)->errorMessage.isEmpty());
  }
  QTcpServer silent;
  // The port accepts connections but nobody replies to a request, so the host can neither get a
  // token nor see a connection error.
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  // The silent feed: the answer is nil, not a token.
  PushHost::Options mute;
  mute.backendUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
  // Short, because here the answer does come from this time running out.
  mute.registerWaitMs = 300;
  mute.bus = QDBusConnection(QStringLiteral("no-bus"));
  PushHost quiet(mute);
  auto nil = callRegister(quiet);
  ASSERT_TRUE(waitUntil([&] { return nil->has_value(); }, 5000));
  EXPECT_TRUE((*nil)->value.isNull());
  EXPECT_FALSE(quiet.token().has_value());

  auto unknown = std::make_shared<std::optional<channel::MethodResult>>();
  host.handle(channel::MethodCall{QStringLiteral("subscribe"), {}}, [unknown](const channel::MethodResult& r) { *unknown = r; });
  // Checked without waiting: a method the host doesn't know is answered before handle returns.
  ASSERT_TRUE(unknown->has_value());
  EXPECT_EQ((*unknown)->kind, channel::MethodResult::Kind::NotImplemented);
}

TEST_F(PushHostTest, BroadcastsGoToTheApplicationInFrontAndSystemOnesToTheDesktop) {
  test::FakeNotificationService desktop;
  ASSERT_TRUE(desktop.registerOn(bus->connect(QStringLiteral("desktop-broadcasts"))));
  // Posted before the host exists, so it must not turn up in either place later.
  const qint64 old = broadcast("旧公告", "订阅之前", "notice");

  bool front = true;
  PushHost::Options o;
  o.backendUrl = QUrl(server->baseUrl());
  o.bus = bus->connect(QStringLiteral("host-broadcasts"));
  // One hour, far longer than the test runs, so no timed read falls between its own calls of poll.
  o.pollMs = 3600000;  // the test reads the feed itself
  // Reads the local variable at each call, so changing front below switches the host without
  // telling it.
  o.inFront = [&front] { return front; };
  PushHost host(o);
  QList<Sent> sent;
  host.setSender([&sent](const QString& m, const QCborValue& a) { sent.append(Sent{m, a}); });
  auto answer = callRegister(host);
  // The registration must be complete before the next broadcasts, or they would count as sent
  // before the device listened.
  ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }, 5000));
  ASSERT_TRUE(host.token().has_value());

  const qint64 notice = broadcast("公告", "题库更新了", "notice");
  const qint64 system = broadcast("系统通知", "今晚维护 <b>1</b> 小时", "system");
  host.poll();
  // Waits for both ways of delivery, since the application's call and the desktop's notice may
  // arrive in either order.
  ASSERT_TRUE(waitUntil([&] { return !sent.isEmpty() && desktop.calls().size() == 1; }, 5000));
  ASSERT_EQ(sent.size(), 1) << "the broadcast sent before the device listened is not delivered";
  EXPECT_EQ(sent[0].method, QStringLiteral("onForegroundBroadcast"));
  const QCborMap map = sent[0].arguments.toMap();
  EXPECT_EQ(map.value(QStringLiteral("id")).toInteger(), notice);
  EXPECT_EQ(map.value(QStringLiteral("title")).toString(), QStringLiteral("公告"));
  EXPECT_EQ(map.value(QStringLiteral("body")).toString(), QStringLiteral("题库更新了"));
  EXPECT_EQ(desktop.calls()[0].summary, QStringLiteral("系统通知"));
  EXPECT_EQ(desktop.calls()[0].body, QStringLiteral("今晚维护 <b>1</b> 小时")) << "passed as an argument, unchanged";
  // Polled, as the id may be listed a moment after the desktop received the notice. The notice
  // handed to the application isn't in this list.
  ASSERT_TRUE(waitUntil([&] { return delivered(host) == QList<qint64>{system}; }, 3000));
  // Different ids, so the match with notice above really rules out the old broadcast.
  EXPECT_NE(old, notice);

  // Not in front: every broadcast goes to the desktop; a closed notice is no longer listed.
  front = false;
  const qint64 later = broadcast("公告", "后台时到达", "notice");
  host.poll();
  ASSERT_TRUE(waitUntil([&] { return desktop.calls().size() == 2; }, 5000));
  EXPECT_EQ(sent.size(), 1);
  // Ids are listed in the order of delivery, the system notice first.
  ASSERT_TRUE(waitUntil([&] { return delivered(host) == (QList<qint64>{system, later}); }, 3000));
  // The desktop knows the notice by its own id. The host has to find the broadcast that belongs to
  // it, and only that one leaves the list.
  desktop.dismiss(desktop.calls()[0].id);
  EXPECT_TRUE(waitUntil([&] { return delivered(host) == QList<qint64>{later}; }, 3000));

  // Reading again delivers nothing twice; after the engine went nothing is sent.
  host.detach();
  // The front state says yes again, yet with the engine detached it must not decide: the next
  // broadcast still goes to the desktop.
  front = true;
  broadcast("公告", "窗口已关闭", "notice");
  host.poll();
  // A fixed wait, because part of what follows is that something does not happen, and there is no
  // event to wait for.
  QTest::qWait(300);
  EXPECT_EQ(sent.size(), 1);
  // Three in all: the system notice, the one sent in the background and this one. A broadcast
  // shown twice would raise the count.
  EXPECT_EQ(desktop.calls().size(), 3u) << "with no engine to tell, the desktop shows it";
}
