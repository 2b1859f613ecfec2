// The splash page and the home frame inside a real engine, driven offscreen.
#include "accounts/core/accounts_area.h"
#include "accounts/core/profile_cache.h"
#include "channel/messenger.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "kit/core/theme_provider.h"
#include "kit/kit_test_host.h"
#include "kit/ui/onboarding_coach.h"
#include "app/kit_wiring.h"
#include "net/fake_transport.h"
#include "app/net_wiring.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "seams/core/cloud_sync_seam.h"
#include "seams/core/core_seams.h"
#include "seams/core/home_frame.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/home_tab_page.h"
#include "seams/ui/phone_binding_seam.h"
#include "seams/ui/ui_seams.h"
#include "seams/ui/update_check_seam.h"
#include "shell/core/drawer_drag.h"
#include "shell/ui/file_open_service.h"
#include "shell/ui/home_nav_bars.h"
#include "shell/ui/home_page.h"
#include "shell/ui/shell_registration.h"
#include "shell/ui/splash_page.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using engine::ui::Navigator;
using shell::HomePage;

namespace {

// A tab page as its area will provide it: records the frame's calls.
struct RecordingTabPage : QLabel, seams::HomeTabPage {
  explicit RecordingTabPage(const QString& text) : QLabel(text) {}
  int refreshes = 0;
  int forced = 0;
  int onboardings = 0;
  void refreshTab(bool force) override {
    ++refreshes;
    if (force) ++forced;
  }
  void showWorkspaceOnboarding() override { ++onboardings; }
};

// The note store's sync as its area will provide it: counts the calls.
// A page with unsaved work: it ignores close events while `keep` holds, counting them.
struct KeepingPage : QLabel {
  bool keep = true;
  int asked = 0;
  KeepingPage() : QLabel(QStringLiteral("editing")) {}
  void closeEvent(QCloseEvent* e) override {
    ++asked;
    if (keep) e->ignore();
    else e->accept();
  }
};

struct RecordingSync : seams::CloudSyncSeam {
  int quickPulls = 0, autoPulls = 0, fullSyncs = 0, migrations = 0;
  hz::base::Task<> quickPull(int) override {
    ++quickPulls;
    co_return;
  }
  void startAutoPull() override { ++autoPulls; }
  hz::base::Task<> fullSync() override {
    ++fullSyncs;
    co_return;
  }
  hz::base::Task<> migrateLegacyIfNeeded() override {
    ++migrations;
    co_return;
  }
};

QByteArray sessionJson() {
  return R"({"access_token":"a","refresh_token":"r","expires_in":3600,"expires_at":)" +
         QByteArray::number(net::nowSeconds() + 3600) + R"(,"user":{"id":"u1","email":"u@x.cn","user_metadata":{}}})";
}

class HomeFrameTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<engine::Process> process;
  channel::MessengerPair pair;
  std::unique_ptr<engine::Engine> e;
  engine::ui::WindowUi* ui = nullptr;
  std::shared_ptr<test::FakeTransport> transport;
  RecordingSync* sync = nullptr;
  QStringList toasts;

  void SetUp() override {
    engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<engine::Process>(o);
    e = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments({}),
                                         std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    e->services().provide<engine::ui::WindowUi>([](engine::Engine& en) { return std::make_unique<engine::ui::WindowUi>(en); });
    ui = &e->get<engine::ui::WindowUi>();
    transport = std::make_shared<test::FakeTransport>([](const net::HttpRequest& r) {
      if (r.url.path().startsWith(QLatin1String("/rest/"))) return test::FakeTransport::json(200, "[]");
      return test::FakeTransport::json(200, sessionJson());
    });
    seams::declareCoreSeams(e->services());
    seams::declareUiSeams(e->services());
    app::wireKit(*e, *ui);
    app::NetOverrides netOverrides;
    netOverrides.secrets = std::make_shared<net::MemorySecretStore>();
    netOverrides.transport = transport;
    app::wireNet(*e, netOverrides);
    shell::registerShell(*e, *ui);
    accounts::AccountsOverrides accountsOverrides;
    accountsOverrides.databasesDir = dir.filePath(QStringLiteral("db"));
    accounts::registerCore(*e, accountsOverrides);
    ui->setToastPresenter([this](const QString& text, kit::ToastKind) { toasts << text; });
  }

  void TearDown() override {
    e.reset();
    process.reset();
  }

  platform::PreferenceStore& prefs() { return process->preferences(); }

  void provideSync() {
    e->services().provide<seams::CloudSyncSeam>([](engine::Engine&) { return std::make_unique<RecordingSync>(); });
    sync = static_cast<RecordingSync*>(&e->get<seams::CloudSyncSeam>());
  }

  // A shown home frame of the given width.
  std::unique_ptr<HomePage> makeHome(int width, base::Json args = base::Json::object()) {
    auto home = std::make_unique<HomePage>(*e, *ui, args);
    home->resize(width, 800);
    home->show();
    return home;
  }
};

// ---- Splash ----

TEST_F(HomeFrameTest, SplashRoutesToLoginWithoutSessionAndStaysWhenNoLoginPageExists) {
  e->get<kit::ThemeProvider>().loadThemeMode();
  EXPECT_EQ(shell::SplashPage::roundedIcon(1.0).size(), QSize(150, 150));  // the icon resource is built in
  {
    // No login page registered: logged, the splash stays.
    engine::ui::RootApplication root(*e, *ui);
    auto* splash = qobject_cast<shell::SplashPage*>(root.navigator()->top());
    ASSERT_TRUE(splash);
    EXPECT_FALSE(splash->isPulsing()) << "nothing animates before the page is shown";
    root.resize(400, 600);
    root.show();
    ASSERT_TRUE(test::waitUntil([&] { return splash->isPulsing(); }));
    QTest::qWait(800);
    EXPECT_TRUE(qobject_cast<shell::SplashPage*>(root.navigator()->top()));
    EXPECT_EQ(root.navigator()->depth(), 1);
    root.hide();
    EXPECT_FALSE(splash->isPulsing());
  }
  std::optional<base::Json> loginArgs;
  ui->registerPage(engine::ui::pages::kLogin, [&loginArgs](engine::Engine&, engine::ui::WindowUi&, const base::Json& a) -> std::unique_ptr<QWidget> {
    loginArgs = a;
    auto page = std::make_unique<QLabel>(QStringLiteral("login"));
    page->setObjectName(QStringLiteral("LoginPage"));
    return page;
  });
  engine::ui::RootApplication root(*e, *ui);
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(test::waitUntil([&] { return root.navigator()->top()->objectName() == QLatin1String("LoginPage"); }));
  EXPECT_GE(clock.elapsed(), 450);
  EXPECT_EQ(root.navigator()->depth(), 1);  // replaced, not pushed
  ASSERT_TRUE(loginArgs.has_value());
  EXPECT_EQ((*loginArgs)["initialMode"], "login");
}

TEST_F(HomeFrameTest, SplashOpensTheHomeFrameWithCachedOrDefaultValuesAndRefreshesInBackground) {
  struct Case {
    const char* cachedNickname;
    QString nickname;
    QString major;
  };
  const Case cases[] = {{nullptr, QStringLiteral("User"), QStringLiteral("医科")},
                        {"小衡", QStringLiteral("小衡"), QStringLiteral("医科")}};
  test::awaitTask(e->get<net::BackendClient>().signInWithPassword(QStringLiteral("u@x.cn"), QStringLiteral("secret1")));
  // An account that finished its set-up here before: the cache is its own.
  e->get<accounts::ProfileCache>().claim(e->get<net::BackendClient>().currentUserId());
  e->get<kit::ThemeProvider>().loadThemeMode();
  for (const Case& c : cases) {
    if (c.cachedNickname) prefs().setString(QStringLiteral("userNickname"), QString::fromUtf8(c.cachedNickname));
    transport->requests.clear();
    engine::ui::RootApplication root(*e, *ui);
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<HomePage*>(root.navigator()->top()) != nullptr; }));
    auto* home = qobject_cast<HomePage*>(root.navigator()->top());
    EXPECT_EQ(root.navigator()->depth(), 1);
    EXPECT_EQ(home->nickname(), c.nickname);
    EXPECT_EQ(home->major(), c.major);
    EXPECT_FALSE(home->isNewUser());
    // The cached profile is re-read from the profiles table in the background.
    EXPECT_TRUE(test::waitUntil([&] {
      for (const auto& r : transport->requests)
        if (r.url.path().endsWith(QLatin1String("/rest/v1/profiles"))) return true;
      return false;
    }));
  }
}

// The home frame is built while the splash waits; a frame built with values that changed
// before the wait ended is dropped for one with the new values.
TEST_F(HomeFrameTest, SplashBuildsTheHomeFrameDuringItsWaitAndShowsItWithCurrentValues) {
  test::awaitTask(e->get<net::BackendClient>().signInWithPassword(QStringLiteral("u@x.cn"), QStringLiteral("secret1")));
  // As at a window's start: the stored session is back before the splash waits.
  test::awaitTask(e->get<net::BackendClient>().initialize());
  ASSERT_TRUE(e->get<net::BackendClient>().isInitialized());
  e->get<accounts::ProfileCache>().claim(e->get<net::BackendClient>().currentUserId());
  e->get<kit::ThemeProvider>().loadThemeMode();
  // Built ahead beneath the splash, or (were it so) outside the window.
  auto outside = []() -> HomePage* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* home = qobject_cast<HomePage*>(w)) return home;
    return nullptr;
  };
  for (const bool renamedDuringWait : {false, true}) {
    prefs().setString(QStringLiteral("userNickname"), QStringLiteral("小衡"));
    // Timed from before the window is made: the splash counts its wait from its own start.
    QElapsedTimer clock;
    clock.start();
    engine::ui::RootApplication root(*e, *ui);
    auto builtAhead = [&]() -> HomePage* {
      if (HomePage* home = root.findChild<HomePage*>()) return home;
      return outside();
    };
    ASSERT_TRUE(test::waitUntil([&] { return builtAhead() != nullptr; }));
    QPointer<HomePage> ahead = builtAhead();
    EXPECT_TRUE(qobject_cast<shell::SplashPage*>(root.navigator()->top())) << "the splash still waits";
    EXPECT_FALSE(ahead->isVisible()) << "nothing of it shows before the wait ends";
    EXPECT_EQ(ahead->nickname(), QStringLiteral("小衡"));
    if (renamedDuringWait) prefs().setString(QStringLiteral("userNickname"), QStringLiteral("小知"));
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<HomePage*>(root.navigator()->top()) != nullptr; }));
    EXPECT_GE(clock.elapsed(), 450) << "the wait is as long as before";
    auto* shown = qobject_cast<HomePage*>(root.navigator()->top());
    EXPECT_EQ(root.navigator()->depth(), 1);
    EXPECT_EQ(shown->nickname(), renamedDuringWait ? QStringLiteral("小知") : QStringLiteral("小衡"));
    EXPECT_EQ(shown == ahead.data(), !renamedDuringWait);
    if (renamedDuringWait) {
      EXPECT_TRUE(ahead.isNull()) << "the stale frame is deleted";
    }
    EXPECT_EQ(outside(), nullptr) << "no second frame is left outside the window";
    EXPECT_EQ(root.findChildren<HomePage*>().size(), 1) << "nor a second one inside it";
  }
}

// A map handed over at start opens once, one frame after the home frame built during the
// splash's wait shows; the frame is laid out and drawn beneath the splash before that.
TEST_F(HomeFrameTest, AFileHandedOverAtStartOpensOnceOnTheHomeFrameBuiltAhead) {
  test::awaitTask(e->get<net::BackendClient>().signInWithPassword(QStringLiteral("u@x.cn"), QStringLiteral("secret1")));
  test::awaitTask(e->get<net::BackendClient>().initialize());
  e->get<accounts::ProfileCache>().claim(e->get<net::BackendClient>().currentUserId());
  e->get<kit::ThemeProvider>().loadThemeMode();
  int opened = 0;
  QPointer<QWidget> topAtOpen;
  engine::ui::DocumentType maps;
  maps.name = QStringLiteral("思维导图编辑器");
  maps.extensions = {QStringLiteral(".qmind")};
  maps.open = [&](engine::ui::DocumentOpenRequest request) -> base::Task<bool> {
    ++opened;
    topAtOpen = request.navigator ? request.navigator->top() : nullptr;
    co_return true;
  };
  e->get<engine::ui::DocumentTypeRegistry>().add(maps);
  const QString path = dir.filePath(QStringLiteral("start.qmind"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"format":"qmind","mindMap":{"rootNode":{"id":"r","text":"start"}}})");
  }
  auto& files = e->get<shell::FileOpenService>();
  files.init({path});
  ASSERT_EQ(files.pendingFilePath(), path);

  engine::ui::RootApplication root(*e, *ui);
  root.resize(1000, 700);
  root.show();
  ASSERT_TRUE(test::waitUntil([&] { return root.findChild<HomePage*>() != nullptr; }));
  QPointer<HomePage> ahead = root.findChild<HomePage*>();
  auto* splash = qobject_cast<shell::SplashPage*>(root.navigator()->top());
  ASSERT_NE(splash, nullptr) << "the splash still waits";
  EXPECT_FALSE(ahead->isVisible());
  EXPECT_TRUE(ahead->testAttribute(Qt::WA_WState_Polished));
  EXPECT_EQ(ahead->size(), splash->size()) << "laid out at the size it will show at";
  EXPECT_EQ(opened, 0) << "nothing opens before the frame";

  ASSERT_TRUE(test::waitUntil([&] { return ahead && ahead->firstFrameJobDone(); }));
  ASSERT_TRUE(test::waitUntil([&] { return opened > 0; }));
  EXPECT_EQ(root.navigator()->top(), ahead.data());
  EXPECT_EQ(topAtOpen.data(), ahead.data()) << "the map opens over the frame built ahead";
  EXPECT_EQ(ahead->size(), root.navigator()->size());
  EXPECT_FALSE(files.pendingFilePath());
  EXPECT_EQ(opened, 1);
  // The same path asked for again at once is the debounced repeat, not a second open.
  EXPECT_TRUE(test::awaitTask(files.openLocalFile(path)));
  EXPECT_EQ(opened, 1);
}

// ---- Tabs and navigators ----

TEST_F(HomeFrameTest, TabsKeepTheirNavigatorsAndShowTitlesUntilAnAreaRegistersAPage) {
  ui->registerPage(engine::ui::pages::kLearningTab, [](engine::Engine&, engine::ui::WindowUi&, const base::Json&) -> std::unique_ptr<QWidget> {
    return std::make_unique<RecordingTabPage>(QStringLiteral("learning"));
  });
  auto home = makeHome(1200);
  EXPECT_EQ(home->selectedTab(), 2);
  const QStringList labels = {"学习", "复习", "工作台", "芮可", "我的"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(shell::tabLabel(i), labels[i]);
    auto* title = qobject_cast<shell::TabTitlePage*>(home->tabNavigator(i)->top());
    if (i == 0) {
      EXPECT_EQ(title, nullptr);
      EXPECT_NE(dynamic_cast<RecordingTabPage*>(home->tabNavigator(0)->top()), nullptr);
    } else {
      ASSERT_NE(title, nullptr) << i;
      EXPECT_EQ(title->title(), labels[i]);
    }
  }
  auto* learning = dynamic_cast<RecordingTabPage*>(home->tabNavigator(0)->widget(0));

  QPointer<QWidget> pushed;
  home->pushOnTab(0, [&pushed]() {
    auto page = std::make_unique<QLabel>(QStringLiteral("inner"));
    pushed = page.get();
    return page;
  });
  EXPECT_EQ(home->selectedTab(), 0);
  EXPECT_EQ(learning->refreshes, 1);  // selecting the learning tab refreshes it
  ASSERT_TRUE(test::waitUntil([&] { return home->tabNavigator(0)->depth() == 2; }));

  home->switchToTab(3);
  home->switchToTab(1);
  home->switchToTab(0);
  home->switchToTab(0);  // the selected tab again: refreshed, not returned to its first page
  QCoreApplication::processEvents();
  EXPECT_EQ(home->tabNavigator(0)->depth(), 2);
  EXPECT_EQ(home->tabNavigator(0)->top(), pushed.data());
  EXPECT_EQ(learning->refreshes, 3);

  // A click on the rail selects like switchToTab.
  auto* rail = static_cast<shell::NavRail*>(home->navRail());
  QTest::mouseClick(rail, Qt::LeftButton, {}, rail->itemRect(4).center().toPoint());
  EXPECT_EQ(home->selectedTab(), 4);
  EXPECT_EQ(home->tabNavigator(0)->top(), pushed.data());
  // pushOnTab returns the tab to its first page before pushing.
  home->pushOnTab(0, []() { return std::make_unique<QLabel>(QStringLiteral("second")); });
  ASSERT_TRUE(test::waitUntil([&] { return pushed.isNull(); }));
  EXPECT_EQ(home->tabNavigator(0)->depth(), 2);
}

// A page that keeps itself (it asks about unsaved work) is neither popped by the tab's back
// nor buried under the page a tab switch would push; once it lets go, both pass.
TEST_F(HomeFrameTest, APageThatKeepsItselfStopsTheTabFromReturningToItsFirstPage) {
  auto home = makeHome(1200);
  QPointer<KeepingPage> editing;
  home->pushOnTab(0, [&editing]() {
    auto page = std::make_unique<KeepingPage>();
    editing = page.get();
    return page;
  });
  ASSERT_TRUE(test::waitUntil([&] { return home->tabNavigator(0)->depth() == 2; }));
  EXPECT_FALSE(home->handleBack());
  EXPECT_EQ(editing->asked, 1);
  int built = 0;
  home->pushOnTab(0, [&built]() {
    ++built;
    return std::make_unique<QLabel>(QStringLiteral("next"));
  });
  ASSERT_TRUE(test::waitUntil([&] { return editing->asked == 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(built, 0) << "nothing is pushed over the question";
  EXPECT_EQ(home->tabNavigator(0)->top(), editing.data());
  editing->keep = false;
  home->pushOnTab(0, [&built]() {
    ++built;
    return std::make_unique<QLabel>(QStringLiteral("next"));
  });
  ASSERT_TRUE(test::waitUntil([&] { return editing.isNull(); }));
  EXPECT_EQ(built, 1);
  EXPECT_EQ(home->tabNavigator(0)->depth(), 2);
}

TEST_F(HomeFrameTest, LayoutFollowsWidthAndTheNarrowBarHidesWhileATabShowsAPushedPage) {
  auto home = makeHome(801);
  EXPECT_TRUE(home->isWideLayout());
  EXPECT_TRUE(home->navRail()->isVisible());
  EXPECT_FALSE(home->bottomBar()->isVisible());

  home->resize(800, 800);  // exactly 800 is narrow
  QCoreApplication::processEvents();
  EXPECT_FALSE(home->isWideLayout());
  EXPECT_FALSE(home->navRail()->isVisible());
  ASSERT_TRUE(home->bottomBar()->isVisible());

  home->pushOnTab(0, []() { return std::make_unique<QLabel>(QStringLiteral("chapter")); });
  ASSERT_TRUE(test::waitUntil([&] { return !home->bottomBar()->isVisible(); }));
  EXPECT_FALSE(home->isCurrentTabAtRoot());
  home->switchToTab(2);  // another tab at its first page shows the bar
  EXPECT_TRUE(home->bottomBar()->isVisible());
  home->switchToTab(0);
  EXPECT_FALSE(home->bottomBar()->isVisible());
  ASSERT_TRUE(home->handleBack());
  ASSERT_TRUE(test::waitUntil([&] { return home->bottomBar()->isVisible(); }));
  EXPECT_FALSE(home->handleBack());
}

// ---- Drawer ----

TEST(DrawerDragControllerTest, EdgeZoneAndReleaseThresholds) {
  struct Case {
    double start;
    double dx;
    double velocity;
    double valueAfterDrag;
    bool opens;
  };
  // Drawer width 600 (window 800).
  const Case cases[] = {
      {100, 186, 0, 0.0, false},  // starts outside the edge zone: nothing moves
      {50, 186, 0, 0.31, true},   // released at 0.31: opens
      {50, 180, 0, 0.30, false},  // released at 0.3: closes
      {50, 60, 301, 0.10, true},  // a fast fling to the right opens
  };
  for (const Case& c : cases) {
    shell::DrawerDragController d;
    d.dragStart(c.start);
    for (int i = 0; i < 6; ++i) d.dragUpdate(c.dx / 6, 800);
    EXPECT_NEAR(d.value(), c.valueAfterDrag, 1e-9) << c.start << " " << c.dx;
    EXPECT_EQ(d.dragEnd(c.velocity), c.opens) << c.start << " " << c.dx;
    EXPECT_FALSE(d.isDragging());
  }
  // An open drawer follows a drag that starts anywhere; one haptic tap per edge drag.
  shell::DrawerDragController d;
  d.dragStart(10);
  d.dragUpdate(30, 800);
  d.dragUpdate(30, 800);
  d.dragUpdate(30, 800);
  EXPECT_EQ(d.hapticTaps(), 1);
  d.dragEnd(0);
  d.setValue(1);
  d.dragStart(500);
  d.dragUpdate(-120, 800);
  EXPECT_NEAR(d.value(), 0.8, 1e-9);
  d.dragUpdate(-1000, 800);
  EXPECT_EQ(d.value(), 0.0);
}

class DrawerGestureTest : public HomeFrameTest {
 protected:
  void send(QWidget* target, QEvent::Type type, double x, Qt::MouseButtons buttons) {
    const QPointF local(x, 300);
    QMouseEvent ev(type, target->mapFrom(target->window(), local), target->mapToGlobal(target->mapFrom(target->window(), local)),
                   type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &ev);
  }
  // A slow horizontal drag on the assistant page from `start` by `dx`.
  void drag(HomePage& home, double start, double dx) {
    QWidget* page = home.tabNavigator(3)->top();
    send(page, QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int i = 1; i <= 6; ++i) send(page, QEvent::MouseMove, start + dx * i / 6, Qt::LeftButton);
    QTest::qWait(150);
    send(page, QEvent::MouseButtonRelease, start + dx, Qt::NoButton);
  }
};

TEST_F(DrawerGestureTest, NarrowAssistantTabDrawerFollowsTheDragRules) {
  auto home = makeHome(800);
  home->switchToTab(3);
  drag(*home, 100, 186);
  EXPECT_TRUE(test::waitUntil([&] { return home->drawerValue() == 0.0; }));

  drag(*home, 50, 180);  // 0.3 of the 600-wide drawer: closes again
  EXPECT_TRUE(test::waitUntil([&] { return home->drawerValue() == 0.0; }));

  drag(*home, 50, 186);  // 0.31: opens fully
  ASSERT_TRUE(test::waitUntil([&] { return home->drawerValue() == 1.0; }));
  EXPECT_TRUE(home->drawerContentHost()->parentWidget()->isVisible());
  EXPECT_EQ(home->tabNavigator(3)->mapTo(home.get(), QPoint(0, 0)).x(), 600);

  // Another tab closes the open drawer; the learning tab ignores drags.
  home->switchToTab(0);
  ASSERT_TRUE(test::waitUntil([&] { return home->drawerValue() == 0.0; }));
  drag(*home, 50, 300);
  QTest::qWait(300);
  EXPECT_EQ(home->drawerValue(), 0.0);
}

// ---- Entry points for other parts ----

TEST_F(HomeFrameTest, LearningFolderMenuEventsProfileRefreshAndFrameRef) {
  Navigator rootNav;
  rootNav.push(new QLabel(QStringLiteral("root")));
  ui->setRootNavigator(&rootNav);
  QStringList opened;
  for (const QString& name : {seams::pages::kFolderDetail, seams::pages::kAbout, seams::pages::kSettings}) {
    ui->registerPage(name, [&opened, name](engine::Engine&, engine::ui::WindowUi&, const base::Json& a) -> std::unique_ptr<QWidget> {
      opened << name + QLatin1Char(' ') + QString::fromStdString(a.value("bookTitle", std::string()));
      return std::make_unique<QLabel>(name);
    });
  }
  auto home = makeHome(1200);
  EXPECT_EQ(e->get<seams::HomeFrameRef>().current(), home.get());

  home->navigateToLearningFolder(QString());
  QTest::qWait(50);
  EXPECT_EQ(home->selectedTab(), 2);
  EXPECT_TRUE(opened.isEmpty());
  home->navigateToLearningFolder(QStringLiteral("内科学"));
  ASSERT_TRUE(test::waitUntil([&] { return home->tabNavigator(0)->depth() == 2; }));
  EXPECT_EQ(home->selectedTab(), 0);
  EXPECT_EQ(opened, QStringList{QStringLiteral("folder_detail 内科学")});

  auto& commands = e->get<engine::CommandRegistry>();
  EXPECT_TRUE(commands.run(QStringLiteral("open_about")));
  EXPECT_TRUE(commands.run(QStringLiteral("open_preferences")));
  EXPECT_EQ(rootNav.depth(), 3);

  prefs().setString(QStringLiteral("userNickname"), QStringLiteral("新名字"));
  prefs().setString(QStringLiteral("userMajor"), QStringLiteral("护理"));
  home->refreshProfile();
  EXPECT_EQ(home->nickname(), QStringLiteral("新名字"));
  EXPECT_EQ(home->major(), QStringLiteral("护理"));

  home.reset();
  EXPECT_EQ(e->get<seams::HomeFrameRef>().current(), nullptr);
  // The frame's commands went with it.
  EXPECT_EQ(commands.find(QStringLiteral("open_about")), nullptr);
  EXPECT_FALSE(commands.run(QStringLiteral("open_about")));
  EXPECT_EQ(rootNav.depth(), 3);
  ui->setRootNavigator(nullptr);
}

// Until an area provides the about and preferences pages, their menu items say so in a toast.
TEST_F(HomeFrameTest, MenuPagesNotBuiltYetSaySo) {
  Navigator rootNav;
  rootNav.push(new QLabel(QStringLiteral("root")));
  ui->setRootNavigator(&rootNav);
  auto home = makeHome(1200);
  auto& commands = e->get<engine::CommandRegistry>();
  commands.run(QStringLiteral("open_about"));
  commands.run(QStringLiteral("open_preferences"));
  EXPECT_EQ(rootNav.depth(), 1);
  EXPECT_EQ(toasts, (QStringList{QStringLiteral("「关于 衡知册」暂未开放，敬请期待"),
                                 QStringLiteral("「偏好设置」暂未开放，敬请期待")}));
  home.reset();
  ui->setRootNavigator(nullptr);
}

// ---- After the first frame ----

TEST_F(HomeFrameTest, BackgroundFullSyncFollowsTheAutoSyncSetting) {
  provideSync();
  RecordingTabPage* workspace = nullptr;
  ui->registerPage(engine::ui::pages::kWorkspaceTab, [&workspace](engine::Engine&, engine::ui::WindowUi&, const base::Json&) -> std::unique_ptr<QWidget> {
    auto page = std::make_unique<RecordingTabPage>(QStringLiteral("workspace"));
    workspace = page.get();
    return page;
  });
  struct Case {
    std::optional<bool> stored;
    int fullSyncs;
  };
  const Case cases[] = {{std::nullopt, 1}, {true, 1}, {false, 0}};
  int expectedFull = 0;
  for (const Case& c : cases) {
    if (c.stored) prefs().setBool(hz::platform::prefs::kAutoSync.key(), *c.stored);
    auto home = makeHome(1200);
    ASSERT_TRUE(test::waitUntil([&] { return home->firstFrameJobDone(); }));
    QTest::qWait(50);
    expectedFull += c.fullSyncs;
    EXPECT_EQ(sync->fullSyncs, expectedFull);
    // The first pull and the periodic pull start every time; the seam decides on skipping.
    EXPECT_EQ(workspace->refreshes, 1 + c.fullSyncs);
  }
  EXPECT_EQ(sync->quickPulls, 3);
  EXPECT_EQ(sync->autoPulls, 3);

  // Cloud changes force the workspace refresh; sync notices become toasts.
  auto home = makeHome(1200);
  Q_EMIT sync->cloudChangesApplied();
  EXPECT_EQ(workspace->forced, 1);
  Q_EMIT sync->syncNotice(QStringLiteral("已保存冲突副本"));
  EXPECT_EQ(toasts, QStringList{QStringLiteral("已保存冲突副本")});
}

TEST_F(HomeFrameTest, NewUserTourRunsOnceAndNotWhenAFileOpensAtStart) {
  RecordingTabPage* workspace = nullptr;
  ui->registerPage(engine::ui::pages::kWorkspaceTab, [&workspace](engine::Engine&, engine::ui::WindowUi&, const base::Json&) -> std::unique_ptr<QWidget> {
    auto page = std::make_unique<RecordingTabPage>(QStringLiteral("workspace"));
    workspace = page.get();
    return page;
  });
  prefs().setBool(hz::platform::prefs::kJustRegistered.key(), true);
  {
    // A file waits to open: no tour this start, and the flag stays for the next.
    e->get<shell::FileOpenService>().handleIncomingFile(dir.filePath(QStringLiteral("a.qmind")));
    ASSERT_TRUE(e->get<shell::FileOpenService>().pendingFilePath().has_value());
    auto home = makeHome(1200);
    ASSERT_TRUE(test::waitUntil([&] { return home->firstFrameJobDone(); }));
    EXPECT_TRUE(e->get<shell::FileOpenService>().isAppReady());
    EXPECT_FALSE(home->welcomeTourWaiting());
    EXPECT_EQ(workspace->onboardings, 0);
    EXPECT_EQ(prefs().getBool(hz::platform::prefs::kJustRegistered.key()), true);
  }
  for (int round = 1; round <= 2; ++round) {
    auto home = makeHome(1200);
    ASSERT_TRUE(test::waitUntil([&] { return home->firstFrameJobDone(); }));
    // Only the first start after registering shows it.
    if (round == 1) EXPECT_TRUE(test::waitUntil([&] { return workspace->onboardings == 1; }));
    EXPECT_FALSE(home->welcomeTourWaiting()) << round;
    EXPECT_EQ(workspace->onboardings, round == 1 ? 1 : 0) << round;
    EXPECT_EQ(prefs().getBool(hz::platform::prefs::kJustRegistered.key()), false);
  }
  // isNewUser shows it regardless of the flag.
  auto home = makeHome(1200, base::Json{{"nickname", "n"}, {"isNewUser", true}});
  ASSERT_TRUE(test::waitUntil([&] { return workspace && workspace->onboardings == 1; }, 2000));
}

// The binding prompt after each start: shown while the account has no number (a "暂不绑定"
// is not remembered), not once one is bound, and not in a start that opens a file.
TEST_F(HomeFrameTest, PhoneBindingIsOfferedAtEachStartWhileNoNumberIsBound) {
  struct RecordingPhone : seams::PhoneBindingSeam {
    bool bound = false;
    bool bindOnShow = false;
    int shows = 0;
    bool isPhoneBound() override { return bound; }
    hz::base::Task<bool> shouldPromptBindPhone() override { co_return !bound; }
    hz::base::Task<bool> show(QWidget*) override {
      ++shows;
      bound = bindOnShow;
      co_return bindOnShow;
    }
  };
  e->services().provide<seams::PhoneBindingSeam>([](engine::Engine&) { return std::make_unique<RecordingPhone>(); });
  auto* phone = static_cast<RecordingPhone*>(&e->get<seams::PhoneBindingSeam>());
  auto startOnce = [&] {
    auto home = makeHome(1200);
    EXPECT_TRUE(test::waitUntil([&] { return home->firstFrameJobDone(); }));
  };
  // A start that opens a file asks nothing.
  e->get<shell::FileOpenService>().handleIncomingFile(dir.filePath(QStringLiteral("a.qmind")));
  ASSERT_TRUE(e->get<shell::FileOpenService>().pendingFilePath().has_value());
  startOnce();
  EXPECT_EQ(phone->shows, 0);
  startOnce();  // the user answers "暂不绑定"
  EXPECT_EQ(phone->shows, 1);
  startOnce();
  EXPECT_EQ(phone->shows, 2) << "declining is not remembered: the next start asks again";
  phone->bindOnShow = true;
  startOnce();
  EXPECT_EQ(phone->shows, 3);
  EXPECT_TRUE(phone->bound);
  startOnce();
  startOnce();
  EXPECT_EQ(phone->shows, 3) << "a bound number ends the prompts";
}

TEST_F(HomeFrameTest, SilentUpdateCheckAfterTheFirstFrameAndTabsEndATour) {
  struct RecordingUpdates : seams::UpdateCheckSeam {
    QList<QWidget*> silent;
    void checkUpdateSilently(QWidget* context) override { silent << context; }
    void checkUpdateManually(QWidget*) override {}
  };
  e->services().provide<seams::UpdateCheckSeam>([](engine::Engine&) { return std::make_unique<RecordingUpdates>(); });
  auto* updates = static_cast<RecordingUpdates*>(&e->get<seams::UpdateCheckSeam>());
  // Timed from before the frame exists: the check comes 3 s after its first frame, so at
  // least 3 s after this (less a coarse timer's 5 %), however late a loaded machine notices
  // the first frame.
  QElapsedTimer clock;
  clock.start();
  auto home = makeHome(1200);
  ASSERT_TRUE(test::waitUntil([&] { return home->firstFrameJobDone(); }));
  ASSERT_TRUE(test::waitUntil([&] { return !updates->silent.isEmpty(); }, 10000));
  EXPECT_GE(clock.elapsed(), 2850);
  EXPECT_EQ(updates->silent, QList<QWidget*>{home.get()});

  // A tour on screen ends when another tab is chosen.
  auto* target = new QLabel(QStringLiteral("target"), home.get());
  target->setGeometry(300, 200, 80, 30);
  target->show();
  kit::test::Running<bool> tour(kit::showFeatureOnboardingIfNeeded(
      home.get(), &prefs(), QStringLiteral("study_workspace"), false,
      {kit::OnboardingStep{target, kit::KitIcon::Folder, QStringLiteral("t"), QStringLiteral("【l】"), QStringLiteral("d")}}));
  ASSERT_TRUE(test::waitUntil([&] { return kit::AppOnboardingManager::of(home.get()).hasActiveOnboarding(); }));
  home->switchToTab(0);
  ASSERT_TRUE(tour.wait());
  EXPECT_FALSE(tour.result());
  EXPECT_FALSE(kit::AppOnboardingManager::of(home.get()).hasActiveOnboarding());
}

}  // namespace
