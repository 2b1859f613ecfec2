/*
 * Checks that a learner's profile survives being stored as text, and that quiz attempts, clinical
 * cases and favourites change it by fixed steps. Each function under test takes a profile or a
 * stored text and returns a new value, so the tests chain calls by feeding one result into the
 * next. The last test does the same with the stored text of practice answers.
 */
#include "neurolab/core/profile.h"

#include "base/json.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::neurolab;

namespace {

TEST(NeuroProfile, ReadsStoredTextsOrRefusesThemWhole) {
  const NeuroMasteryProfile defaults;
  struct Case {
    const char* text;
    bool readable;
    int clinical;
    int brainstem;
  } cases[] = {
      {R"({"motorPathwayScore":70,"completedQuizIds":["a","b"]})", true, 50, 45},
      {R"({"brainstemScore":45.5})", false, 0, 0},
      {R"({"motorPathwayScore":60.0})", false, 0, 0},
      {R"({"completedQuizIds":"a"})", false, 0, 0},
      {R"({"favoriteStructureIds":[1]})", false, 0, 0},
      {R"([1,2])", false, 0, 0},
      {R"(not json)", false, 0, 0},
      {R"({"clinicalCaseScore":77,"brainstemScore":3})", true, 77, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ProfileRead r = readProfile(QString::fromUtf8(c.text));
    EXPECT_EQ(r.profile.has_value(), c.readable);
    EXPECT_EQ(r.error.isEmpty(), c.readable);
    // A refused text has no profile to look into; reading through the empty optional would be
    // undefined.
    if (!r.profile) continue;
    EXPECT_EQ(r.profile->clinicalCaseScore, c.clinical);
    EXPECT_EQ(r.profile->brainstemScore, c.brainstem);
  }
  const NeuroMasteryProfile p = *readProfile(QStringLiteral(R"({"motorPathwayScore":70,"completedQuizIds":["a","b"]})")).profile;
  EXPECT_EQ(p.motorPathwayScore, 70);
  EXPECT_EQ(p.sensoryPathwayScore, 55);
  EXPECT_EQ(p.completedQuizIds, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(*readProfile(writeProfile(p)).profile, p);
  // The text is compared exactly, so the order of the keys and the absence of spaces are part of
  // the stored format.
  EXPECT_EQ(writeProfile(defaults),
            QStringLiteral(R"({"motorPathwayScore":60,"sensoryPathwayScore":55,"cranialNervesScore":50,"brainstemScore":45,)"
                           R"("spinalCordScore":55,"clinicalCaseScore":50,"completedQuizIds":[],"mistakeQuizIds":[],"favoriteStructureIds":[]})"));
}

TEST(NeuroProfile, AttemptsMoveScoresWithinBounds) {
  NeuroMasteryProfile p;
  p.motorPathwayScore = 98;
  const auto right = afterQuizAttempt(p, true, QStringLiteral("loc_q_001"));
  // 98 is capped at 100. The other scores start from their defaults and show the step for each
  // area: sensory 55 to 59, brainstem 45 to 50, spinal cord 55 to 60, cranial nerves 50 to 53.
  EXPECT_EQ(right.motorPathwayScore, 100);
  EXPECT_EQ(right.sensoryPathwayScore, 59);
  EXPECT_EQ(right.brainstemScore, 50);
  EXPECT_EQ(right.spinalCordScore, 60);
  EXPECT_EQ(right.cranialNervesScore, 53);
  EXPECT_EQ(right.clinicalCaseScore, 50);
  EXPECT_EQ(p.motorPathwayScore, 98) << "a profile handed out is never changed";

  NeuroMasteryProfile low;
  low.brainstemScore = 2;
  const auto wrong = afterQuizAttempt(low, false, QStringLiteral("loc_q_002"));
  // A wrong answer takes 3 from the brainstem score, so 2 stops at 0 instead of going to -1.
  EXPECT_EQ(wrong.brainstemScore, 0);
  EXPECT_EQ(wrong.motorPathwayScore, 58);
  EXPECT_EQ(wrong.sensoryPathwayScore, 55);
  EXPECT_EQ(wrong.mistakeQuizIds, QStringList{QStringLiteral("loc_q_002")});

  // A right answer moves the id from the mistakes to the completed list, so it is not left in
  // both.
  const auto again = afterQuizAttempt(wrong, true, QStringLiteral("loc_q_002"));
  EXPECT_EQ(again.completedQuizIds, QStringList{QStringLiteral("loc_q_002")});
  EXPECT_TRUE(again.mistakeQuizIds.isEmpty());

  NeuroMasteryProfile c;
  c.clinicalCaseScore = 96;
  EXPECT_EQ(afterClinicalCase(c).clinicalCaseScore, 100);

  NeuroMasteryProfile f;
  f = afterFavoriteToggle(f, QStringLiteral("a"));
  f = afterFavoriteToggle(f, QStringLiteral("b"));
  f = afterFavoriteToggle(f, QStringLiteral("a"));
  EXPECT_EQ(f.favoriteStructureIds, QStringList{QStringLiteral("b")});
  // Adding a favourite again after removing it puts it at the end, not back in its old place.
  f = afterFavoriteToggle(f, QStringLiteral("a"));
  EXPECT_EQ(f.favoriteStructureIds, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

TEST(PracticeAnswers, RecordsOutcomesAndListsTheWrongOnes) {
  std::optional<QString> stored;
  stored = recordPracticeAnswer(stored, QStringLiteral("q1"), false);
  stored = recordPracticeAnswer(stored, QStringLiteral("q2"), true);
  stored = recordPracticeAnswer(stored, QStringLiteral("q9"), false);
  stored = recordPracticeAnswer(stored, QStringLiteral("q1"), false);
  EXPECT_EQ(*stored, QStringLiteral(R"({"q1":false,"q2":true,"q9":false})")) << "a re-answered question keeps its place";

  std::vector<NeuroLabPracticeQuestion> bank(3);
  bank[0].id = QStringLiteral("q2");
  bank[1].id = QStringLiteral("q1");
  bank[2].id = QStringLiteral("q3");
  // q9 was answered wrongly but is not in the bank, and q3 is in the bank but was never answered;
  // neither may be listed.
  const auto wrong = wrongPracticeQuestions(bank, stored);
  ASSERT_EQ(wrong.size(), 1u);
  EXPECT_EQ(wrong[0].id, QStringLiteral("q1"));
  EXPECT_TRUE(wrongPracticeQuestions(bank, std::nullopt).empty());
  EXPECT_TRUE(wrongPracticeQuestions(bank, QStringLiteral("[false]")).empty());

  // A damaged stored value does not block every later answer.
  EXPECT_EQ(recordPracticeAnswer(QStringLiteral("{broken"), QStringLiteral("q3"), false), QStringLiteral(R"({"q3":false})"));
  EXPECT_EQ(recordPracticeAnswer(QStringLiteral("[1]"), QStringLiteral("q3"), true), QStringLiteral(R"({"q3":true})"));
}

}  // namespace
