/*
 * Drives the service that joins the stored learner profile, the installed plugin directory and the
 * practice question bank. The profile is loaded from preferences by ensureInitialized(), and the
 * recording methods write it back at once and emit changed(). The bank comes from a quiz file in
 * the plugin directory and is read again only for a new revision, while the bank is empty, or
 * after an install whose data marker is large enough. The tests build several services over the
 * same preferences to show what survives from one to the next.
 */
#include "neurolab/core/neurolab_service.h"

#include "support/prefs_fixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::neurolab;

namespace {

// Preferences and the plugin directory both lie in the fixture, so a service built later in the
// same test sees what an earlier one stored.
class NeuroLabServiceTest : public test::PrefsFixture {
 protected:
  QString pluginDir() const { return dir.filePath(QStringLiteral("extensions/official.plugin.neurolab")); }
  // Returns void because a fatal assertion needs it; a failed open leaves only this helper, not
  // the calling test. The file is closed when f goes out of scope, so the bytes are on disk before
  // the service looks for them.
  void writeFile(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(pluginDir());
    QFile f(QDir(pluginDir()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
};

TEST_F(NeuroLabServiceTest, LoadsTheStoredProfileOnceAndNotifies) {
  {
    NeuroLabService s(*prefs, pluginDir());
    QSignalSpy spy(&s, &NeuroLabService::changed);
    s.ensureInitialized();
    // The second call must neither load nor notify again, hence one signal in total.
    s.ensureInitialized();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(s.profile(), NeuroMasteryProfile{});
  }
  // The stored text is refused as a whole: the 90 is not picked out of it either. The profile
  // stays at its defaults.
  prefs->setString(kProfileKey, QStringLiteral(R"({"brainstemScore":45.5,"motorPathwayScore":90})"));
  {
    NeuroLabService s(*prefs, pluginDir());
    s.ensureInitialized();
    EXPECT_EQ(s.profile(), NeuroMasteryProfile{}) << "an unreadable profile loads nothing of it";
    // Loading alone must not overwrite text it could not read. Only the next recorded result
    // replaces it.
    EXPECT_EQ(prefs->getString(kProfileKey).value_or(QString()), QStringLiteral(R"({"brainstemScore":45.5,"motorPathwayScore":90})"));
    s.recordClinicalCaseDone();
    // Read straight from the preferences, so the score was written by the recording call itself
    // and not at destruction. The 58 is one finished case on top of the default profile.
    EXPECT_EQ(readProfile(*prefs->getString(kProfileKey)).profile->clinicalCaseScore, 58);
  }
  {
    NeuroLabService s(*prefs, pluginDir());
    s.ensureInitialized();
    EXPECT_EQ(s.profile().clinicalCaseScore, 58);
    // Attached after loading, so the signal of the load is not counted and the two changes below
    // account for both.
    QSignalSpy spy(&s, &NeuroLabService::changed);
    s.recordQuizAttempt(false, QStringLiteral("loc_q_002"));
    s.toggleFavoriteStructure(QStringLiteral("optic_chiasm"));
    EXPECT_EQ(spy.count(), 2);
    const auto stored = readProfile(*prefs->getString(kProfileKey)).profile;
    EXPECT_EQ(stored->mistakeQuizIds, QStringList{QStringLiteral("loc_q_002")});
    EXPECT_EQ(stored->favoriteStructureIds, QStringList{QStringLiteral("optic_chiasm")});
  }
}

// The limit is exclusive: a missing file and one of 20 bytes are refused, 21 bytes pass. One
// service gives all three answers, so the result follows the file and is not kept from the first
// call.
TEST_F(NeuroLabServiceTest, TheDataMarkerMustBeLongerThanTwentyBytes) {
  NeuroLabService s(*prefs, pluginDir());
  EXPECT_FALSE(s.hasDataMarker());
  writeFile(QStringLiteral("neurolab_data.json"), QByteArray(20, 'x'));
  EXPECT_FALSE(s.hasDataMarker());
  writeFile(QStringLiteral("neurolab_data.json"), QByteArray(21, 'x'));
  EXPECT_TRUE(s.hasDataMarker());
}

// A finished install counts only with the marker; then the bank is read anew (also at the
// revision it last read) and listeners hear of it.
TEST_F(NeuroLabServiceTest, AnInstallCountsWithTheMarkerAndReloadsTheBank) {
  NeuroLabService s(*prefs, pluginDir());
  writeFile(QStringLiteral("neurolab_quiz.json"), R"({"questions":[{"id":"q1"}]})");
  // Records revision 3 as read. A plain loadQuiz(3) would now keep the bank, which is what
  // pluginInstalled(3) has to get past.
  s.loadQuiz(3);
  ASSERT_EQ(s.bank().allQuestions().size(), 1u);
  QSignalSpy spy(&s, &NeuroLabService::changed);
  writeFile(QStringLiteral("neurolab_quiz.json"), R"({"questions":[{"id":"q1"},{"id":"q2"}]})");
  writeFile(QStringLiteral("neurolab_data.json"), QByteArray(20, 'x'));
  // The new quiz file is already on disk, yet without a valid marker the install is refused, the
  // old bank stays and no listener is told.
  EXPECT_FALSE(s.pluginInstalled(3));
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(s.bank().allQuestions().size(), 1u);
  writeFile(QStringLiteral("neurolab_data.json"), QByteArray(21, 'x'));
  EXPECT_TRUE(s.pluginInstalled(3));
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(s.bank().allQuestions().size(), 2u);
}

TEST_F(NeuroLabServiceTest, ReadsThePracticeFileAndListsWrongAnswers) {
  NeuroLabService s(*prefs, pluginDir());
  s.loadQuiz(1);
  EXPECT_TRUE(s.bank().allQuestions().empty());
  writeFile(QStringLiteral("neurolab_quiz.json"), R"({"questions":[{"id":"q1","topicId":"visual_pathway"},{"id":"q2"}]})");
  s.loadQuiz(1);
  EXPECT_EQ(s.bank().allQuestions().size(), 2u) << "an empty bank is looked for again";
  writeFile(QStringLiteral("neurolab_quiz.json"), R"({"questions":[{"id":"q1"}]})");
  s.loadQuiz(1);
  EXPECT_EQ(s.bank().allQuestions().size(), 2u) << "same install, no reload";
  // The id is a number where text is required, so the reader rejects the file and the two
  // questions already held remain.
  writeFile(QStringLiteral("neurolab_quiz.json"), R"({"questions":[{"id":3}]})");
  s.loadQuiz(2);
  EXPECT_EQ(s.bank().allQuestions().size(), 2u) << "a faulty file keeps the bank";
  writeFile(QStringLiteral("neurolab_quiz.json"), R"({"questions":[{"id":"q1"}]})");
  s.loadQuiz(2);
  EXPECT_EQ(s.bank().allQuestions().size(), 1u) << "the failed load was not recorded, so it is tried again";

  s.recordPracticeAnswer(QStringLiteral("q1"), false);
  // No question q9 is in the bank. The wrong answer is accepted, but the list is made of questions
  // the bank holds, so only q1 comes back.
  s.recordPracticeAnswer(QStringLiteral("q9"), false);
  const auto wrong = s.wrongPracticeQuestions(2);
  ASSERT_EQ(wrong.size(), 1u);
  EXPECT_EQ(wrong[0].id, QStringLiteral("q1"));
  // A later right answer takes the question off the list again.
  s.recordPracticeAnswer(QStringLiteral("q1"), true);
  EXPECT_TRUE(s.wrongPracticeQuestions(2).empty());
}

}  // namespace
