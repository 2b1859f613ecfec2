// The activity tracker with a fake clock and synthetic input: minutes counted only within
// 180 s of input, reports every five minutes and at each activation, the reply's XP and
// promotions, the push when the window leaves the foreground; the celebration queue.
#include "base/json.h"
#include "net/fake_transport.h"
#include "review/progress/study_activity_tracker.h"
#include "review/progress/study_archives_service.h"
#include "review/progress/study_celebration_queue.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::review;
using S = engine::AppLifecycleState;

namespace {

class Cloud : public StudyArchiveCloud {
 public:
  int pushes = 0;
  bool hasSession() const override { return true; }
  base::Task<base::Json> fetchArchiveValue() override { co_return base::Json(); }
  base::Task<> pushArchiveValue(base::Json) override {
    ++pushes;
    co_return;
  }
};

// Records the events that reach it, to show the tracker's filter takes none.
class Receiver : public QObject {
 public:
  int keys = 0;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress) ++keys;
    return QObject::event(e);
  }
};

struct TrackerFixture : test::PrefsFixture {
  Cloud cloud;
  base::Timestamp now = base::Timestamp::fromLocal(2026, 3, 2, 10);
  QByteArray reply = R"({"xp": 420, "league": "silver", "new_promotions": [{"id": "silver"}, {"id": "gold"}, 3]})";
  bool signedIn = true;
  test::FakeTransport transport{[this](const net::HttpRequest&) { return test::FakeTransport::json(200, reply); }};
  std::unique_ptr<StudyArchivesService> archives;
  std::unique_ptr<StudyActivityTracker> tracker;
  std::vector<StudyEvents> celebrated;

  void SetUp() override {
    PrefsFixture::SetUp();
    archives = std::make_unique<StudyArchivesService>(*prefs, [] { return QStringLiteral("u1"); }, &cloud, [this] { return now; });
    StudyActivityTracker::Deps d;
    d.transport = &transport;
    d.baseUrl = [] { return QStringLiteral("http://127.0.0.1:9"); };
    d.headers = [this]() -> std::optional<net::HeaderList> {
      if (!signedIn) return std::nullopt;
      return net::HeaderList{{"Authorization", "Bearer t"}};
    };
    d.countAssets = []() -> base::Task<StudyAssetCounts> { co_return StudyAssetCounts{3, 2, 25, std::nullopt}; };
    d.celebrate = [this](const StudyEvents& e) { celebrated.push_back(e); };
    tracker = std::make_unique<StudyActivityTracker>(*archives, std::move(d));
    tracker->start(false);
  }
  void pass(int seconds) { now = now + std::chrono::seconds(seconds); }
  void press(QObject& target) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&target, &key);
  }
  int reports() const {
    return static_cast<int>(std::count_if(transport.requests.begin(), transport.requests.end(),
                                          [](const net::HttpRequest& r) { return r.url.path() == "/api/user/study_report"; }));
  }
  bool settle() { return test::waitUntil([this] { return !tracker->isReporting(); }); }
};

}  // namespace

TEST_F(TrackerFixture, IdleBeyond180SecondsStopsTheCount) {
  signedIn = false;
  tracker->onLifecycle(S::Resumed);
  EXPECT_TRUE(tracker->minuteTimerRunning());
  Receiver target;
  pass(10);
  press(target);
  EXPECT_EQ(target.keys, 1);  // seen by the filter and still delivered
  EXPECT_EQ(tracker->lastInput(), now);
  // A mouse move is no input.
  QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  const base::Timestamp pressedAt = now;
  pass(30);
  QCoreApplication::sendEvent(&target, &move);
  EXPECT_EQ(tracker->lastInput(), pressedAt);

  const QString today = studyDateKey(now.localDate());
  now = pressedAt;
  for (int i = 0; i < 5; ++i) {
    pass(60);
    tracker->tick();
  }
  // Minutes at +60, +120 and +180 count; +240 and +300 do not, nor advance the report count.
  EXPECT_EQ(archives->loadFromLocal().minutesOn(today), 3);
  EXPECT_EQ(tracker->countedMinutes(), 3);
  press(target);
  pass(60);
  tracker->tick();
  EXPECT_EQ(archives->loadFromLocal().minutesOn(today), 4);
  ASSERT_TRUE(tracker->archive());
  EXPECT_EQ(tracker->archive()->minutesOn(today), 4);
  EXPECT_EQ(reports(), 0);  // signed out: nothing sent
}

TEST_F(TrackerFixture, ReportsCarryTheDayAndTakeXpLeagueAndPromotions) {
  tracker->onLifecycle(S::Resumed);  // check-in and a first report
  ASSERT_TRUE(settle());
  ASSERT_EQ(reports(), 1);
  const auto body = base::parseJson(transport.requests.back().body);
  ASSERT_TRUE(body);
  std::vector<std::string> keys;
  for (auto it = body->begin(); it != body->end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"today_minutes", "daily_goal", "streak", "freezes", "assets", "achievements"}));
  EXPECT_EQ((*body)["streak"], 1);
  EXPECT_EQ(transport.requests.back().timeoutMs, 15000);
  ASSERT_EQ(celebrated.size(), 2u);  // the check-in, then the promotions in the reply's order
  EXPECT_EQ(celebrated[0].front(), StudyEvent::streakExtended(1));
  EXPECT_EQ(celebrated[1], (StudyEvents{StudyEvent::leaguePromoted(QStringLiteral("silver")),
                                        StudyEvent::leaguePromoted(QStringLiteral("gold"))}));
  EXPECT_EQ(archives->loadFromLocal().xp(), 420);
  ASSERT_TRUE(tracker->serverReply());

  // Five counted minutes bring the next report; a reply without "xp" keeps the XP.
  reply = R"({"league": "silver"})";
  Receiver target;
  for (int i = 0; i < 5; ++i) {
    press(target);
    pass(60);
    tracker->tick();
  }
  ASSERT_TRUE(settle());
  EXPECT_EQ(reports(), 2);
  EXPECT_EQ(archives->loadFromLocal().xp(), 420);
  EXPECT_EQ(tracker->archive()->xp(), 420);
  // A refused report changes nothing.
  reply = "not json";
  test::awaitTask(tracker->report());
  EXPECT_EQ(archives->loadFromLocal().xp(), 420);
}

TEST_F(TrackerFixture, TwoTriggersAtOnceSendOneReport) {
  transport.delayMs = 30;
  base::AsyncScope scope;
  scope.spawn(tracker->report());
  scope.spawn(tracker->report());
  ASSERT_TRUE(test::waitUntil([this] { return reports() == 1 && !tracker->isReporting(); }));
  EXPECT_EQ(reports(), 1);
}

TEST_F(TrackerFixture, LeavingTheForegroundReportsAndPushesAtMostEvery15Minutes) {
  tracker->onLifecycle(S::Resumed);
  ASSERT_TRUE(settle());
  tracker->onLifecycle(S::Inactive);  // another application took the focus
  EXPECT_TRUE(tracker->minuteTimerRunning());
  tracker->onLifecycle(S::Hidden);
  EXPECT_FALSE(tracker->minuteTimerRunning());
  EXPECT_FALSE(tracker->isActive());
  ASSERT_TRUE(test::waitUntil([this] { return cloud.pushes == 1; }));
  pass(60);
  tracker->tick();  // not active: nothing
  EXPECT_EQ(tracker->countedMinutes(), 0);
  tracker->onLifecycle(S::Paused);  // already not active
  pass(300);
  tracker->onLifecycle(S::Resumed);
  EXPECT_TRUE(tracker->minuteTimerRunning());
  tracker->onLifecycle(S::Hidden);
  ASSERT_TRUE(settle());
  EXPECT_EQ(cloud.pushes, 1);
  pass(16 * 60);
  tracker->onLifecycle(S::Resumed);
  tracker->onLifecycle(S::Paused);
  ASSERT_TRUE(test::waitUntil([this] { return cloud.pushes == 2; }));
  ASSERT_TRUE(settle());
}

TEST_F(TrackerFixture, AssetsAreCountedIntoTheArchive) {
  test::awaitTask(tracker->refreshAssets());
  const StudyArchiveData a = archives->loadFromLocal();
  EXPECT_EQ(a.stored().mindMapCount, 3);
  EXPECT_EQ(a.stored().subjectCount, 2);
  EXPECT_EQ(a.stored().flashcardCount, 25);
  ASSERT_FALSE(celebrated.empty());
  EXPECT_EQ(celebrated.back(), (StudyEvents{StudyEvent::achievementUnlocked(QStringLiteral("subjects_1")),
                                            StudyEvent::achievementUnlocked(QStringLiteral("flashcards_1"))}));
}

// Events that came while there was no place to show them (the login page before the home
// frame) show once the queue is resumed with its host there.
// Checked in as the guest on the sign-in page, then signed in: the account is checked in at
// once (its greeting replaces the guest's, never shown), so the next start the same day
// greets nobody again.
TEST_F(TrackerFixture, SigningInChecksTheAccountInSoTheNextStartThatDayGreetsNoOne) {
  QString scope = QStringLiteral("guest");
  int forgotten = 0;
  auto launch = [&] {
    auto service = std::make_unique<StudyArchivesService>(*prefs, [&scope] { return scope; }, &cloud, [this] { return now; });
    StudyActivityTracker::Deps d;
    d.celebrate = [this](const StudyEvents& e) { celebrated.push_back(e); };
    d.forgetCelebrations = [&forgotten] { ++forgotten; };
    auto t = std::make_unique<StudyActivityTracker>(*service, std::move(d));
    t->start(false);
    return std::pair{std::move(service), std::move(t)};
  };
  auto streaks = [this] {
    int n = 0;
    for (const StudyEvents& list : celebrated)
      for (const StudyEvent& e : list) n += e.kind == StudyEvent::Kind::StreakExtended;
    return n;
  };
  {
    auto [service, t] = launch();
    t->accountChanged();  // the session restored before any check-in: the first one comes as usual
    EXPECT_EQ(forgotten, 0);
    t->onLifecycle(S::Resumed);
    EXPECT_EQ(streaks(), 1);
    t->accountChanged();  // same account: nothing
    EXPECT_EQ(streaks(), 1);
    scope = QStringLiteral("u1");
    t->accountChanged();
    EXPECT_EQ(forgotten, 1) << "the guest's greeting is not shown to the account";
    EXPECT_EQ(streaks(), 2);
    EXPECT_TRUE(service->loadFromLocal().isCheckedIn(studyDateKey(now.localDate())));
  }
  pass(3600);
  {
    auto [service, t] = launch();
    t->onLifecycle(S::Resumed);
    EXPECT_EQ(streaks(), 2) << "the same day greets once";
  }
}

// A goal lowered under today's minutes is reached: celebrated once (its 20 XP follow from the
// goal); a goal raised, or lowered while still above today's minutes, celebrates nothing.
TEST_F(TrackerFixture, ALoweredGoalUnderTodaysMinutesIsReachedOnce) {
  signedIn = false;
  const QString today = studyDateKey(now.localDate());
  archives->saveToLocal(archives->loadFromLocal().copyWith([&](StudyArchiveFields& f) {
    f.dailyGoalMinutes = 60;
    f.dailyMinutes.insert(today, 25);
  }, now));
  const qint64 xpBefore = archives->loadFromLocal().xp();
  auto goalsReached = [this] {
    int n = 0;
    for (const StudyEvents& events : celebrated)
      for (const StudyEvent& e : events) n += e.kind == StudyEvent::Kind::GoalReached;
    return n;
  };
  struct Step {
    int goal;
    int reached;  // goal celebrations so far
  };
  for (const Step& step : {Step{30, 0}, Step{20, 1}, Step{10, 1}, Step{120, 1}}) {
    SCOPED_TRACE(step.goal);
    const StudyArchiveData a = tracker->setDailyGoal(step.goal);
    EXPECT_EQ(a.stored().dailyGoalMinutes, step.goal);
    ASSERT_TRUE(tracker->archive());
    EXPECT_EQ(tracker->archive()->stored().dailyGoalMinutes, step.goal) << "every follower sees the goal";
    EXPECT_EQ(goalsReached(), step.reached);
    if (step.goal == 20) EXPECT_EQ(archives->loadFromLocal().xp(), xpBefore + 20);
  }
}

TEST(StudyCelebrationQueue, WaitsForItsHostAndShowsWhenResumed) {
  StudyCelebrationQueue queue;
  std::vector<StudyEvent> shown;
  QObject window;
  bool homeShown = false;
  queue.setPresenter(
      [&](StudyEvent e) -> base::Task<> {
        shown.push_back(e);
        co_return;
      },
      [&]() -> QObject* { return homeShown ? &window : nullptr; });
  queue.enqueue({StudyEvent::streakExtended(1)});
  QCoreApplication::processEvents();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(queue.pending().size(), 1u);
  homeShown = true;
  queue.resume();
  ASSERT_TRUE(test::waitUntil([&] { return shown.size() == 1; }));
  EXPECT_TRUE(queue.pending().empty());
}

TEST(StudyCelebrationQueue, ShowsOneAtATimeInOrder) {
  StudyCelebrationQueue queue;
  std::vector<StudyEvent> shown;
  int open = 0;
  int most = 0;
  QObject lifetime;
  queue.enqueue({StudyEvent::goalReached(30)});  // no presenter yet: waits
  EXPECT_EQ(queue.pending().size(), 1u);
  std::vector<std::unique_ptr<QObject>> gates;
  queue.setPresenter(
      [&](StudyEvent e) -> base::Task<> {
        shown.push_back(e);
        most = std::max(most, ++open);
        gates.push_back(std::make_unique<QObject>());
        QObject* gate = gates.back().get();
        co_await base::nextSignal(gate, &QObject::objectNameChanged);
        --open;
      },
      [&lifetime]() -> QObject* { return &lifetime; });
  queue.enqueue({StudyEvent::streakExtended(2), StudyEvent::freezeEarned(1)});
  ASSERT_TRUE(test::waitUntil([&] { return shown.size() == 1; }));
  EXPECT_TRUE(queue.isShowing());
  queue.enqueue({StudyEvent::leaguePromoted(QStringLiteral("gold"))});  // joins the running queue
  EXPECT_EQ(shown.size(), 1u);
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(test::waitUntil([&] { return shown.size() == i + 1; }));
    EXPECT_EQ(open, 1);
    gates[i]->setObjectName(QStringLiteral("closed"));
  }
  ASSERT_TRUE(test::waitUntil([&] { return !queue.isShowing(); }));
  EXPECT_EQ(most, 1);
  EXPECT_EQ(shown, (StudyEvents{StudyEvent::goalReached(30), StudyEvent::streakExtended(2), StudyEvent::freezeEarned(1),
                                StudyEvent::leaguePromoted(QStringLiteral("gold"))}));
}
