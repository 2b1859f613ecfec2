// The scheduler's passes at a fake clock: first sight, one catch-up run for missed times, AI
// automations prepared ahead, a broken time rule failing alone, refused runs tried again (and
// not again after a restart), each account's own marks, and the mistake and forgetting triggers.
#include "automation/automation_fixture.h"
#include "automation/core/workflow_scheduler.h"

#include <gtest/gtest.h>

namespace hz::automation::test {
namespace {

WorkflowNode block(const QString& id, const QString& type, WorkflowNodeCategory category, Json params = Json::object()) {
  WorkflowNode n;
  n.id = id;
  n.type = type;
  n.name = id;
  n.category = category;
  n.params = std::move(params);
  return n;
}

extensions::ExtensionItem timed(const QString& id, Json config, bool ai = false) {
  extensions::ExtensionItem it;
  it.id = id;
  it.name = id;
  it.category = extensions::ExtensionCategory::automation;
  WorkflowDefinition d;
  d.triggerType = QStringLiteral("scheduleTime");
  d.triggerConfig = std::move(config);
  d.nodes = {block("s", "logic_sprint_selector", WorkflowNodeCategory::logic, Json{{"daysLeft", 10}})};
  if (ai) d.nodes.push_back(block("k", "learning_knowledge_breakdown", WorkflowNodeCategory::learning, Json{{"topic", "心衰"}}));
  d.nodes.push_back(block("n", "output_notification", WorkflowNodeCategory::output, Json{{"title", "到点了"}}));
  it.workflowDefinition = d;
  return it;
}

extensions::ExtensionItem triggered(const QString& id, const QString& triggerType, Json params = Json::object()) {
  extensions::ExtensionItem it;
  it.id = id;
  it.name = id;
  it.category = extensions::ExtensionCategory::automation;
  WorkflowDefinition d;
  d.nodes = {block("t", triggerType, WorkflowNodeCategory::trigger, std::move(params)),
             block("s", "logic_sprint_selector", WorkflowNodeCategory::logic, Json{{"daysLeft", 10}})};
  it.workflowDefinition = d;
  return it;
}

class Scheduler : public ::testing::Test, public EngineFixture {
 protected:
  std::vector<extensions::ExtensionItem> enabled;
  std::unique_ptr<WorkflowEngine> engine;
  std::unique_ptr<WorkflowScheduler> scheduler;

  void SetUp() override {
    AiCaller ai = [](QString, std::optional<QString>) -> base::Task<QString> { co_return QStringLiteral("## 心衰\n要点"); };
    engine = std::make_unique<WorkflowEngine>(services(ai));
    makeScheduler(QStringLiteral("guest"));
  }
  int passes = 0;

  // A new scheduler over the same preferences and runs: a restart, or another account
  // signed in on this computer.
  void makeScheduler(const QString& account) {
    scheduler.reset();
    passes = 0;
    WorkflowScheduler::Deps d;
    d.engine = engine.get();
    d.prefs = prefs.get();
    d.enabledAutomations = [this] { return enabled; };
    d.now = [this] { return clock; };
    d.account = account;
    scheduler = std::make_unique<WorkflowScheduler>(d);
    QObject::connect(scheduler.get(), &WorkflowScheduler::passFinished, scheduler.get(), [this] { ++passes; });
  }

  void at(int dayOffset, int hour, int minute, int second = 0) {
    clock = QDateTime(QDate(2026, 12, 14).addDays(dayOffset), QTime(hour, minute, second), clock.timeZone());  // a Monday
  }
  void start() {
    scheduler->start();
    ASSERT_TRUE(hz::test::waitUntil([&] { return passes > 0; }));
  }
  void pass() { hz::test::awaitTask(scheduler->runDue()); }
  QStringList labels(const QString& id) const {
    QStringList out;
    for (const auto& r : runs->records())
      if (r->workflowId == id) out.prepend(r->triggerLabel);
    return out;
  }
};

TEST_F(Scheduler, OneCatchUpRunForMissedTimes) {
  enabled = {timed("evening", Json{{"time", "20:30"}, {"repeat", "daily"}})};
  struct Step {
    int day, hour, minute;
    QStringList runs;
  };
  // Enabled Monday at 21:00, after its time: nothing today.
  at(0, 21, 0);
  start();
  EXPECT_TRUE(labels("evening").isEmpty());
  const QString label = QStringLiteral("按时触发（每天 20:30）");
  const Step steps[] = {
      {0, 23, 0, {}},
      {1, 20, 29, {}},
      {1, 20, 30, {label}},
      {1, 20, 31, {label}},
      // Closed from Tuesday night to Friday morning: Wednesday and Thursday give one run.
      {4, 8, 0, {label, label}},
      {4, 8, 1, {label, label}},
  };
  for (const Step& s : steps) {
    at(s.day, s.hour, s.minute);
    pass();
    EXPECT_EQ(labels("evening"), s.runs) << "day " << s.day << " " << s.hour << ":" << s.minute;
  }
}

TEST_F(Scheduler, AnAiAutomationIsPreparedFiveMinutesAhead) {
  enabled = {timed("morning", Json{{"time", "07:30"}, {"repeat", "daily"}}, true)};
  at(0, 7, 27);  // enabled three minutes before its time: still runs for it
  start();
  EXPECT_TRUE(labels("morning").isEmpty());
  at(0, 7, 27, 40);
  pass();
  ASSERT_EQ(labels("morning"), QStringList{"按时触发（每天 07:30，提前 5 分钟准备）"});
  const Json notice = *base::parseJson(*prefs->getString(WorkflowEngine::preparedNoticeKey(QStringLiteral("morning"))));
  EXPECT_EQ(notice["at"], QDateTime(clock.date(), QTime(7, 30), clock.timeZone()).toMSecsSinceEpoch());
  EXPECT_TRUE(notices.isEmpty()) << "nothing is shown before its time";
  at(0, 7, 30, 30);
  pass();
  EXPECT_EQ(labels("morning").size(), 1);
}

TEST_F(Scheduler, ABrokenTimeRuleFailsThatAutomationOnly) {
  auto broken = timed("broken", Json{{"time", "08:00"}, {"repeat", "custom"}, {"custom_weekdays", "周一"}});
  enabled = {broken, timed("fine", Json{{"time", "08:00"}, {"repeat", "daily"}})};
  at(0, 7, 0);
  start();
  at(0, 8, 1);
  pass();
  EXPECT_EQ(labels("fine"), QStringList{"按时触发（每天 08:00）"});
  EXPECT_TRUE(labels("broken").isEmpty());
}

TEST_F(Scheduler, ARefusedRunIsTriedAgainForItsOccurrence) {
  auto it = timed("shared", Json{{"time", "08:00"}, {"repeat", "daily"}});
  it.workflowDefinition->nodes.push_back(block("p", "output_study_pack", WorkflowNodeCategory::output));
  enabled = {it};
  at(0, 7, 0);
  start();
  // Another window is running the same automation and waits in its study page.
  WorkflowEngine other(services());
  bool leave = false, waiting = false;
  WorkflowRunOptions o;
  o.presentStudy = [&](std::shared_ptr<WorkflowStudyTask>, SaveProgress) -> base::Task<WorkflowStudyOutcome> {
    waiting = true;
    while (!leave) {
      auto pause = base::sleepFor(std::chrono::milliseconds(5));
      co_await std::move(pause);
    }
    co_return WorkflowStudyOutcome::paused;
  };
  base::AsyncScope window;
  bool otherDone = false;
  window.spawn([](WorkflowEngine& e, extensions::ExtensionItem i, WorkflowRunOptions opts, bool& done) -> base::Task<> {
    auto r = e.runWorkflow(std::move(i), std::move(opts));
    co_await std::move(r);
    done = true;
  }(other, it, o, otherDone));
  ASSERT_TRUE(hz::test::waitUntil([&] { return waiting; }));
  at(0, 8, 1);
  pass();
  EXPECT_EQ(labels("shared"), QStringList{"手动运行"}) << "refused while the other window runs it";
  leave = true;
  ASSERT_TRUE(hz::test::waitUntil([&] { return otherDone; }));
  at(0, 8, 2);
  pass();
  EXPECT_EQ(labels("shared"), (QStringList{"手动运行", "按时触发（每天 08:00）"}));
  at(0, 8, 3);
  pass();
  EXPECT_EQ(labels("shared").size(), 2);
}

TEST_F(Scheduler, EachAccountOnOneComputerHasItsOwnLastRun) {
  // Official automations have one id in every account.
  const QString id = QStringLiteral("official.automation.daily_review");
  enabled = {timed(id, Json{{"time", "08:00"}, {"repeat", "daily"}})};
  const QString label = QStringLiteral("按时触发（每天 08:00）");
  for (const QString& account : {QStringLiteral("alice"), QStringLiteral("bob")}) {
    makeScheduler(account);
    at(0, 7, 0);
    start();
  }
  makeScheduler(QStringLiteral("alice"));
  at(0, 8, 1);
  start();
  EXPECT_EQ(labels(id), QStringList{label});
  // Bob signs in on the same computer later that morning: his automation has not run today.
  makeScheduler(QStringLiteral("bob"));
  at(0, 8, 30);
  start();
  EXPECT_EQ(labels(id), (QStringList{label, label}));
  pass();
  EXPECT_EQ(labels(id).size(), 2);
}

TEST_F(Scheduler, AnOldSharedLastRunIsTakenOverByTheSignedInAccount) {
  enabled = {timed("evening", Json{{"time", "20:30"}, {"repeat", "daily"}})};
  const QString old = WorkflowScheduler::lastRunKey(QString(), QStringLiteral("evening"));
  at(0, 20, 31);
  const qint64 served = clock.toMSecsSinceEpoch();
  prefs->setInt(old, served);  // served tonight, before accounts had their own
  at(0, 21, 0);
  struct Step {
    QString account;
    bool oldKept;
  };
  // The sign-in page (a guest) reads a copy; the first account signed in takes it over.
  const Step steps[] = {{QStringLiteral("guest"), true}, {QStringLiteral("alice"), false}};
  for (const Step& s : steps) {
    makeScheduler(s.account);
    start();
    EXPECT_TRUE(labels("evening").isEmpty()) << s.account.toStdString() << ": served tonight already";
    EXPECT_EQ(prefs->containsKey(old), s.oldKept) << s.account.toStdString();
    EXPECT_EQ(prefs->getInt(WorkflowScheduler::lastRunKey(s.account, QStringLiteral("evening"))), served);
  }
  // A second account first sees the automation now: its mark is its own.
  makeScheduler(QStringLiteral("bob"));
  start();
  EXPECT_EQ(prefs->getInt(WorkflowScheduler::lastRunKey(QStringLiteral("bob"), QStringLiteral("evening"))),
            clock.toMSecsSinceEpoch());
  at(1, 20, 31);
  for (const QString& account : {QStringLiteral("alice"), QStringLiteral("bob")}) {
    makeScheduler(account);
    start();
  }
  EXPECT_EQ(labels("evening").size(), 2) << "each account runs it the next evening";
}

TEST_F(Scheduler, FailedTriesOfAnOccurrenceOutlastARestart) {
  // The notification step fails with an error, and with it the run, every time.
  noticeThrows = true;
  enabled = {timed("evening", Json{{"time", "20:30"}, {"repeat", "daily"}})};
  at(0, 20, 0);
  start();
  for (int minute = 31; minute <= 35; ++minute) {
    at(0, 20, minute);
    pass();
  }
  EXPECT_EQ(labels("evening").size(), WorkflowScheduler::kAttemptsPerOccurrence);
  for (int restart = 0; restart < 2; ++restart) {
    makeScheduler(QStringLiteral("guest"));
    at(0, 20, 40 + restart);
    start();
    pass();
  }
  EXPECT_EQ(labels("evening").size(), WorkflowScheduler::kAttemptsPerOccurrence) << "a restart does not try again";
  // The next evening is a new occurrence with tries of its own; one that works ends them.
  noticeThrows = false;
  at(1, 20, 31);
  pass();
  at(1, 20, 32);
  pass();
  EXPECT_EQ(labels("evening").size(), WorkflowScheduler::kAttemptsPerOccurrence + 1);
  EXPECT_FALSE(prefs->containsKey(WorkflowScheduler::attemptsKey(QStringLiteral("guest"), QStringLiteral("evening"))));
}

TEST_F(Scheduler, MistakeRunsAreThirtyMinutesApart) {
  enabled = {triggered("mistakes", QStringLiteral("trigger_mistake_event"))};
  at(0, 7, 0);
  start();
  const std::pair<int, int> passes[] = {{10, 1}, {30, 1}, {41, 2}};  // minutes after 10:00, runs so far
  for (const auto& [minute, count] : passes) {
    clock = QDateTime(QDate(2026, 12, 14), QTime(10, 0), clock.timeZone()).addSecs(60 * (minute - 10));
    hz::test::awaitTask(scheduler->runMistakeTriggered());
    EXPECT_EQ(labels("mistakes").size(), count) << minute;
  }
  EXPECT_EQ(labels("mistakes").first(), QStringLiteral("做错题后触发"));
}

TEST_F(Scheduler, ForgettingRiskIsCheckedOnceADay) {
  enabled = {triggered("risk", QStringLiteral("trigger_forgetting_alert"), Json{{"threshold", 0.4}})};
  at(0, 9, 0);
  start();  // no card at risk at the first pass of the day
  stores.cards.push_back(FixtureStores::card("c", "内科学", "心衰", clock.addSecs(-3600), 2));
  pass();
  EXPECT_TRUE(labels("risk").isEmpty()) << "looked at once today already";
  at(1, 9, 0);
  pass();
  pass();
  EXPECT_EQ(labels("risk"), QStringList{"遗忘高危触发（1 张低于 40%）"});
}

}  // namespace
}  // namespace hz::automation::test
