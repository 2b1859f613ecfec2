/*
 * Checks whom the guest prompt lets through: a signed-in user at once and without a prompt, a
 * guest only after choosing to go on with local saving. SetUp builds an engine with the network
 * and accounts parts over a fake transport, then puts a page on a navigator in a visible window. A
 * test starts the question with ask(), which does not block, gets the open prompt from
 * openPrompt(), acts on it and then waits for the answer.
 */
#include "accounts/core/accounts_area.h"
#include "accounts/ui/accounts_ui.h"
#include "accounts/ui/login_page.h"
#include "app/net_wiring.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/kit_test_host.h"
#include "mindmap/dialogs/guest_prompt.h"
#include "net/backend_client.h"
#include "net/fake_transport.h"
#include "seams/ui/ui_seams.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"
#include "support/unwired_kit.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;
using hz::kit::test::Running;
using hz::test::waitUntil;

namespace {

// A window with the sign-in pages and a backend that is never reached.
class GuestPromptTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Members are destroyed in reverse order, and the order here matters: the window goes first,
  // then ui, the engine and the process it was built on, and last the directory that holds their
  // files.
  std::unique_ptr<engine::Process> process;
  channel::MessengerPair pair;
  std::unique_ptr<engine::Engine> e;
  std::unique_ptr<engine::ui::WindowUi> ui;
  kit::ThemeColorSource theme;
  QWidget host;
  // A child of host, which deletes it; the fixture must not.
  engine::ui::Navigator* nav = nullptr;
  QWidget* page = nullptr;

  void SetUp() override {
    engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<engine::Process>(o);
    e = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments({}),
                                         std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    seams::declareUiSeams(e->services());
    hz::test::declareKitUnwired(e->services());
    app::NetOverrides n;
    // A new store for each test, so a sign-in in one test does not carry over to another.
    n.secrets = std::make_shared<net::MemorySecretStore>();
    // Only a password sign-in answers; everything else fails.
    n.transport = std::make_shared<hz::test::FakeTransport>([](const net::HttpRequest& r) {
      if (!r.url.path().endsWith(QLatin1String("/token"))) return hz::test::FakeTransport::json(500, "{}");
      // The expiry is counted from the present, one hour ahead and in step with expires_in. A
      // fixed time would one day lie in the past and the session would no longer count as valid.
      return hz::test::FakeTransport::json(
          200, R"({"access_token":"a","refresh_token":"r","expires_in":3600,"expires_at":)" +
                   QByteArray::number(net::nowSeconds() + 3600) + R"(,"user":{"id":"u1","email":"u@x.cn"}})");
    });
    app::wireNet(*e, n);
    accounts::AccountsOverrides a;
    a.databasesDir = dir.filePath(QStringLiteral("db"));
    a.avatarDir = dir.filePath(QStringLiteral("avatars"));
    accounts::registerCore(*e, a);
    ui = std::make_unique<engine::ui::WindowUi>(*e);
    accounts::registerUi(*e, *ui);
    kit::attachThemeColorSource(&host, &theme);
    host.setPalette(kit::buildAppTheme(kit::themeSeed(&theme, false), false).palette());
    nav = new engine::ui::Navigator(&host);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    ui->setRootNavigator(nav);
    page = new QWidget;
    // Makes page the bottom of the navigator, so a login page opened later sits above it and pop()
    // leads back here.
    nav->resetTo(page);
    host.resize(900, 800);
    host.show();
  }
  // Hides the window while the engine and ui still exist, before the members are destroyed.
  void TearDown() override { host.hide(); }

  Running<bool> ask() { return Running<bool>(mindmap::showGuestMindMapPromptIfNeeded(page, *e, *ui)); }
  // Waits in two steps, first for a route to appear and then for it to be open. Failing either
  // gives null, so callers assert on it before they click.
  kit::GlassRoute* openPrompt() {
    kit::GlassRoute* route = nullptr;
    waitUntil([&] { return (route = kit::GlassRoute::topRoute(&host)) != nullptr; });
    return route && kit::test::routeOpen(route) ? route : nullptr;
  }
};

TEST_F(GuestPromptTest, ASignedInUserGoesOnWithoutAPrompt) {
  // The awaited value is dropped, since the session checked next is what matters. The fake backend
  // accepts any address and password.
  hz::test::awaitTask(e->get<net::BackendClient>().signInWithPassword(QStringLiteral("u@x.cn"), QStringLiteral("pw")));
  ASSERT_TRUE(e->get<net::BackendClient>().currentSession().has_value());
  auto run = ask();
  ASSERT_TRUE(run.wait());
  EXPECT_TRUE(run.result());
  EXPECT_EQ(kit::GlassRoute::topRoute(&host), nullptr);
}

TEST_F(GuestPromptTest, AGuestChoosesLocalCancelsDismissesOrLeavesTheLoginPageUnsigned) {
  struct Case {
    // Must match the button's text exactly, as the button is looked up by it.
    const char* action;  // nullptr: a tap outside the card
    bool expected;
  };
  // One row per way out of the prompt; local saving is the one that gives true.
  for (const Case& c : {Case{"继续生成 (仅本地保存)", true}, Case{"取消", false}, Case{nullptr, false},
                        Case{"一键登录/注册", false}}) {
    SCOPED_TRACE(c.action ? c.action : "outside");
    auto run = ask();
    kit::GlassRoute* route = openPrompt();
    ASSERT_NE(route, nullptr);
    if (!c.action) {
      route->barrierTapped();
    } else {
      auto* button = kit::test::action(route, QString::fromUtf8(c.action));
      ASSERT_NE(button, nullptr);
      QTest::mouseClick(button, Qt::LeftButton);
    }
    if (c.action && QString::fromUtf8(c.action) == QStringLiteral("一键登录/注册")) {
      // The login page opens on the page's navigator; closing it without signing in refuses.
      ASSERT_TRUE(waitUntil([&] { return qobject_cast<accounts::LoginPage*>(nav->top()) != nullptr; }));
      EXPECT_EQ(qobject_cast<accounts::LoginPage*>(nav->top())->mode(), accounts::AuthMode::Login);
      // Choosing to sign in does not settle the question yet: the answer is held back until the
      // login page is closed.
      EXPECT_FALSE(run.done());
      nav->pop();
    }
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.result(), c.expected);
    // The old prompt has to be gone before the next turn, or openPrompt() could return it instead
    // of the new one.
    ASSERT_TRUE(waitUntil([&] { return kit::GlassRoute::topRoute(&host) == nullptr; }));
  }
}

}  // namespace
