/*
 * Runs whole engines inside one test process and checks startup order, crash logging, service
 * wiring, per-window lanes, input blocking and page navigation. The engine tests share a fixture
 * that opens one Process over a temporary directory and builds engines against it, so engines of
 * the same test see one preference store and one crash log. Launch arguments decide which kind of
 * window an engine stands for. Startup steps are replaced before start(), and a test then waits
 * for the ready signal before it reads what was logged.
 */
#include "support/forward_messenger.h"
#include "engine/engine.h"

#include "base/lanes.h"

#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "support/unwired_kit.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QWaitCondition>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <gtest/gtest.h>

using namespace hz::engine;

namespace {

// A service with visible state, provided to each engine made by makeEngine, so a test can tell
// whether two engines share an instance.
struct Counter {
  int value = 0;
};

// Members go in reverse order of declaration, so the messenger pairs go first and the process is
// gone before its temporary directory is removed. Engines are locals of the test bodies and so end
// before the process and the pairs they refer to.
class EngineFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<Process> process;
  QStringList log;

  void SetUp() override {
    Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<Process>(o);
  }

  // Returns an engine that is not started yet, so the caller can still replace steps and add
  // services. An empty list makes the primary window; the multi_window form carries a window id
  // and a JSON text. hostSide, when given, receives the other end of the channel, which stays
  // valid as long as the fixture.
  std::unique_ptr<Engine> makeEngine(const QStringList& args, hz::channel::BinaryMessenger** hostSide = nullptr) {
    auto pair = std::make_shared<hz::channel::MessengerPair>();
    pairs.push_back(pair);
    if (hostSide) *hostSide = &pair->first();
    // The engine's side of the pair is owned by the fixture; hand the engine a forwarding end.
    auto engine = std::make_unique<Engine>(*process, parseLaunchArguments(args), std::make_unique<hz::test::ForwardMessenger>(pair->second()));
    engine->services().provide<Counter>([](Engine&) { return std::make_unique<Counter>(); });
    hz::test::declareKitUnwired(engine->services());
    return engine;
  }

  // Gives each step a body that logs name:index, so the step with enum value 3 logs "p:3" under
  // the name p. A test that wants another body for a step sets it after this call, because the
  // later set() takes the place of the earlier one.
  void recordEverySlot(Engine& e, const QString& name) {
    // Covers each step only while the enum values are contiguous from 0 and Count stays last.
    for (int i = 0; i < static_cast<int>(StartupStep::Count); ++i) {
      // name and i are read from the closure and are not copied into the coroutine frame, so the
      // stored step has to outlive the task it returns.
      e.startup().set(static_cast<StartupStep>(i), [this, name, i](Engine&) -> hz::base::Task<> {
        log << QStringLiteral("%1:%2").arg(name).arg(i);
        co_return;
      });
    }
  }

  std::vector<std::shared_ptr<hz::channel::MessengerPair>> pairs;
};

// A missing file and an empty file both give an empty string, so a comparison with QString() does
// not tell them apart.
QString readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Builds the same text as recordEverySlot, so a step can be looked up in the log.
QString step(const char* name, StartupStep s) { return QStringLiteral("%1:%2").arg(QLatin1String(name)).arg(int(s)); }

}  // namespace

TEST_F(EngineFixture, PrimaryRunsEveryStepInOrderOthersSkipPrimaryJobs) {
  auto primary = makeEngine({});
  // A main-type window without the readOnly flag: the jobs it skips below are skipped because it
  // is not the primary, not because it is read-only.
  auto readOnly = makeEngine({QStringLiteral("multi_window"), QStringLiteral("2"), QStringLiteral(R"({"type":"main"})")});
  recordEverySlot(*primary, QStringLiteral("p"));
  recordEverySlot(*readOnly, QStringLiteral("r"));
  // Attached before start(), so a ready signal sent during that call is counted too.
  QSignalSpy readyP(primary.get(), &Engine::ready);
  QSignalSpy readyR(readOnly.get(), &Engine::ready);
  primary->start();
  readOnly->start();
  ASSERT_TRUE(hz::test::waitUntil([&] { return readyP.count() == 1 && readyR.count() == 1; }));

  // Awaited steps run in their fixed order.
  const QStringList p = log.filter(QStringLiteral("p:"));
  // Positions in the filtered log are compared, so other steps may run in between; just the
  // relative order of each pair is fixed.
  EXPECT_LT(p.indexOf(step("p", StartupStep::DeviceHelperInit)), p.indexOf(step("p", StartupStep::BackendClientInit)));
  EXPECT_LT(p.indexOf(step("p", StartupStep::BackendClientInit)), p.indexOf(step("p", StartupStep::AiModelsLoad)));
  EXPECT_LT(p.indexOf(step("p", StartupStep::RecentFilesInit)), p.indexOf(step("p", StartupStep::FileOpenServiceInit)));
  EXPECT_LT(p.indexOf(step("p", StartupStep::CurrentAccount)), p.indexOf(step("p", StartupStep::ClientInfoInit)));
  EXPECT_TRUE(p.contains(step("p", StartupStep::PushRegistration)));
  EXPECT_TRUE(p.contains(step("p", StartupStep::RecordAppLaunch)));
  // The delayed jobs are not due yet.
  EXPECT_FALSE(p.contains(step("p", StartupStep::ExtensionContentSync)));

  const QStringList r = log.filter(QStringLiteral("r:"));
  EXPECT_TRUE(r.contains(step("r", StartupStep::CurrentAccount)));
  // These jobs belong to the primary window, while CurrentAccount above runs in both.
  for (auto s : {StartupStep::ClientInfoInit, StartupStep::RecordAppLaunch, StartupStep::PushRegistration,
                 StartupStep::StudyActivityTracker, StartupStep::RewardNotifications}) {
    EXPECT_FALSE(r.contains(step("r", s))) << int(s);
  }
}

// AiModelsLoad throws and startup goes on without it. EditorPreferencesInit throws and ends its
// group, so RecentFilesInit and DeepLinkServiceInit do not run. CurrentAccount lies outside that
// group and still runs, and ready is emitted in spite of both failures.
TEST_F(EngineFixture, FailingStepsAreSkippedAndGroupFailureSkipsTheRestOfItsGroup) {
  auto e = makeEngine({});
  recordEverySlot(*e, QStringLiteral("p"));
  // The co_return is never reached, but it makes the lambda a coroutine: the exception goes to the
  // task's promise instead of being thrown out of the call that creates the task.
  e->startup().set(StartupStep::AiModelsLoad, [](Engine&) -> hz::base::Task<> {
    throw std::runtime_error("models down");
    co_return;
  });
  e->startup().set(StartupStep::EditorPreferencesInit, [](Engine&) -> hz::base::Task<> {
    throw std::runtime_error("prefs broken");
    co_return;
  });
  QSignalSpy ready(e.get(), &Engine::ready);
  e->start();
  ASSERT_TRUE(hz::test::waitUntil([&] { return ready.count() == 1; }));
  EXPECT_TRUE(log.contains(step("p", StartupStep::GlassInit)));
  EXPECT_TRUE(log.contains(step("p", StartupStep::MindMapPreferencesInit)));
  EXPECT_FALSE(log.contains(step("p", StartupStep::RecentFilesInit)));
  EXPECT_FALSE(log.contains(step("p", StartupStep::DeepLinkServiceInit)));
  EXPECT_TRUE(log.contains(step("p", StartupStep::CurrentAccount)));
}

// The log is filled by hand first so that truncation can be seen: the secondary engine leaves "old
// block" in place, and the main engine empties the file during startup.
TEST_F(EngineFixture, MainWindowsTruncateTheCrashLogAndSecondaryWindowsDoNot) {
  const QString path = process->crashLog().path();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("old block\n");
  f.close();

  // An empty argument text selects the mind map window, the path that neither truncates the log
  // nor installs hooks.
  auto secondary = makeEngine({QStringLiteral("multi_window"), QStringLiteral("5"), QString()});
  QSignalSpy readyS(secondary.get(), &Engine::ready);
  secondary->start();
  ASSERT_TRUE(hz::test::waitUntil([&] { return readyS.count() == 1; }));
  EXPECT_EQ(readFile(path), QStringLiteral("old block\n"));
  EXPECT_FALSE(secondary->crashHooksInstalled());
  // Without hooks an uncaught error is only logged.
  secondary->reportUncaught(CrashLog::Source::Dispatcher, QStringLiteral("ignored"), {});
  EXPECT_EQ(readFile(path), QStringLiteral("old block\n"));

  auto main = makeEngine({});
  QSignalSpy readyM(main.get(), &Engine::ready);
  main->start();
  ASSERT_TRUE(hz::test::waitUntil([&] { return readyM.count() == 1; }));
  EXPECT_EQ(readFile(path), QString());
  EXPECT_TRUE(main->crashHooksInstalled());

  // An exception escaping detached work is a dispatcher block and triggers the flush.
  bool flushed = false;
  main->addEmergencyFlush([&flushed]() -> hz::base::Task<> {
    flushed = true;
    co_return;
  });
  // The lambda is called at once and its task handed to spawn(), so no caller awaits it and the
  // exception has to surface through the engine's uncaught-error path. The lambda captures
  // nothing, so its closure may go while the task still runs.
  main->spawn([]() -> hz::base::Task<> {
    throw std::runtime_error("async failure");
    co_return;
  }());
  ASSERT_TRUE(hz::test::waitUntil([&] { return flushed; }));
  const QString text = readFile(path);
  EXPECT_TRUE(text.contains(QStringLiteral("=== DISPATCHER ERROR ===\nasync failure\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("STACK BOTTOM")));
  // Unrouted errors reach the first engine with hooks.
  process->reportUncaught(nullptr, CrashLog::Source::Framework, QStringLiteral("paint failure"), {});
  // The secondary engine is still alive and was made first, but it has no hooks, so it is passed
  // over and main writes the block.
  EXPECT_TRUE(readFile(path).contains(QStringLiteral("=== FRAMEWORK ERROR ===\npaint failure\n")));
}

// Services belong to one engine: setting a's counter to 7 leaves b's at 0. Preferences go through
// the store of the process, so a value written through a is read through b.
TEST_F(EngineFixture, EachEngineHasItsOwnServicesAndSharesOneStore) {
  auto a = makeEngine({});
  auto b = makeEngine({QStringLiteral("multi_window"), QStringLiteral("2"), QStringLiteral(R"({"type":"main","readOnly":true})")});
  a->get<Counter>().value = 7;
  EXPECT_EQ(b->get<Counter>().value, 0);
  EXPECT_NE(&a->get<Counter>(), &b->get<Counter>());
  a->preferences().setString(QStringLiteral("shared"), QStringLiteral("seen"));
  EXPECT_EQ(b->preferences().getString(QStringLiteral("shared")), QStringLiteral("seen"));
  EXPECT_TRUE(b->isReadOnlyWindow());
  EXPECT_FALSE(a->isReadOnlyWindow());
}

namespace {
// A service that still runs a job on its window's lanes while it is destroyed.
struct FlushesOnALane {
  // A reference only: the lane belongs to the engine's executor and must outlive this service.
  hz::base::Lane& lane;
  std::shared_ptr<int> flushed;
  // Blocks until the lane has run the job, so services have to be destroyed before the lanes stop.
  // The 9 goes through a shared pointer because the object is gone when the test looks at the
  // result.
  ~FlushesOnALane() { *flushed = lane.run([] { return 9; }).result(); }
};
}  // namespace

TEST_F(EngineFixture, EachWindowHasItsOwnLanesThatStopAndDrainWhenItsEngineGoes) {
  auto a = makeEngine({});
  auto b = makeEngine({QStringLiteral("multi_window"), QStringLiteral("2"), QStringLiteral(R"({"type":"main"})")});
  EXPECT_NE(&a->executor(), &b->executor());
  // The executor can also be fetched as a service, and both ways give the same object.
  EXPECT_EQ(&a->executor(), &a->get<hz::base::Executor>());

  auto flushed = std::make_shared<int>(0);
  // provide() only registers the factory. The get() that follows builds the object, and without it
  // there would be no destructor to observe.
  a->services().provide<FlushesOnALane>([flushed](Engine& e) {
    return std::unique_ptr<FlushesOnALane>(new FlushesOnALane{e.executor().io(), flushed});
  });
  (void)a->get<FlushesOnALane>();

  // A job holds the one-worker backups lane; a second waits behind it.
  QMutex mutex;
  QWaitCondition changed;
  // Both flags are guarded by the mutex. Each wait loops on its flag, so a wakeup sent too early
  // is not lost and a spurious one does no harm.
  bool started = false, open = false;
  hz::base::Lane& backups = a->executor().backups();
  // A single worker is what makes the second job queue; with two, it could finish while the first
  // still waits.
  ASSERT_EQ(backups.size(), 1);
  QFuture<int> held = backups.run([&] {
    QMutexLocker lock(&mutex);
    started = true;
    changed.wakeAll();
    while (!open) changed.wait(&mutex);
    return 1;
  });
  QFuture<int> queued = backups.run([] { return 2; });
  {
    QMutexLocker lock(&mutex);
    while (!started) changed.wait(&mutex);
    EXPECT_FALSE(queued.isFinished());
    // Has to be set before the engine is reset: the engine waits for its lanes to drain, and a job
    // still waiting for this flag would block that forever.
    open = true;
    changed.wakeAll();
  }
  // Returns after both jobs have run, so the futures can be checked without waiting.
  a.reset();
  EXPECT_TRUE(held.isFinished());
  ASSERT_TRUE(queued.isFinished()) << "the engine's lanes drain what they took before they go";
  EXPECT_EQ(queued.result(), 2);
  EXPECT_EQ(*flushed, 9) << "services go while the lanes still run";
  EXPECT_FALSE(b->executor().io().isStopped()) << "another window's lanes go on";
  EXPECT_EQ(b->executor().io().run([] { return 3; }).result(), 3);
}

TEST_F(EngineFixture, ReadOnlyRootBlocksPointerInputAndShowsTheChip) {
  for (bool readOnly : {false, true}) {
    auto e = readOnly ? makeEngine({QStringLiteral("multi_window"), QStringLiteral("2"),
                                    QStringLiteral(R"({"type":"main","readOnly":true})")})
                      : makeEngine({});
    ui::WindowUi windowUi(*e);
    int clicks = 0;
    // Registered before the root is built, because the root opens its first page while it is
    // constructed.
    windowUi.registerPage(ui::pages::kSplash, [&clicks](Engine&, ui::WindowUi&, const hz::base::Json&) -> std::unique_ptr<QWidget> {
      auto page = std::make_unique<QWidget>();
      auto* button = new QPushButton(QStringLiteral("按钮"), page.get());
      button->setObjectName(QStringLiteral("button"));
      button->setGeometry(10, 60, 120, 40);
      QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
      return page;
    });
    ui::RootApplication root(*e, windowUi);
    root.resize(400, 300);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    auto* button = root.findChild<QPushButton*>(QStringLiteral("button"));
    ASSERT_NE(button, nullptr);
    const QPoint at = button->mapTo(&root, button->rect().center());
    // Sent to the native window and not to the button, so the click takes the normal delivery
    // route on which the root can stop it.
    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, readOnly ? 0 : 1) << "readOnly=" << readOnly;
    EXPECT_EQ(root.readOnlyChip() != nullptr, readOnly);
    if (readOnly) {
      EXPECT_EQ(root.readOnlyChip()->text(), QStringLiteral("只读窗口"));
      EXPECT_TRUE(root.readOnlyChip()->isVisible());
      EXPECT_EQ(root.readOnlyChip()->geometry().top(), 12);
      // QRect::right() is left + width - 1, so a chip 16 pixels from the edge of the 400-pixel
      // root ends at 383.
      EXPECT_EQ(root.readOnlyChip()->geometry().right(), 400 - 16 - 1);
    }
  }
}

TEST_F(EngineFixture, RootCountsDaysAndForegroundMinutes) {
  auto e = makeEngine({});
  ui::WindowUi windowUi(*e);
  // Construction alone counts the day: a fresh store then holds a count of 1 and today's date.
  ui::RootApplication root(*e, windowUi);
  EXPECT_EQ(e->preferences().getInt(QStringLiteral("consecutiveDays")), 1);
  EXPECT_EQ(e->preferences().getString(QStringLiteral("lastOpenDate")), hz::base::dateText(QDate::currentDate()));
  // An unregistered splash page leaves a blank first page.
  EXPECT_EQ(root.navigator()->depth(), 1);
  QList<AppLifecycleState> seen;
  QObject::connect(e.get(), &Engine::lifecycleChanged, [&](AppLifecycleState s) { seen << s; });
  root.handleLifecycle(AppLifecycleState::Resumed);
  root.handleLifecycle(AppLifecycleState::Paused);
  // Resumed and Paused follow each other at once, far less than a minute apart, so the total is
  // written as 0.
  EXPECT_EQ(e->preferences().getInt(QStringLiteral("totalStudyTimeMinutes")), 0);
  EXPECT_EQ(seen, (QList<AppLifecycleState>{AppLifecycleState::Resumed, AppLifecycleState::Paused}));
}

TEST_F(EngineFixture, FatalSignalWritesADispatcherBlockBeforeTheProcessDies) {
  // Forked at this point, so the child writes to this fixture's crash log.
  GTEST_FLAG_SET(death_test_style, "fast");
  auto main = makeEngine({});
  main->installCrashHooks();
  // The signal is raised in a child process, and the parent reads the file afterwards. The child
  // must still die from SIGSEGV itself; a handler that wrote the block and then exited normally
  // would fail here.
  EXPECT_EXIT(std::raise(SIGSEGV), ::testing::KilledBySignal(SIGSEGV), "");
  const QString text = readFile(process->crashLog().path());
  EXPECT_TRUE(text.contains(QStringLiteral("=== DISPATCHER ERROR ===\nFatal signal 11 (SIGSEGV)\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("=== STACK TOP 200 ===")));
}

// With two pages pushed, replace() swaps the top one, so the new page sits at index 1 and the
// depth stays 2. resetTo() drops the whole stack and leaves one page at index 0, which pop() then
// refuses to remove.
TEST(Navigator, ReplacedAndResetPagesNeverSeeAPageBelowThem) {
  ui::Navigator nav;
  auto* first = new QWidget;
  nav.push(first);
  nav.push(new QWidget);
  auto* replacement = new QWidget;
  nav.replace(replacement);
  EXPECT_EQ(nav.indexOf(replacement), 1);
  EXPECT_EQ(nav.depth(), 2);
  auto* only = new QWidget;
  nav.resetTo(only);
  EXPECT_EQ(nav.indexOf(only), 0);
  EXPECT_EQ(nav.depth(), 1);
  EXPECT_EQ(nav.top(), only);
  EXPECT_FALSE(nav.pop());
}

namespace {

struct Interface {
  virtual ~Interface() = default;
  virtual int id() const = 0;
};
struct Impl : Interface {
  int id() const override { return 7; }
};
struct Unwired {};
struct NeedsB;
// NeedsA and NeedsB fetch each other in their constructors, so neither can be finished first. The
// constructor of NeedsA is defined further down, once NeedsB is complete.
struct NeedsA {
  explicit NeedsA(Engine& e);
};
struct NeedsB {
  explicit NeedsB(Engine& e) { e.get<NeedsA>(); }
};
NeedsA::NeedsA(Engine& e) { e.get<NeedsB>(); }

}  // namespace

// The registry tells a seam not built yet (nothing found) from a wiring mistake (an error in
// a strict build) and reports services that need each other.
TEST_F(EngineFixture, RegistryTellsSeamsFromWiringMistakesAndReportsCycles) {
  if (!strictWiring()) GTEST_SKIP() << "wiring mistakes are errors only with HZ_STRICT_WIRING (a log line here)";
  auto e = makeEngine({});
  auto& services = e->services();
  services.provide<Impl>([](Engine&) { return std::make_unique<Impl>(); });
  // Registers the interface as a second name for the same service; the cast in the next check
  // gives the address of the base part of that one Impl.
  services.provideAs<Interface, Impl>();
  EXPECT_EQ(e->find<Interface>(), static_cast<Interface*>(&e->get<Impl>())) << "one object under both names";

  services.declareOptional<Unwired>();
  EXPECT_EQ(e->find<Unwired>(), nullptr);
  // Declaring a type optional changes find() alone, which then returns null; get() still throws.
  EXPECT_THROW(e->get<Unwired>(), WiringError) << "a required service must exist";
  // Must come before NeedsB is provided below, since it checks the lookup of a type the registry
  // knows nothing about.
  EXPECT_THROW(e->find<NeedsB>(), WiringError) << "neither provided nor optional";

  services.provide<NeedsA>([](Engine& en) { return std::make_unique<NeedsA>(en); });
  services.provide<NeedsB>([](Engine& en) { return std::make_unique<NeedsB>(en); });
  // Caught by hand because the message is checked too: building NeedsA asks for NeedsB, which asks
  // for NeedsA again, and the error has to name both.
  try {
    e->get<NeedsA>();
    FAIL() << "a cycle must not build";
  } catch (const WiringError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("NeedsA"), std::string::npos);
    EXPECT_NE(text.find("NeedsB"), std::string::npos);
  }
}
