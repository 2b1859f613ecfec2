// Local notices: the switches and their defaults, the reminder times, and the one D-Bus call
// a notice makes to a stand-in notification service on a private session bus.
#include "notify/core/notification_service.h"
#include "notify/core/reminder_schedule.h"
#include "platform/desktop_notifier.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/fake_notifications.h"
#include "support/prefs_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using notify::NotificationCategory;
using notify::NotificationService;

namespace {

// Every expected time is built in this zone and make() hands the same zone to the service, so the
// results do not depend on the zone of the machine running the tests.
const QTimeZone kShanghai(QByteArrayLiteral("Asia/Shanghai"));

QDateTime at(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), kShanghai); }

// The suite shares one private bus, while each test gets its own fake service and notifier on it,
// so calls recorded by one test are not counted in the next. A notice goes from the
// NotificationService through the notifier and the bus to the fake, which records it and can send
// a click back.
class NoticeFixture : public test::PrefsFixture {
 protected:
  static inline std::unique_ptr<test::PrivateSessionBus> bus;
  // QtDBus knows connections by name, so the counter gives each test a fresh pair: svc-1 and
  // app-1, then svc-2 and app-2.
  static inline int connections = 0;
  std::unique_ptr<test::FakeNotificationService> service;
  std::unique_ptr<platform::DesktopNotifier> notifier;

  static void SetUpTestSuite() {
    bus = std::make_unique<test::PrivateSessionBus>();
    ASSERT_TRUE(bus->start());
  }
  static void TearDownTestSuite() { bus.reset(); }
  void SetUp() override {
    PrefsFixture::SetUp();
    ++connections;
    service = std::make_unique<test::FakeNotificationService>();
    // The fake is on the bus before the notifier is built, so the notifier has a service to talk
    // to from the start.
    ASSERT_TRUE(service->registerOn(bus->connect(QStringLiteral("svc-%1").arg(connections))));
    notifier = std::make_unique<platform::DesktopNotifier>(bus->connect(QStringLiteral("app-%1").arg(connections)));
  }
  void TearDown() override {
    // Taken down in reverse: the notifier, then the fake, and last the connection the fake was
    // registered on.
    notifier.reset();
    service.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("svc-%1").arg(connections));
  }
  // Services made in one test share the same preferences and notifier, which lets a test play two
  // windows. They hold on to the notifier, so they must be gone before TearDown; locals of a test
  // body are.
  std::unique_ptr<NotificationService> make(bool owner = true) {
    auto s = std::make_unique<NotificationService>(*prefs, *notifier, owner);
    s->setLocalZone(kShanghai);
    return s;
  }
};

}  // namespace

TEST(ReminderScheduleTest, NextTimes) {
  struct Case {
    const char* what;
    QDateTime now;
    int hour, minute;
    // Numbered as in QDate, 1 for Monday to 7 for Sunday; empty means every day. From Wednesday
    // the 5th, 1 is five days on (the 10th) and 7 is four days on (the 9th).
    std::optional<int> weekday;
    // Picks the function under test: true calls nextDailyAt, false nextRepeatingAt. They part when
    // now is exactly the set time: at 20:00 the first returns that same moment, the second 20:00
    // tomorrow.
    bool daily;
    QDateTime expected;
  };
  // 2025-03-05 is a Wednesday (3).
  const Case cases[] = {
      {"daily, later today", at(2025, 3, 5, 9, 0), 20, 0, {}, true, at(2025, 3, 5, 20, 0)},
      {"daily, earlier than now: tomorrow", at(2025, 3, 5, 21, 30), 20, 0, {}, true, at(2025, 3, 6, 20, 0)},
      {"daily, exactly now: now", at(2025, 3, 5, 20, 0), 20, 0, {}, true, at(2025, 3, 5, 20, 0)},
      {"repeating daily, exactly now: tomorrow", at(2025, 3, 5, 20, 0), 20, 0, {}, false, at(2025, 3, 6, 20, 0)},
      {"weekly, today at a past time: a week on", at(2025, 3, 5, 21, 0), 8, 30, 3, false, at(2025, 3, 12, 8, 30)},
      {"weekly, today later: today", at(2025, 3, 5, 7, 0), 8, 30, 3, false, at(2025, 3, 5, 8, 30)},
      {"weekly, Monday from a Wednesday", at(2025, 3, 5, 7, 0), 8, 30, 1, false, at(2025, 3, 10, 8, 30)},
      {"weekly, Sunday", at(2025, 3, 5, 7, 0), 8, 30, 7, false, at(2025, 3, 9, 8, 30)},
      {"over a year end", at(2025, 12, 31, 23, 0), 6, 0, {}, true, at(2026, 1, 1, 6, 0)},
  };
  for (const Case& c : cases) {
    const QDateTime got = c.daily ? notify::nextDailyAt(c.now, c.hour, c.minute)
                                  : notify::nextRepeatingAt(c.now, c.hour, c.minute, c.weekday);
    EXPECT_EQ(got, c.expected) << c.what << ": " << got.toString(Qt::ISODate).toStdString();
  }
}

TEST(ReminderScheduleTest, LocalZone) {
  EXPECT_EQ(notify::resolveLocalZone("Europe/Berlin", 3600)->id(), QByteArray("Europe/Berlin"));
  // "CST-8" is a POSIX zone string and no IANA id, so the zone has to come from the offset, 28800
  // seconds; the empty name below takes the same way.
  EXPECT_EQ(notify::resolveLocalZone("CST-8", 8 * 3600)->id(), QByteArray("Asia/Shanghai"));
  EXPECT_EQ(notify::resolveLocalZone("", 8 * 3600)->id(), QByteArray("Asia/Shanghai"));
  const auto odd = notify::resolveLocalZone("Not/AZone", 5 * 3600 + 45 * 60);
  ASSERT_TRUE(odd);
  // Only the offset, 20700 seconds, is checked here, because the id chosen for an unknown name is
  // left open.
  EXPECT_EQ(odd->offsetFromUtc(QDateTime::currentDateTimeUtc()), 5 * 3600 + 45 * 60);
}

TEST_F(NoticeFixture, SwitchesAndTheirDefaults) {
  auto s = make();
  struct Case {
    // An empty value means the key is not stored, which is different from a stored false: it is
    // how the defaults are reached.
    std::optional<bool> master, system, ai;
    bool systemOn, aiOn, dailyOn;
  };
  const Case cases[] = {
      {{}, {}, {}, true, false, true},          // nothing stored: system on, AI off
      {false, {}, {}, false, false, false},     // the master switch closes every category
      {true, false, true, false, true, true},
      {{}, true, false, true, false, true},
  };
  for (const Case& c : cases) {
    for (const auto& [key, v] : {std::pair{NotificationService::keyEnabled(), c.master},
                                 std::pair{NotificationService::keySystem(), c.system},
                                 std::pair{NotificationService::keyAiReply(), c.ai}}) {
      // Removing matters because all rows use one store: without it the last row would read the
      // master switch stored by the third instead of its default.
      if (v) prefs->setBool(key, *v);
      else prefs->remove(key);
    }
    EXPECT_EQ(s->isCategoryEnabled(NotificationCategory::System), c.systemOn);
    EXPECT_EQ(s->isCategoryEnabled(NotificationCategory::AiTask), c.aiOn);
    // The daily review follows the master switch alone: in the third row it stays on although the
    // system category is off.
    EXPECT_EQ(s->isCategoryEnabled(NotificationCategory::DailyReview), c.dailyOn);
  }
  prefs->remove(NotificationService::keyEnabled());
  const auto settings = s->getSettings();
  EXPECT_TRUE(settings.enabled);
  EXPECT_EQ(settings.time, QTime(20, 0));
}

TEST_F(NoticeFixture, ANoticeIsOneCallWithItsTextsAndAClickOpensItsLink) {
  auto s = make();
  // The spy has to be listening before the click, or the signal would be missed.
  QSignalSpy taps(s.get(), &NotificationService::tapped);
  // Quotes, a backslash and backticks would be changed by any shell or string quoting on the way;
  // the title must arrive exactly as written.
  const QString title = QStringLiteral("自动化 \"完成\" \\ `echo hi`");
  EXPECT_TRUE(test::awaitTask(s->showNotification(QStringLiteral("正文"), NotificationCategory::System, title,
                                                   QStringLiteral("qeltapp://automation/runs"))));
  ASSERT_EQ(service->calls().size(), 1u);
  const auto& call = service->calls().front();
  EXPECT_EQ(call.summary, title);
  EXPECT_EQ(call.body, QStringLiteral("正文"));
  EXPECT_EQ(call.appName, QStringLiteral("衡知册"));
  // The notification protocol takes actions as a flat list of key and label pairs, and the key
  // "default" stands for a click on the notice itself.
  EXPECT_EQ(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("打开")}));
  service->click(call.id);
  // The click comes back over the bus, so the event loop has to run before the signal is there.
  ASSERT_TRUE(test::waitUntil([&] { return taps.size() == 1; }));
  EXPECT_EQ(taps.at(0).at(0).toString(), QStringLiteral("qeltapp://automation/runs"));

  // A category that is switched off posts nothing.
  EXPECT_FALSE(test::awaitTask(s->showNotification(QStringLiteral("x"), NotificationCategory::AiTask, QStringLiteral("AI"))));
  // This test stores no switch, so the AI category has its default, off: the call answers false
  // and the count stays at one.
  EXPECT_EQ(service->calls().size(), 1u);
  // A notice without a link has no click action.
  EXPECT_TRUE(test::awaitTask(s->showNotification(QStringLiteral("y"), NotificationCategory::DailyReview, QStringLiteral("复习"))));
  EXPECT_TRUE(service->calls().back().actions.isEmpty());
}

TEST_F(NoticeFixture, DailyReminderFollowsTheSavedSettingsAndTheOwner) {
  auto owner = make(true);
  auto other = make(false);
  // The clock stands at 21:00, past the default reminder time of 20:00, so the first daily
  // reminder falls on the next day.
  owner->setClock([] { return at(2025, 3, 5, 21, 0); });
  test::awaitTask(owner->init());
  EXPECT_EQ(owner->nextFireTime(NotificationService::kDailyReminderId), at(2025, 3, 6, 20, 0));
  // Weekday 4 is Thursday, and 6 March 2025 is one, so the next 07:00 is only ten hours away.
  owner->scheduleRepeatingReminder(200001, QStringLiteral("晨读"), QStringLiteral("该读书了"), 7, 0, 4);
  EXPECT_EQ(owner->nextFireTime(200001), at(2025, 3, 6, 7, 0));
  owner->scheduleReminderAt(at(2025, 3, 5, 8, 0), QStringLiteral("过去"), QStringLiteral("x"), 200002);
  EXPECT_FALSE(owner->nextFireTime(200002)) << "a moment in the past schedules nothing";

  // Saved in another window: the owner re-arms at the new time.
  other->saveSettings(true, QTime(21, 30));
  // A service that is not the owner saves the settings but arms nothing itself. The owner is read
  // right after the save with no waiting, so the change must reach it during that call; 21:30 is
  // still ahead of its 21:00 clock and falls on the same day.
  EXPECT_FALSE(other->nextFireTime(NotificationService::kDailyReminderId));
  EXPECT_EQ(owner->nextFireTime(NotificationService::kDailyReminderId), at(2025, 3, 5, 21, 30));
  // Switched off: every reminder goes, automation reminders too.
  other->saveSettings(false, QTime(21, 30));
  EXPECT_FALSE(owner->nextFireTime(NotificationService::kDailyReminderId));
  EXPECT_FALSE(owner->nextFireTime(200001));
  // While notices are off, a new reminder is not armed either.
  owner->scheduleRepeatingReminder(200001, QStringLiteral("晨读"), QStringLiteral("该读书了"), 7, 0);
  EXPECT_FALSE(owner->nextFireTime(200001));
}

TEST_F(NoticeFixture, AReminderFiresOnceAsANoticeWithItsLink) {
  auto s = make(true);
  // This test runs on the real clock, so the zone set by make() is replaced by the machine's own.
  s->setLocalZone(QTimeZone::systemTimeZone());
  s->scheduleReminderAt(QDateTime::currentDateTime().addMSecs(150), QStringLiteral("自动化提醒"), QStringLiteral("到点了"), 200010);
  ASSERT_TRUE(test::waitUntil([&] { return service->calls().size() == 1; }));
  EXPECT_EQ(service->calls().front().summary, QStringLiteral("自动化提醒"));
  // Longer than the 150 ms delay of the reminder, so a second firing after the same delay would be
  // seen.
  QTest::qWait(200);
  EXPECT_EQ(service->calls().size(), 1u) << "a one-off reminder is shown once";
  EXPECT_FALSE(s->nextFireTime(200010));
}

TEST_F(NoticeFixture, ImmediateNoticesNeverTakeTheReminderIds) {
  auto s = make();
  QSet<uint> serviceIds;
  QSet<int> ids;
  // Several of these can fall within one millisecond, so an id taken from the time alone would
  // repeat.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(test::awaitTask(s->showNotification(QStringLiteral("b"), NotificationCategory::System, QStringLiteral("t"))));
    const int id = s->lastImmediateId();
    // Immediate notices keep to 100000 up to 199999, clear of the reminder ids from 200001 used in
    // the tests above.
    EXPECT_GE(id, 100000);
    EXPECT_LT(id, 200000);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 5) << "notices in the same millisecond still differ";
  for (const auto& c : service->calls()) {
    // In the notification protocol a replaces id of 0 asks for a new notice; another value would
    // overwrite one already shown.
    EXPECT_EQ(c.replacesId, 0u) << "each quick notice is a notice of its own";
    serviceIds.insert(c.id);
  }
  EXPECT_EQ(serviceIds.size(), 5);
}
