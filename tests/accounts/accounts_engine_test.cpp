// The accounts area inside a real engine: the start-up purges old credentials, creates the
// account object, and the auth listener runs the account-switch hooks and the AI reload.
#include "accounts/core/account_hooks.h"
#include "accounts/core/accounts_area.h"
#include "accounts/core/current_account.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "net/fake_transport.h"
#include "app/net_wiring.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz;

TEST(AccountsEngineTest, StartUpSlotsAndAuthListener) {
  QTemporaryDir dir;
  engine::Process::Options o;
  o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
  engine::Process process(o);
  // The old credential is stored before the engine exists, so that the start-up has something to
  // purge. It is looked up again once the engine reports ready.
  process.preferences().setString(QStringLiteral("passkey_cred_old@example.com"), QStringLiteral("plain password"));

  channel::MessengerPair pair;
  engine::Engine e(process, engine::parseLaunchArguments({}), std::make_unique<hz::test::ForwardMessenger>(pair.second()));

  auto transport = std::make_shared<test::FakeTransport>([](const net::HttpRequest& r) {
    if (r.url.path().endsWith(QLatin1String("/logout"))) return test::FakeTransport::json(204, "");
    // Table queries find no rows, which leaves the account without a stored profile.
    if (r.url.path().startsWith(QLatin1String("/rest/"))) return test::FakeTransport::json(200, "[]");
    return test::FakeTransport::json(200, R"({"access_token":"a","refresh_token":"r","expires_in":3600,"expires_at":)" +
                                              QByteArray::number(net::nowSeconds() + 3600) +
                                              R"(,"user":{"id":"u1","email":"u@x.cn"}})");
  });
  app::NetOverrides netOverrides;
  // Secrets stay in memory and the databases go below the temporary directory, so a run neither
  // reads nor changes what a real installation has stored.
  netOverrides.secrets = std::make_shared<net::MemorySecretStore>();
  netOverrides.transport = transport;
  app::wireNet(e, netOverrides);
  accounts::AccountsOverrides accountsOverrides;
  accountsOverrides.databasesDir = dir.filePath(QStringLiteral("db"));
  accounts::registerCore(e, accountsOverrides);

  int aiLoads = 0;
  int switches = 0;
  // The real model load is replaced by a counter. The step and the switch hook are both in place
  // before start(), because the start-up sequence already runs the step.
  e.startup().set(engine::StartupStep::AiModelsLoad, [&aiLoads](engine::Engine&) -> hz::base::Task<> {
    ++aiLoads;
    co_return;
  });
  e.get<accounts::AccountHooks>().addAccountSwitchHook([&switches]() -> hz::base::Task<> {
    ++switches;
    co_return;
  });
  bool ready = false;
  // The connection is made before start(), as a signal emitted earlier would be lost and the wait
  // below would time out.
  QObject::connect(&e, &engine::Engine::ready, [&ready]() { ready = true; });
  e.start();
  ASSERT_TRUE(test::waitUntil([&ready]() { return ready; }));

  EXPECT_FALSE(process.preferences().containsKey(QStringLiteral("passkey_cred_old@example.com")));
  ASSERT_NE(e.find<accounts::CurrentAccount>(), nullptr);
  // The sequence's own load plus the one the initial-session event started.
  ASSERT_TRUE(test::waitUntil([&aiLoads]() { return aiLoads == 2; }));
  // The first session event reports a signed-out state at start-up and must not count as a change
  // of account.
  EXPECT_EQ(switches, 0);

  auto& client = e.get<net::BackendClient>();
  test::awaitTask(client.signInWithPassword(QStringLiteral("u@x.cn"), QStringLiteral("secret1")));
  // Signing in raises the count from 2 to 3.
  ASSERT_TRUE(test::waitUntil([&aiLoads]() { return aiLoads == 3; }));
  EXPECT_EQ(e.get<accounts::CurrentAccount>().userId(), QStringLiteral("u1"));

  test::awaitTask(client.signOut());
  // One switch is the total over the sign-in and the sign-out together. The model count still
  // stands at 3 afterwards, so leaving an account runs the hooks but starts no reload.
  ASSERT_TRUE(test::waitUntil([&switches]() { return switches == 1; }));
  EXPECT_FALSE(e.get<accounts::CurrentAccount>().isLoggedIn());
  EXPECT_EQ(aiLoads, 3);
}
