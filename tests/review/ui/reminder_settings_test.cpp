// The review reminder's settings dialog over the real notice service at a fixed clock: the
// first-use values, the time row that follows the switch, the reminder armed at the chosen
// time or cancelled, the toasts, and a cancel that stores nothing.
#include "review/ui/reminder_settings_dialog.h"

#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "notify/core/notification_service.h"
#include "platform/desktop_notifier.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::review;
using notify::NotificationService;

namespace {

const QTimeZone kShanghai(QByteArrayLiteral("Asia/Shanghai"));

class ReminderSettings : public test::PrefsFixture {
 protected:
  // No notice is shown in these tests: a bus that is not there serves.
  platform::DesktopNotifier notifier{QDBusConnection(QStringLiteral("hz-no-bus"))};
  std::unique_ptr<NotificationService> notices;
  QWidget host;
  std::deque<std::optional<QTime>> picks;

  void SetUp() override {
    PrefsFixture::SetUp();
    notices = std::make_unique<NotificationService>(*prefs, notifier, true);
    notices->setLocalZone(kShanghai);
    notices->setClock([] { return QDateTime(QDate(2025, 5, 10), QTime(6, 0), kShanghai); });
    notices->applySavedSettings();
    host.resize(800, 700);
    host.show();
  }
  ReminderHooks hooks() {
    ReminderHooks h;
    h.load = [this] {
      const auto s = notices->getSettings();
      return std::pair<bool, QTime>(s.enabled, s.time);
    };
    h.save = [this](bool on, QTime t) { notices->saveSettings(on, t); };
    h.pickTime = [this](QWidget*, QTime) -> base::Task<std::optional<QTime>> {
      if (picks.empty()) co_return std::nullopt;
      auto t = picks.front();
      picks.pop_front();
      co_return t;
    };
    return h;
  }
  ReminderSettingsView* open() {
    openReminderSettings(&host, hooks());
    ReminderSettingsView* v = nullptr;
    EXPECT_TRUE(test::waitUntil([&] { return (v = host.findChild<ReminderSettingsView*>()) != nullptr; }));
    return v;
  }
  void press(const QString& label) {
    for (auto* a : kit::GlassRoute::topRoute(&host)->findChildren<kit::AppGlassDialogAction*>())
      if (a->text() == label) {
        QTest::mouseClick(a, Qt::LeftButton, {}, a->rect().center());
        return;
      }
    ADD_FAILURE() << label.toStdString();
  }
  QString toast() {
    auto* t = kit::ToastHost::of(&host)->current();
    return t ? t->message() : QString();
  }
  void closed() {
    ASSERT_TRUE(test::waitUntil([&] { return !host.findChild<ReminderSettingsView*>(); }));
  }
};

TEST_F(ReminderSettings, TheReminderIsArmedAtTheChosenTimeOrCancelled) {
  // The daily reminder of a first start, at 20:00.
  EXPECT_EQ(notices->nextFireTime(NotificationService::kDailyReminderId), QDateTime(QDate(2025, 5, 10), QTime(20, 0), kShanghai));
  ReminderSettingsView* v = open();
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->toggle()->isChecked());
  EXPECT_TRUE(v->timeRow()->isVisibleTo(v));
  EXPECT_EQ(v->findChild<QLabel*>("reminderTime")->text(), QStringLiteral("20:00"));

  picks = {QTime(7, 5)};
  QTest::mouseClick(v->timeRow(), Qt::LeftButton, {}, v->timeRow()->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return v->workingTime() == QTime(7, 5); }));
  // Off hides the time row; on again shows the time chosen before.
  v->toggle()->click();
  EXPECT_FALSE(v->timeRow()->isVisibleTo(v));
  v->toggle()->click();
  EXPECT_TRUE(v->timeRow()->isVisibleTo(v));
  EXPECT_EQ(v->findChild<QLabel*>("reminderTime")->text(), QStringLiteral("07:05"));
  press(QStringLiteral("保存"));
  closed();
  EXPECT_EQ(toast(), QStringLiteral("复习提醒已开启：每天 07:05 (北京时间 UTC+8)"));
  EXPECT_EQ(notices->nextFireTime(NotificationService::kDailyReminderId), QDateTime(QDate(2025, 5, 10), QTime(7, 5), kShanghai));

  // A start of the program arms it again from the stored settings.
  NotificationService again(*prefs, notifier, true);
  again.setLocalZone(kShanghai);
  again.setClock([] { return QDateTime(QDate(2025, 5, 10), QTime(8, 0), kShanghai); });
  again.applySavedSettings();
  EXPECT_EQ(again.nextFireTime(NotificationService::kDailyReminderId), QDateTime(QDate(2025, 5, 11), QTime(7, 5), kShanghai));

  v = open();
  v->toggle()->click();
  press(QStringLiteral("保存"));
  closed();
  ASSERT_TRUE(test::waitUntil([&] { return toast() == QStringLiteral("每日复习提醒已关闭"); }));
  EXPECT_FALSE(notices->nextFireTime(NotificationService::kDailyReminderId));
}

TEST_F(ReminderSettings, CancelStoresNothingAndAFailedSaveKeepsTheDialog) {
  ReminderSettingsView* v = open();
  v->toggle()->click();
  press(QStringLiteral("取消"));
  closed();
  EXPECT_TRUE(notices->getSettings().enabled);
  EXPECT_TRUE(open()->toggle()->isChecked());
  press(QStringLiteral("取消"));
  closed();

  ReminderHooks failing = hooks();
  failing.save = [](bool, QTime) { throw std::runtime_error("偏好写入失败"); };
  openReminderSettings(&host, failing);
  ASSERT_TRUE(test::waitUntil([&] { return host.findChild<ReminderSettingsView*>() != nullptr; }));
  press(QStringLiteral("保存"));
  QCoreApplication::processEvents();
  EXPECT_EQ(toast(), QString());
  EXPECT_TRUE(host.findChild<ReminderSettingsView*>());
}

}  // namespace

TEST_F(ReminderSettings, TheSavedToastNamesTheZoneTheReminderRingsIn) {
  // Beijing time as the program's home zone; any other zone by its offset, as the computer
  // keeps its own zone and the reminder rings at that wall-clock time.
  const std::pair<int, const char*> cases[] = {
      {8 * 3600, "复习提醒已开启：每天 07:05 (北京时间 UTC+8)"},
      {0, "复习提醒已开启：每天 07:05 (本地时间 UTC+0)"},
      {5 * 3600 + 1800, "复习提醒已开启：每天 07:05 (本地时间 UTC+5:30)"},
      {-5 * 3600, "复习提醒已开启：每天 07:05 (本地时间 UTC-5)"},
      {-(9 * 3600 + 1800), "复习提醒已开启：每天 07:05 (本地时间 UTC-9:30)"},
  };
  for (const auto& [offset, text] : cases) EXPECT_EQ(reminderSavedText(true, QTime(7, 5), offset), QString::fromUtf8(text)) << offset;
  EXPECT_EQ(reminderSavedText(false, QTime(7, 5), 0), QStringLiteral("每日复习提醒已关闭"));

  // The dialog asks the zone when it saves.
  ReminderHooks h = hooks();
  h.zoneOffsetSeconds = [] { return 0; };
  picks = {QTime(7, 5)};
  openReminderSettings(&host, std::move(h));
  ReminderSettingsView* v = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (v = host.findChild<ReminderSettingsView*>()) != nullptr; }));
  if (!v->toggle()->isChecked()) v->toggle()->click();
  QTest::mouseClick(v->timeRow(), Qt::LeftButton, {}, v->timeRow()->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return v->workingTime() == QTime(7, 5); }));
  press(QStringLiteral("保存"));
  closed();
  EXPECT_EQ(toast(), QStringLiteral("复习提醒已开启：每天 07:05 (本地时间 UTC+0)"));
}
