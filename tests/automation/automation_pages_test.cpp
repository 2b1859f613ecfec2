// The automation pages driven offscreen: a run in front of the user with its card, question
// and reading tasks, stopping and continuing it, and what the run history and a run's detail
// show afterwards.
#include "automation/automation_fixture.h"
#include "automation/area/automation_area.h"
#include "automation/ui/automation_run_pages.h"
#include "automation/ui/automation_widgets.h"
#include "automation/ui/study_session_pages.h"
#include "engine/command_registry.h"
#include "engine/ui/navigator.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/core/kit_style.h"
#include "kit/kit_test_host.h"
#include "kit/ui/widget_style.h"
#include "support/pixel_contrast.h"
#include "support/test_env.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hz::automation::test {
namespace {

using ui::RecordPtr;

// The id is what the connections refer to, and the type is what a session reports as a step's
// actionId, so a swap of these two strings compiles but breaks both.
WorkflowNode node(const QString& id, const QString& type, Json params, const QString& name) {
  WorkflowNode n;
  n.id = id;
  n.type = type;
  n.name = name;
  n.params = std::move(params);
  return n;
}

// What a card review or question player opened by a task page was given.
struct OpenedPlayer {
  // Holds "cards" or "quiz", depending on which opener in deps() was called; this is not the
  // task's own kind, which is "flashcards" for cards.
  QString kind;
  QStringList ids;
  // The page's own callback. Tests call it with an item id and await the task it returns, which
  // stands for the player having saved that item.
  ui::ItemSaved saved;
  ui::BusyChanged busy;
};

class AutomationPages : public EngineFixture, public ::testing::Test {
 protected:
  engine::ui::Navigator nav;
  engine::CommandRegistry windowCommands;  // the window's registry, which the task pages take
  // Grows with each player opened during a test and is not emptied, so back() is the latest one.
  std::vector<OpenedPlayer> players;
  // Collects the prompts of custom blocks as well as follow-up questions, so a check of last()
  // belongs right after the question it is about.
  QStringList asked;
  // Given only to follow-up prompts. The AI lambda reads it at the time of the call, so a test can
  // change it after SetUp.
  QString answer = QStringLiteral("因为前负荷增加");
  bool failSaves = false;
  std::unique_ptr<WorkflowEngine> engine;

  void SetUp() override {
    nav.resize(480, 640);
    // Set before show(), so that the navigator counts as shown, with layout and current page,
    // while no window appears on the desktop.
    nav.setAttribute(Qt::WA_DontShowOnScreen);
    nav.show();
    // A plain page at the bottom of the stack. It is no task or session page, so the casts in the
    // tests give null until a real one is pushed.
    nav.push(new QWidget);
    // Card i gets a time 600 × (i + 1) seconds before the clock: c0 is 10 minutes back and c2 is
    // 30. The first test relies on this when it expects the order c2, c1, c0.
    for (int i = 0; i < 3; ++i)
      stores.cards.push_back(FixtureStores::card(QStringLiteral("c%1").arg(i), QStringLiteral("内科学"),
                                                 QStringLiteral("心衰%1").arg(i), clock.addSecs(-600 * (i + 1)), 2));
    // One caller serves two uses, told apart by "学生追问", which is in the follow-up prompts. A
    // custom block's prompt lacks it and gets the Markdown text that becomes the reading. The
    // parameters are taken by value so that they live in the coroutine's frame.
    AiCaller ai = [this](QString prompt, std::optional<QString>) -> base::Task<QString> {
      asked << prompt;
      co_return prompt.contains(QStringLiteral("学生追问")) ? answer : QStringLiteral("## 心衰要点\n- 前负荷");
    };
    // Makes exactly as many questions as asked for, so the count of 2 in node n2 leads to the two
    // questions the quiz page announces.
    QuizCaller quiz = [](QString, int count, QString, QString title) -> base::Task<std::vector<Json>> {
      std::vector<Json> out;
      for (int i = 0; i < count; ++i)
        out.push_back(Json{{"question", toStd(title + QString::number(i))},
                           {"options", Json::array({Json{{"label", "A"}, {"text", "甲"}}, Json{{"label", "B"}, {"text", "乙"}}})},
                           {"answer", "A"}});
      co_return out;
    };
    // Built last because it needs both callers. deps() hands out this pointer, so it is to be
    // called only after SetUp has run.
    engine = std::make_unique<WorkflowEngine>(services(ai, quiz));
  }

  // Builds a new set on each call, but the pointers and lambdas in it refer to the fixture, so
  // pages made with it must not be used after the fixture is gone.
  ui::StudyPageDeps deps() {
    ui::StudyPageDeps d;
    d.commands = &windowCommands;
    d.engine = engine.get();
    d.runs = runs.get();
    // Ignores the widget it is asked from and pushes onto the one navigator, which is why the
    // tests can pass nullptr when they run or resume.
    d.push = [this](QWidget*, QWidget* page) { nav.push(page); };
    // Records the call and returns no widget, so nothing is embedded and the test itself plays the
    // user through the kept callbacks. The ids are kept in the order the page passed the cards,
    // which the tests check.
    d.openCards = [this](QWidget*, std::vector<Json> cards, ui::ItemSaved saved, ui::BusyChanged busy) -> QWidget* {
      OpenedPlayer p{QStringLiteral("cards"), {}, std::move(saved), std::move(busy)};
      for (const Json& c : cards) p.ids << base::jsonString(c, "id");
      players.push_back(std::move(p));
      return nullptr;
    };
    d.openQuiz = [this](QWidget*, std::vector<Json> questions, QString, ui::ItemSaved saved, ui::BusyChanged busy) -> QWidget* {
      OpenedPlayer p{QStringLiteral("quiz"), {}, std::move(saved), std::move(busy)};
      for (const Json& q : questions) p.ids << base::jsonString(q, "id");
      players.push_back(std::move(p));
      return nullptr;
    };
    return d;
  }

  // Cards, then questions, then a reading made by a custom block.
  extensions::ExtensionItem automation() {
    extensions::ExtensionItem it;
    // Sessions are looked up by this id: it decides that a second start is refused, and isActive()
    // is asked with it.
    it.id = QStringLiteral("user.automation.morning");
    it.name = QStringLiteral("晨间复习");
    it.category = extensions::ExtensionCategory::automation;
    WorkflowDefinition d;
    // One node for each kind of task page: cards give "flashcards", generated questions give
    // "quiz", and the custom block's text gives "content".
    d.nodes = {node("n1", "learning_flashcard", Json{{"count", 3}}, "闪卡复习"),
               node("n2", "learning_quiz_generate", Json{{"count", 2}, {"topic", "心衰"}}, "出题"),
               node("n3", "custom_learning_1", Json{{"isCustom", true}, {"promptTemplate", "整理心衰要点"}}, "要点")};
    // A plain chain n1, n2, n3. The tests count on this order for the steps and for the indexes 0,
    // 1 and 2 in studyTasks.
    d.connections = {{"n1", "n2"}, {"n2", "n3"}};
    it.workflowDefinition = d;
    return it;
  }

  // Waits for any task page, not for a certain one, and gives null when the wait runs out. After
  // finish() the old page can still be current, so the tests then also wait for the next task's
  // kind.
  ui::WorkflowStudyTaskPage* shownTask() {
    hz::test::waitUntil([&] { return qobject_cast<ui::WorkflowStudyTaskPage*>(nav.currentWidget()) != nullptr; });
    return qobject_cast<ui::WorkflowStudyTaskPage*>(nav.currentWidget());
  }

  // Answers every item the task's player was opened on, as the embedded page would.
  void answerAll(ui::WorkflowStudyTaskPage* page) {
    page->openPlayer();
    // An ASSERT in a helper returns from the helper only; the calling test goes on with its own
    // checks.
    ASSERT_FALSE(players.empty());
    // A copy, so the loop does not depend on the vector's storage, which moves if another player
    // is recorded meanwhile. Each save is awaited before the next one starts.
    OpenedPlayer p = players.back();
    for (const QString& id : p.ids) hz::test::awaitTask(p.saved(id));
  }

  // Gives null before the first record exists, so callers that use the result directly must come
  // after a run has begun. The tests using it run a single automation and so look at the first
  // record only.
  RecordPtr stored() {
    auto all = runs->records();
    return all.empty() ? nullptr : all.front();
  }
};

// Walks through the run as a user would: wait for a task page, do its items, finish it, wait for
// the next kind. The spawned run ends only after the last page is finished, and the outcome is
// read then.
TEST_F(AutomationPages, ARunPresentsItsTasksAndRecordsEveryStep) {
  ui::StudySessions sessions(deps());
  QStringList steps;
  ui::WorkflowStudySessionPage::Callbacks cb;
  cb.onStepStart = [&](const WorkflowActionItem& s) { steps << s.actionId; };
  base::AsyncScope scope;
  // The outer optional is filled when the coroutine ends; the inner one is what run() gave, where
  // no value means there was no result, as for the refused second start.
  std::optional<std::optional<ActionResult>> outcome;
  // Takes everything as parameters and captures nothing: parameters are kept in the coroutine's
  // frame, while captures would stay in the lambda object. The session and the outcome are only
  // referred to, so they must outlive the coroutine.
  auto running = [](ui::StudySessions& s, extensions::ExtensionItem item, ui::WorkflowStudySessionPage::Callbacks c,
                    std::optional<std::optional<ActionResult>>* out) -> base::Task<> {
    auto r = s.run(nullptr, std::move(item), std::move(c));
    *out = co_await std::move(r);
  };
  scope.spawn(running(sessions, automation(), cb, &outcome));
  // A second start of the same automation while its page is open gives nothing at once.
  EXPECT_FALSE(hz::test::awaitTask(sessions.run(nullptr, automation())).has_value());

  auto* cards = shownTask();
  ASSERT_TRUE(cards);
  // All three steps have already started when the first task page is up, so the preparation goes
  // through the whole chain before any studying begins.
  EXPECT_EQ(steps, (QStringList{"learning_flashcard", "learning_quiz_generate", "custom_learning_1"}));
  EXPECT_EQ(cards->task().kind, QStringLiteral("flashcards"));
  // The cards are read asynchronously and the page shows a loading text until then, so the count
  // has to be waited for.
  ASSERT_TRUE(hz::test::waitUntil([&] { return cards->bodyText() == QStringLiteral("还有 3 张闪卡待复习"); }));
  EXPECT_FALSE(cards->canFinish());
  answerAll(cards);
  EXPECT_EQ(players.back().ids, (QStringList{"c2", "c1", "c0"}));
  EXPECT_EQ(cards->progressText(), QStringLiteral("已完成 3/3"));
  // Every rated card is in the stored record at once.
  EXPECT_EQ(stored()->studyTasks[0]->completedIds.size(), 3);
  ASSERT_TRUE(cards->canFinish());
  cards->finish();

  // Waits for the kind instead of just any task page, since the finished card page may still be on
  // top for a moment. From here on the pointer to it is not used again.
  ASSERT_TRUE(hz::test::waitUntil([&] { auto* p = shownTask(); return p && p->task().kind == QStringLiteral("quiz"); }));
  auto* quiz = shownTask();
  EXPECT_EQ(quiz->task().kind, QStringLiteral("quiz"));
  EXPECT_EQ(quiz->bodyText(), QStringLiteral("还有 2 道题待作答"));
  answerAll(quiz);
  EXPECT_EQ(quiz->bodyText(), QStringLiteral("本环节已作答完成，请继续下一步"));
  quiz->finish();

  ASSERT_TRUE(hz::test::waitUntil([&] { auto* p = shownTask(); return p && p->task().kind == QStringLiteral("content"); }));
  auto* reading = shownTask();
  EXPECT_EQ(reading->progressText(), QStringLiteral("阅读后可追问 AI，或继续下一环节"));
  // A reading has no items to complete, so it can be finished at once, without asking anything.
  EXPECT_TRUE(reading->canFinish());
  // The spaces around the question are there on purpose: the prompt checked below has them
  // trimmed.
  reading->questionField()->setPlainText(QStringLiteral("  为什么会水肿？ "));
  reading->ask(reading->questionField()->toPlainText());
  ASSERT_TRUE(hz::test::waitUntil([&] { return !reading->isAsking(); }));
  // The prompt is the material, the conversation so far and the question, with a blank line
  // between the parts. The conversation is still empty here, so its two separators meet and leave
  // four line breaks in a row.
  EXPECT_EQ(asked.last(), QStringLiteral("学习资料：\n## 心衰要点\n- 前负荷\n\n\n\n学生追问：为什么会水肿？"));
  EXPECT_TRUE(reading->questionField()->toPlainText().isEmpty());
  // The exchange is checked in the stored record, not on the page, so this shows that the answer
  // was saved before the reading was finished.
  ASSERT_EQ(stored()->studyTasks[2]->conversation.size(), 1u);
  EXPECT_EQ(stored()->studyTasks[2]->conversation[0].at(QStringLiteral("answer")), answer);
  reading->finish();

  ASSERT_TRUE(hz::test::waitUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value());
  EXPECT_TRUE((*outcome)->isSuccess) << (*outcome)->message.toStdString();
  EXPECT_EQ((*outcome)->data["workflowId"], "user.automation.morning");
  RecordPtr r = stored();
  ASSERT_EQ(r->studyTasks.size(), 3u);
  for (const auto& t : r->studyTasks) EXPECT_TRUE(t->completed) << t->id.toStdString();
  EXPECT_FALSE(r->hasPendingStudy());
  // Once the run has ended its id is released, so the same automation could be started again.
  EXPECT_FALSE(sessions.isActive(QStringLiteral("user.automation.morning")));
}

// Takes one record through four sittings' worth of states: stopped during preparation, resumed and
// paused inside the cards, then resumed, cards finished and paused at the questions. After each
// one the stored record is read again.
TEST_F(AutomationPages, StoppingKeepsTheRestForTheHistory) {
  ui::StudySessions sessions(deps());
  base::AsyncScope scope;
  bool ended = false;
  auto running = [](ui::StudySessions& s, extensions::ExtensionItem item, bool* done) -> base::Task<> {
    auto r = s.run(nullptr, std::move(item));
    co_await std::move(r);
    *done = true;
  };
  scope.spawn(running(sessions, automation(), &ended));
  ASSERT_TRUE(hz::test::waitUntil([&] { return qobject_cast<ui::WorkflowStudySessionPage*>(nav.currentWidget()) != nullptr; }));
  auto* session = qobject_cast<ui::WorkflowStudySessionPage*>(nav.currentWidget());
  // Stops on the session page, before any task page was shown. The preparation still completes, as
  // the three stored tasks below show; only their presentation is left out.
  session->requestStop();
  EXPECT_EQ(session->statusText(), QStringLiteral("正在保存进度并准备剩余内容…"));
  ASSERT_TRUE(hz::test::waitUntil([&] { return ended; }));
  EXPECT_FALSE(qobject_cast<ui::WorkflowStudyTaskPage*>(nav.currentWidget()));
  RecordPtr r = stored();
  ASSERT_EQ(r->studyTasks.size(), 3u);
  for (const auto& t : r->studyTasks) EXPECT_FALSE(t->completed);

  // Continued from the history: cards first; two of three rated, then paused.
  auto resume = [](ui::StudySessions& s, RecordPtr record, bool* done) -> base::Task<> {
    auto r = s.resume(nullptr, std::move(record));
    co_await std::move(r);
    *done = true;
  };
  // Reset before the spawn; otherwise the next wait would see the true left by the run before and
  // pass at once.
  ended = false;
  scope.spawn(resume(sessions, r, &ended));
  auto* cards = shownTask();
  ASSERT_TRUE(hz::test::waitUntil([&] { return cards->bodyText() == QStringLiteral("还有 3 张闪卡待复习"); }));
  cards->openPlayer();
  // Saves two of the three through the callback instead of answerAll(), which leaves c0 as the one
  // card pending.
  hz::test::awaitTask(players.back().saved(QStringLiteral("c2")));
  hz::test::awaitTask(players.back().saved(QStringLiteral("c1")));
  ASSERT_TRUE(cards->canPause());
  cards->pause();
  ASSERT_TRUE(hz::test::waitUntil([&] { return ended; }));
  r = stored();
  EXPECT_EQ(r->studyTasks[0]->completedIds, (QStringList{"c2", "c1"}));
  EXPECT_FALSE(r->studyTasks[0]->completed);

  // Again: only the card left is given to the review, with the count so far.
  ended = false;
  scope.spawn(resume(sessions, r, &ended));
  cards = shownTask();
  ASSERT_TRUE(hz::test::waitUntil([&] { return cards->bodyText() == QStringLiteral("还有 1 张闪卡待复习"); }));
  // The body counts what is left and the progress counts what is done out of all: with 2 of 3
  // cards saved, 3 − 2 = 1 remains, while the total stays 3.
  EXPECT_EQ(cards->progressText(), QStringLiteral("已完成 2/3"));
  cards->openPlayer();
  EXPECT_EQ(players.back().ids, (QStringList{"c0"}));
  hz::test::awaitTask(players.back().saved(QStringLiteral("c0")));
  cards->finish();
  // The questions come next; paused there, the reading stays pending.
  ASSERT_TRUE(hz::test::waitUntil([&] { auto* p = shownTask(); return p && p->task().kind == QStringLiteral("quiz"); }));
  // Pausing ends the whole resumed run, not just this task, so the reading behind it is not
  // presented.
  shownTask()->pause();
  ASSERT_TRUE(hz::test::waitUntil([&] { return ended; }));
  r = stored();
  EXPECT_TRUE(r->studyTasks[0]->completed);
  EXPECT_FALSE(r->studyTasks[1]->completed);
  EXPECT_FALSE(r->studyTasks[2]->completed);
}

TEST_F(AutomationPages, TaskPagesGuardTheirProgress) {
  struct Case {
    const char* what;
    QString kind;
    QStringList items;
    QStringList done;
    QString body;
    // Kept apart from the body text because the two can differ: a quiz without items shows the
    // completed text and still cannot be finished.
    bool finishable;
  };
  // The id "gone" matches none of the fixture's cards, so that task cannot be finished although c0
  // exists. The two questions are listed as done in reverse order, which shows that only
  // membership counts.
  const Case cases[] = {
      {"a deleted card", "flashcards", {"c0", "gone"}, {}, "部分闪卡已被删除，请返回后检查闪卡库。此环节未记为完成。", false},
      {"all cards rated before", "flashcards", {"c0"}, {"c0"}, "闪卡已复习完成，请继续下一步", true},
      {"all questions answered before", "quiz", {"q1", "q2"}, {"q2", "q1"}, "本环节已作答完成，请继续下一步", true},
      {"no items", "quiz", {}, {}, "本环节已作答完成，请继续下一步", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto task = std::make_shared<WorkflowStudyTask>();
    task->kind = c.kind;
    task->title = QStringLiteral("环节");
    for (const QString& id : c.items) task->items.push_back(Json{{"id", toStd(id)}});
    task->completedIds = c.done;
    int saves = 0;
    ui::WorkflowStudyTaskPage page(task, [&saves]() -> base::Task<> { ++saves; co_return; }, deps());
    // Card tasks start with a loading text, so their state is checked only after it has gone; a
    // quiz does not read cards.
    ASSERT_TRUE(hz::test::waitUntil([&] { return page.bodyText() != QStringLiteral("正在读取闪卡…"); }));
    EXPECT_EQ(page.bodyText(), c.body);
    EXPECT_EQ(page.canFinish(), c.finishable);
  }

  // A failed save leaves the item pending and tells the player; a failed finish stays open.
  auto task = std::make_shared<WorkflowStudyTask>();
  task->kind = QStringLiteral("quiz");
  task->items = {Json{{"id", "q1"}}};
  // Captured by reference, so the same page meets failing and working saves as the test flips it.
  bool fail = true;
  ui::WorkflowStudyTaskPage page(task, [&fail]() -> base::Task<> {
    if (fail) throw std::runtime_error("disk full");
    co_return;
  }, deps());
  // The save's exception reaches whoever awaits itemSaved(), which is how the player learns that
  // the answer was not kept. By then the id is no longer in completedIds, so the same item can be
  // saved again.
  EXPECT_THROW(hz::test::awaitTask(page.itemSaved(QStringLiteral("q1"))), std::runtime_error);
  EXPECT_TRUE(task->completedIds.isEmpty());
  // The busy count is back at zero after the failure too; if it stayed up, the page could be
  // neither finished nor paused.
  EXPECT_EQ(page.busy(), 0);
  fail = false;
  hz::test::awaitTask(page.itemSaved(QStringLiteral("q1")));
  EXPECT_TRUE(page.canFinish());
  // As long as the player reports itself busy, both ways of leaving are closed, even though every
  // item is done.
  page.busyChanged(true);
  EXPECT_FALSE(page.canFinish());
  EXPECT_FALSE(page.canPause());
  page.busyChanged(false);
  // Finishing saves once more. When that fails, completed is false again and the page stays
  // finishable, so the user can retry.
  fail = true;
  page.finish();
  ASSERT_TRUE(hz::test::waitUntil([&] { return !page.errorText().isEmpty(); }));
  EXPECT_EQ(page.errorText(), QStringLiteral("进度保存失败，请重试"));
  EXPECT_FALSE(task->completed);
  EXPECT_TRUE(page.canFinish());

  // A follow-up whose AI fails keeps the question and the conversation as they were.
  auto reading = std::make_shared<WorkflowStudyTask>();
  reading->kind = QStringLiteral("content");
  reading->content = QStringLiteral("资料");
  reading->conversation = {{{QStringLiteral("question"), QStringLiteral("问一")}, {QStringLiteral("answer"), QStringLiteral("答一")}}};
  // An answer of nothing but spaces counts as a failed one, so no exception is needed to reach the
  // error path.
  answer = QStringLiteral("   ");
  ui::WorkflowStudyTaskPage readingPage(reading, []() -> base::Task<> { co_return; }, deps());
  readingPage.questionField()->setPlainText(QStringLiteral("问二"));
  readingPage.ask(QStringLiteral("问二"));
  ASSERT_TRUE(hz::test::waitUntil([&] { return !readingPage.isAsking(); }));
  // Here the conversation part is filled: the earlier exchange stands between the material and the
  // new question, as a line for the question and one for the answer.
  EXPECT_EQ(asked.last(), QStringLiteral("学习资料：\n资料\n\n提问：问一\n回答：答一\n\n学生追问：问二"));
  EXPECT_EQ(readingPage.errorText(), QStringLiteral("AI 回答失败，请重试"));
  EXPECT_EQ(reading->conversation.size(), 1u);
  EXPECT_EQ(readingPage.questionField()->toPlainText(), QStringLiteral("问二"));
}

// A task page stands on the practice frame: its buttons are commands of its scope, each item
// the embedded player saved is a result of the frame's run kept in the run's record, and the
// hand-in ("完成并继续") waits for every item.
TEST_F(AutomationPages, ATaskPagesItemsAreTheFramesRunAndItsHandInWaitsForThemAll) {
  auto task = std::make_shared<WorkflowStudyTask>();
  task->kind = QStringLiteral("quiz");
  task->title = QStringLiteral("出题");
  task->items = {Json{{"id", "q1"}}, Json{{"id", "q2"}}};
  // One entry per save with the ids completed at that moment, so both the number of saves and
  // their order can be checked.
  std::vector<QStringList> kept;  // the completed items at each save
  // Left at the end, a page on no navigator deletes itself.
  QPointer<ui::WorkflowStudyTaskPage> held(new ui::WorkflowStudyTaskPage(task, [&]() -> base::Task<> {
    kept.push_back(task->completedIds);
    co_return;
  }, deps()));
  // Only good while held is not null; after the page has deleted itself, the test goes on with
  // task and kept alone.
  ui::WorkflowStudyTaskPage& page = *held;
  page.show();
  EXPECT_TRUE(page.commands().isActive());
  EXPECT_EQ(page.run().size(), 2);
  EXPECT_FALSE(page.commands().isEnabled(ui::WorkflowStudyTaskPage::kFinish));
  ASSERT_TRUE(page.commands().run(ui::WorkflowStudyTaskPage::kOpen));
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players.back().ids, (QStringList{"q1", "q2"}));
  // Saves the second item first: results are found by id, and the items may be done in any order.
  hz::test::awaitTask(players.back().saved(QStringLiteral("q2")));
  ASSERT_NE(page.run().resultOf(QStringLiteral("q2")), nullptr);
  EXPECT_EQ(page.run().gradedCount(), 1);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.back(), QStringList{"q2"});
  EXPECT_FALSE(page.commands().isEnabled(ui::WorkflowStudyTaskPage::kFinish));
  hz::test::awaitTask(players.back().saved(QStringLiteral("q1")));
  EXPECT_EQ(page.progressText(), QStringLiteral("已完成 2/2"));
  ASSERT_TRUE(page.commands().isEnabled(ui::WorkflowStudyTaskPage::kFinish));
  std::optional<WorkflowStudyOutcome> outcome;
  // Connected before the finish command runs, so the signal cannot be missed.
  QObject::connect(&page, &ui::WorkflowStudyTaskPage::ended, [&](WorkflowStudyOutcome o) { outcome = o; });
  ASSERT_TRUE(page.commands().run(ui::WorkflowStudyTaskPage::kFinish));
  ASSERT_TRUE(hz::test::waitUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(*outcome, WorkflowStudyOutcome::completed);
  EXPECT_TRUE(task->completed);
  // The page goes away some time after it reports its end, so its deletion has to be waited for.
  ASSERT_TRUE(hz::test::waitUntil([&] { return held.isNull(); }));
  // Three saves: one for q2, one for q1 and one by the finish itself. The ids stay in the order
  // they were answered, not in the order of the items.
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept.back(), (QStringList{"q2", "q1"}));

  // Items done in an earlier sitting are results of the run from the start.
  auto again = std::make_shared<WorkflowStudyTask>(*task);
  // completed marks the hand-in and completedIds the single items. Clearing only the first gives a
  // task whose items are all done but which was not yet handed in.
  again->completed = false;
  ui::WorkflowStudyTaskPage resumed(again, []() -> base::Task<> { co_return; }, deps());
  EXPECT_EQ(resumed.run().gradedCount(), 2);
  EXPECT_TRUE(resumed.canFinish());
}

// Each entry in tasks makes one study task with that completed state, so {true, false, false}
// leaves two pending. The label and step logs are the same for all records, whatever ok says.
RecordPtr record(const QString& id, const QString& name, bool ok, bool prepared, std::vector<bool> tasks, int outputs,
                 qint64 elapsedMs, const QDateTime& at) {
  auto r = std::make_shared<WorkflowExecutionRecord>();
  r->id = id;
  r->workflowId = QStringLiteral("wf.") + id;
  r->workflowName = name;
  r->executedAt = at;
  r->isSuccess = ok;
  r->preparationFinished = prepared;
  r->elapsed = std::chrono::milliseconds(elapsedMs);
  r->triggerLabel = QStringLiteral("按时触发（每天 08:00）");
  r->stepLogs = {QStringLiteral("✅ 【闪卡复习】3 张"), QStringLiteral("❌ 【出题】失败")};
  for (size_t i = 0; i < tasks.size(); ++i) {
    auto t = std::make_shared<WorkflowStudyTask>();
    t->id = QStringLiteral("t%1").arg(i);
    t->kind = QStringLiteral("content");
    t->completed = tasks[i];
    r->studyTasks.push_back(t);
  }
  for (int i = 0; i < outputs; ++i) r->outputs.push_back(WorkflowOutput{QStringLiteral("产出%1").arg(i), QStringLiteral("**要点**")});
  return r;
}

// The task page's and the run detail's buttons are the kit's: "完成并继续" with nothing done
// looks as it is, not pressable, and in the theme colour once it can be pressed.
TEST_F(AutomationPages, ButtonsThatCannotBePressedLookSoInBothThemes) {
  // Both themes are checked, since the fill and the text colour come from the theme and could pass
  // in one and fail in the other.
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    hz::kit::test::Host host(dark, QSize(480, 720));
    auto task = std::make_shared<WorkflowStudyTask>();
    task->kind = QStringLiteral("quiz");
    task->items = {Json{{"id", "q1"}}};
    auto* page = new ui::WorkflowStudyTaskPage(task, []() -> base::Task<> { co_return; }, deps(), &host);
    auto* v = new QVBoxLayout(&host);
    v->addWidget(page);
    // Lets the layout and pending events run, so that the button has its final size and state
    // before it is grabbed.
    QCoreApplication::processEvents();
    auto* finish = page->findChild<QPushButton*>(QStringLiteral("taskFinish"));
    ASSERT_NE(finish, nullptr);
    ASSERT_FALSE(finish->isEnabled());
    const QColor primary = hz::kit::styleFor(finish).colors.primary;
    // Takes a new picture on each call, because the button's state changes in between. The
    // rectangle is drawn in by 4 pixels on each side to keep the border and corners out of the
    // measurement.
    auto fillOf = [&](QWidget* w) {
      const QImage shot = host.grab().toImage();
      return hz::test::background(shot, hz::test::inWindow(w, w->rect().adjusted(4, 4, -4, -4)));
    };
    const QColor off = fillOf(finish);
    // A contrast ratio of 1 means equal colours, so 1.5 demands a visible difference between the
    // disabled fill and the theme colour.
    EXPECT_GT(hz::test::contrast(off, primary), 1.5) << "a disabled button is not in the theme colour";
    hz::test::awaitTask(page->itemSaved(QStringLiteral("q1")));
    QCoreApplication::processEvents();
    ASSERT_TRUE(finish->isEnabled());
    EXPECT_TRUE(hz::test::nearColor(fillOf(finish), primary.rgb(), 6)) << "pressable: filled with the theme colour";
    const QImage shot = host.grab().toImage();
    // 4.5 is the WCAG AA minimum for normal-sized text.
    EXPECT_GE(hz::test::textContrast(shot, hz::test::inWindow(finish, finish->rect().adjusted(4, 4, -4, -4))), 4.5);
  }
}

TEST_F(AutomationPages, HistoryAndDetailShowWhatRunsDid) {
  const QDateTime at(QDate(2026, 3, 5), QTime(8, 7));
  ui::AutomationRunHistoryPage::Deps hd;
  hd.runs = runs.get();
  hd.prefs = prefs.get();
  // The page takes "today" from the fixture's clock, not from the computer, so the fixed dates in
  // the to-do lists below keep their meaning.
  hd.now = [this] { return clock; };
  std::vector<RecordPtr> opened;
  hd.openDetail = [&](QWidget*, RecordPtr r) { opened.push_back(r); };

  // No runs: yesterday's to-do list leaves the empty text; today's shows alone.
  prefs->setString(WorkflowEngine::todayTodoKey(), QStringLiteral(R"({"date":"2026-12-14","scope":"旧","items":["a"]})"));
  {
    ui::AutomationRunHistoryPage page(hd);
    EXPECT_TRUE(page.emptyText().startsWith(QStringLiteral("还没有运行记录。\n")));
    EXPECT_FALSE(page.todoScope());
  }
  prefs->setString(WorkflowEngine::todayTodoKey(), QStringLiteral(R"({"date":"2026-12-15","items":["复习心衰","做 10 题"]})"));
  {
    ui::AutomationRunHistoryPage page(hd);
    EXPECT_TRUE(page.emptyText().isEmpty());
    // This list has no scope, so the page falls back to its general title.
    EXPECT_EQ(page.todoScope(), QStringLiteral("今日待办"));
    EXPECT_EQ(page.todoItems(), (QStringList{"复习心衰", "做 10 题"}));
    EXPECT_EQ(page.rowCount(), 0);
  }

  // Made before any record is added, so the rows below can only come from the page following the
  // store.
  ui::AutomationRunHistoryPage page(hd);
  const RecordPtr cut = record("1", "被打断", false, false, {}, 0, 40, at);
  const RecordPtr plain = record("2", "无环节", true, true, {}, 2, 12345, at);
  const RecordPtr pending = record("3", "待学习", true, true, {true, false, false}, 1, 500, at);
  for (const RecordPtr& r : {cut, plain, pending}) {
    // Each add is finished before the next begins, which fixes the order in the store.
    const QFuture<void> added = runs->add(r);
    ASSERT_TRUE(hz::test::waitUntil([&] { return added.isFinished(); }));
  }
  ASSERT_TRUE(hz::test::waitUntil([&] { return page.rowCount() == 3; }));
  struct Row {
    QString title;
    QString subtitle;
    bool ok;
  };
  const QString when = QStringLiteral("3月5日 08:07 · 按时触发（每天 08:00）");
  // All three records carry the same time, so the order shown is the reverse of the order added.
  // Parts with nothing to tell are left out, but a run whose preparation was cut off shows its
  // study part even with 0 tasks, while a finished one without tasks does not.
  const Row rows[] = {{"待学习", when + " · 待学习 2 个环节 · 1 份产出", true},
                      {"无环节", when + " · 2 份产出", true},
                      {"被打断", when + " · 待学习 0 个环节", false}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(page.rowTitle(i), rows[i].title);
    EXPECT_EQ(page.rowSubtitle(i), rows[i].subtitle);
    EXPECT_EQ(page.rowSucceeded(i), rows[i].ok);
  }
  // Two lines at most, the rest cut with an ellipsis.
  const QFont font = page.font();
  // Eighty wide characters cannot fit in two lines of 120 pixels, whatever font the page has,
  // while the single character below fits and must come back unchanged, without an ellipsis.
  const QString longLine = QString(80, QChar(0x8BB0));
  const QString cutText = ui::ElidedLabel::elided(longLine, font, 120, 2);
  EXPECT_TRUE(cutText.endsWith(QStringLiteral("…")));
  EXPECT_LT(cutText.size(), longLine.size());
  EXPECT_EQ(ui::ElidedLabel::elided(QStringLiteral("短"), font, 120, 2), QStringLiteral("短"));
  // Row 2 is the record added first, hence the id "1".
  page.openRow(2);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->id, QStringLiteral("1"));

  struct Detail {
    RecordPtr record;
    QString header;
    QString study;
    bool canContinue;
  };
  std::vector<RecordPtr> resumed;
  ui::AutomationRunDetailPage::Deps dd;
  dd.runs = runs.get();
  dd.resume = [&](QWidget*, RecordPtr r) { resumed.push_back(r); };
  // Times are shown in seconds with one decimal: 40 ms gives 0.0, 12345 ms gives 12.3 and 500 ms
  // gives 0.5. A run can be continued if its preparation was cut off or if tasks are pending; the
  // plain one has neither.
  const Detail details[] = {
      {cut, when + " · 用时 0.0 秒", "流程尚未结束，可继续准备后续学习环节", true},
      {plain, when + " · 用时 12.3 秒", "", false},
      {pending, when + " · 用时 0.5 秒", "内容已准备，还有 2 个学习环节待完成", true},
  };
  for (const Detail& d : details) {
    SCOPED_TRACE(d.record->workflowName.toStdString());
    ui::AutomationRunDetailPage detail(d.record, dd);
    EXPECT_EQ(detail.headerText(), d.header);
    EXPECT_EQ(detail.studyText(), d.study);
    EXPECT_EQ(detail.canContinue(), d.canContinue);
    EXPECT_EQ(detail.stepLines(), d.record->stepLogs);
  }

  // Finishing the last pending tasks changes the detail and the row as the store changes.
  ui::AutomationRunDetailPage detail(pending, dd);
  detail.continueStudy();
  ASSERT_EQ(resumed.size(), 1u);
  // Copying the record copies only the shared pointers to its tasks. The list is therefore emptied
  // and each task copied too; setting completed on the originals would change pending, and the
  // detail page with it, before the store is told. The id stays "3", which ties the update to the
  // open detail and the row.
  auto done = std::make_shared<WorkflowExecutionRecord>(*pending);
  done->studyTasks = {};
  for (const auto& t : pending->studyTasks) {
    auto copy = std::make_shared<WorkflowStudyTask>(*t);
    copy->completed = true;
    done->studyTasks.push_back(copy);
  }
  const QFuture<void> added = runs->add(done);
  // The store finishing its add and the page showing the change are two separate events, so both
  // are waited for.
  ASSERT_TRUE(hz::test::waitUntil([&] { return added.isFinished() && detail.studyText() == QStringLiteral("本次学习环节已全部完成"); }));
  EXPECT_FALSE(detail.canContinue());
  ASSERT_TRUE(hz::test::waitUntil([&] { return page.rowSubtitle(0) == when + QStringLiteral(" · 学习已完成 · 1 份产出"); }));
}

// The automations' clock starts where the launch argument says, with the stand-in on this
// computer only, and runs on from there; otherwise it is the computer's.
TEST(AutomationClock, ALaunchArgumentSetsItWithTheLocalBackendOnly) {
  const QDateTime set(QDate(2026, 12, 21), QTime(6, 58));
  struct Case {
    const char* name;
    QStringList arguments;
    bool loopback;
    bool fixed;
  };
  // The argument counts only if it holds a valid time and the backend is local; its place among
  // other arguments does not matter. Every other case falls back to the computer's time.
  const Case cases[] = {
      {"set", {"--automation-clock=2026-12-21T06:58:00"}, true, true},
      {"among others", {"multi_window", "--automation-clock=2026-12-21T06:58:00", "x.qmind"}, true, true},
      {"remote backend", {"--automation-clock=2026-12-21T06:58:00"}, false, false},
      {"not a time", {"--automation-clock=tomorrow"}, true, false},
      {"none", {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto clock = hz::automation::automationClock(c.arguments, c.loopback);
    // Read twice to show that the clock does not go backwards between calls.
    const QDateTime first = clock();
    const QDateTime later = clock();
    EXPECT_LE(first, later);
    if (c.fixed) {
      // A running clock has moved on a little by the time it is read, so the result must lie from
      // the set time up to a minute after it, not equal it.
      EXPECT_GE(first, set);
      EXPECT_LT(first, set.addSecs(60));
    } else {
      EXPECT_LT(std::abs(first.secsTo(QDateTime::currentDateTime())), 60);
    }
  }
}

// Writes pictures for a person to look at and compares nothing. It runs only when HZ_SHOT_DIR
// names a folder.
TEST_F(AutomationPages, ScreenshotsLightAndDark) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  const QDateTime at(QDate(2026, 3, 5), QTime(8, 7));
  prefs->setString(WorkflowEngine::todayTodoKey(), QStringLiteral(R"({"date":"2026-12-15","scope":"今日复习","items":["复习 6 张到期闪卡","重做 3 道错题"]})"));
  RecordPtr pending = record("3", "晨间复习", true, true, {true, false}, 1, 12345, at);
  // The record was made with one output, so index 0 exists. Its text is replaced with Markdown to
  // show headings, lists and bold in the detail.
  pending->outputs[0].content = QStringLiteral("## 心衰要点\n- 前负荷增加\n- **利尿剂**先行");
  for (const RecordPtr& r : {record("1", "每周报告", false, true, {}, 0, 40, at), pending}) {
    const QFuture<void> added = runs->add(r);
    hz::test::waitUntil([&] { return added.isFinished(); });
  }
  auto task = std::make_shared<WorkflowStudyTask>();
  task->kind = QStringLiteral("content");
  task->title = QStringLiteral("心衰要点");
  task->content = QStringLiteral("## 心衰要点\n- 前负荷增加\n- **利尿剂**先行");
  task->conversation = {{{QStringLiteral("question"), QStringLiteral("为什么会水肿？")}, {QStringLiteral("answer"), QStringLiteral("因为静脉压升高。")}}};
  for (bool dark : {false, true}) {
    // The page becomes a child of the host on the stack and is deleted with it at the end of each
    // call, so the callers pass a new page and never delete it.
    auto shoot = [&](QWidget* page, const char* name) {
      QWidget host;
      hz::kit::setThemeIsDark(&host, dark);
      host.setPalette(hz::kit::buildAppTheme(hz::kit::themeSeed(nullptr, dark), dark).palette());
      host.resize(480, 720);
      auto* layout = new QVBoxLayout(&host);
      layout->setContentsMargins(0, 0, 0, 0);
      page->setParent(&host);
      layout->addWidget(page);
      host.show();
      // Gives the page time to load its data and paint before the picture is taken.
      QTest::qWait(100);
      // The name is made of the page and the theme, such as automation_history_dark.png, so the
      // light and dark rounds do not overwrite each other.
      host.grab().save(out + QStringLiteral("/automation_%1_%2.png").arg(QLatin1String(name), dark ? "dark" : "light"));
    };
    ui::AutomationRunHistoryPage::Deps hd;
    hd.runs = runs.get();
    hd.prefs = prefs.get();
    hd.now = [this] { return clock; };
    shoot(new ui::AutomationRunHistoryPage(hd), "history");
    ui::AutomationRunDetailPage::Deps dd;
    dd.runs = runs.get();
    shoot(new ui::AutomationRunDetailPage(pending, dd), "detail");
    shoot(new ui::WorkflowStudyTaskPage(task, []() -> base::Task<> { co_return; }, deps()), "reading");
    shoot(new ui::WorkflowStudySessionPage(automation(), nullptr, {}, deps()), "session");
  }
}

}  // namespace
}  // namespace hz::automation::test
