// The net area inside real engines: the start-up fills the client headers only in the
// primary window, restores the stored session and hands sign-in links to the client.
#include "base/await.h"
#include "channel/method_channel.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/fake_transport.h"
#include "net/link_inbox.h"
#include "app/net_wiring.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;

namespace {

// Builds a session that can be recognised later by its user: "u1" gives the token "access-u1",
// which the header test expects after "Bearer ".
base::Json storedSession(const QString& userId) {
  net::Session s;
  s.accessToken = QStringLiteral("access-") + userId;
  s.refreshToken = QStringLiteral("refresh-") + userId;
  s.expiresIn = 3600;
  // An hour ahead, so the session counts as current and restoring it gives no cause for a token
  // refresh, which would show up as a request.
  s.expiresAt = net::nowSeconds() + 3600;
  s.user = net::AuthUser::fromJson(base::Json{{"id", userId.toStdString()}, {"email", "u@example.com"}});
  return s.toJson();
}

class NetEngineFixture : public ::testing::Test {
 protected:
  // Declared first and so destroyed last, after the process whose preference store and crash log
  // lie in it.
  QTemporaryDir dir;
  std::unique_ptr<engine::Process> process;
  std::shared_ptr<net::MemorySecretStore> secrets = std::make_shared<net::MemorySecretStore>();
  // Answers any request with a 500 but still records it, so tests can check what was sent, or that
  // nothing was, without a server.
  std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>(
      [](const net::HttpRequest&) { return test::FakeTransport::json(500, R"({"msg":"unexpected request"})"); });
  // Keeps the messenger pairs alive for the whole test, since the engines hold on to one end. The
  // pointers keep those ends in place when the vector grows.
  std::vector<std::unique_ptr<channel::MessengerPair>> pairs;

  void SetUp() override {
    engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<engine::Process>(o);
  }

  // Builds one window's engine on the shared process, secrets and transport and returns once it is
  // ready. `host`, if given, receives the opposite end of the engine's messenger, through which a
  // test can play the platform side.
  std::unique_ptr<engine::Engine> startEngine(const QStringList& args, channel::BinaryMessenger** host = nullptr) {
    pairs.push_back(std::make_unique<channel::MessengerPair>());
    auto& pair = *pairs.back();
    if (host) *host = &pair.first();
    auto e = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments(args),
                                              std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    app::NetOverrides overrides;
    overrides.config = net::BackendConfig{QStringLiteral("http://127.0.0.1:9"), net::BackendConfig::defaultAnonKey()};
    overrides.secrets = secrets;
    overrides.transport = transport;
    // The wiring and the ready connection both come before start(), so the start-up finds the
    // overrides and its signal cannot be missed.
    app::wireNet(*e, overrides);
    bool ready = false;
    QObject::connect(e.get(), &engine::Engine::ready, [&ready]() { ready = true; });
    e->start();
    // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used in
    // a function that returns one.
    EXPECT_TRUE(test::waitUntil([&ready]() { return ready; }));
    return e;
  }
};

}  // namespace

TEST_F(NetEngineFixture, ClientHeadersOnlyFromThePrimaryWindow) {
  // Has to be stored before the engines start, as they read it during start-up. The key carries
  // the host of the base URL set in startEngine(); a different host there needs a different key
  // here.
  test::awaitTask(secrets->write(QStringLiteral("sb-127.0.0.1-auth-token"), base::dumpJson(storedSession(QStringLiteral("u1")))));
  // The window type comes from the launch arguments: none at all makes the primary window, while
  // the other two carry "multi_window", a number and a JSON description.
  auto primary = startEngine({});
  auto readOnly = startEngine({QStringLiteral("multi_window"), QStringLiteral("2"), QStringLiteral(R"({"type":"main","readOnly":true})")});
  auto mindMap = startEngine({QStringLiteral("multi_window"), QStringLiteral("3"), QStringLiteral(R"({"type":"mind_map"})")});

  // Every window restored the stored session without asking the server.
  EXPECT_TRUE(transport->requests.isEmpty());
  for (auto* e : {primary.get(), readOnly.get(), mindMap.get()})
    EXPECT_EQ(e->get<net::BackendClient>().currentUserId(), QStringLiteral("u1"));

  const auto p = primary->get<net::ApiAuth>().jsonHeaders();
  ASSERT_TRUE(p);
  QList<QByteArray> names;
  for (const auto& h : *p) names << h.first;
  // Compares the whole list, so an added, missing or reordered header fails, and the indexes used
  // below are certain to exist.
  EXPECT_EQ(names, (QList<QByteArray>{"Content-Type", "Authorization", "X-App-Platform", "X-App-Version", "X-OS-Version"}));
  EXPECT_EQ(p->at(1).second, QByteArray("Bearer access-u1"));
  EXPECT_EQ(p->at(2).second, QByteArray("linux"));
  // The literals are joined at compile time: version "1.2.3" and build "45" would give "1.2.3+45".
  EXPECT_EQ(p->at(3).second, QByteArray(HZ_VERSION "+" HZ_BUILD_NUMBER));

  for (auto* e : {readOnly.get(), mindMap.get()}) {
    const auto h = e->get<net::ApiAuth>().jsonHeaders();
    ASSERT_TRUE(h);
    // Two headers instead of five: the three X- headers are absent although these windows share
    // the process with the primary one, which started first.
    EXPECT_EQ(h->size(), 2);
    EXPECT_EQ(h->at(0), (QPair<QByteArray, QByteArray>{"Content-Type", "application/json"}));
  }
}

TEST_F(NetEngineFixture, SignInLinksGoToTheClientOtherLinksWait) {
  channel::BinaryMessenger* host = nullptr;
  auto e = startEngine({}, &host);
  net::BackendClient& client = e->get<net::BackendClient>();
  // Called for its effect and not its result: it leaves the client with the verifier that the
  // later code exchange has to send.
  client.getOAuthSignInUrl(QStringLiteral("apple"), net::BackendClient::callbackUrl());
  // Drops whatever was recorded so far, so that first() below is the exchange.
  transport->requests.clear();

  channel::MethodChannel links(*host, net::LinkInbox::channelName());
  // Sent from the host's end, the way links arrive from the platform. The first link has the
  // sign-in scheme and should be consumed; the second is an ordinary app link.
  links.invokeMethod(QStringLiteral("onLinkReceived"), QStringLiteral("qeltauth://login-callback?code=c0de"));
  links.invokeMethod(QStringLiteral("onLinkReceived"), QStringLiteral("qeltapp://review"));
  ASSERT_TRUE(test::waitUntil([this]() { return !transport->requests.isEmpty(); }));

  // The code was sent for exchange with the verifier of the sign-in URL.
  const auto& r = transport->requests.first();
  EXPECT_EQ(r.url.path(), QStringLiteral("/auth/v1/token"));
  EXPECT_EQ(r.url.query(), QStringLiteral("grant_type=pkce"));
  const auto body = base::parseJson(r.body);
  ASSERT_TRUE(body);
  EXPECT_EQ(base::jsonString(*body, "auth_code"), QStringLiteral("c0de"));
  EXPECT_FALSE(base::jsonString(*body, "code_verifier").isEmpty());
  // Exactly one link is left, which shows both that the other one was kept and that the sign-in
  // link did not stay in the inbox as well.
  EXPECT_EQ(e->get<net::LinkInbox>().pending(), QStringList{QStringLiteral("qeltapp://review")});
}

namespace {

// Answers after a while, as the desktop keyring does over D-Bus.
class SlowSecretStore : public net::MemorySecretStore {
 public:
  base::Task<std::optional<QByteArray>> read(QString key) override {
    // Counting on both sides of the wait lets a test see a read that began but did not finish:
    // started 1 and answered 0. Writes are not slowed, so preparing the store takes no extra time.
    ++readsStarted;
    co_await base::sleepFor(std::chrono::milliseconds(50));
    ++readsAnswered;
    co_return co_await net::MemorySecretStore::read(key);
  }
  int readsStarted = 0;
  int readsAnswered = 0;
};

}  // namespace

// A window closed while its start-up waits on the keyring: the start-up never resumes
// against the destroyed engine (under the sanitizers a resumption would be a use after free).
TEST_F(NetEngineFixture, EngineDestroyedWhileItsStartUpWaitsNeverResumesIt) {
  auto slow = std::make_shared<SlowSecretStore>();
  test::awaitTask(slow->write(QStringLiteral("sb-127.0.0.1-auth-token"), base::dumpJson(storedSession(QStringLiteral("u1")))));
  // Declared before the engine so that it outlives it. The engine is built by hand here because
  // startEngine() would wait until it is ready, and this test has to act earlier.
  channel::MessengerPair pair;
  auto e = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments({}),
                                            std::make_unique<hz::test::ForwardMessenger>(pair.second()));
  app::NetOverrides overrides;
  overrides.config = net::BackendConfig{QStringLiteral("http://127.0.0.1:9"), net::BackendConfig::defaultAnonKey()};
  overrides.secrets = slow;
  overrides.transport = transport;
  app::wireNet(*e, overrides);
  bool ready = false;
  QObject::connect(e.get(), &engine::Engine::ready, [&ready]() { ready = true; });
  e->start();
  // Makes sure the start-up is suspended inside the 50 ms wait when the engine goes; destroying it
  // sooner would test nothing.
  ASSERT_TRUE(test::waitUntil([&] { return slow->readsStarted == 1; }));
  e.reset();
  // Events run for 120 ms, well past the 50 ms of the read, so a wait that had survived the engine
  // would have ended by now and raised readsAnswered to 1.
  QTest::qWait(120);
  EXPECT_EQ(slow->readsAnswered, 0) << "the keyring wait ended with its engine";
  EXPECT_FALSE(ready);
  // The engine also has to leave the process's list, which would otherwise still name a destroyed
  // object.
  EXPECT_TRUE(process->engines().isEmpty());
}
