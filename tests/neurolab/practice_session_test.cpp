/*
 * Checks how a practice session is scored and how its questions are picked, with no window
 * involved. The score helpers are plain functions compared with expected values. For the picking,
 * a question bank is built in memory from topic counts and handed to a selection; topic changes
 * then move the pool, the wanted count and the preset buttons together, and a draw takes questions
 * from what is left.
 */
#include "neurolab/core/practice_session.h"

#include "base/json.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::neurolab;

namespace {

TEST(PracticeScore, AccuracyRoundsHalvesAwayAndTheAdviceTurnsAtEighty) {
  // 2 of 3 is 66.7 and gives 67, while the exact halves 12.5 (1 of 8) and 0.5 (1 of 200) go up to
  // 13 and 1. A total of 0 must give 0 instead of dividing by zero.
  struct Case {
    int right, total, percent;
  } cases[] = {{0, 3, 0}, {2, 3, 67}, {1, 8, 13}, {4, 5, 80}, {1, 2, 50}, {1, 200, 1}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(practiceAccuracy(c.right, c.total), c.percent) << c.right << "/" << c.total;
  EXPECT_EQ(practiceAdviceText(80), QStringLiteral("🎉 极佳！神经病学第一性原理与解剖通路掌握极其扎实！"));
  EXPECT_EQ(practiceAdviceText(79), QStringLiteral("📖 建议针对答错的解剖节段和脑干综合征重点回顾课本机制。"));
  EXPECT_EQ(practiceDurationText(125), QStringLiteral("耗时：2分5秒"));
  EXPECT_EQ(practiceDurationText(59), QStringLiteral("耗时：0分59秒"));
}

// Ids run on across topics, so no two questions share one: counts of 4 and 3 give q0 to q3, then
// q4 to q6.
NeuroLabQuizBank bankOf(const std::vector<std::pair<const char*, int>>& topics) {
  base::Json qs = base::Json::array();
  int n = 0;
  for (const auto& [topic, count] : topics)
    for (int i = 0; i < count; ++i) qs.push_back({{"id", "q" + std::to_string(n++)}, {"topicId", topic}, {"options", {"A", "B"}}});
  NeuroLabQuizBank bank;
  bank.loadFromJson(base::Json{{"questions", qs}});
  return bank;
}

TEST(PracticeSelection, AdjustsTheCountToThePool) {
  const NeuroLabQuizBank empty;
  PracticeSelection none(empty);
  EXPECT_TRUE(none.allSelected());
  EXPECT_EQ(none.allTopicsCount(), 16);
  EXPECT_EQ(none.desiredCount(), 0);

  const NeuroLabQuizBank seven = bankOf({{"visual_pathway", 4}, {"motor_downward", 3}});
  PracticeSelection s(seven);
  EXPECT_EQ(s.poolSize(), 7);
  EXPECT_EQ(s.desiredCount(), 7);
  ASSERT_EQ(s.presets().size(), 1u);
  EXPECT_EQ(s.presets()[0].value, 5);
  EXPECT_TRUE(s.presets()[0].enabled);
  s.setTopic(QStringLiteral("visual_pathway"), false);
  EXPECT_EQ(s.poolSize(), 3);
  EXPECT_EQ(s.desiredCount(), 3);
  EXPECT_FALSE(s.presets()[0].enabled);
  s.increment();
  EXPECT_EQ(s.desiredCount(), 3) << "plus stops at the pool";
  s.toggleSelectAll();
  EXPECT_TRUE(s.allSelected());
  // From a partial selection the first toggle completes it; only this second one clears it.
  s.toggleSelectAll();
  EXPECT_EQ(s.poolSize(), 0);
  EXPECT_EQ(s.desiredCount(), 0);
  EXPECT_EQ(s.presets().size(), 4u);
  for (const auto& p : s.presets()) EXPECT_FALSE(p.enabled);
  EXPECT_FALSE(s.canStart());
  std::mt19937 rng(3);
  EXPECT_TRUE(s.draw(rng).empty());

  const NeuroLabQuizBank thirty = bankOf({{"visual_pathway", 12}, {"motor_downward", 18}});
  PracticeSelection t(thirty);
  t.setDesiredCount(12);
  t.setTopic(QStringLiteral("motor_downward"), false);
  EXPECT_EQ(t.desiredCount(), 12) << "a pool of 12 still supplies 12";
  t.setTopic(QStringLiteral("motor_downward"), true);
  // The larger pool coming back leaves the count where it was.
  EXPECT_EQ(t.desiredCount(), 12);
  const NeuroLabQuizBank eleven = bankOf({{"visual_pathway", 11}, {"motor_downward", 19}});
  PracticeSelection u(eleven);
  u.setDesiredCount(12);
  u.setTopic(QStringLiteral("motor_downward"), false);
  // The fallback is 10 or the pool, whichever is smaller: 10 here, but 7 and 3 for the small pools
  // above.
  EXPECT_EQ(u.desiredCount(), 10) << "a pool of 11 cannot: back to 10";
  // Twenty steps down from 10 would pass zero; the count stops at 1.
  for (int i = 0; i < 20; ++i) u.decrement();
  EXPECT_EQ(u.desiredCount(), 1);
  EXPECT_EQ(u.draw(rng).size(), 1u);

  // The group pill: a half-selected group is completed, a full one cleared.
  PracticeSelection g(thirty);
  g.setTopic(QStringLiteral("visual_pathway"), false);
  const auto& pathwayGroup = g.groups()[1];
  EXPECT_TRUE(g.groupAnySelected(pathwayGroup));
  EXPECT_FALSE(g.groupAllSelected(pathwayGroup));
  g.toggleGroup(QStringLiteral("pathway"));
  EXPECT_TRUE(g.groupAllSelected(pathwayGroup));
  g.toggleGroup(QStringLiteral("pathway"));
  EXPECT_FALSE(g.groupAnySelected(pathwayGroup));
}

}  // namespace
