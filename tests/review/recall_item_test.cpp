/*
 * Checks how a recall card is rescheduled and how it is turned into JSON and back. The scheduling
 * half is table driven: each row builds a card, grades it once at a fixed time and compares the
 * card that comes back, so rows do not depend on each other. The JSON half writes a card out and
 * reads it in again, then feeds hand-written maps to the reader to pin down its older key names,
 * its defaults and what it refuses.
 */
#include "base/json.h"
#include "review/core/recall_item.h"

#include <gtest/gtest.h>

using namespace hz;
using review::RecallItem;
using review::SM2Algorithm;

namespace {

// Made on use: the test main sets the zone after static initialisation.
base::Timestamp nineOClock() { return base::Timestamp::fromLocal(2024, 5, 1, 9, 0, 0); }

// Sets the fields the scheduler tests compare and leaves the rest at their defaults. The card is
// due at the same instant the tests grade it, so a due time left unchanged shows up as a
// difference of 0.
RecallItem cardWith(int repetitions, int interval, double factor) {
  RecallItem c;
  c.id = QStringLiteral("c1");
  c.question = QStringLiteral("心脏");
  c.answer = QStringLiteral("泵血器官");
  c.repetitions = repetitions;
  c.interval = interval;
  c.easinessFactor = factor;
  c.nextReview = nineOClock();
  return c;
}

// The first four values go in, the want values must come out; rows fill them by position, so the
// order here matters. The due time has its own column because the interval alone does not give it:
// a failed card and an imported one both have interval 0, yet are due after 600 and 0 seconds.
struct Sm2Case {
  int repetitions, interval;
  double factor;
  int quality;
  int wantRepetitions, wantInterval;
  double wantFactor;
  qint64 wantDueSeconds;
};

class Sm2Step : public ::testing::TestWithParam<Sm2Case> {};

TEST_P(Sm2Step, GivesTheNextState) {
  const Sm2Case& c = GetParam();
  const RecallItem before = cardWith(c.repetitions, c.interval, c.factor);
  const RecallItem after = SM2Algorithm::calculateNextState(before, c.quality, nineOClock());
  EXPECT_EQ(after.repetitions, c.wantRepetitions);
  EXPECT_EQ(after.interval, c.wantInterval);
  // Steps such as 2.5 - 0.14 are not exact in binary, so the factor is compared within a
  // tolerance.
  EXPECT_NEAR(after.easinessFactor, c.wantFactor, 1e-9);
  // The difference counts microseconds: 600 seconds must give 600000000. The column is 64 bits
  // wide, since 23 days in microseconds would overflow an int.
  EXPECT_EQ((after.nextReview - nineOClock()).count(), c.wantDueSeconds * 1000000);
  // Identity and content stay; the given card is untouched.
  EXPECT_EQ(after.id, before.id);
  EXPECT_EQ(after.question, before.question);
  EXPECT_EQ(before.repetitions, c.repetitions);
}

// Qualities 0 to 5 all appear; 3 and above pass, 2 and below fail. The factor changes on a failure
// too: 1.35 graded 1 loses 0.54, giving 0.81, which is raised to 1.3.
INSTANTIATE_TEST_SUITE_P(
    Grades, Sm2Step,
    ::testing::Values(
        // A new card graded good three times: 1, 6, then 6 × 2.5 = 15 days.
        Sm2Case{0, 0, 2.5, 4, 1, 1, 2.5, 86400}, Sm2Case{1, 1, 2.5, 4, 2, 6, 2.5, 6 * 86400},
        Sm2Case{2, 6, 2.5, 4, 3, 15, 2.5, 15 * 86400},
        // 10 × 2.25 = 22.5 rounds away from zero; the factor uses its old value first.
        Sm2Case{2, 10, 2.25, 3, 3, 23, 2.11, 23 * 86400},
        // Each quality's change of the factor.
        Sm2Case{0, 0, 2.5, 5, 1, 1, 2.6, 86400}, Sm2Case{0, 0, 2.5, 3, 1, 1, 2.36, 86400},
        // A failure resets the history whatever it was; due in ten minutes.
        Sm2Case{7, 40, 2.5, 2, 0, 0, 2.18, 600}, Sm2Case{3, 15, 2.5, 1, 0, 0, 1.96, 600},
        Sm2Case{3, 15, 2.5, 0, 0, 0, 1.7, 600},
        // The floor of 1.3.
        Sm2Case{0, 0, 1.3, 0, 0, 0, 1.3, 600}, Sm2Case{0, 0, 1.35, 1, 0, 0, 1.3, 600},
        // Imported data with history but no interval stays due at once.
        Sm2Case{2, 0, 2.5, 4, 3, 0, 2.5, 0}));

// Of these four only forgot lies below 3, so it alone resets a card; hard still counts as a pass
// but lowers the factor by 0.14.
TEST(ReviewGrades, MapToTheirQualities) {
  EXPECT_EQ(review::qualityOf(review::ReviewGrade::forgot), 1);
  EXPECT_EQ(review::qualityOf(review::ReviewGrade::hard), 3);
  EXPECT_EQ(review::qualityOf(review::ReviewGrade::good), 4);
  EXPECT_EQ(review::qualityOf(review::ReviewGrade::easy), 5);
}

TEST(RecallItemJson, RoundTripsToTheMicrosecondWithItsKeysInOrder) {
  RecallItem c = cardWith(3, 15, 2.36);
  c.sourceChunkId = QStringLiteral("chunk");
  c.pathContext = QStringLiteral("循环 > 心脏");
  c.cardType = QStringLiteral("cloze");
  c.docId = QStringLiteral("doc_1");
  c.inReview = true;
  c.nextReview = nineOClock() + std::chrono::microseconds(123456);
  const base::Json j = c.toJson();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  // Comparing vectors makes the order count as well as the names. A JSON type that sorted its keys
  // would put answer first and fail here.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "source_chunk_id", "question", "answer", "bookTitle", "nodeTitle",
                                            "path_context", "card_type", "doc_id", "doc_title", "in_review", "repetitions",
                                            "interval", "easiness_factor", "next_review"}));
  // The flag is written as the number 1, not as true; the reader has to accept both.
  EXPECT_EQ(j["in_review"], 1);
  EXPECT_EQ(j["next_review"], "2024-05-01T09:00:00.123456");
  EXPECT_EQ(RecallItem::fromJson(j), c);
}

TEST(RecallItemJson, ReadsOlderMaps) {
  // The id is a number here and must become text, front and back stand in for question and answer,
  // and nextReviewTime is a whole number of milliseconds.
  const auto c = RecallItem::fromJson(base::Json::parse(
      R"({"id": 42, "front": "F", "back": "B", "pathContext": "P", "cardType": "bidirectional", "docId": "d",
          "nextReviewTime": 1714525200000})"));
  EXPECT_EQ(c.id, QStringLiteral("42"));
  EXPECT_EQ(c.question, QStringLiteral("F"));
  EXPECT_EQ(c.answer, QStringLiteral("B"));
  EXPECT_EQ(c.pathContext, QStringLiteral("P"));
  EXPECT_EQ(c.cardType, QStringLiteral("bidirectional"));
  EXPECT_EQ(c.docId, QStringLiteral("d"));
  EXPECT_EQ(c.nextReview.millis(), 1714525200000);
  EXPECT_EQ(c.easinessFactor, 2.5);
  // Neither due key: due now.
  const auto before = base::Timestamp::now();
  const auto fresh = RecallItem::fromJson(base::Json::parse(R"({"id": "x"})"));
  // The clock was read before parsing, so a card given the current time cannot be earlier than
  // that.
  EXPECT_GE(fresh.nextReview, before);
  EXPECT_EQ(fresh.cardType, QStringLiteral("basic"));
}

TEST(RecallItemJson, InReviewOnlyForTrueOrTheNumberOne) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"true", true}, {"1", true}, {"1.0", true}, {"\"1\"", false}, {"0", false}, {"2", false}, {"false", false}};
  for (const auto& [value, want] : cases) {
    // The value is spliced in as raw JSON, so the quoted case really arrives as the string "1". It
    // reads as false instead of throwing, unlike the wrong kinds in the next test.
    const auto c = RecallItem::fromJson(base::Json::parse(std::string(R"({"id":"x","in_review":)") + value + "}"));
    EXPECT_EQ(c.inReview, want) << value;
  }
}

TEST(RecallItemJson, RefusesValuesOfTheWrongKind) {
  // The two due keys want different kinds: nextReviewTime a whole number, next_review a date text.
  // Every entry is well-formed JSON, so the exception has to come from fromJson and not from the
  // parser.
  for (const char* bad : {R"({"repetitions": "3"})", R"({"interval": [1]})", R"({"easiness_factor": "2.5"})",
                          R"({"nextReviewTime": 1.5})", R"({"next_review": 123})", R"({"next_review": "tomorrow"})"}) {
    EXPECT_THROW(RecallItem::fromJson(base::Json::parse(bad)), review::RecallItemFormatError) << bad;
  }
}

}  // namespace
