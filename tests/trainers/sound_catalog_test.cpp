// The sound catalog's counts, gathering and titles.
#include "base/json.h"
#include "trainers/core/sound_catalog.h"

#include <gtest/gtest.h>

using namespace hz::trainers;

// Parses two systems from JSON into one catalog and takes it through the functions the selection
// screen needs: declared totals, start label, gathered items, run title and topic name. A declared
// count may exceed the questions listed, so labels shown before a run use declared numbers while
// the run's title uses the gathered ones.
TEST(SoundCatalog, CountsGatheringAndTitles) {
  std::vector<AuscultationSystem> systems;
  for (const char* json : {R"({"topics":[{"topicId":"t1","displayName":"一","questionCount":12,"questions":[{"id":"a"},{"id":"b"}]},
                                          {"topicId":"t2","displayName":"二","questions":[{"id":"c"}]}]})",
                           R"({"topics":[{"topicId":"t3","displayName":"三","questions":[{"id":"d"},{"id":"e"}]}]})"})
    systems.push_back(AuscultationSystem::fromJson(hz::base::Json::parse(json)));
  // 12 + 1 + 2: t2 and t3 declare no questionCount, so the length of their question list counts.
  EXPECT_EQ(totalDeclared(systems), 15);
  EXPECT_EQ(startLabel(systems, {}, true), QStringLiteral("请选择上方专题 (当前共15题)"));
  const QSet<QString> ticked{"t3", "t1"};
  EXPECT_EQ(selectedDeclared(systems, ticked), 14);  // declared counts
  EXPECT_EQ(startLabel(systems, ticked, false), QStringLiteral("开始呼吸音训练 (已选 2 专题 · 14 题)"));
  const auto items = gatherTicked(systems, ticked);
  QStringList ids;
  for (const auto& q : items) ids << q.id;
  EXPECT_EQ(ids, (QStringList{"a", "b", "d", "e"}));  // catalog order, whatever the ticking order
  EXPECT_EQ(runTitle(systems, ticked, 4, true), QStringLiteral("心音听诊 (2专题·4题)"));  // items gathered, not declared
  // One ticked topic gives its own name, without the counts.
  EXPECT_EQ(runTitle(systems, {"t2"}, 1, true), QStringLiteral("二"));
  EXPECT_EQ(topicName(systems, "nope", SoundCatalogTexts::of(false).fallbackTopic), QStringLiteral("呼吸音听诊专项"));
  EXPECT_TRUE(gatherTicked(systems, {"unknown"}).empty());
  // The hook receives the four gathered items together.
  int shuffled = 0;
  gatherTicked(systems, ticked, [&](std::vector<AuscultationQuestion>& v) { shuffled = static_cast<int>(v.size()); });
  EXPECT_EQ(shuffled, 4);
}
