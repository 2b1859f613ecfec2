/*
 * Pins the review rules for cards: grading turns a schedule, a grade and a time into the next
 * schedule, reading takes a schedule from a card's JSON, and the list functions pick the due cards
 * of a note part or rewrite its text. The current time is an argument, so expected due times
 * follow from a constant and no test waits or touches storage.
 */
#include "review/plan/vok_scheduler.h"

#include <gtest/gtest.h>

using namespace hz::review;
using hz::base::Json;

namespace {

// Intervals count days while nextReviewTime counts milliseconds, so an interval of 6 must come due
// 6 × 86,400,000 = 518,400,000 ms after grading.
constexpr qint64 kDay = 86400LL * 1000;
constexpr qint64 kNow = 1715300000000;  // a fixed clock

TEST(VokScheduler, GradesAsATableOfStates) {
  struct Case {
    const char* name;
    VokSchedule before;
    VokGrade grade;
    qint64 repetitions, interval;
    double ease;
  };
  // Good takes fixed steps of 1 and 6 days before it multiplies by the factor. Easy raises the
  // factor by 0.15 first and multiplies by the raised one. Hard gives 10 × 1.2 = 12 whatever the
  // factor, with 1 day as the least, and still counts as a repetition; only forgot sets the count
  // back to 0.
  const std::vector<Case> cases = {
      {"new, good", {0, 0, 2.5, 0}, VokGrade::good, 1, 1, 2.5},
      {"second good", {1, 1, 2.5, 0}, VokGrade::good, 2, 6, 2.5},
      {"third good: 6 × 2.5", {2, 6, 2.5, 0}, VokGrade::good, 3, 15, 2.5},
      {"new, easy", {0, 0, 2.5, 0}, VokGrade::easy, 1, 4, 2.65},
      {"easy again: 4 × 2.8 × 1.3 = 14.56", {1, 4, 2.65, 0}, VokGrade::easy, 2, 15, 2.8},
      {"hard on interval 0", {0, 0, 2.5, 0}, VokGrade::hard, 1, 1, 2.35},
      {"hard on interval 10", {3, 10, 2.5, 0}, VokGrade::hard, 4, 12, 2.35},
      {"hard never takes the factor below 1.3", {3, 10, 1.35, 0}, VokGrade::hard, 4, 12, 1.3},
      {"good rounds half away from zero: 5 × 2.5", {2, 5, 2.5, 0}, VokGrade::good, 3, 13, 2.5},
      {"forgot", {5, 30, 2.5, 0}, VokGrade::forgot, 0, 1, 2.3},
      {"forgot keeps 1.3 at least", {5, 30, 1.4, 0}, VokGrade::forgot, 0, 1, 1.3},
  };
  for (const Case& c : cases) {
    const VokSchedule after = gradeVok(c.before, c.grade, kNow);
    EXPECT_EQ(after.repetitions, c.repetitions) << c.name;
    EXPECT_EQ(after.interval, c.interval) << c.name;
    // Steps such as 2.65 + 0.15 are not exact in binary, hence a tolerance here and exact
    // comparison for the integers.
    EXPECT_NEAR(after.easeFactor, c.ease, 1e-9) << c.name;
    // The new time is counted from the moment of grading, not from the old due time, which is 0 in
    // each row.
    EXPECT_EQ(after.nextReviewTime, kNow + c.interval * kDay) << c.name;
  }
}

TEST(VokScheduler, ACardWithWrongTypesCannotBeGradedAndMissingMembersTakeDefaults) {
  EXPECT_EQ(vokScheduleOf(Json::parse(R"({"id":"a"})")), (VokSchedule{0, 0, 2.5, 0}));
  EXPECT_EQ(vokScheduleOf(Json::parse(R"({"repetitions":2,"interval":6,"easeFactor":2,"nextReviewTime":5})")),
            (VokSchedule{2, 6, 2.0, 5}));
  // A fraction is refused, not cut down to 1, and an array is no card even when empty.
  for (const char* bad : {R"({"repetitions":"2"})", R"({"interval":1.5})", R"({"easeFactor":"x"})", "[]"})
    EXPECT_FALSE(vokScheduleOf(Json::parse(bad))) << bad;
}

TEST(VokScheduler, DueCardsOfANotePart) {
  struct Case {
    const char* name;
    QString part;
    std::vector<std::string> ids;
  };
  const QString future = QString::number(kNow + kDay);
  // Card a is due exactly at kNow, so the limit is inclusive. In the second row c would be due by
  // itself but is lost because it stands after the unreadable time.
  const std::vector<Case> cases = {
      {"due, not yet due and without a time",
       QStringLiteral(R"([{"id":"a","nextReviewTime":%1},{"id":"b","nextReviewTime":%2},{"id":"c"}])").arg(kNow).arg(future),
       {"a", "c"}},
      {"reading stops at a time that is not an integer",
       QStringLiteral(R"([{"id":"a"},{"id":"b","nextReviewTime":"soon"},{"id":"c"}])"), {"a"}},
      {"an empty list", QStringLiteral(" [] "), {}},
      {"a list that is not JSON", QStringLiteral("[{"), {}},
      {"elements that are not cards", QStringLiteral(R"([1,"x",{"id":"a"}])"), {"a"}},
      {"plain text is the fallback card", QStringLiteral("心衰的三个诱因"), {"fallback_心衰"}},
      {"blank text gives nothing", QStringLiteral("   "), {}},
  };
  for (const Case& c : cases) {
    const auto due = dueVokCards(c.part, QStringLiteral("第一章"), QStringLiteral("心衰"), kNow);
    std::vector<std::string> ids;
    for (const Json& card : due) {
      ids.push_back(card.at("id").get<std::string>());
      EXPECT_EQ(card.at(kVokSourceChapter), "第一章") << c.name;
      EXPECT_EQ(card.at(kVokSourceNode), "心衰") << c.name;
    }
    // Rows that expect no cards rest on this comparison alone, as the loop above then never runs.
    EXPECT_EQ(ids, c.ids) << c.name;
  }
  const auto fallback = dueVokCards(QStringLiteral("心衰的三个诱因"), {}, QStringLiteral("心衰"), kNow);
  ASSERT_EQ(fallback.size(), 1u);
  EXPECT_EQ(fallback[0].at("back"), "心衰的三个诱因");
  EXPECT_EQ(fallback[0].at(kVokFallback), true);
}

TEST(VokScheduler, ProgressAndDeletionRewriteOnlyACardList) {
  const QString part = QStringLiteral(R"([{"id":"a","front":"F","extra":1},{"id":"b"},{"id":"a","front":"second"}])");
  Json graded = Json::parse(R"({"id":"a","front":"F","_sourceNode":"n"})");
  writeVokSchedule(graded, gradeVok({}, VokGrade::easy, kNow));
  const auto written = withVokProgress(part, graded);
  ASSERT_TRUE(written);
  const Json list = Json::parse(written->toStdString());
  EXPECT_EQ(list[0].at("interval"), 4);
  // The graded card has no "extra", so the value survives only if the stored card is updated in
  // place and not replaced.
  EXPECT_EQ(list[0].at("extra"), 1);
  EXPECT_FALSE(list[0].contains("_sourceNode"));
  EXPECT_FALSE(list[2].contains("interval"));  // only the first card of that id

  const auto without = withoutVokCard(part, QStringLiteral("a"));
  ASSERT_TRUE(without);
  // Deletion takes both cards with id "a", unlike progress, which stops at the first.
  EXPECT_EQ(*without, QStringLiteral(R"([{"id":"b"}])"));

  // A part that is present but not a card list is never replaced.
  for (const QString& other : {QStringLiteral("心衰的三个诱因"), QStringLiteral("[{"), QStringLiteral(R"({"id":"a"})")}) {
    // The object has a matching id and is valid JSON, yet is refused because it is not a list.
    EXPECT_FALSE(withVokProgress(other, graded)) << other.toStdString();
    EXPECT_FALSE(withoutVokCard(other, QStringLiteral("a"))) << other.toStdString();
  }
}

}  // namespace
