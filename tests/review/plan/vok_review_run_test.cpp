/*
 * Follows vocabulary cards from stored content through a review and back. Official and user
 * content is first merged into entries, from which a run builds its queue of due cards. Grading
 * changes a card's schedule and moves the queue on, and the graded card is finally written into
 * the note's list. The current time and the shuffle are passed in, so the order and the dates are
 * fixed.
 */
#include "review/plan/review_content.h"
#include "review/plan/vok_review_run.h"
#include "review/plan/vok_scheduler.h"

#include <gtest/gtest.h>

using namespace hz::review;
using hz::base::Json;

namespace {

// Milliseconds since the epoch. `kRunDay` is 24 × 60 × 60 × 1000, so adding it gives a card due
// one day after the run's start.
constexpr qint64 kRunNow = 1'747'000'000'000;
constexpr qint64 kRunDay = 86'400'000;

// A "*" after the title marks an official entry, so one list of strings checks both the order and
// the origin.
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
  // The levels are subject, chapter, node and part. Of the first subject just 心衰 and 休克 qualify;
  // blank text, a null, a missing part, and a chapter or node that is no object are skipped
  // without failing the rest.
  const auto content = OfficialContent::fromJson(official);
  // A missing or null title gets a placeholder and the entry stays. Blank, null, the text "null"
  // and a missing part drop the entry, while "[]" counts as content although it holds no cards.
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

// Wraps a card list as the single user entry a run is built from.
std::vector<ReviewNodeData> note(const char* node, const Json& cards) {
  return {{"内科学", "第一章", node, QString::fromStdString(cards.dump()), false}};
}

TEST(VokReviewRun, GradesMoveThroughTheQueueAndAForgottenCardComesBack) {
  const Json cards = Json::array({Json{{"id", "a"}, {"front", "A"}},
                                  Json{{"id", "b"}, {"front", "B"}, {"nextReviewTime", kRunNow + kRunDay}},  // not due
                                  Json{{"id", "c"}, {"front", "C"}, {"repetitions", 2}, {"interval", 10}}});
  VokReviewRun run(note("心衰", cards), kRunNow, {});
  // Cards a and c are due because they have no `nextReviewTime`; b is due tomorrow and never
  // enters the queue.
  ASSERT_EQ(run.total(), 2);
  EXPECT_EQ((*run.current())["id"], "a");
  EXPECT_EQ((*run.current())[kVokSourceNode], "心衰");
  run.showAnswer();
  EXPECT_TRUE(run.answerShown());

  // A forgotten card is dated one day ahead and also put at the end of the current queue. The
  // total thus grows from 2 to 3 while the position, counted from 1, moves to 2.
  auto graded = run.grade(VokGrade::forgot, kRunNow);
  ASSERT_TRUE(graded);
  EXPECT_EQ((*graded)["interval"], 1);
  EXPECT_EQ((*graded)["nextReviewTime"], kRunNow + kRunDay);
  EXPECT_FALSE(run.answerShown());
  EXPECT_EQ(run.total(), 3);
  EXPECT_EQ(run.position(), 2);
  graded = run.grade(VokGrade::hard, kRunNow);
  // The interval goes from 10 to 12. The card had no `easeFactor`, so the resulting 2.35 starts
  // from a default.
  EXPECT_EQ((*graded)["interval"], 12);
  EXPECT_DOUBLE_EQ((*graded)["easeFactor"].get<double>(), 2.35);
  // The forgotten card again, with its new values.
  EXPECT_EQ((*run.current())["id"], "a");
  EXPECT_EQ((*run.current())["repetitions"], 0);
  graded = run.grade(VokGrade::good, kRunNow);
  EXPECT_EQ((*graded)["interval"], 1);
  EXPECT_TRUE(run.finished());
  // With the queue finished there is no card to grade, so the result is empty.
  EXPECT_FALSE(run.grade(VokGrade::easy, kRunNow));
}

TEST(VokReviewRun, UnreadableSchedulesFallbackCardsDeletesAndShuffle) {
  // A card whose schedule cannot be read stays on screen.
  VokReviewRun bad(note("n", Json::array({Json{{"id", "x"}, {"interval", "7"}}})), kRunNow, {});
  // The interval is the string "7", not a number. Grading returns nothing and the position stays
  // at 1, so no new schedule is made up over the unreadable one.
  EXPECT_FALSE(bad.grade(VokGrade::good, kRunNow));
  EXPECT_EQ(bad.position(), 1);
  EXPECT_FALSE(bad.finished());

  // Content that is not a card list becomes one fallback card.
  VokReviewRun text({{"内科学", "第一章", "休克", "休克的分期", false}}, kRunNow, {});
  ASSERT_EQ(text.total(), 1);
  EXPECT_TRUE(text.current()->contains(kVokFallback));
  EXPECT_TRUE(text.grade(VokGrade::easy, kRunNow));

  // A valid but empty list gives no fallback card, so the run is finished from the start.
  VokReviewRun none(note("n", Json::array()), kRunNow, {});
  EXPECT_TRUE(none.finished());

  // Reversing in place of a random shuffle makes the order predictable: card 2 comes first.
  VokReviewRun two(note("n", Json::array({Json{{"id", "1"}}, Json{{"id", "2"}}})), kRunNow,
                   [](std::vector<Json>& q) { std::reverse(q.begin(), q.end()); });
  EXPECT_EQ((*two.current())["id"], "2");
  // Removing takes the card out without grading it. The total shrinks and the next card moves into
  // its place.
  two.removeCurrent();
  EXPECT_EQ(two.total(), 1);
  EXPECT_EQ((*two.current())["id"], "1");

  // The last card taken out: the queue is through, no earlier card comes back.
  VokReviewRun last(note("n", Json::array({Json{{"id", "1"}}, Json{{"id", "2"}}})), kRunNow, {});
  ASSERT_TRUE(last.grade(VokGrade::good, kRunNow));
  last.showAnswer();
  last.removeCurrent();
  EXPECT_TRUE(last.finished());
  EXPECT_EQ(last.total(), 1);
  EXPECT_FALSE(last.answerShown());
}

// A map whose topics carry association notes (「联」), a summary note and an empty one.
Json mapWithAssociations() {
  // Of the three annotations just v1 should become a card: t1 has another type and v2 is blank.
  // The spaces around v1's text and the tags in the topic title must be gone from the finished
  // card.
  return Json{{"rootNode",
               {{"id", "r"}, {"text", "心力衰竭"},
                {"children", Json::array({Json{{"id", "n1"}, {"text", "<b>病因</b>"},
                                               {"qeltAnnotations", Json::array({Json{{"id", "v1"}, {"type", "vok"}, {"content", " 联想冠心病 "}},
                                                                                Json{{"id", "t1"}, {"type", "tesk"}, {"content", "要点"}},
                                                                                Json{{"id", "v2"}, {"type", "vok"}, {"content", "  "}}})}}})}}}};
}

TEST(ReviewContent, TheAssociationNotesOfAMapAreItsNotesCards) {
  const auto none = OfficialContent::fromJson(Json::object());
  const std::string map = mapWithAssociations().dump();
  struct Case {
    const char* name;
    Json vok;                      // the note's own "vok" part
    QStringList dueIds;            // the cards the run shows
    int entries;
  };
  // The same id as the map's note, with a schedule for tomorrow. The stored schedule has to win,
  // or a card already learned would come up again at once.
  const Json later = Json::array({Json{{"id", "v1"}, {"front", "旧"}, {"nextReviewTime", kRunNow + kRunDay}, {"interval", 1}}});
  // Map cards join the note's own list, so there is one entry. Plain text cannot take them in, so
  // there they form a second entry beside the fallback card.
  const Case cases[] = {
      {"no part of its own", Json(), {"v1"}, 1},
      {"an empty list", "[]", {"v1"}, 1},
      {"the card already scheduled for tomorrow", Json(later.dump()), {}, 1},
      {"a list of other cards", Json(Json::array({Json{{"id", "k"}, {"front", "K"}}}).dump()), {"k", "v1"}, 1},
      {"plain text", "心衰的分期", {"fallback_心衰", "v1"}, 2},
  };
  for (const Case& c : cases) {
    Json record{{"chapterTitle", "第一章"}, {"nodeTitle", "心衰"}, {"ravel", map}, {"hasRavel", true}};
    if (!c.vok.is_null()) record["vok"] = c.vok;
    const auto entries = aggregateReviewContent("内科学", "vok", *none, Json::array({record}));
    EXPECT_EQ(static_cast<int>(entries.size()), c.entries) << c.name;
    VokReviewRun run(entries, kRunNow, {});
    QStringList ids;
    // "Good" does not queue a card again, so the total stays the same during the loop and every
    // card is seen once.
    for (int i = 0; i < run.total(); ++i) {
      const Json card = *run.current();
      ids << QString::fromStdString(card["id"].get<std::string>());
      if (card["id"] == "v1") {
        EXPECT_EQ(card["front"], "【心力衰竭 › 病因】关联延展") << c.name;
        EXPECT_EQ(card["back"], "联想冠心病") << c.name;
        EXPECT_TRUE(card.contains(kVokFromMap)) << c.name;
      }
      run.grade(VokGrade::good, kRunNow);
    }
    ids.sort();  // the page shuffles them anyway
    EXPECT_EQ(ids, c.dueIds) << c.name;
  }
  // Only the map's association notes: a map without any gives no entry.
  const Json plain{{"nodeTitle", "空图"}, {"ravel", R"({"rootNode":{"id":"r","text":"x"}})"}, {"hasRavel", true}};
  EXPECT_TRUE(aggregateReviewContent("内科学", "vok", *none, Json::array({plain})).empty());
}

TEST(ReviewContent, AGradedMapCardIsWrittenIntoItsNotesList) {
  Json graded{{"id", "v1"}, {"front", "F"}, {"back", "B"}, {kVokFromMap, true}, {kVokSourceNode, "心衰"}};
  // `gradeVok` works out the new schedule from an empty one, and `writeVokSchedule` puts it on the
  // card.
  writeVokSchedule(graded, gradeVok(VokSchedule{}, VokGrade::good, kRunNow));
  // The first grade of a note without cards starts its list; the queue's marks stay out.
  const auto first = withVokProgress(QString(), graded);
  ASSERT_TRUE(first);
  const Json stored = Json::parse(first->toStdString());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["interval"], 1);
  EXPECT_EQ(stored[0]["front"], "F");
  EXPECT_FALSE(stored[0].contains(kVokFromMap));
  EXPECT_FALSE(stored[0].contains(kVokSourceNode));
  // The next grade updates that card in place.
  writeVokSchedule(graded, gradeVok(*vokScheduleOf(stored[0]), VokGrade::good, kRunNow));
  const Json again = Json::parse(withVokProgress(*first, graded)->toStdString());
  ASSERT_EQ(again.size(), 1u);
  // The second "good" starts from the schedule read back from the stored list and takes the
  // interval from 1 to 6. Had the stored schedule been lost, it would be 1 again.
  EXPECT_EQ(again[0]["interval"], 6);
  // A plain-text part is never replaced; a card not of the map does not join a list.
  EXPECT_FALSE(withVokProgress(QStringLiteral("文本"), graded));
  graded.erase(kVokFromMap);
  // Here the list comes back unchanged, unlike the empty result for plain text.
  EXPECT_EQ(withVokProgress(QStringLiteral("[]"), graded), QStringLiteral("[]"));
}

}  // namespace
