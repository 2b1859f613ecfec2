// A window's automations follow the signed-in account: opened before a sign-in (the scheduler
// starts while the sign-in page shows), the area takes the user's run history on signing in
// and the guest's on signing out.
#include "accounts/core/account_scope.h"
#include "app/composition.h"
#include "automation/area/automation_area.h"
#include "automation/core/workflow_run_store.h"
#include "automation/core/workflow_scheduler.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/window_ui.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AutomationAccount, TheAreaFollowsTheSignedInAccount) {
  hz::test::StandInBackend server;
  ASSERT_TRUE(server.start());
  qputenv("HZ_BACKEND_URL", server.baseUrl().toUtf8());
  qputenv("HZ_BACKEND_ANON_KEY", server.anonKey().toUtf8());
  QTemporaryDir dir;
  hz::engine::Process::Options o;
  o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
  hz::engine::Process process(o);
  hz::channel::MessengerPair pair;
  {
    // The engine and its window live in this inner block, so they are gone before the environment
    // is put back.
    hz::engine::Engine e(process, hz::engine::parseLaunchArguments({}),
                         std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    hz::engine::ui::WindowUi ui(e);
    hz::app::composeEngine(e, ui);
    auto& area = e.get<hz::automation::AutomationArea>();
    auto& scope = e.get<hz::accounts::AccountScopedDb>();
    area.startScheduler();
    // Kept as the yardstick for both later checks: the path must differ after the sign-in and be
    // this very one again after the sign-out.
    const QString guestFile = area.runs().filePath();
    EXPECT_TRUE(QFileInfo(guestFile).fileName().startsWith(scope.currentScope())) << guestFile.toStdString();

    // The time in milliseconds gives each run an address of its own.
    const QString email = QStringLiteral("auto-%1@example.com").arg(QDateTime::currentMSecsSinceEpoch());
    hz::net::OtpRequest request;
    request.email = email;
    auto& client = e.get<hz::net::BackendClient>();
    hz::test::awaitTask(client.signInWithOtp(request));
    // The request above has to be awaited first, as the server has no code for this address until
    // then.
    hz::test::awaitTask(client.verifyOtp(hz::net::OtpType::Email, email, server.lastCode(email)));
    const QString userScope = hz::accounts::AccountScopedDb::scopeFromUserId(client.currentUserId());
    ASSERT_EQ(scope.currentScope(), userScope);
    const QString userFile = area.runs().filePath();
    EXPECT_NE(userFile, guestFile) << "the user's runs are not kept with the guest's";
    EXPECT_TRUE(QFileInfo(userFile).fileName().startsWith(userScope)) << userFile.toStdString();

    hz::test::awaitTask(client.signOut());
    // Compared as whole paths, so the guest gets the same file back and not a new one with the
    // same scope in its name.
    EXPECT_EQ(area.runs().filePath(), guestFile);
  }
  qunsetenv("HZ_BACKEND_URL");
  qunsetenv("HZ_BACKEND_ANON_KEY");
}
