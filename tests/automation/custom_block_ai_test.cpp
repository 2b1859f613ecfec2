// Custom blocks drafted by the stand-in's AI from a sentence, saved, and run inside an
// automation on the learner's due cards and wrong answers.
#include "ai/ai_stand_in.h"
#include "automation/automation_fixture.h"
#include "automation/core/custom_block.h"

#include <gtest/gtest.h>

namespace hz::automation::test {
namespace {

// Turns a plain sentence into a custom block through the AI gateway and runs that block as a
// one-step automation on seeded study data. The fixture supplies the AI and quiz callers and the
// helper that wraps a block into an automation. Each test first drafts with an engine built from
// those services, then checks both the draft's parameters and what the run produced. The callers
// hold the fixture pointer, so engines must not outlive it.
class CustomBlockAi : public ai::test::AiStandIn, public EngineFixture {
 protected:
  std::unique_ptr<ai::MedicalAiParserService> gateway;

  void SetUp() override {
    AiStandIn::SetUp();
    gateway = std::make_unique<ai::MedicalAiParserService>(gatewayDeps());
    // The cards fall due 10, 20 and 30 minutes before the clock: i = 2 gives -600 * 3 = -1800
    // seconds. The card numbered 2 is thus the longest overdue, which the first test relies on.
    // The single mistake, on shock, serves the last test as something that must not appear.
    for (int i = 0; i < 3; ++i)
      stores.cards.push_back(FixtureStores::card(QStringLiteral("c%1").arg(i), QStringLiteral("内科学"),
                                                 QStringLiteral("心衰%1").arg(i), clock.addSecs(-600 * (i + 1)), 2));
    stores.wrong.push_back({FixtureStores::question("w1", "内科学", "休克"), clock.addDays(-1).toMSecsSinceEpoch()});
  }

  WorkflowServices aiServices() {
    AiCaller ai = [this](QString prompt, std::optional<QString> system) -> base::Task<QString> {
      ai::AiCallOptions options;
      options.temperature = 0.5;
      auto call = gateway->callAi(std::move(prompt), std::move(system), options);
      QString reply = co_await std::move(call);
      co_return reply;
    };
    // The gateway takes the same values in another order, with the title first and the custom
    // prompt last. Three of them are strings, so a swapped pair would still compile.
    QuizCaller quiz = [this](QString content, int count, QString customPrompt, QString nodeTitle)
        -> base::Task<std::vector<Json>> {
      auto call = gateway->generateQuizQuestions(std::move(nodeTitle), std::move(content), count, std::move(customPrompt));
      std::vector<Json> questions = co_await std::move(call);
      co_return questions;
    };
    return services(ai, quiz);
  }

  // Places a copy of the block under the fixed id node_1, so the caller's draft keeps its own id.
  // With no other nodes or links, the record holds just this block's result. Blocks the test for
  // up to 60 seconds.
  WorkflowRunResult runWith(WorkflowEngine& engine, const WorkflowNode& block) {
    extensions::ExtensionItem it;
    it.id = QStringLiteral("user.automation.mine");
    it.name = QStringLiteral("我的流程");
    it.category = extensions::ExtensionCategory::automation;
    WorkflowDefinition d;
    WorkflowNode placed = block;
    placed.id = QStringLiteral("node_1");
    d.nodes = {placed};
    it.workflowDefinition = d;
    return hz::test::awaitTask(engine.runWorkflow(it, {}), 60000);
  }
};

TEST_F(CustomBlockAi, DraftsABlockAndRunsItOnDueCards) {
  WorkflowEngine engine(aiServices());
  CustomBlockService library(*EngineFixture::prefs);
  library.init();
  // The blanks around the sentence are deliberate: the name must come out without them, and the
  // count must match the 3 in the wish.
  const WorkflowNode drafted =
      hz::test::awaitTask(CustomBlockService::generateBlockWithAi(engine, QStringLiteral("  把到期闪卡整理成 3 条要点 ")), 60000);
  EXPECT_EQ(drafted.name, QStringLiteral("把到期闪卡整理成"));
  EXPECT_TRUE(drafted.id.startsWith(QStringLiteral("custom_learning_")));
  EXPECT_EQ(drafted.params["count"], 3);
  EXPECT_EQ(drafted.params["outputMode"], "text");
  EXPECT_EQ(CustomBlockService::normalizeSlots(drafted.params["capabilitySlots"]),
            (QStringList{"bind_flashcards", "bind_textbook"}));
  ASSERT_TRUE(library.saveCustomBlock(drafted));

  // Runs the block as read back from the library, so saving has to preserve what the run needs.
  const WorkflowRunResult r = runWith(engine, library.blocks().front());
  ASSERT_TRUE(r.record);
  ASSERT_EQ(r.record->actionResults.size(), 1u);
  const ActionResult& step = r.record->actionResults[0];
  EXPECT_TRUE(step.isSuccess) << step.message.toStdString();
  // The message names the sources that were read and those that were not. An unsupported source,
  // here the textbook, is reported without failing the step.
  EXPECT_EQ(step.message, QStringLiteral("【把到期闪卡整理成】已按指令生成内容（参考了：到期闪卡 3 张；未取到：课本 暂不支持）"));
  ASSERT_EQ(r.record->outputs.size(), 1u);
  // The stand-in answers with the prompt it got: the instruction filled and the cards in it.
  const QString content = r.record->outputs[0].content;
  EXPECT_TRUE(content.contains(QStringLiteral("结合资料围绕医学综合完成：把到期闪卡整理成 3 条要点，共3条"))) << content.toStdString();
  // The longest overdue card must come directly under the heading, so this checks the order as
  // well as the presence of the cards.
  EXPECT_TRUE(content.contains(QStringLiteral("## 到期闪卡\n- 问：心衰2？")));
}

TEST_F(CustomBlockAi, DraftsAQuizBlockThatFillsTheBank) {
  WorkflowEngine engine(aiServices());
  const WorkflowNode drafted =
      hz::test::awaitTask(CustomBlockService::generateBlockWithAi(engine, QStringLiteral("用我的错题出 4 道变式题")), 60000);
  EXPECT_EQ(drafted.params["outputMode"], "quiz");
  // Runs the draft directly, without saving it to the library first.
  const WorkflowRunResult r = runWith(engine, drafted);
  ASSERT_TRUE(r.record);
  const ActionResult& step = r.record->actionResults.at(0);
  ASSERT_TRUE(step.isSuccess) << step.message.toStdString();
  // The 4 from the sentence has to show up twice: in the step's own count and as four questions in
  // the store. The run also leaves one quiz task for the learner.
  EXPECT_EQ(step.field("count"), 4);
  EXPECT_EQ(stores.questions.size(), 4u);
  ASSERT_EQ(r.record->studyTasks.size(), 1u);
  EXPECT_EQ(r.record->studyTasks[0]->kind, QStringLiteral("quiz"));

  // Refused drafts come back as the user's sentence.
  EXPECT_THROW(hz::test::awaitTask(CustomBlockService::generateBlockWithAi(engine, QStringLiteral("   "))), std::invalid_argument);
  // ADD_FAILURE() records a failure without throwing, so the catch block cannot swallow it. Any
  // standard exception is accepted, provided that its message is not empty.
  try {
    hz::test::awaitTask(CustomBlockService::generateBlockWithAi(engine, QStringLiteral("随便 #STANDIN:EMPTY 吧")), 60000);
    ADD_FAILURE() << "an empty reply made a block";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()), "");
  }
  // The same rule for a call that fails outright: an exception with a text, and no block.
  try {
    hz::test::awaitTask(CustomBlockService::generateBlockWithAi(engine, QStringLiteral("随便 #STANDIN:500 吧")), 60000);
    ADD_FAILURE() << "a failed call made a block";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()), "");
  }
}

// A sentence that names a bank drafts a block on that bank's own source, whose wrong pictures
// come first, instead of the whole mistake book.
TEST_F(CustomBlockAi, ADraftThatNamesTheEcgBankReadsItsWrongStrips) {
  // Only the atrial fibrillation strip is answered wrongly. The sinus rhythm strip is in the pool
  // alone, so a run that reads the wrong answers must find exactly one item.
  const Json strip{{"id", "ecg_af"}, {"featureName", "心房颤动"}, {"features", "P 波消失，代之以 f 波"}, {"correctAnswerText", "心房颤动"}};
  const Json other{{"id", "ecg_sinus"}, {"featureName", "窦性心律"}, {"features", "P 波规律出现"}, {"correctAnswerText", "窦性心律"}};
  // Registers an operation that returns the items for the ecg bank and an empty list for any
  // other, so the remaining banks have nothing to offer.
  auto bankOp = [this](const char* id, Json items) {
    ops.add({QString::fromLatin1(id), QStringLiteral("fixture"), [items](Json a) -> base::Task<Json> {
               co_return Json{{"items", a.value("bank", "") == "ecg" ? items : Json::array()}};
             }});
  };
  bankOp("banks.pool", Json::array({other, strip}));
  bankOp("banks.wrongItems", Json::array({strip}));
  WorkflowEngine engine(aiServices());
  struct Case {
    const char* wish;
    QStringList first;
  };
  // Only the leading slots are compared. In the second wish heart sounds are mentioned before
  // pathology, yet pathology is expected first, so the order does not follow the sentence.
  for (const Case& c : {Case{"把我最近做错的心电图题出 3 道变式题", {"bind_ecg"}},
                        Case{"用我答错的心音和病理图谱题写个复习提纲", {"bind_pathology", "bind_auscultation"}},
                        Case{"用我的错题出 4 道变式题", {"bind_mistakes"}}}) {
    const WorkflowNode drafted = hz::test::awaitTask(CustomBlockService::generateBlockWithAi(engine, QString::fromUtf8(c.wish)), 60000);
    const QStringList slots = CustomBlockService::normalizeSlots(drafted.params["capabilitySlots"]);
    // mid() returns fewer entries when the list is shorter than expected, so a short draft fails
    // the comparison instead of reading past the end.
    EXPECT_EQ(slots.mid(0, c.first.size()), c.first) << c.wish << ": " << slots.join(',').toStdString();
    // A named bank takes the place of the general mistake book. The third wish names no bank and
    // is exempt, since there the mistake book is the expected source.
    if (c.first.front() != QStringLiteral("bind_mistakes"))
      EXPECT_FALSE(slots.contains(QStringLiteral("bind_mistakes"))) << c.wish;
  }
  // This wish asks for key points and not for questions, so the run gives one text output whose
  // content can be searched.
  const WorkflowNode drafted =
      hz::test::awaitTask(CustomBlockService::generateBlockWithAi(engine, QStringLiteral("把我最近做错的心电图整理成要点")), 60000);
  const WorkflowRunResult r = runWith(engine, drafted);
  ASSERT_TRUE(r.record);
  const ActionResult& step = r.record->actionResults.at(0);
  ASSERT_TRUE(step.isSuccess) << step.message.toStdString();
  EXPECT_TRUE(step.message.contains(QStringLiteral("心电图 1 道答错的"))) << step.message.toStdString();
  ASSERT_EQ(r.record->outputs.size(), 1u);
  EXPECT_TRUE(r.record->outputs[0].content.contains(QStringLiteral("诊断：心房颤动"))) << r.record->outputs[0].content.toStdString();
  // Shock is the mistake seeded in SetUp. Its absence shows that the general mistake book was not
  // mixed into the prompt.
  EXPECT_FALSE(r.record->outputs[0].content.contains(QStringLiteral("休克"))) << "no question-bank mistake of another kind";
}

}  // namespace
}  // namespace hz::automation::test
