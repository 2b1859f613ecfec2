// The network and sync settings page driven by clicks, and the draft conflict dialog.
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/settings_rows.h"
#include "notes/core/sync_service.h"
#include "notes/notes_fixture.h"
#include "notes/ui/network_sync_page.h"
#include "notes/ui/notes_ui.h"
#include "notes/ui/recovery_conflict_dialog.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "seams/core/shell_pages.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::notes;
using hz::test::waitUntil;

namespace {

// Clicks through the network and sync page on a real navigator, with the notes fixture standing in
// for server, network and preferences. A test sets up the session and the delay, calls open(),
// clicks a row, and then looks at the page, the stored keys, the request count and the toasts
// collected in `toasts`. A sync runs asynchronously, so its tests wait for a visible result before
// they check anything. Two further groups need no page: the wording of the last sync time, and the
// dialog that asks what to do with a conflicting draft.
class SyncPage : public ::testing::Test {
 protected:
  hz::test::NotesFixture f;
  hz::engine::ui::WindowUi ui{f.engine()};
  QList<QPair<QString, hz::kit::ToastKind>> toasts;
  // Declared after `ui` and `f`, so it is destroyed before them and its pages go while the engine
  // they use still exists.
  std::unique_ptr<hz::engine::ui::Navigator> nav = std::make_unique<hz::engine::ui::Navigator>();
  // Borrowed: the navigator owns the page. After a pop it must not be used until open() sets it
  // again.
  NetworkSyncPage* page = nullptr;

  void SetUp() override {
    ui.setToastPresenter([this](const QString& t, hz::kit::ToastKind k) { toasts.append({t, k}); });
    registerUi(f.engine(), ui);
  }
  void open() {
    // A blank page lies underneath, so that the settings page can be popped like one opened from
    // elsewhere.
    nav->push(new QWidget);
    QWidget* w = ui.createPage(hz::seams::pages::kNetworkSync).release();
    ASSERT_NE(w, nullptr);
    page = qobject_cast<NetworkSyncPage*>(w);
    ASSERT_NE(page, nullptr);
    nav->push(page);
    nav->resize(420, 800);
    nav->show();
  }
  QString subtitle() const { return page->manualSyncRow()->subtitleLabel()->text(); }
  // The manual sync test counts these to see how many syncs really ran: one sync makes one index
  // request.
  int indexRequests() const { return f.api.count("GET", QStringLiteral("/api/content/index")); }
};

}  // namespace

TEST_F(SyncPage, AFreshInstallShowsEverythingOnAndSwitchesWriteTheirKeys) {
  const hz::engine::ui::SettingsPageEntry* entry = ui.settingsPages().find(hz::seams::pages::kNetworkSync);
  ASSERT_NE(entry, nullptr) << "the page is listed among the settings";
  EXPECT_EQ(entry->title, QStringLiteral("网络与同步"));
  EXPECT_EQ(entry->category, hz::engine::ui::settings_categories::kGeneral);
  open();
  EXPECT_TRUE(page->autoSync());
  EXPECT_TRUE(page->wifiOnly());
  EXPECT_TRUE(page->serverBuild());
  EXPECT_EQ(subtitle(), QStringLiteral("上次同步：未同步"));
  EXPECT_FALSE(f.prefs().containsKey(QStringLiteral("wifi_only_sync")));  // showing writes nothing

  // This clicks the switch itself, while the auto sync row below is clicked as a whole; both ways
  // must change the setting and store it.
  QTest::mouseClick(page->wifiOnlyRow()->trailing(), Qt::LeftButton);
  EXPECT_FALSE(page->wifiOnly());
  EXPECT_EQ(f.prefs().getBool(QStringLiteral("wifi_only_sync")), false);
  QTest::mouseClick(page->autoSyncRow(), Qt::LeftButton);  // the whole row toggles too
  EXPECT_EQ(f.prefs().getBool(hz::platform::prefs::kAutoSync.key()), false);
  QTest::mouseClick(page->serverBuildRow()->trailing(), Qt::LeftButton);
  EXPECT_EQ(f.prefs().getBool(QStringLiteral("use_server_build_v2")), false);

  // Opened again, it shows what is stored.
  nav->pop();
  open();
  EXPECT_FALSE(page->wifiOnly());
  EXPECT_FALSE(page->autoSync());
  // The backups page is not there yet: nothing opens.
  const int depth = nav->depth();
  QTest::mouseClick(page->backupsRow(), Qt::LeftButton);
  EXPECT_EQ(nav->depth(), depth);
  QTest::mouseClick(page->backButton(), Qt::LeftButton);
  // The back button takes off exactly one page, leaving the blank one that open() pushed.
  EXPECT_EQ(nav->depth(), depth - 1);
}

TEST(SyncPageTexts, LastSyncTimeInWords) {
  const auto now = hz::base::Timestamp::fromLocal(2025, 3, 8, 14, 5);
  // Gives the stored form of a time that many seconds before `now`; a negative number gives a time
  // in the future.
  auto ago = [&](qint64 seconds) { return (now + std::chrono::seconds(-seconds)).toLocalIso8601(); };
  struct Case {
    std::optional<QString> stored;
    QString text;
  };
  // Units are rounded down: 90 s is 1 minute, and 3599 s is still 59 minutes while 3600 s is 1
  // hour. Thirty hours before 14:05 on 8 March is 08:05 on 7 March, shown as a date. Missing and
  // empty values read as never synced, but text that is no time reads as unknown.
  const Case cases[] = {
      {std::nullopt, QStringLiteral("未同步")},
      {QString(), QStringLiteral("未同步")},
      {QStringLiteral("yesterday"), QStringLiteral("未知")},
      {ago(-120), QStringLiteral("刚刚")},  // a time in the future
      {ago(90), QStringLiteral("1分钟前")},
      {ago(59 * 60 + 59), QStringLiteral("59分钟前")},
      {ago(3600), QStringLiteral("1小时前")},
      {ago(30 * 3600), QStringLiteral("3月7日 08:05")},
  };
  // The "-" tells a missing value from an empty one in the failure output.
  for (const Case& c : cases) EXPECT_EQ(NetworkSyncPage::lastSyncText(c.stored, now), c.text) << c.stored.value_or("-").toStdString();
}

TEST_F(SyncPage, TheManualSyncRunsOnceAndTellsHowItWent) {
  f.signIn();
  // The delay keeps the first sync in flight long enough for the second click to meet it.
  f.transport->delayMs = 30;
  open();
  QTest::mouseClick(page->manualSyncRow(), Qt::LeftButton);
  EXPECT_TRUE(page->isSyncing());
  QTest::mouseClick(page->manualSyncRow(), Qt::LeftButton);  // a second tap while it runs is ignored
  ASSERT_TRUE(waitUntil([&] { return !page->isSyncing(); }));
  // A second sync would have asked for the index again, so one request shows that the second tap
  // started nothing.
  EXPECT_EQ(indexRequests(), 1);
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_EQ(toasts[0].first, QStringLiteral("数据同步完成"));
  EXPECT_EQ(toasts[0].second, hz::kit::ToastKind::Success);
  EXPECT_EQ(subtitle(), QStringLiteral("上次同步：刚刚"));

  // On mobile data with Wi-Fi-only on, the toast says large files waited.
  f.network->names = {QStringLiteral("rmnet0")};
  QTest::mouseClick(page->manualSyncRow(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }));
  EXPECT_EQ(toasts[1].first, QStringLiteral("数据同步完成（蜂窝网络下已按设置暂停大文件同步）"));
  // Wi-Fi-only was on by default, so this click turns it off. The network is still the mobile one,
  // yet the plain message returns.
  QTest::mouseClick(page->wifiOnlyRow(), Qt::LeftButton);
  QTest::mouseClick(page->manualSyncRow(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return toasts.size() == 3; }));
  EXPECT_EQ(toasts[2].first, QStringLiteral("数据同步完成"));
}

TEST_F(SyncPage, WithoutASessionTheSyncIsNotReportedAsDone) {
  open();
  QTest::mouseClick(page->manualSyncRow(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts[0].first, QStringLiteral("同步出现异常: 未检测到登录会话或登录已失效，无法同步至云端"));
  EXPECT_EQ(toasts[0].second, hz::kit::ToastKind::Error);
  // A failed sync stores no time, so the page does not claim a sync that never happened. The row
  // is also free for another try.
  EXPECT_EQ(subtitle(), QStringLiteral("上次同步：未同步"));
  EXPECT_FALSE(page->isSyncing());
}

TEST_F(SyncPage, ASyncStillRunningWhenThePageClosesFinishesQuietly) {
  f.signIn();
  f.transport->delayMs = 50;
  open();
  QTest::mouseClick(page->manualSyncRow(), Qt::LeftButton);
  nav->pop();  // the page goes
  // The page is gone and cannot be asked whether it is syncing, so the stored sync time serves as
  // the sign that the work finished without it.
  ASSERT_TRUE(waitUntil([&] { return f.prefs().containsKey(hz::platform::prefs::kLastSync.key()); }));
  EXPECT_TRUE(toasts.isEmpty());
}

TEST(RecoveryConflictDialog, AsksAndCannotBeDismissedByATapOutside) {
  QWidget host;
  host.resize(600, 600);
  host.show();
  const auto at = hz::base::Timestamp::fromLocal(2025, 3, 7, 9, 5);
  EXPECT_EQ(recoveryConflictText(QStringLiteral("导图"), at),
            QStringLiteral("本机有一份 2025-03-07 09:05 自动留存、但没有保存成功的导图草稿。\n"
                           "它和当前打开的已保存版本不一致：可能之后在别的设备上保存过新版本，也可能来自另一份同名的导图。\n\n"
                           "恢复草稿会用草稿替换当前内容；保留当前版本会删除这份草稿。"));
  for (const bool restore : {true, false}) {
    // The outer optional tells whether the dialog has closed, the inner one holds what it
    // answered. One level could not tell a dialog still open from one closed without a choice.
    std::optional<std::optional<bool>> answer;
    hz::base::AsyncScope scope;
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine frame, whereas captures would die with the temporary lambda while the dialog is
    // still open.
    scope.spawn([](QWidget* h, hz::base::Timestamp t, std::optional<std::optional<bool>>* out) -> hz::base::Task<> {
      out->emplace(co_await showRecoveryConflictDialog(h, QStringLiteral("导图"), t));
    }(&host, at, &answer));
    hz::kit::GlassDialogRoute* route = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (route = host.findChild<hz::kit::GlassDialogRoute*>()) != nullptr; }));
    QTest::qWait(400);  // the entrance
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));  // the barrier
    QTest::qWait(100);
    EXPECT_FALSE(answer);
    const auto actions = route->findChildren<hz::kit::AppGlassDialogAction*>();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("保留当前版本"));
    // Keeping the current version is the destructive choice, because it deletes the draft;
    // restoring is the default.
    EXPECT_TRUE(actions[0]->isDestructiveAction());
    EXPECT_TRUE(actions[1]->isDefaultAction());
    QTest::mouseClick(actions[restore ? 1 : 0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(**answer, restore);
    // The closed dialog must leave the host first, or the next round's findChild could pick up the
    // old route instead of the new one.
    waitUntil([&] { return !host.findChild<hz::kit::GlassDialogRoute*>(); }, 1000);
  }
}
