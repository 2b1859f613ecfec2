// The archive's changes day by day with a fake clock: check-ins with freezes, counted
// minutes with sessions, goals and achievements; the per-account store; the cloud copy.
#include "base/json.h"
#include "platform/preference_store.h"
#include "review/progress/study_archives_service.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace hz;
using namespace hz::review;

namespace {

class FakeCloud : public StudyArchiveCloud {
 public:
  bool session = true;
  base::Json stored;  // null: nothing in the metadata
  std::vector<base::Json> pushes;
  bool failPush = false;
  std::function<void()> duringFetch;
  bool hasSession() const override { return session; }
  base::Task<base::Json> fetchArchiveValue() override {
    if (duringFetch) duringFetch();
    co_return stored;
  }
  base::Task<> pushArchiveValue(base::Json archive) override {
    if (failPush) throw std::runtime_error("offline");
    pushes.push_back(archive);
    stored = archive;
    co_return;
  }
};

// The local zone for one test (the archive's days are local calendar days).
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~ZoneGuard() {
    if (had_) qputenv("TZ", old_);
    else qunsetenv("TZ");
    tzset();
  }

 private:
  QByteArray old_;
  bool had_;
};

struct ArchiveFixture : test::PrefsFixture {
  FakeCloud cloud;
  QString scope = QStringLiteral("user_a");
  base::Timestamp now = base::Timestamp::fromLocal(2026, 3, 2, 9);
  std::unique_ptr<StudyArchivesService> service;
  void SetUp() override {
    PrefsFixture::SetUp();
    service = std::make_unique<StudyArchivesService>(*prefs, [this] { return scope; }, &cloud, [this] { return now; });
  }
  void at(int y, int m, int d, int h = 9, int min = 0) { now = base::Timestamp::fromLocal(y, m, d, h, min); }
  void minutesFrom(int count) {
    for (int i = 0; i < count; ++i) {
      service->addMinutes();
      now = now + std::chrono::seconds(60);
    }
  }
  StudyEvents checkinOn(int y, int m, int d) {
    at(y, m, d);
    return service->autoCheckin().events;
  }
};

std::vector<StudyEvent::Kind> kinds(const StudyEvents& events, bool withAchievements = false) {
  std::vector<StudyEvent::Kind> out;
  for (const StudyEvent& e : events)
    if (withAchievements || e.kind != StudyEvent::Kind::AchievementUnlocked) out.push_back(e.kind);
  return out;
}

using K = StudyEvent::Kind;

}  // namespace

TEST_F(ArchiveFixture, CheckinsDayByDayWithGapsAndFreezes) {
  struct Step {
    int month, day;
    std::vector<K> events;  // achievements left out
    int streak, freezes;
  };
  // Seven days earn a freeze; one missed day uses it; the 14th day earns one again; a gap
  // of three days with fewer freezes restarts the streak; a second check-in a day adds nothing.
  const Step steps[] = {
      {3, 1, {K::StreakExtended}, 1, 0},
      {3, 1, {}, 1, 0},
      {3, 2, {K::StreakExtended}, 2, 0},
      {3, 7, {K::StreakExtended}, 1, 0},  // 4 days missed, no freeze
      {3, 8, {K::StreakExtended}, 2, 0},  {3, 9, {K::StreakExtended}, 3, 0},
      {3, 10, {K::StreakExtended}, 4, 0}, {3, 11, {K::StreakExtended}, 5, 0},
      {3, 12, {K::StreakExtended}, 6, 0}, {3, 13, {K::StreakExtended, K::FreezeEarned}, 7, 1},
      {3, 15, {K::FreezeUsed, K::StreakExtended}, 9, 0},  // 3-14 frozen
      {3, 20, {K::StreakExtended, K::FreezeEarned}, 14, 1},
      {3, 27, {K::StreakExtended, K::FreezeEarned}, 21, 2},
      // 28 days with two held: the step is used up without a freeze.
      {4, 3, {K::StreakExtended}, 28, 2},
      {4, 8, {K::StreakExtended}, 1, 2},  // four missed days, two freezes: none used
  };
  int lastDay = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(QStringLiteral("%1-%2").arg(s.month).arg(s.day).toStdString());
    // Fill the days between steps that the table does not name (except the gaps).
    if (s.month == 3 && (s.day == 20 || s.day == 27))
      for (int day = lastDay + 1; day < s.day; ++day) checkinOn(2026, 3, day);
    if (s.month == 4 && s.day == 3)
      for (int day = 28; day <= 31; ++day) checkinOn(2026, 3, day);
    if (s.month == 4 && s.day == 3)
      for (int day = 1; day < 3; ++day) checkinOn(2026, 4, day);
    const StudyEvents events = checkinOn(2026, s.month, s.day);
    EXPECT_EQ(kinds(events), s.events);
    const StudyArchiveData a = service->loadFromLocal();
    EXPECT_EQ(a.consecutiveDays(service->today()), s.streak);
    EXPECT_EQ(a.stored().freezes, s.freezes);
    lastDay = s.day;
    if (s.month == 3 && s.day == 15) {
      EXPECT_TRUE(a.isFrozen(QStringLiteral("2026-03-14")));
      EXPECT_EQ(events.front(), StudyEvent::freezeUsed(1, 9));
    }
  }
  // The stored streak follows every save.
  EXPECT_EQ(prefs->getInt(QStringLiteral("consecutive_days_user_a")), 1);
}

TEST_F(ArchiveFixture, AMissedDayAcrossTheClockChangeIsOneDay) {
  ZoneGuard zone("Europe/Berlin");
  // The night of 28 to 29 March 2026 is 23 hours long there.
  StudyArchiveFields f;
  f.checkinDates = {"2026-03-27"};
  f.freezes = 1;
  service->saveToLocal(StudyArchiveData(f));
  at(2026, 3, 29, 0, 30);
  const StudyEvents events = service->autoCheckin().events;
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), StudyEvent::freezeUsed(1, 3));
  EXPECT_EQ(service->loadFromLocal().stored().frozenDates, QStringList{QStringLiteral("2026-03-28")});
  // One minute before midnight is still the old day, midnight the new one.
  at(2026, 3, 29, 23, 59);
  EXPECT_TRUE(service->autoCheckin().events.empty());
  at(2026, 3, 30, 0, 0);
  EXPECT_EQ(kinds(service->autoCheckin().events), std::vector<K>{K::StreakExtended});
  EXPECT_EQ(service->loadFromLocal().consecutiveDays(service->today()), 4);
}

TEST_F(ArchiveFixture, MinutesSessionsGoalsAndAchievements) {
  service->updateDailyGoal(30);
  at(2026, 3, 2, 5, 40);
  StudyEvents all;
  for (int i = 0; i < 46; ++i) {
    const StudyEvents e = service->addMinutes().events;
    all.insert(all.end(), e.begin(), e.end());
    now = now + std::chrono::seconds(60);
  }
  StudyArchiveData a = service->loadFromLocal();
  EXPECT_EQ(a.minutesOn(QStringLiteral("2026-03-02")), 46);
  // 05:40 + 30 minutes lie in the early window until 06:59.
  EXPECT_EQ(a.stored().earlyDates, QStringList{QStringLiteral("2026-03-02")});
  EXPECT_EQ(a.stored().flowSessions, 1);  // the 45th minute, not the 46th again
  EXPECT_EQ(std::count(all.begin(), all.end(), StudyEvent::goalReached(30)), 1);
  EXPECT_NE(std::find(all.begin(), all.end(), StudyEvent::achievementUnlocked(QStringLiteral("flow_1"))), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), StudyEvent::achievementUnlocked(QStringLiteral("early_1"))), all.end());

  // A pause of 91 s starts a new session.
  now = now + std::chrono::seconds(91);
  minutesFrom(44);
  EXPECT_EQ(service->loadFromLocal().stored().flowSessions, 1);
  // Raising the goal fires again once reached; lowering it below today's minutes does not.
  service->updateDailyGoal(120);
  all.clear();
  for (int i = 0; i < 40; ++i) {
    const StudyEvents e = service->addMinutes().events;
    all.insert(all.end(), e.begin(), e.end());
    now = now + std::chrono::seconds(60);
  }
  EXPECT_EQ(std::count(all.begin(), all.end(), StudyEvent::goalReached(120)), 1);
  service->updateDailyGoal(10);
  EXPECT_TRUE(kinds(service->addMinutes().events).empty());

  // A run that starts at 06:45 breaks at 07:00.
  at(2026, 3, 3, 6, 45);
  minutesFrom(30);
  EXPECT_EQ(service->loadFromLocal().stored().earlyDates.size(), 1);
}

TEST_F(ArchiveFixture, TodaysMinutesStopAt960) {
  StudyArchiveFields f;
  f.dailyMinutes = {{"2026-03-02", 959}};
  service->saveToLocal(StudyArchiveData(f));
  service->addMinutes();
  now = now + std::chrono::seconds(60);
  service->addMinutes();
  EXPECT_EQ(service->loadFromLocal().minutesOn(QStringLiteral("2026-03-02")), 960);
}

TEST_F(ArchiveFixture, SeveralTiersAtOnceMakeOneEvent) {
  const ArchiveChange c = service->updateAssets(350, 0, std::nullopt, 0);
  EXPECT_EQ(c.events, StudyEvents{StudyEvent::achievementUnlocked(QStringLiteral("flashcards_3"))});
  const auto& got = c.archive.stored().achievements;
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].second, now.millis());
  EXPECT_EQ(got[2], (std::pair<QString, qint64>{QStringLiteral("flashcards_3"), now.millis()}));
  // Nothing new: no event, nothing stored again.
  EXPECT_TRUE(service->updateAssets(350, 0, std::nullopt, 0).events.empty());
}

TEST_F(ArchiveFixture, EachAccountHasItsOwnArchiveAndTheOldOneMovesOnce) {
  StudyArchiveFields old;
  old.checkinDates = {"2026-02-01"};
  old.dailyMinutes = {{"2026-02-01", 50}};
  prefs->setString(QStringLiteral("study_archive_v2"),
                   base::dumpJsonText(StudyArchiveData(old).toJson(QDate(2026, 2, 1), now)));
  scope = QStringLiteral("guest");
  EXPECT_EQ(service->loadFromLocal().totalCheckinDays(), 0);  // a guest does not take it
  scope = QStringLiteral("user_a");
  EXPECT_EQ(service->loadFromLocal().totalFocusMinutes(), 50);
  EXPECT_FALSE(prefs->containsKey(QStringLiteral("study_archive_v2")));
  service->autoCheckin();
  scope = QStringLiteral("user_b");
  const StudyArchiveData b = service->loadFromLocal();
  EXPECT_EQ(b.totalCheckinDays(), 0);
  EXPECT_EQ(b.totalFocusMinutes(), 0);
  scope = QStringLiteral("user_a");
  EXPECT_EQ(service->loadFromLocal().totalCheckinDays(), 2);
}

TEST_F(ArchiveFixture, TheLegacyValuesGoToTheFirstAccount) {
  prefs->setStringList(QStringLiteral("study_checkin_dates"), {"2025-01-03", "2025-01-01"});
  prefs->setInt(QStringLiteral("total_usage_minutes"), 40);
  prefs->setInt(QStringLiteral("study_total_focus_minutes"), 75);
  prefs->setInt(QStringLiteral("study_daily_goal_minutes"), 45);
  const StudyArchiveData a = service->loadFromLocal();
  EXPECT_EQ(a.stored().checkinDates, (QStringList{"2025-01-01", "2025-01-03"}));
  EXPECT_EQ(a.stored().dailyGoalMinutes, 45);
  EXPECT_EQ(a.totalFocusMinutes(), 75);
  EXPECT_EQ(a.stored().freezes, 0);
  EXPECT_EQ(a.xp(), a.localXp());
  scope = QStringLiteral("user_b");
  EXPECT_EQ(service->loadFromLocal().totalFocusMinutes(), 0);
  // An unreadable stored archive is rebuilt, not a failure.
  prefs->setString(QStringLiteral("study_archive_v2_user_c"), QStringLiteral("{\"freezes\":\"x\"}"));
  scope = QStringLiteral("user_c");
  EXPECT_EQ(service->loadFromLocal().stored().freezes, 0);
}

TEST_F(ArchiveFixture, PushTrimsTo400DaysAndSyncMerges) {
  StudyArchiveFields f;
  for (int i = 0; i < 500; ++i) f.dailyMinutes.insert(studyDateKey(QDate(2024, 1, 1).addDays(i)), 5);
  service->saveToLocal(StudyArchiveData(f));
  EXPECT_TRUE(test::awaitTask(service->pushToCloud(service->loadFromLocal())));
  ASSERT_EQ(cloud.pushes.size(), 1u);
  const base::Json& sent = cloud.pushes.back()["daily_minutes"];
  EXPECT_EQ(sent.size(), 400u);
  EXPECT_EQ(sent.begin().key(), base::toStd(studyDateKey(QDate(2024, 1, 1).addDays(100))));
  EXPECT_EQ(cloud.pushes.back()["updated_at"], base::toStd(now.toLocalIso8601()));
  EXPECT_EQ(service->loadFromLocal().stored().dailyMinutes.size(), 500);

  // The cloud copy (as text) adds its days; the merged archive is stored and pushed.
  StudyArchiveFields c;
  c.checkinDates = {"2026-01-05"};
  c.serverXp = 900;
  cloud.stored = base::dumpJson(StudyArchiveData(c).toJson(QDate(2026, 1, 5), now)).toStdString();
  cloud.pushes.clear();
  const StudyArchiveData merged = test::awaitTask(service->syncArchive());
  EXPECT_TRUE(merged.isCheckedIn(QStringLiteral("2026-01-05")));
  EXPECT_EQ(merged.xp(), 900);
  EXPECT_EQ(service->loadFromLocal().stored().serverXp, 900);
  EXPECT_EQ(cloud.pushes.size(), 1u);

  // Signed out: no push, the local archive alone.
  cloud.session = false;
  EXPECT_FALSE(test::awaitTask(service->pushToCloud(merged)));
  cloud.session = true;
  cloud.failPush = true;
  EXPECT_FALSE(test::awaitTask(service->pushToCloud(merged)));
}

TEST_F(ArchiveFixture, ASyncDoesNotCarryOneAccountsCopyIntoAnother) {
  StudyArchiveFields c;
  c.checkinDates = {"2026-01-05", "2026-01-06"};
  cloud.stored = StudyArchiveData(c).toJson(QDate(2026, 1, 6), now);
  cloud.duringFetch = [this] { scope = QStringLiteral("user_b"); };
  test::awaitTask(service->syncArchive());
  EXPECT_EQ(service->loadFromLocal().totalCheckinDays(), 0);
  scope = QStringLiteral("user_a");
  EXPECT_EQ(service->loadFromLocal().totalCheckinDays(), 0);
}

TEST_F(ArchiveFixture, ServerStateWithoutAFigureKeepsTheArchivesOwn) {
  service->applyServerState(320, QStringLiteral("silver"));
  const StudyArchiveData a = service->applyServerState(std::nullopt, std::nullopt);
  EXPECT_EQ(a.xp(), 320);
  EXPECT_EQ(a.stored().serverLeague, QStringLiteral("silver"));
  EXPECT_EQ(service->applyServerState(0, QString()).xp(), 0);
}

#include "review/progress/app_review_service.h"

namespace {
class AvailablePrompt : public hz::review::RatingPrompt {
 public:
  int requests = 0;
  bool isAvailable() override { return true; }
  void request() override { ++requests; }
};
}  // namespace

TEST_F(ArchiveFixture, RatingBookkeepingAndThePromptLinuxLacks) {
  AppReviewService desktop(*prefs, makeDesktopRatingPrompt(), [this] { return now; });
  desktop.recordAppLaunch();
  const qint64 first = *prefs->getInt(AppReviewService::keyFirstLaunch());
  now = now + std::chrono::hours(2);
  desktop.recordAppLaunch();
  at(2026, 3, 3);
  desktop.recordAppLaunch();
  EXPECT_EQ(prefs->getInt(AppReviewService::keyFirstLaunch()), first);
  EXPECT_EQ(prefs->getStringList(AppReviewService::keyActiveDates()), (QStringList{"2026-03-02", "2026-03-03"}));
  desktop.recordHappyMoment();
  EXPECT_FALSE(desktop.checkAndRequestReview());
  EXPECT_EQ(prefs->getInt(AppReviewService::keyHappyMoments()), 1);
  EXPECT_FALSE(prefs->containsKey(AppReviewService::keyLastPrompt()));
  auto prompt = std::make_unique<AvailablePrompt>();
  AvailablePrompt* p = prompt.get();
  AppReviewService elsewhere(*prefs, std::move(prompt), [this] { return now; });
  EXPECT_TRUE(elsewhere.checkAndRequestReview());
  EXPECT_EQ(p->requests, 1);
  EXPECT_EQ(prefs->getInt(AppReviewService::keyPromptCount()), 1);
  EXPECT_EQ(prefs->getInt(AppReviewService::keyLastPrompt()), now.millis());
}

// Two windows of one account keep one archive: what one stores (a goal set in its settings,
// its minutes) is not put back by the other's next minute.
TEST_F(ArchiveFixture, AnotherWindowsChangeIsNotOverwritten) {
  StudyArchivesService other(*prefs, [this] { return scope; }, &cloud, [this] { return now; });
  service->autoCheckin();
  minutesFrom(2);
  ASSERT_EQ(other.loadFromLocal().stored().dailyGoalMinutes, 30);  // read before the change
  service->updateDailyGoal(10);
  now = now + std::chrono::seconds(60);
  other.addMinutes();
  const QString today = studyDateKey(now.localDate());
  for (StudyArchivesService* s : {service.get(), &other}) {
    const StudyArchiveData a = s->loadFromLocal();
    EXPECT_EQ(a.stored().dailyGoalMinutes, 10);
    EXPECT_EQ(a.minutesOn(today), 3);
  }
}

// A counted minute that only adds to today's minutes reaches the file with the next ones (the
// store reads it back at once); a minute that reaches the goal is written at once, and so is
// what is pending when the window goes to the background.
TEST_F(ArchiveFixture, PlainMinutesReachTheFileTogetherAndAGoalAtOnce) {
  platform::PreferenceStore disk(prefs->path());
  const QString key = service->archiveKey();
  auto minutesOnDisk = [&] {
    const auto json = base::parseJson(disk.getString(key).value_or(QString()));
    return json ? json->value("today_focus_minutes", -1) : -1;
  };
  service->updateDailyGoal(3);
  minutesFrom(2);
  EXPECT_EQ(service->loadFromLocal().minutesOn(studyDateKey(now.localDate())), 2);
  EXPECT_EQ(minutesOnDisk(), 0);
  minutesFrom(1);  // the goal
  EXPECT_EQ(minutesOnDisk(), 3);
  minutesFrom(1);
  EXPECT_EQ(minutesOnDisk(), 3);
  service->writePendingMinutes();
  EXPECT_EQ(minutesOnDisk(), 4);
  EXPECT_EQ(disk.getString(key), prefs->getString(key)) << "the same text as the store reads back";
}
