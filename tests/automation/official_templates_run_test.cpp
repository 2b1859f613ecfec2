// The twelve official automations run end to end over fixture stores, with the AI through the
// gateway against the stand-in's fixed answers: each one's steps in order, each step's outcome.
#include "ai/ai_stand_in.h"
#include "automation/automation_fixture.h"
#include "automation/core/official_automations.h"

#include <gtest/gtest.h>

namespace hz::automation::test {
namespace {

class OfficialRuns : public ai::test::AiStandIn, public EngineFixture {
 protected:
  std::unique_ptr<ai::MedicalAiParserService> gateway;
  QStringList systems;  // the system prompt of each free-text AI call

  void SetUp() override {
    AiStandIn::SetUp();
    gateway = std::make_unique<ai::MedicalAiParserService>(gatewayDeps());
    // A learner last active five days ago, with due cards and wrong answers at several stages.
    for (int i = 0; i < 4; ++i)
      stores.cards.push_back(FixtureStores::card(QStringLiteral("c%1").arg(i), QStringLiteral("内科学"),
                                                 QStringLiteral("心衰%1").arg(i), clock.addSecs(-3600 * (i + 1)), 2, 0));
    // Ages in days of the four wrong answers. Those of 1, 3 and 7 days are due for review and the
    // one of 20 days is not, which gives the 3 checked in daily_review.
    const int days[] = {1, 3, 7, 20};
    for (int i = 0; i < 4; ++i)
      stores.wrong.push_back({FixtureStores::question(QStringLiteral("w%1").arg(i), QStringLiteral("儿科学"),
                                                      QStringLiteral("肺炎%1").arg(i)),
                              clock.addDays(-days[i]).toMSecsSinceEpoch()});
    stores.answers.push_back({clock.addDays(-5).toMSecsSinceEpoch(), false});
  }

  // Wraps the gateway in the two callables the engine expects. Both lambdas are coroutines: their
  // by-value parameters live in the coroutine frame across the await, but the captured this lives
  // in the closure, so the services must outlive any running call.
  WorkflowServices aiServices() {
    AiCaller ai = [this](QString prompt, std::optional<QString> system) -> base::Task<QString> {
      // Recorded before the prompt is moved into the gateway call below, after which system no
      // longer holds it. A call without a system prompt is noted as an empty string.
      systems << system.value_or(QString());
      ai::AiCallOptions options;
      options.temperature = 0.5;
      auto call = gateway->callAi(std::move(prompt), std::move(system), options);
      QString reply = co_await std::move(call);
      co_return reply;
    };
    QuizCaller quiz = [this](QString content, int count, QString customPrompt, QString nodeTitle)
        -> base::Task<std::vector<Json>> {
      // The argument order differs between the two sides: the engine passes the title last and the
      // gateway takes it first. All but the count are strings, so a swap would still compile.
      auto call = gateway->generateQuizQuestions(std::move(nodeTitle), std::move(content), count, std::move(customPrompt));
      std::vector<Json> questions = co_await std::move(call);
      co_return questions;
    };
    return services(ai, quiz);
  }
};

TEST_F(OfficialRuns, EachTemplateRunsItsStepsInOrder) {
  // Lists action types, not node ids, keyed by the template id without its common prefix. Being a
  // map, it does not depend on the order of the templates.
  const std::map<QString, QStringList> expected{
      {"daily_review", {"learning_flashcard", "learning_mistake_review", "learning_case_thinker", "output_daily_todo", "output_notification"}},
      {"exam_countdown", {"logic_pacing_calculator", "learning_quiz_generate", "learning_mistake_review", "output_daily_todo"}},
      {"weekly_report", {"logic_weakness_analyzer", "output_weekly_report", "output_notification"}},
      {"mistake_tracking", {"learning_mistake_review", "learning_case_thinker", "output_study_pack"}},
      {"forgetting_alert", {"logic_forgetting_curve", "learning_flashcard", "output_notification"}},
      {"course_catchup", {"logic_pacing_calculator", "learning_knowledge_breakdown", "output_daily_todo"}},
      {"morning_quiz", {"learning_quiz_generate", "learning_flashcard", "learning_case_thinker", "output_study_pack", "output_notification"}},
      {"clerkship_prestudy", {"learning_knowledge_breakdown", "learning_case_thinker", "output_study_pack", "output_notification"}},
      {"daily_planner", {"logic_pacing_calculator", "output_daily_todo"}},
      {"weakness_reinforce", {"logic_weakness_analyzer", "learning_quiz_generate", "learning_case_thinker", "output_study_pack"}},
      {"exam_sprint", {"logic_sprint_selector", "learning_mistake_review", "learning_knowledge_breakdown", "output_study_pack"}},
      {"anomaly_alert", {"logic_anomaly_detector", "learning_flashcard", "output_notification"}},
  };
  // One engine and one set of stores serve all the templates, so what an earlier run stored is
  // still there for the later ones.
  WorkflowEngine engine(aiServices());
  ASSERT_EQ(OfficialAutomations::all().size(), expected.size());
  for (const extensions::ExtensionItem& official : OfficialAutomations::all()) {
    const QString key = official.id.mid(QStringLiteral("official.automation.").size());
    SCOPED_TRACE(key.toStdString());
    QStringList started;
    std::vector<ActionResult> results;
    WorkflowRunOptions o;
    o.triggerLabel = QStringLiteral("测试");
    // Both callbacks write to locals of this loop pass by reference, which holds because the run
    // is awaited before the pass ends. The options are moved into the run, so each template needs
    // new ones.
    o.onStepStart = [&](const WorkflowActionItem& s) { started << s.actionId; };
    o.onStepDone = [&](const WorkflowActionItem&, const ActionResult& r) { results.push_back(r); };
    // Without this the prompt count below would include calls made by earlier templates.
    systems.clear();
    auto r = hz::test::awaitTask(engine.runWorkflow(official, std::move(o)), 60000);
    EXPECT_EQ(started, expected.at(key));
    for (const ActionResult& step : results) EXPECT_TRUE(step.isSuccess) << step.message.toStdString();
    // The record is dereferenced next, so a run without one must end the test here.
    ASSERT_TRUE(r.record);
    EXPECT_TRUE(r.record->preparationFinished);
    EXPECT_EQ(r.record->triggerLabel, QStringLiteral("测试"));
    if (key == QStringLiteral("daily_review")) {
      // The stand-in writes its demonstration case in the asked layout: no rewrite is needed.
      EXPECT_EQ(systems.count(QStringLiteral("你是医学院的临床带教老师，按住院病历书写规范写病例，用病例训练学生的临床思维。")), 1);
      // Results arrive in step order: index 0 is the flashcard step, which finds the four cards
      // that fell due one to four hours ago, and index 1 is the review of wrong answers.
      EXPECT_EQ(results[0].field("count"), 4);
      EXPECT_EQ(results[1].field("wrongCount"), 3) << "the Day 1, 3 and 7 answers; the one of 20 days ago is not due";
    }
    if (key == QStringLiteral("exam_countdown")) {
      // Index 1 is the quiz step here. A collection id and stored questions together show that the
      // generated quiz was saved and not merely returned.
      EXPECT_TRUE(results[1].field("collectionId").is_string());
      EXPECT_FALSE(stores.questions.empty());
    }
  }
  // Each run leaves one record, so twelve templates give twelve.
  EXPECT_EQ(runs->records().size(), expected.size());
}

}  // namespace
}  // namespace hz::automation::test
