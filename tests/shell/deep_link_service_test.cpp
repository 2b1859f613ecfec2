/*
 * Drives DeepLinkService in a test window, with links coming from the host's channel, the launch
 * arguments or handleRawUrl. A link becomes an action that runs at once if the app is ready and
 * its target exists, and otherwise waits in a single slot, where a newer link overwrites it;
 * notifyAppReady sets the waiting action going. A fake home frame writes navigation requests down
 * as strings, which the tests compare. Links of other schemes are left to other subscribers of the
 * same inbox.
 */
#include "shell/ui/deep_link_service.h"

#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "net/link_inbox.h"
#include "seams/core/extension_seam.h"
#include "seams/core/home_frame.h"
#include "seams/core/shell_pages.h"
#include "shell_fixture.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QLabel>

#include <stdexcept>

using namespace hz::shell;
using hz::test::ShellFixture;

namespace {

// The home frame as the shell's home page will be: it records what it was asked to do.
struct FakeHomeFrame : QObject, hz::seams::HomeFrame {
  // Requests in the order they came, such as "tab 2" or "push 1 mistake_book". Page arguments,
  // profile refreshes and drawer closing leave no entry.
  QStringList calls;
  void switchToTab(int index) override { calls << QStringLiteral("tab %1").arg(index); }
  void pushOnTab(int index, const QString& page, const hz::base::Json&) override {
    calls << QStringLiteral("push %1 %2").arg(index).arg(page);
  }
  void navigateToHandwrittenNotes() override { calls << QStringLiteral("handwritten"); }
  void navigateToLearningFolder(const QString& book) override { calls << QStringLiteral("folder ") + book; }
  void refreshProfile() override {}
  void closeDrawer() override {}
};

// Extension seam with one plug-in that can be switched on: a query for any other id gets false
// whatever installed says.
struct Plugins : hz::seams::ExtensionSeam {
  bool installed = false;
  bool isOfficialPluginInstalled(const QString& id) override {
    return installed && id == QLatin1String("official.plugin.abg_training");
  }
  hz::base::Task<> installOfficialPlugin(QString, std::function<void(double)>) override {
    throw std::runtime_error("not used here");
    // Never reached, but its presence makes the function a coroutine, so the exception goes to the
    // task's promise instead of straight out of the call.
    co_return;
  }
};

// Plays the host's part by invoking onLinkReceived on the inbox's channel. Callers wait with
// waitUntil and don't count on the link having arrived when this returns.
void sendLink(hz::test::TestWindow& w, const QString& url) {
  hz::channel::MethodChannel(w.host(), hz::net::LinkInbox::channelName()).invokeMethod(QStringLiteral("onLinkReceived"), url);
}

}  // namespace

TEST_F(ShellFixture, LinksBeforeReadinessWaitAsOnePendingActionAndRunAFrameAfterReady) {
  auto w = makeWindow();
  auto& links = w->e().get<DeepLinkService>();
  FakeHomeFrame home;
  w->e().get<hz::seams::HomeFrameRef>().attach(&home, &home);

  // From the host, before the start-up has even reached the deep-link step.
  sendLink(*w, QStringLiteral("qeltapp://flashcards"));
  ASSERT_TRUE(hz::test::waitUntil([&] { return links.pendingAction().has_value(); }));
  EXPECT_EQ(links.pendingAction(), DeepLinkAction::flashcardHub);
  // From the launch arguments: the later link replaces the earlier one.
  hz::test::awaitTask(links.init({QStringLiteral("--x"), QStringLiteral(" qeltapp://tab/workbench "), QStringLiteral("qeltapp://review")}));
  // Of the three arguments --x is passed over and the workbench link is taken with its surrounding
  // spaces trimmed. The review link after it is not handled, or it would have replaced workbench
  // in the slot.
  EXPECT_EQ(links.pendingAction(), DeepLinkAction::workbench);
  EXPECT_TRUE(home.calls.isEmpty());

  links.notifyAppReady();
  EXPECT_TRUE(home.calls.isEmpty());  // one frame later
  ASSERT_TRUE(hz::test::waitUntil([&] { return !home.calls.isEmpty(); }));
  // Exactly one entry: only the workbench action ran, and the flashcards link it replaced is gone
  // for good.
  EXPECT_EQ(home.calls, QStringList{QStringLiteral("tab 2")});
  EXPECT_FALSE(links.pendingAction());

  // Once ready, a link whose target exists runs at once.
  links.handleRawUrl(QStringLiteral("qeltapp://mistakes"));
  EXPECT_EQ(home.calls.last(), QStringLiteral("push 1 mistake_book"));
  links.handleRawUrl(QStringLiteral("qeltapp://notes/quick_record"));
  EXPECT_EQ(home.calls.last(), QStringLiteral("tab 3"));
  EXPECT_EQ(w->toasts.isEmpty(), true);  // no root navigator in this window: toasts are skipped
}

TEST_F(ShellFixture, SameLinkWithinOneSecondIsHandledOnce) {
  auto w = makeWindow();
  auto& links = w->e().get<DeepLinkService>();
  FakeHomeFrame home;
  w->e().get<hz::seams::HomeFrameRef>().attach(&home, &home);
  auto now = hz::base::Timestamp::fromLocal(2025, 1, 1, 8);
  // The service reads the time through this reference, so changing now moves its clock without any
  // real waiting.
  links.setClock([&] { return now; });
  links.notifyAppReady();

  links.handleRawUrl(QStringLiteral("qeltapp://review"));
  now = now + std::chrono::microseconds(999'999);
  links.handleRawUrl(QStringLiteral("qeltapp://review"));
  EXPECT_EQ(home.calls, QStringList{QStringLiteral("tab 1")});
  // The next link comes 1,999,999 µs after the one that ran and 1,000,000 µs after the dropped
  // repeat, so it is handled whichever of the two the service counts from.
  now = now + std::chrono::microseconds(1'000'000);
  links.handleRawUrl(QStringLiteral("qeltapp://review"));
  EXPECT_EQ(home.calls.size(), 2);
  // Another link in between resets the memory.
  links.handleRawUrl(QStringLiteral("qeltapp://tab/workbench"));
  links.handleRawUrl(QStringLiteral("qeltapp://review"));
  // 2 + 2 calls: the clock has not moved since the last review link, so it is the workbench link
  // in between that lets this one through.
  EXPECT_EQ(home.calls.size(), 4);
}

TEST_F(ShellFixture, DeepLinkTargetsWithTheRootNavigator) {
  auto w = makeWindow();
  int runPages = 0;
  int abgPages = 0;
  w->ui->registerPage(hz::seams::pages::kAutomationRunHistory, [&](hz::engine::Engine&, hz::engine::ui::WindowUi&, const hz::base::Json&) -> std::unique_ptr<QWidget> {
    ++runPages;
    return std::make_unique<QLabel>(QStringLiteral("runs"));
  });
  hz::base::Json abgArgs;
  w->ui->registerPage(hz::seams::pages::kAbgQuiz, [&](hz::engine::Engine&, hz::engine::ui::WindowUi&, const hz::base::Json& a) -> std::unique_ptr<QWidget> {
    ++abgPages;
    abgArgs = a;
    return std::make_unique<QLabel>(QStringLiteral("abg"));
  });
  // From here on the window has a root navigator, which the tests above do without; toasts and the
  // pages registered here depend on it.
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  auto& links = w->e().get<DeepLinkService>();
  links.notifyAppReady();

  // The run history needs only the root navigator, not the home frame.
  links.handleRawUrl(QStringLiteral("qeltapp://automation/x"));
  EXPECT_EQ(runPages, 1);
  // One page was there before; the run history is the second.
  EXPECT_EQ(root.navigator()->depth(), 2);

  // The blood-gas trainer without its plug-in: a toast, no page.
  links.handleRawUrl(QStringLiteral("qeltapp://abg"));
  EXPECT_EQ(abgPages, 0);
  EXPECT_EQ(links.pendingAction(), DeepLinkAction::clinicalToolAbg);  // it waits for the home frame
  FakeHomeFrame home;
  w->e().get<hz::seams::HomeFrameRef>().attach(&home, &home);
  // The app was reported ready before the home frame existed. Attaching the frame is followed by a
  // second call, which makes the service try the waiting action again.
  links.notifyAppReady();
  ASSERT_TRUE(hz::test::waitUntil([&] { return !w->toasts.isEmpty(); }));
  EXPECT_EQ(w->toasts.last(), QStringLiteral("血气专练还没有获取，可在「扩展中心」里获取后使用"));
  // The switch to tab 0 happens even though the trainer itself cannot open.
  EXPECT_EQ(home.calls, QStringList{QStringLiteral("tab 0")});
  EXPECT_EQ(abgPages, 0);

  // With the plug-in installed the trainer opens on the root navigator.
  w->e().services().provide<hz::seams::ExtensionSeam>([](hz::engine::Engine&) {
    auto p = std::make_unique<Plugins>();
    p->installed = true;
    return p;
  });
  // The tool host alone, without /abg, is enough. The plug-in was provided after the earlier
  // refusal, so the service has to ask again for this link; a remembered answer would show the
  // toast once more.
  links.handleRawUrl(QStringLiteral("qeltapp://tool"));
  EXPECT_EQ(abgPages, 1);
  EXPECT_EQ(abgArgs["title"], "血气和电解质紊乱专练");
  EXPECT_EQ(abgArgs["mode"], "quiz");

  // Today's review and the handwritten notes with a home frame.
  links.handleRawUrl(QStringLiteral("qeltapp://today_review"));
  EXPECT_EQ(w->toasts.last(), QStringLiteral("已为您打开今日自动化复习任务"));
  links.handleRawUrl(QStringLiteral("qeltapp://event/notes"));
  EXPECT_EQ(home.calls.last(), QStringLiteral("handwritten"));
}

TEST_F(ShellFixture, LinksOfOtherSchemesGoToTheirOwnConsumer) {
  auto w = makeWindow();
  auto& links = w->e().get<DeepLinkService>();
  QStringList auth;
  // Returning true claims the link, false leaves it to the other subscribers. Without the scheme
  // test this one would take the review link as well.
  w->e().get<hz::net::LinkInbox>().subscribe([&](const QString& url) {
    if (!url.startsWith(QLatin1String("qeltauth:"))) return false;
    auth << url;
    return true;
  });
  // The test counts on links arriving in the order sent: once the review link is pending, this one
  // must have been through the inbox too.
  sendLink(*w, QStringLiteral("qeltauth://login-callback?code=1"));
  sendLink(*w, QStringLiteral("qeltapp://review"));
  ASSERT_TRUE(hz::test::waitUntil([&] { return links.pendingAction().has_value(); }));
  EXPECT_EQ(auth, QStringList{QStringLiteral("qeltauth://login-callback?code=1")});
  // No home frame is attached and the app was never reported ready, so the action stays in the
  // slot and can be read here.
  EXPECT_EQ(links.pendingAction(), DeepLinkAction::todayReview);
}
