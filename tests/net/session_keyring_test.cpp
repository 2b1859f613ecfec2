// The signed-in state on a desktop keyring that can be locked: a store that cannot be read
// is never an empty one, a token the keyring holds is rotated only when the new one can be
// kept, writes reach the keyring once it opens, and a sign-out reaches it too.
#include "app/net_wiring.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "net/backend_harness.h"
#include "net/fake_keyring.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using test::FakeKeyring;

namespace {

class KeyringFixture : public ::testing::Test {
 protected:
  static inline std::unique_ptr<test::StandInBackend> server;
  QTemporaryDir dir;
  net::QtHttpTransport transport;
  std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
  std::unique_ptr<platform::PreferenceStore> prefs;

  static void SetUpTestSuite() {
    server = std::make_unique<test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }
  void SetUp() override { prefs = std::make_unique<platform::PreferenceStore>(dir.filePath(QStringLiteral("p.sqlite"))); }
  void TearDown() override { server->setTokenLifetime(3600); }

  std::unique_ptr<net::BackendClient> client() {
    net::BackendClient::Options o;
    o.autoRefresh = false;
    o.prefs = prefs.get();
    o.storeRetryMs = 40;
    o.clock = [] { return server->now(); };
    return std::make_unique<net::BackendClient>(server->config(), transport, keyring, o);
  }

  // A new account signed in by an e-mail code.
  net::AuthUser signUp(net::BackendClient& c) {
    static int n = 0;
    const QString email = QStringLiteral("keyring-%1-%2@example.com").arg(net::nowSeconds()).arg(++n);
    net::OtpRequest otp;
    otp.email = email;
    test::awaitTask(c.signInWithOtp(otp));
    return *test::awaitTask(c.verifyOtp(net::OtpType::Email, email, server->lastCode(email))).user;
  }

  std::optional<net::Session> stored(const net::BackendClient& c) const {
    const auto raw = keyring->values.value(c.storageKey());
    if (raw.isEmpty()) return std::nullopt;
    return net::Session::fromJson(*base::parseJson(raw));
  }

  // Whether the service still accepts a refresh token (using it rotates it).
  static bool serverAccepts(const QString& refreshToken) {
    return server
               ->post(QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                      base::dumpJson(base::Json{{"refresh_token", refreshToken.toStdString()}}),
                      {{"apikey", server->anonKey().toUtf8()}})
               .status == 200;
  }
};

QList<net::AuthEvent> events(const QSignalSpy& spy) {
  QList<net::AuthEvent> out;
  for (const auto& args : spy) out << args.at(0).value<net::AuthChange>().event;
  return out;
}

}  // namespace

// The unlock prompt at start is cancelled: the stored session is neither read as "none" nor
// refreshed; once the keyring opens, the same session comes back and refreshes then.
TEST_F(KeyringFixture, CancelledUnlockAtStartKeepsTheStoredSession) {
  server->setTokenLifetime(2);
  {
    auto first = client();
    test::awaitTask(first->initialize());
    signUp(*first);
    ASSERT_TRUE(test::waitUntil([&] { return first->isSessionSaved(); }));
  }
  const auto before = net::Session::fromJson(*base::parseJson(keyring->values.begin().value()));
  ASSERT_TRUE(before);
  server->advanceClock(3);  // the stored access token has expired

  keyring->state = FakeKeyring::State::CancelsPrompt;
  auto second = client();
  QSignalSpy spy(second.get(), &net::BackendClient::authStateChanged);
  test::awaitTask(second->initialize());
  EXPECT_FALSE(second->isInitialized());
  EXPECT_TRUE(second->isStoreLocked());
  EXPECT_FALSE(second->currentSession());
  EXPECT_TRUE(spy.isEmpty()) << "no InitialSession without a session, no SignedOut";
  // It keeps asking, later.
  ASSERT_TRUE(test::waitUntil([&] { return keyring->prompts >= 2; }));
  EXPECT_EQ(stored(*second)->refreshToken, before->refreshToken) << "nothing rotated, nothing removed";

  keyring->state = FakeKeyring::State::Open;
  ASSERT_TRUE(test::waitUntil([&] { return second->isInitialized(); }));
  EXPECT_FALSE(second->isStoreLocked());
  ASSERT_TRUE(second->currentSession());
  EXPECT_EQ(second->currentUserId(), before->user.id);
  EXPECT_EQ(events(spy), (QList<net::AuthEvent>{net::AuthEvent::TokenRefreshed, net::AuthEvent::InitialSession}));
  ASSERT_TRUE(test::waitUntil([&] { return second->isSessionSaved(); }));
  EXPECT_EQ(stored(*second)->refreshToken, second->currentSession()->refreshToken);
}

// The keyring locks while the user works: the token it holds is not rotated (its successor
// could not be kept), the session stays, and the refresh happens once the keyring opens.
TEST_F(KeyringFixture, TokenTheKeyringHoldsIsRotatedOnlyWhenTheKeyringCanKeepTheNewOne) {
  server->setTokenLifetime(2);
  auto c = client();
  test::awaitTask(c->initialize());
  signUp(*c);
  ASSERT_TRUE(test::waitUntil([&] { return c->isSessionSaved(); }));
  const QString held = c->currentSession()->refreshToken;
  server->advanceClock(3);

  keyring->state = FakeKeyring::State::CancelsPrompt;
  QSignalSpy spy(c.get(), &net::BackendClient::authStateChanged);
  EXPECT_THROW(test::awaitTask(c->from(QStringLiteral("profiles")).select().execute()), net::SecretStoreUnavailable);
  EXPECT_TRUE(spy.isEmpty()) << "still signed in";
  EXPECT_EQ(c->currentSession()->refreshToken, held);

  keyring->state = FakeKeyring::State::Open;
  EXPECT_TRUE(test::awaitTask(c->from(QStringLiteral("profiles")).select().execute()).is_array());
  EXPECT_EQ(events(spy), QList<net::AuthEvent>{net::AuthEvent::TokenRefreshed});
  ASSERT_TRUE(test::waitUntil([&] { return c->isSessionSaved(); }));
  EXPECT_EQ(stored(*c)->refreshToken, c->currentSession()->refreshToken);
  EXPECT_NE(stored(*c)->refreshToken, held);
}

// A refresh that meets an unlock prompt nobody answers gives up and is tried again; the
// keyring's token is still valid at the service afterwards.
TEST_F(KeyringFixture, RefreshWaitingOnAPromptIsRetried) {
  server->setTokenLifetime(2);
  auto c = client();
  test::awaitTask(c->initialize());
  signUp(*c);
  ASSERT_TRUE(test::waitUntil([&] { return c->isSessionSaved(); }));
  server->advanceClock(3);
  keyring->state = FakeKeyring::State::Locked;
  bool failed = false;
  base::AsyncScope scope;
  scope.spawn([](net::BackendClient* c, bool* failed) -> base::Task<> {
    try {
      co_await c->refreshSession();
    } catch (const net::SecretStoreUnavailable&) {
      *failed = true;
    }
  }(c.get(), &failed));
  ASSERT_TRUE(test::waitUntil([&] { return keyring->prompts == 1; }));
  keyring->cancelPrompts();
  ASSERT_TRUE(test::waitUntil([&] { return failed; }));
  keyring->unlock();
  const net::Session fresh = test::awaitTask(c->refreshSession());
  EXPECT_NE(fresh.refreshToken, QString());
  ASSERT_TRUE(test::waitUntil([&] { return c->isSessionSaved(); }));
  EXPECT_TRUE(serverAccepts(stored(*c)->refreshToken));
}

// Signing in while the keyring is locked: the session works at once, may rotate (the keyring
// holds none of its tokens), and reaches the keyring as soon as it opens; nothing is kept in
// a fallback that forgets the keyring for the rest of the process.
TEST_F(KeyringFixture, WritesReachTheKeyringOnceItOpens) {
  auto c = client();
  test::awaitTask(c->initialize());
  keyring->state = FakeKeyring::State::CancelsPrompt;
  signUp(*c);
  ASSERT_TRUE(test::waitUntil([&] { return keyring->prompts >= 2; })) << "the write is retried";
  EXPECT_FALSE(c->isSessionSaved());
  EXPECT_TRUE(keyring->values.isEmpty());
  const net::Session rotated = test::awaitTask(c->refreshSession());

  keyring->state = FakeKeyring::State::Open;
  ASSERT_TRUE(test::waitUntil([&] { return c->isSessionSaved(); }, 8000));
  EXPECT_EQ(stored(*c)->refreshToken, rotated.refreshToken);
}

// A sign-out while the keyring is locked reaches the keyring when it opens; a restart before
// that does not bring the signed-out session back.
TEST_F(KeyringFixture, SignOutReachesTheKeyringEvenWhenItWasLocked) {
  {
    auto c = client();
    test::awaitTask(c->initialize());
    signUp(*c);
    ASSERT_TRUE(test::waitUntil([&] { return c->isSessionSaved(); }));
    keyring->state = FakeKeyring::State::CancelsPrompt;
    test::awaitTask(c->signOut());
    ASSERT_TRUE(test::waitUntil([&] { return keyring->prompts >= 1; }));
    EXPECT_TRUE(stored(*c)) << "the keyring could not forget it yet";
  }
  // A restart with the keyring open: the session is forgotten, not restored.
  keyring->state = FakeKeyring::State::Open;
  auto restarted = client();
  test::awaitTask(restarted->initialize());
  EXPECT_TRUE(restarted->isInitialized());
  EXPECT_FALSE(restarted->currentSession());
  ASSERT_TRUE(test::waitUntil([&] { return keyring->values.isEmpty(); }));
  EXPECT_FALSE(prefs->containsKey(QStringLiteral("auth_signed_out_sessions")));

  // And in a running window: the removal is retried until the keyring takes it.
  auto c = client();
  test::awaitTask(c->initialize());
  signUp(*c);
  ASSERT_TRUE(test::waitUntil([&] { return c->isSessionSaved(); }));
  keyring->state = FakeKeyring::State::CancelsPrompt;
  test::awaitTask(c->signOut());
  keyring->state = FakeKeyring::State::Open;
  ASSERT_TRUE(test::waitUntil([&] { return keyring->values.isEmpty(); }, 8000));
}

// A session written just before the window closes reaches the keyring: the window's exit
// waits for it.
TEST_F(KeyringFixture, ExitWaitsForTheKeyringWrite) {
  engine::Process::Options po;
  po.preferenceStorePath = dir.filePath(QStringLiteral("engine.sqlite"));
  po.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
  engine::Process process(po);
  channel::MessengerPair pair;
  auto e = std::make_unique<engine::Engine>(process, engine::parseLaunchArguments({}),
                                            std::make_unique<hz::test::ForwardMessenger>(pair.second()));
  app::NetOverrides o;
  o.config = server->config();
  o.secrets = keyring;
  app::wireNet(*e, o);
  bool ready = false;
  QObject::connect(e.get(), &engine::Engine::ready, [&ready]() { ready = true; });
  e->start();
  ASSERT_TRUE(test::waitUntil([&] { return ready; }));
  auto& c = e->get<net::BackendClient>();
  keyring->state = FakeKeyring::State::Locked;
  signUp(c);
  ASSERT_TRUE(test::waitUntil([&] { return keyring->prompts == 1; }));
  bool flushed = false;
  e->spawn([](engine::Engine* e, bool* flushed) -> base::Task<> {
    co_await e->emergencyFlushAll();
    *flushed = true;
  }(e.get(), &flushed));
  QTest::qWait(100);
  EXPECT_FALSE(flushed) << "the exit waits while the write is pending";
  keyring->unlock();
  ASSERT_TRUE(test::waitUntil([&] { return flushed; }));
  EXPECT_EQ(stored(c)->refreshToken, c.currentSession()->refreshToken);
}

// The window's start-up does not wait for an unlock prompt: it goes on, and the session
// arrives when the user unlocks.
TEST_F(KeyringFixture, StartUpGoesOnWhileTheUnlockPromptIsOpen) {
  {
    auto first = client();
    test::awaitTask(first->initialize());
    signUp(*first);
    ASSERT_TRUE(test::waitUntil([&] { return first->isSessionSaved(); }));
  }
  engine::Process::Options po;
  po.preferenceStorePath = dir.filePath(QStringLiteral("engine.sqlite"));
  po.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
  engine::Process process(po);
  channel::MessengerPair pair;
  auto e = std::make_unique<engine::Engine>(process, engine::parseLaunchArguments({}),
                                            std::make_unique<hz::test::ForwardMessenger>(pair.second()));
  app::NetOverrides o;
  o.config = server->config();
  o.secrets = keyring;
  o.restoreWaitMs = 200;
  app::wireNet(*e, o);
  keyring->state = FakeKeyring::State::Locked;
  bool ready = false;
  QObject::connect(e.get(), &engine::Engine::ready, [&ready]() { ready = true; });
  e->start();
  ASSERT_TRUE(test::waitUntil([&] { return ready; }, 3000));
  auto& c = e->get<net::BackendClient>();
  EXPECT_FALSE(c.isInitialized());
  EXPECT_EQ(keyring->prompts, 1);
  QSignalSpy spy(&c, &net::BackendClient::authStateChanged);
  keyring->unlock();
  ASSERT_TRUE(test::waitUntil([&] { return c.isInitialized(); }));
  ASSERT_EQ(events(spy), QList<net::AuthEvent>{net::AuthEvent::InitialSession});
  EXPECT_TRUE(c.currentSession());
}
