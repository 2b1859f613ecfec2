#include "review/plan/review_content.h"
#include "review/plan/vok_review_run.h"

#include <gtest/gtest.h>

using namespace hz::review;
using hz::base::Json;

namespace {

constexpr qint64 kRunNow = 1'747'000'000'000;
constexpr qint64 kRunDay = 86'400'000;

QStringList fronts(const std::vector<ReviewNodeData>& entries) {
  QStringList out;
  for (const auto& e : entries) out << e.nodeTitle + (e.isOfficial ? "*" : "");
  return out;
}

TEST(ReviewContent, OfficialEntriesFirstThenTheUsersNotes) {
  const Json official = Json::parse(R"({
    "内科学": {
      "第一章": {"心衰": {"vok": "  官方卡  "}, "空白": {"vok": "   "}, "无此部分": {"tesk": "x"}, "坏节点": 3},
      "坏章节": "text",
      "第二章": {"休克": {"vok": "[{\"id\":\"o1\"}]"}, "空值": {"vok": null}}
    },
    "外科学": {"第一章": {"阑尾炎": {"vok": "别科"}}}
  })");
  const auto content = OfficialContent::fromJson(official);
  const Json user = Json::parse(R"([
    {"chapterTitle": "第一章", "nodeTitle": "我的心衰", "vok": "[]"},
    {"nodeTitle": "无章节", "vok": "文本"},
    {"chapterTitle": null, "nodeTitle": null, "vok": "都缺"},
    {"chapterTitle": "c", "nodeTitle": "无卡", "tesk": "x"},
    {"chapterTitle": "c", "nodeTitle": "空", "vok": " "},
    {"chapterTitle": "c", "nodeTitle": "null 文本", "vok": "null"},
    {"chapterTitle": "c", "nodeTitle": "值为 null", "vok": null},
    5
  ])");
  const auto all = aggregateReviewContent("内科学", "vok", *content, user);
  EXPECT_EQ(fronts(all), (QStringList{"心衰*", "休克*", "我的心衰", "无章节", "未分类节点"}));
  EXPECT_EQ(all[0].content, QStringLiteral("  官方卡  "));  // untrimmed
  EXPECT_EQ(all[3].chapterTitle, QStringLiteral("未分类章节"));
  // Signed out: the official entries alone; a subject the file does not have: the user's alone.
  EXPECT_EQ(aggregateReviewContent("内科学", "vok", *content, std::nullopt).size(), 2u);
  EXPECT_EQ(aggregateReviewContent("儿科学", "vok", *content, user).size(), 3u);
  // The mind map counts only with its flag.
  const Json maps = Json::parse(R"([{"nodeTitle": "a", "ravel": "{}", "hasRavel": true}, {"nodeTitle": "b", "ravel": "{}"}])");
  EXPECT_EQ(fronts(aggregateReviewContent("内科学", "ravel", *content, maps)), QStringList{"a"});
  // A file that is not there gives nothing.
  EXPECT_TRUE(OfficialContent::fromFile("/nonexistent/official_content.json")->entries("内科学", "vok").empty());
}

std::vector<ReviewNodeData> note(const char* node, const Json& cards) {
  return {{"内科学", "第一章", node, QString::fromStdString(cards.dump()), false}};
}

TEST(VokReviewRun, GradesMoveThroughTheQueueAndAForgottenCardComesBack) {
  const Json cards = Json::array({Json{{"id", "a"}, {"front", "A"}},
                                  Json{{"id", "b"}, {"front", "B"}, {"nextReviewTime", kRunNow + kRunDay}},  // not due
                                  Json{{"id", "c"}, {"front", "C"}, {"repetitions", 2}, {"interval", 10}}});
  VokReviewRun run(note("心衰", cards), kRunNow, {});
  ASSERT_EQ(run.total(), 2);
  EXPECT_EQ((*run.current())["id"], "a");
  EXPECT_EQ((*run.current())[kVokSourceNode], "心衰");
  run.showAnswer();
  EXPECT_TRUE(run.answerShown());

  auto graded = run.grade(VokGrade::forgot, kRunNow);
  ASSERT_TRUE(graded);
  EXPECT_EQ((*graded)["interval"], 1);
  EXPECT_EQ((*graded)["nextReviewTime"], kRunNow + kRunDay);
  EXPECT_FALSE(run.answerShown());
  EXPECT_EQ(run.total(), 3);
  EXPECT_EQ(run.position(), 2);
  graded = run.grade(VokGrade::hard, kRunNow);
  EXPECT_EQ((*graded)["interval"], 12);
  EXPECT_DOUBLE_EQ((*graded)["easeFactor"].get<double>(), 2.35);
  // The forgotten card again, with its new values.
  EXPECT_EQ((*run.current())["id"], "a");
  EXPECT_EQ((*run.current())["repetitions"], 0);
  graded = run.grade(VokGrade::good, kRunNow);
  EXPECT_EQ((*graded)["interval"], 1);
  EXPECT_TRUE(run.finished());
  EXPECT_FALSE(run.grade(VokGrade::easy, kRunNow));
}

TEST(VokReviewRun, UnreadableSchedulesFallbackCardsDeletesAndShuffle) {
  // A card whose schedule cannot be read stays on screen.
  VokReviewRun bad(note("n", Json::array({Json{{"id", "x"}, {"interval", "7"}}})), kRunNow, {});
  EXPECT_FALSE(bad.grade(VokGrade::good, kRunNow));
  EXPECT_EQ(bad.position(), 1);
  EXPECT_FALSE(bad.finished());

  VokReviewRun text({{"内科学", "第一章", "休克", "休克的分期", false}}, kRunNow, {});
  ASSERT_EQ(text.total(), 1);
  EXPECT_TRUE(text.current()->contains(kVokFallback));
  EXPECT_TRUE(text.grade(VokGrade::easy, kRunNow));

  VokReviewRun none(note("n", Json::array()), kRunNow, {});
  EXPECT_TRUE(none.finished());

  VokReviewRun two(note("n", Json::array({Json{{"id", "1"}}, Json{{"id", "2"}}})), kRunNow,
                   [](std::vector<Json>& q) { std::reverse(q.begin(), q.end()); });
  EXPECT_EQ((*two.current())["id"], "2");
  two.removeCurrent();
  EXPECT_EQ(two.total(), 1);
  EXPECT_EQ((*two.current())["id"], "1");
}

}  // namespace
