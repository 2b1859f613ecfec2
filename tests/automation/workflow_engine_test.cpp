// The engine over fixture stores: the run's course and its guards, a run cut off and
// continued, the blocks' tables and the mends (no division by a zero daily time, notices off
// by choice, no half-written question sets, abandoned AI calls).
#include "automation/automation_fixture.h"

#include "base/async_scope.h"

#include <gtest/gtest.h>

namespace hz::automation::test {
namespace {

// Derives the category from the type's prefix, so "logic_pacing_calculator" becomes logic and a
// type without one of the three prefixes becomes learning. An empty name falls back to the id.
WorkflowNode node(const QString& id, const QString& type, Json params = Json::object(), const QString& name = {}) {
  WorkflowNode n;
  n.id = id;
  n.type = type;
  n.name = name.isEmpty() ? id : name;
  n.category = type.startsWith(QStringLiteral("trigger_"))  ? WorkflowNodeCategory::trigger
               : type.startsWith(QStringLiteral("logic_"))  ? WorkflowNodeCategory::logic
               : type.startsWith(QStringLiteral("output_")) ? WorkflowNodeCategory::output
                                                            : WorkflowNodeCategory::learning;
  n.params = std::move(params);
  return n;
}

// Wraps nodes and links as an automation that can be run. Without links the steps follow the order
// of the nodes.
extensions::ExtensionItem item(const QString& id, std::vector<WorkflowNode> nodes, std::vector<WorkflowConnection> links = {}) {
  extensions::ExtensionItem it;
  it.id = id;
  it.name = id;
  it.category = extensions::ExtensionCategory::automation;
  WorkflowDefinition d;
  d.nodes = std::move(nodes);
  d.connections = std::move(links);
  it.workflowDefinition = d;
  return it;
}

// A step whose AI never answers until released; it notes when its call is destroyed.
struct HeldAi {
  bool released = false;
  bool destroyed = false;
  int calls = 0;
  // The callable keeps a pointer to this object, so a HeldAi has to outlive the engine and any
  // call still open; the tests declare it before both.
  AiCaller caller() {
    return [this](QString prompt, std::optional<QString>) -> base::Task<QString> {
      ++calls;
      // Lives in the coroutine's frame. If the frame is destroyed while it waits in the loop
      // below, done is still false and the destructor records an abandoned call; a normal end sets
      // done first, so destroyed stays false.
      struct Mark {
        HeldAi* self;
        bool done = false;
        ~Mark() {
          if (!done) self->destroyed = true;
        }
      } mark{this};
      while (!released) {
        // Suspends instead of blocking, so the test's thread can go on and set released.
        auto pause = base::sleepFor(std::chrono::milliseconds(5));
        co_await std::move(pause);
      }
      mark.done = true;
      co_return QStringLiteral("## 要点\n") + prompt.left(10);
    };
  }
};

// Turns the engine's coroutines into plain calls for the tests. The stores, clock, preferences and
// stored runs that the tests set up and look into come from the shared fixture.
class Engine : public ::testing::Test, public EngineFixture {
 protected:
  WorkflowRunResult run(WorkflowEngine& engine, extensions::ExtensionItem it, WorkflowRunOptions o = {}) {
    return hz::test::awaitTask(engine.runWorkflow(std::move(it), std::move(o)));
  }
  // Runs one block without a graph, so anything it should take from a trigger or from earlier
  // steps has to be put in params by hand, under "_trigger" or "_previousResults".
  ActionResult step(WorkflowEngine& engine, const QString& type, Json params) {
    WorkflowActionItem s;
    s.actionId = type;
    s.params = std::move(params);
    return hz::test::awaitTask(engine.executeAction(s));
  }
};

// The lists are compared by position, so adding, dropping or moving a block breaks this test. No
// trigger type is among them, which is why a trigger in a plain action list is reported as
// unregistered in a later test.
TEST_F(Engine, RegistersTheFourteenBlocksInOrder) {
  WorkflowEngine engine(services());
  EXPECT_EQ(engine.registeredTypes(),
            (QStringList{"learning_flashcard", "learning_quiz_generate", "learning_mistake_review", "learning_case_thinker",
                         "learning_knowledge_breakdown", "logic_weakness_analyzer", "logic_forgetting_curve",
                         "logic_pacing_calculator", "logic_anomaly_detector", "logic_sprint_selector", "output_daily_todo",
                         "output_notification", "output_study_pack", "output_weekly_report"}));
}

TEST_F(Engine, StopFlowEndsTheRunAndSaysHowManyStepsAreLeft) {
  // A user active yesterday with no drop: the detector stops the run after itself.
  stores.answers.push_back({clock.addDays(-1).toMSecsSinceEpoch(), true});
  WorkflowEngine engine(services());
  QStringList started;
  WorkflowRunOptions o;
  o.onStepStart = [&](const WorkflowActionItem& s) { started << s.actionId; };
  // Six nodes give five steps, as the trigger is not one. Two of them start, which leaves the
  // three that the log reports.
  auto r = run(engine,
               item("a", {node("t", "trigger_manual"), node("p", "logic_sprint_selector"), node("d", "logic_anomaly_detector"),
                          node("x", "output_study_pack"), node("y", "output_study_pack"), node("z", "output_study_pack")}),
               std::move(o));
  EXPECT_EQ(started, (QStringList{"logic_sprint_selector", "logic_anomaly_detector"}));
  ASSERT_TRUE(r.record);
  // The stop is a log line of its own after the lines of the two steps that ran; index 1 is the
  // detector's.
  EXPECT_EQ(r.record->stepLogs.last(), QStringLiteral("⏹️ 条件不满足，后面 3 个步骤本次不运行"));
  EXPECT_TRUE(r.record->stepLogs[1].startsWith(QStringLiteral("✅ 【学情巡检】最近一次学习在 1 天前")));
  // A condition that is not met ends the run early but does not count as a failure.
  EXPECT_TRUE(r.result.isSuccess);
}

TEST_F(Engine, UnknownStepsFailAloneAndTheRunGoesOn) {
  WorkflowEngine engine(services());
  extensions::ExtensionItem it = item("legacy", {});
  // The node list is empty, so the action list is what runs. A trigger among the nodes would be
  // left out of the steps and could not show the unregistered case.
  WorkflowActionItem a, b;
  a.actionId = QStringLiteral("trigger_schedule");
  b.actionId = QStringLiteral("logic_sprint_selector");
  b.params = Json{{"daysLeft", 30}};
  it.workflowDefinition->actions = {a, b};
  auto r = run(engine, it);
  ASSERT_TRUE(r.record);
  // One failed step makes the whole result a failure, although the step after it ran and
  // succeeded.
  EXPECT_FALSE(r.result.isSuccess);
  EXPECT_EQ(r.record->stepLogs, (QStringList{"❌ 未注册动作执行器: trigger_schedule",
                                             "✅ 【冲刺分流】距考试 30 天，处于冲刺期：以真题与错题为主，薄弱章节专项突破，每周一次模拟"}));
}

// Covers the ways a run can end before its first step: no definition at all, a graph that cannot
// be ordered, and a graph with a trigger alone and no fallback actions. An ordering error reaches
// the user as the resolver's own message behind a common prefix.
TEST_F(Engine, RunsThatCannotStartStoreNothing) {
  WorkflowEngine engine(services());
  struct Case {
    extensions::ExtensionItem item;
    QString message;
  };
  extensions::ExtensionItem none;
  none.id = QStringLiteral("none");
  std::vector<Case> cases{
      {none, QStringLiteral("工作流未定义有效内容")},
      {item("dup", {node("a", "output_study_pack"), node("a", "output_study_pack")}),
       QStringLiteral("编排无法执行：存在重复节点，请修改后再运行")},
      {item("cycle", {node("a", "output_study_pack"), node("b", "output_study_pack")}, {{"a", "b"}, {"b", "a"}}),
       QStringLiteral("编排无法执行：存在循环连线，无法确定执行顺序，请移除循环")},
      {item("empty", {node("t", "trigger_manual")}), QStringLiteral("工作流未包含任何可执行组块")},
  };
  for (auto& c : cases) {
    auto r = run(engine, c.item);
    EXPECT_FALSE(r.result.isSuccess) << c.message.toStdString();
    EXPECT_EQ(r.result.message, c.message);
    EXPECT_FALSE(r.record);
  }
  // Looked at after all four cases, so a record left by any of them would be found here.
  EXPECT_TRUE(runs->records().empty());
}

TEST_F(Engine, OneAutomationRunsOnceAtATimeAcrossWindows) {
  stores.cards.push_back(FixtureStores::card("c1", "内科学", "心衰", clock.addSecs(-60), 3));
  // Two separate engine objects: the guard against a second run must not live in one engine alone,
  // or the other window could start the same automation.
  WorkflowEngine first(services());
  WorkflowEngine second(services());  // another window of the same account
  const auto it = item("same", {node("f", "learning_flashcard")});
  bool presenting = false;
  bool leave = false;
  WorkflowRunOptions o;
  // Parks the first run in its study phase until leave is set. The run still counts as running
  // then, although its steps are done.
  o.presentStudy = [&](std::shared_ptr<WorkflowStudyTask>, SaveProgress) -> base::Task<WorkflowStudyOutcome> {
    presenting = true;
    while (!leave) {
      auto pause = base::sleepFor(std::chrono::milliseconds(5));
      co_await std::move(pause);
    }
    co_return WorkflowStudyOutcome::paused;
  };
  base::AsyncScope scope;
  std::optional<WorkflowRunResult> held;
  // The lambda captures nothing on purpose: captures live in the lambda object, which is gone
  // after this statement, while the coroutine goes on. Parameters taken by value are kept in its
  // frame; those taken by reference must outlive it.
  scope.spawn([](WorkflowEngine& e, extensions::ExtensionItem i, WorkflowRunOptions opts,
                 std::optional<WorkflowRunResult>& out) -> base::Task<> {
    auto r = e.runWorkflow(std::move(i), std::move(opts));
    out = co_await std::move(r);
  }(first, it, o, held));
  ASSERT_TRUE(hz::test::waitUntil([&] { return presenting; }));
  // The engine that holds the run and the other one must both refuse, with the same text and
  // without a record.
  for (WorkflowEngine* e : {&first, &second}) {
    auto r = run(*e, it);
    EXPECT_EQ(r.result.message, WorkflowEngine::busyText());
    EXPECT_FALSE(r.record);
  }
  // Lets the first run end. It ends as paused, so its card task stays pending although the run
  // itself is over.
  leave = true;
  ASSERT_TRUE(hz::test::waitUntil([&] { return held.has_value(); }));
  EXPECT_TRUE(held->record->hasPendingStudy());
  EXPECT_TRUE(run(second, it).record) << "the lock is released when the run ends";
}

TEST_F(Engine, ARunCutOffMidStepIsContinuedFromItsRecord) {
  stores.cards.push_back(FixtureStores::card("c1", "内科学", "心衰", clock.addSecs(-60), 3));
  HeldAi ai;
  WorkflowEngine engine(services(ai.caller()));
  // The node ids come back in the task ids checked below: f gives "f_cards", k "k_content" and s
  // "s_content". The trigger is not a step, so f is step 0, k step 1 and s step 2.
  const auto it = item("resume", {node("t", "trigger_manual"), node("f", "learning_flashcard"),
                                  node("k", "learning_knowledge_breakdown", Json{{"topic", "心衰"}}), node("s", "output_study_pack")},
                      {{"t", "f"}, {"f", "k"}, {"k", "s"}});
  {
    base::AsyncScope window;
    window.spawn([](WorkflowEngine& e, extensions::ExtensionItem i) -> base::Task<> {
      auto r = e.runWorkflow(std::move(i), {});
      co_await std::move(r);
    }(engine, it));
    // A first AI call means that the flashcard step is over and the run now waits inside the
    // breakdown step.
    ASSERT_TRUE(hz::test::waitUntil([&] { return ai.calls == 1; }));
    // The window closes while the AI is still writing.
  }
  EXPECT_TRUE(ai.destroyed) << "closing the scope abandons the AI call";
  EXPECT_FALSE(engine.isRunning(QStringLiteral("resume")));
  // Index 1 points at the breakdown step: f was recorded as done, and k was cut off before it
  // could be. Continuing therefore starts with k.
  ASSERT_TRUE(hz::test::waitUntil([&] { return !runs->records().empty() && runs->records().front()->nextActionIndex == 1; }));
  auto stored = runs->records().front();
  EXPECT_FALSE(stored->preparationFinished);
  // The cards prepared by f are already in the record as an open task, before the other steps have
  // run.
  EXPECT_TRUE(stored->hasPendingStudy());

  ai.released = true;
  // Remembered so that a read of the stores during the continued run would show as a difference.
  const int cardReads = stores.calls;
  QStringList started;
  QStringList shown;
  WorkflowRunOptions o;
  o.resumeFrom = stored;
  o.onStepStart = [&](const WorkflowActionItem& s) { started << s.actionId; };
  o.presentStudy = [&](std::shared_ptr<WorkflowStudyTask> task, SaveProgress save) -> base::Task<WorkflowStudyOutcome> {
    shown << task->id;
    // The task is shared with the run, so the finished card is noted on it directly. The save is
    // awaited before the outcome is returned, as it would be when a student stops partway.
    task->completedIds << QStringLiteral("c1");
    auto saving = save();
    co_await std::move(saving);
    co_return WorkflowStudyOutcome::completed;
  };
  auto r = run(engine, it, std::move(o));
  EXPECT_EQ(started, (QStringList{"learning_knowledge_breakdown", "output_study_pack"}));
  EXPECT_EQ(stores.calls, cardReads) << "the finished step is not run again";
  // The continued run prepares two steps but presents the tasks of all three, since the cards from
  // before the cut were not yet studied.
  EXPECT_EQ(shown, (QStringList{"f_cards", "k_content", "s_content"}));
  ASSERT_TRUE(r.record);
  // The continued run keeps the record's id, so the store replaces its entry and still holds one
  // record.
  EXPECT_EQ(r.record->id, stored->id);
  EXPECT_FALSE(r.record->hasPendingStudy());
  EXPECT_EQ(runs->records().size(), 1u);
  // Finishing the cards also marks the result of the step that made them, here step 0.
  EXPECT_EQ(r.record->actionResults[0].field("_studyCompleted"), Json(true));
}

TEST_F(Engine, LeavingTheFirstTaskLeavesTheRestPendingAndTodoShowsOnlyAlone) {
  stores.cards.push_back(FixtureStores::card("c1", "内科学", "心衰", clock.addSecs(-60), 3));
  WorkflowEngine engine(services());
  QStringList shown;
  // Makes a presenter that notes the task and ends with the given outcome. The outcome is captured
  // by value because it is a parameter of the outer lambda, gone by the time the engine calls the
  // inner one.
  auto present = [&](WorkflowStudyOutcome outcome) {
    return [&shown, outcome](std::shared_ptr<WorkflowStudyTask> t, SaveProgress) -> base::Task<WorkflowStudyOutcome> {
      shown << t->id;
      co_return outcome;
    };
  };
  WorkflowRunOptions o;
  o.presentStudy = present(WorkflowStudyOutcome::paused);
  auto r = run(engine, item("p", {node("f", "learning_flashcard"), node("s", "logic_sprint_selector", Json{{"daysLeft", 5}}),
                                  node("todo", "output_daily_todo")}),
               o);
  // A paused first task ends the presenting: nothing after it is shown or marked as done.
  EXPECT_EQ(shown, QStringList{"f_cards"});
  for (const auto& t : r.record->studyTasks) EXPECT_FALSE(t->completed) << t->id.toStdString();
  EXPECT_TRUE(r.record->hasPendingStudy());

  // A run whose only task is the to-do list shows it, and clears the day's list when done.
  shown.clear();
  WorkflowRunOptions alone;
  alone.presentStudy = present(WorkflowStudyOutcome::completed);
  // The sprint block brings no task to study, which leaves the to-do list as the one thing to
  // show.
  auto r2 = run(engine, item("q", {node("s", "logic_sprint_selector", Json{{"daysLeft", 5}}), node("todo", "output_daily_todo")}),
                alone);
  EXPECT_EQ(shown, QStringList{"todo_content"});
  EXPECT_FALSE(prefs->containsKey(WorkflowEngine::todayTodoKey()));

  // With other tasks the to-do content is marked done without being shown.
  shown.clear();
  auto r3 = run(engine, item("r", {node("f", "learning_flashcard"), node("todo", "output_daily_todo")}), alone);
  EXPECT_EQ(shown, QStringList{"f_cards"});
  // The to-do task has to be marked done without being shown, or this record would stay pending
  // and be offered for continuing.
  EXPECT_FALSE(r3.record->hasPendingStudy());
}

TEST_F(Engine, TriggerContextCountsCalendarDays) {
  WorkflowDefinition d;
  d.nodes = {node("t", "trigger_countdown", Json{{"examDate", "2026-12-20"}, {"subject", "儿科学"}})};
  // Calendar days from the 15th to the 20th make 5. The day after the exam gives -1; the count is
  // not cut off at zero.
  EXPECT_EQ(WorkflowEngine::triggerContextOf(d, QDate(2026, 12, 15))["daysLeft"], 5);
  EXPECT_EQ(WorkflowEngine::triggerContextOf(d, QDate(2026, 12, 21))["daysLeft"], -1);
  // Across the spring change of a daylight-saving zone the count stays whole.
  d.nodes[0].params["examDate"] = "2026-03-30T09:00:00";
  // Dates are subtracted, 30 - 28 = 2, and the 09:00 is ignored. Counting hours would go wrong
  // where the clocks change on the 29th: 47 hours between the two midnights hold one whole day.
  EXPECT_EQ(WorkflowEngine::triggerContextOf(d, QDate(2026, 3, 28))["daysLeft"], 2);
  // Without an exam date the given number of days passes through as it is. The parameters are
  // replaced as a whole, so the subject is gone from the context too.
  d.nodes[0].params = Json{{"daysLeft", 3}};
  EXPECT_EQ(WorkflowEngine::triggerContextOf(d, QDate(2026, 3, 28)), (Json{{"type", "trigger_countdown"}, {"daysLeft", 3}}));
}

TEST_F(Engine, PacingTable) {
  WorkflowEngine engine(services());
  // Cards stamped with exactly the clock's time already count as due.
  for (int i = 0; i < 30; ++i) stores.cards.push_back(FixtureStores::card(QString::number(i), "内科学", "点", clock, 1));
  for (int i = 0; i < 20; ++i) stores.wrong.push_back({FixtureStores::question(QString::number(i), "内科学", "点"), 0});
  struct Case {
    Json minutes;
    bool success;
    QString message;
  };
  // The expected 70 minutes fit one minute a card and two a wrong question: 30 + 40. Against 60
  // minutes a day that needs two days, rounded up; a plan of exactly 70 still counts as enough.
  // The text value fails under the general prefix for errors, not the one the block uses for a
  // time of zero or less.
  const Case cases[] = {
      {60, true, "【动态配额】到期闪卡 30 张、错题 20 道，预计需要约 70 分钟，超出每日 60 分钟计划，建议分 2 天完成"},
      {70, true, "【动态配额】到期闪卡 30 张、错题 20 道，预计需要约 70 分钟，在每日 70 分钟计划内"},
      // No time a day: a failed step with a reason, never a division by zero.
      {0, false, "学习配额计算异常: 每日学习时间必须大于 0 分钟（当前为 0）"},
      {-15, false, "学习配额计算异常: 每日学习时间必须大于 0 分钟（当前为 -15）"},
      {"一小时", false, "执行异常: 参数 dailyTimeMinutes 不是数字"},
  };
  for (const Case& c : cases) {
    const ActionResult r = step(engine, QStringLiteral("logic_pacing_calculator"), Json{{"dailyTimeMinutes", c.minutes}});
    EXPECT_EQ(r.isSuccess, c.success) << c.minutes.dump();
    EXPECT_EQ(r.message, c.message);
  }
}

TEST_F(Engine, SprintStagesByDaysLeft) {
  WorkflowEngine engine(services());
  // A day before the exam, the exam day and days after it share one stage, so a negative count
  // needs no case of its own. 30 and 31 stand on either side of one border.
  const std::pair<int, const char*> cases[] = {{-2, "考前一天"}, {0, "考前一天"}, {1, "考前一天"}, {3, "考前三天"},
                                               {7, "考前一周"}, {30, "冲刺期"},  {31, "强化期"},  {91, "基础期"}};
  for (const auto& [days, stage] : cases) {
    // The block has its own 500 days as well, and the trigger's count must win over it.
    const ActionResult r = step(engine, QStringLiteral("logic_sprint_selector"),
                                Json{{"_trigger", Json{{"daysLeft", days}}}, {"daysLeft", 500}});
    EXPECT_EQ(base::jsonString(r.data, "stage"), QString::fromUtf8(stage)) << days;
  }
  // From the block's own exam date: whole days to its midnight, plus one.
  const ActionResult own = step(engine, QStringLiteral("logic_sprint_selector"), Json{{"examDate", "2026-12-18"}});
  // The fixture's clock stands at 07:30 on the 15th. Midnight of the 18th is 2 days and 16.5 hours
  // away, so 2 whole days plus one give 3.
  EXPECT_EQ(own.data["daysLeft"], 3);
  // With neither a date nor a count of days the block explains what to fill in and does not guess
  // a stage.
  EXPECT_EQ(step(engine, QStringLiteral("logic_sprint_selector"), Json::object()).message,
            QStringLiteral("【冲刺分流】没有设置考试日期，无法判断备考阶段（可在「考试倒计时触发器」里填写）"));
}

TEST_F(Engine, MistakeReviewPicksByCalendarStage) {
  WorkflowEngine engine(services());
  // Returns as many questions as it is asked for, so the number generated shows how many the block
  // requested.
  QuizCaller quiz = [](QString, int count, QString, QString) -> base::Task<std::vector<Json>> {
    std::vector<Json> out;
    for (int i = 0; i < count; ++i)
      out.push_back(Json{{"question", "变式" + std::to_string(i)}, {"options", Json::array({"甲", "乙"})}, {"answer", "A"}});
    co_return out;
  };
  WorkflowEngine withAi(services({}, quiz));
  // Only eight and a half hours before the clock's 07:30, yet it counts as one day ago: stages go
  // by calendar date, not by hours passed.
  const QDateTime yesterdayEvening(clock.date().addDays(-1), QTime(23, 0), clock.timeZone());
  stores.wrong = {{FixtureStores::question("five", "内科学", "五天前"), clock.addDays(-5).toMSecsSinceEpoch()},
                  {FixtureStores::question("y", "内科学", "昨晚"), yesterdayEvening.toMSecsSinceEpoch()},
                  {FixtureStores::question("three", "外科学", "三天前"), clock.addDays(-3).toMSecsSinceEpoch()}};
  // Of the three, one day and three days ago fall on a stage, and five days ago falls on none. The
  // count of 40 is therefore just an upper limit.
  const ActionResult r = step(withAi, QStringLiteral("learning_mistake_review"), Json{{"count", 40}});
  EXPECT_EQ(r.message, QStringLiteral("【错题追踪】调出 2 道 [全部科目] 到点复习的错题（Day 1 原题再测 1 道、Day 3 变式题 1 道）；变式题 4 道已存入题库"));
  // Two wrong questions and four variants made from them.
  ASSERT_EQ(r.field("studyQuestions").size(), 6u);
  EXPECT_EQ(r.field("studyQuestions")[0]["id"], "y") << "the wrong questions replay under their own ids first";
  EXPECT_EQ(r.field("generatedCount"), 4);
  // A fixed stage looks for its own day alone. The questions are one, three and five days old, so
  // day 7 finds none.
  const ActionResult fixed = step(engine, QStringLiteral("learning_mistake_review"), Json{{"stage", "day7_case"}, {"count", 0}});
  EXPECT_EQ(fixed.message, QStringLiteral("【错题追踪】[全部科目] 没有Day 7 病例化该复习的错题"));
  // A variant the AI could not make is not said to be saved, and the log says why.
  QuizCaller refused = [](QString, int, QString, QString) -> base::Task<std::vector<Json>> {
    throw std::runtime_error("AI 数据授权未开启");
    // Not reached, but a co_return makes the lambda a coroutine, so the error comes out when the
    // task is awaited and not at the call itself.
    co_return std::vector<Json>{};
  };
  WorkflowEngine withoutAi(services({}, refused));
  const ActionResult r2 = step(withoutAi, QStringLiteral("learning_mistake_review"), Json{{"stage", "day3_variant"}});
  EXPECT_EQ(r2.message, QStringLiteral("【错题追踪】调出 1 道 [全部科目] 到点复习的错题（Day 3 变式题 1 道）；变式题未生成（AI 出题失败：AI 数据授权未开启）"));
  EXPECT_EQ(r2.field("studyQuestions").size(), 1u) << "the wrong question itself is still gone over";
}

TEST_F(Engine, APartlyWrittenQuestionSetIsRemoved) {
  QuizCaller quiz = [](QString, int, QString, QString) -> base::Task<std::vector<Json>> {
    std::vector<Json> out;
    for (int i = 0; i < 3; ++i)
      out.push_back(Json{{"question", "题" + std::to_string(i)},
                         {"options", Json::array({Json{{"label", "A"}, {"text", "甲"}}, Json{{"label", "B"}, {"text", "乙"}}})}});
    // Goes in second place with a single option, so that the block has to skip an element in the
    // middle of the reply.
    out.insert(out.begin() + 1, Json{{"question", "只有一个选项"}, {"options", Json::array({"甲"})}});
    co_return out;
  };
  WorkflowEngine engine(services({}, quiz));
  stores.failSavingAt = 1;
  const ActionResult failed = step(engine, QStringLiteral("learning_quiz_generate"), Json{{"subject", "内科学"}});
  EXPECT_FALSE(failed.isSuccess);
  EXPECT_EQ(failed.message, QStringLiteral("【题目生成】题目写入题库失败：disk I/O error"));
  // The message is not enough: the set and any questions written before the error have to be taken
  // out again, or the question bank would show a set that is not whole.
  EXPECT_TRUE(stores.sets.empty());
  EXPECT_TRUE(stores.questions.empty());

  // Turns the planned failure off, so the same engine can save the same questions.
  stores.failSavingAt = -1;
  const ActionResult saved = step(engine, QStringLiteral("learning_quiz_generate"), Json{{"subject", "内科学"}});
  EXPECT_EQ(saved.message, QStringLiteral("【题目生成】AI 生成 3 道 [内科学] A1单选题，已存入题库「自动化出题」"));
  ASSERT_EQ(stores.questions.size(), 3u);
  // The reply holds four elements, with the bad one at index 1. The second question saved was
  // therefore at index 2, and its id ends in "_2", not "_1".
  EXPECT_TRUE(QString::fromStdString(stores.questions[1]["id"]).endsWith(QStringLiteral("_2"))) << "skipped elements keep their places";
  ASSERT_EQ(stores.sets.size(), 1u);
  // The name counts the three questions that were kept, not the four returned.
  EXPECT_EQ(stores.sets.begin()->second["name"], "自动化出题：内科学 A1单选题 (3道)");
}

TEST_F(Engine, AnAiCallThatTimesOutIsAbandoned) {
  HeldAi ai;
  WorkflowServices s = services(ai.caller());
  // The held AI is not released in this test, so this limit is the one thing that can end the
  // call.
  s.aiTimeout = std::chrono::milliseconds(30);
  WorkflowEngine engine(s);
  const ActionResult r = step(engine, QStringLiteral("learning_knowledge_breakdown"), Json{{"topic", "心衰"}});
  EXPECT_FALSE(r.isSuccess);
  EXPECT_TRUE(r.message.startsWith(QStringLiteral("【知识拆解】AI 生成失败：AI 在"))) << r.message.toStdString();
  // Giving up has to destroy the waiting coroutine too, not just stop looking at its answer.
  EXPECT_TRUE(ai.destroyed);
  // An answer of nothing but white space is treated as no answer and must not become an empty
  // study text.
  AiCaller blank = [](QString, std::optional<QString>) -> base::Task<QString> { co_return QStringLiteral(" \n "); };
  WorkflowEngine empty(services(blank));
  EXPECT_EQ(step(empty, QStringLiteral("learning_knowledge_breakdown"), Json{{"topic", "心衰"}}).message,
            QStringLiteral("【知识拆解】AI 生成失败：AI 没有返回内容"));
}

TEST_F(Engine, NoticesOffByChoiceDoNotFailTheRun) {
  WorkflowEngine engine(services());
  // With this nickname the greeting loses its form of address: "早安医学生！" in the node comes out as
  // "早安！".
  prefs->setString(QStringLiteral("userNickname"), QStringLiteral("User"));
  const auto it = item("n", {node("s", "logic_sprint_selector", Json{{"daysLeft", 5}}),
                             node("n", "output_notification", Json{{"title", "早安医学生！今日晨测已准备好"}})});
  struct Case {
    NoticeOutcome outcome;
    bool success;
    QString log;
  };
  const Case cases[] = {
      {NoticeOutcome::shown, true, "✅ 【系统通知】已推送通知：\"早安！今日晨测已准备好\""},
      {NoticeOutcome::offByChoice, true, "✅ 【系统通知】未发出：已在设置中关闭通知"},
      // No notification service on this computer: the run is not at fault, nor the user's setting.
      {NoticeOutcome::unavailable, true, "✅ 【系统通知】未弹出：这台电脑的桌面通知服务没有响应，提醒内容已记在本次运行记录里"},
  };
  for (const Case& c : cases) {
    // The engine is built once, so the outcome has to be read when a notice is sent, not when the
    // services are put together.
    noticeOutcome = c.outcome;
    auto r = run(engine, it);
    EXPECT_EQ(r.result.isSuccess, c.success);
    EXPECT_EQ(r.record->stepLogs.last(), c.log);
  }
  // The text after the bar comes from the sprint step before it: the notice passes on the result
  // of the earlier step, here for 5 days left.
  EXPECT_EQ(notices.first(), QStringLiteral("早安！今日晨测已准备好 | 距考试 5 天，处于考前一周：重点补齐漏洞：过一遍错题、薄弱章节和遗忘高危卡片，保证作息"));
  // Prepared ahead: stored for its time, nothing shown now.
  notices.clear();
  WorkflowRunOptions o;
  // 300 seconds after the clock's 07:30 gives the 07:35 in the log below.
  o.triggerExtras = Json{{"deliverAt", clock.addSecs(300).toMSecsSinceEpoch()}};
  auto r = run(engine, it, o);
  EXPECT_TRUE(notices.isEmpty());
  EXPECT_EQ(r.record->stepLogs.last(), QStringLiteral("✅ 【系统通知】内容已备好，07:35 准时推送：\"早安！今日晨测已准备好\""));
  EXPECT_TRUE(prefs->containsKey(WorkflowEngine::preparedNoticeKey(QStringLiteral("n"))));
}

TEST_F(Engine, TodoAfterPacingOnlyUsesItsFigures) {
  WorkflowEngine engine(services());
  // The stores are empty in this test, so 12, 4 and 20 can reach the list only through this
  // earlier result. It is passed as JSON, the way the block reads it.
  ActionResult pacing;
  pacing.isSuccess = true;
  pacing.data = Json{{"dueCards", 12}, {"wrongTotal", 4}, {"estimatedMinutes", 20}};
  const ActionResult r = step(engine, QStringLiteral("output_daily_todo"),
                              Json{{"_previousResults", Json::array({pacing.toJson()})}, {"targetScope", "今日"}});
  EXPECT_EQ(r.data["todoItems"], Json::array({"复习 12 张到期闪卡", "重做 4 道错题", "预计学习用时约 20 分钟，按可用时间分配"}));
  // The title joins the scope from the parameters with the clock's date.
  EXPECT_EQ(r.output->title, QStringLiteral("今日（2026-12-15）"));
}

TEST_F(Engine, CaseLayoutProblems) {
  const QString good = QStringLiteral(
      "## 病例：男，45岁，教师\n**主诉**：胸痛3天，加重2小时。\n**现病史**：…\n**一般情况**：…\n**既往史**：…\n**家族史**：…\n**个人史**：…");
  // The chief complaint ends with a time, and the full stop after it does no harm. The order of
  // the sections here is the one the check expects.
  EXPECT_TRUE(caseFormatProblems(good).isEmpty());
  const QString two = good + QStringLiteral("\n### 病例 2：女\n**主诉**：反复咳嗽\n**现病史**：…\n**既往史**：…\n**一般情况**：…\n**家族史**：…\n**个人史**：…");
  // The first case is sound and adds nothing. The second has a complaint without a time and two
  // sections the wrong way round; each problem names its case by the number in the heading.
  EXPECT_EQ(caseFormatProblems(two), (QStringList{"病例 2 主诉「反复咳嗽」没有以时间结尾（时间要放在最后）", "病例 2「既往史」应在「一般情况」之后"}));
  // This complaint does end with a time and fails on length alone: 19 characters of symptoms and
  // the two of "3天" make 21. Just the first problem is compared, as the text has no other
  // sections, and without a heading the case has no number.
  EXPECT_EQ(caseFormatProblems(QStringLiteral("**主诉**：发热伴咳嗽咳痰胸闷气促乏力纳差盗汗消瘦3天"))[0],
            QStringLiteral("病例 主诉「发热伴咳嗽咳痰胸闷气促乏力纳差盗汗消瘦3天」有 21 个字，超过 20 字"));
}

// A case that still breaks the layout after its two rewrites is a failed generation: no case
// with the repair requests in it is handed to the student.
TEST_F(Engine, ACaseThatFailsItsChecksThreeTimesIsAFailedGeneration) {
  int calls = 0;
  AiCaller sloppy = [&calls](QString, std::optional<QString>) -> base::Task<QString> {
    ++calls;
    // Gives the same broken case each time, so asking again cannot help: the complaint has no time
    // and the later sections are absent.
    co_return QStringLiteral("### 病例 1：男\n**主诉**：反复咳嗽\n**现病史**：…");
  };
  WorkflowEngine engine(services(sloppy));
  const ActionResult r = step(engine, QStringLiteral("learning_case_thinker"), Json{{"department", "呼吸内科"}});
  // The first attempt and its two rewrites; a fourth call would mean that the limit does not hold.
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(r.isSuccess);
  EXPECT_TRUE(r.message.startsWith(QStringLiteral("【病例思考】AI 生成失败：三次生成的病例都不符合病历书写格式"))) << r.message.toStdString();
  EXPECT_FALSE(r.output.has_value()) << "no case is shown";
}

}  // namespace
}  // namespace hz::automation::test
