/*
 * Checks the built-in automation templates against the catalogue of building blocks without
 * running any step. The first test resolves each template's workflow into executable actions and
 * compares their node ids, in order, with a written list. The second checks the catalogue for
 * unique types, then uses it to verify each template node's type and category, and passes every
 * template through JSON and back. Both read the same static lists, so a changed template or block
 * has to be matched here.
 */
#include "automation/core/official_automations.h"

#include "base/json.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace hz::automation;

namespace {

TEST(OfficialAutomations, EveryTemplateResolvesInItsStepOrder) {
  // Compared with the templates by position, so the order of the templates counts too, not just
  // the steps inside each.
  const std::vector<std::pair<const char*, QStringList>> want = {
      {"daily_review", {"node_flashcard", "node_mistake", "node_case", "node_output_todo", "node_output_notify"}},
      {"exam_countdown", {"node_pacing_calc", "node_quiz_gen", "node_mistake_review", "node_output_todo"}},
      {"weekly_report", {"node_weakness_analyzer", "node_report_gen", "node_notify"}},
      {"mistake_tracking", {"node_step_review", "node_case_practice", "node_output_pack"}},
      {"forgetting_alert", {"node_forgetting_predictor", "node_flashcard_pack", "node_alert_notify"}},
      {"course_catchup", {"node_catchup_calc", "node_knowledge_fast", "node_todo_entry"}},
      {"morning_quiz", {"node_quiz_5", "node_flashcard_2", "node_micro_case", "node_output_pack", "node_notify_morning"}},
      {"clerkship_prestudy", {"node_dept_breakdown", "node_dept_cases", "node_pack_handbook", "node_clerkship_notify"}},
      {"daily_planner", {"node_pacing_todo", "node_output_todo"}},
      {"weakness_reinforce", {"node_analyzer", "node_targeted_quiz", "node_case_reinforce", "node_reinforce_pack"}},
      {"exam_sprint", {"node_sprint_selector", "node_sprint_mistake", "node_sprint_breakdown", "node_sprint_pack"}},
      {"anomaly_alert", {"node_anomaly_detect", "node_micro_flashcard", "node_gentle_notify"}},
  };
  const auto& all = OfficialAutomations::all();
  // Must stop the test on a mismatch, because the loop indexes the templates by the size of the
  // expected list.
  ASSERT_EQ(all.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto& item = all[i];
    EXPECT_EQ(item.id, QStringLiteral("official.automation.") + QLatin1String(want[i].first));
    EXPECT_EQ(item.category, hz::extensions::ExtensionCategory::automation) << item.id.toStdString();
    ASSERT_TRUE(item.workflowDefinition.has_value()) << item.id.toStdString();
    QStringList got;
    for (const WorkflowActionItem& step : item.workflowDefinition->resolveExecutableActions()) {
      got << *step.nodeId;
      // Every step is a catalogue block, named for the step.
      EXPECT_TRUE(OfficialAutomations::categoryOfType(step.actionId).has_value()) << step.actionId.toStdString();
      EXPECT_TRUE(step.params.contains("_nodeName"));
    }
    EXPECT_EQ(got, want[i].second) << item.id.toStdString();
  }
}

TEST(OfficialAutomations, TemplatesRoundTripAndFollowTheCatalogue) {
  const auto& blocks = OfficialAutomations::availableBuildingBlocks();
  ASSERT_EQ(blocks.size(), 20u);
  QSet<QString> types;
  for (const WorkflowNode& b : blocks) {
    EXPECT_EQ(b.id, b.type);
    types.insert(b.type);
  }
  // A repeated type would collapse in the set and give fewer than 20.
  EXPECT_EQ(types.size(), 20);
  for (const auto& item : OfficialAutomations::all()) {
    const WorkflowDefinition& d = *item.workflowDefinition;
    int triggers = 0;
    for (const WorkflowNode& n : d.nodes) {
      // Stops before the next line dereferences the category, which has no value for a type
      // outside the catalogue.
      ASSERT_TRUE(types.contains(n.type)) << n.type.toStdString();
      EXPECT_EQ(n.category, *OfficialAutomations::categoryOfType(n.type)) << n.id.toStdString();
      triggers += n.category == WorkflowNodeCategory::trigger;
    }
    EXPECT_EQ(triggers, 1) << item.id.toStdString();
    const hz::base::Json written = item.toJson();
    EXPECT_EQ(hz::extensions::ExtensionItem::fromJson(written), item) << item.id.toStdString();
    // The JSON library treats 1 and 1.0 as equal, so comparing items would not reveal a coordinate
    // written as an integer. The number's type is checked on its own.
    EXPECT_TRUE(written["workflowDefinition"]["nodes"][0]["x"].is_number_float());
  }
}

}  // namespace
