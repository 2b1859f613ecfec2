// One account on two computers against the stand-in: sets, questions, answers and deletions
// travel through the snapshot, and neither computer's newer answers are reverted.
#include "accounts/core/account_scope.h"
#include "notes/two_computers.h"
#include "quiz/core/quiz_db_fixture.h"
#include "quiz/core/quiz_service.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;
using test::awaitTask;
using test::Ids;
using test::QuizDbFixture;

namespace {

class QuizTwoComputers : public test::TwoComputersOnStandIn {
 protected:
  // Both computers read one clock that moves on at every reading, so every change is later
  // than the one before it.
  std::unique_ptr<QuizService> bankOf(test::NotesFixture& p) {
    return std::make_unique<QuizService>(p.engine().get<accounts::AccountScopedDb>(), &p.client(),
                                         QuizService::Options{[this] { return tick += 1000; }, std::chrono::milliseconds(50)});
  }
  static QuizQuestion question(const char* id) { return QuizDbFixture::question(QString::fromLatin1(id)); }
  static Ids wrong(QuizService& s) { return QuizDbFixture::idsOf(s.db().getWrongQuestions()); }
  // Lets the passes that writes asked for run out, so the explicit passes below meet an idle
  // computer: two computers' passes at the same moment may upload over each other until
  // their next pass.
  static void settle(QuizService& s) {
    ASSERT_TRUE(test::waitUntil([&] { return !s.pushPending(); }, 5000));
    ASSERT_TRUE(awaitTask(s.syncWithCloud()));
  }

  qint64 tick = 1'717'200'000'000;
};

TEST_F(QuizTwoComputers, AnswersAndDeletionsArriveAndNewerAnswersStay) {
  signInBoth("quiz");
  auto bankA = bankOf(a);
  auto bankB = bankOf(b);

  bankA->insertQuestions({question("q1"), question("q2"), question("q3")}, QuizDbFixture::set(QStringLiteral("s1")));
  bankA->answerQuestion(question("q1"), QStringLiteral("B"));
  settle(*bankA);
  ASSERT_TRUE(awaitTask(bankB->syncWithCloud()));
  EXPECT_EQ(bankB->db().getQuestionsForCollection(QStringLiteral("s1")).size(), 3u);
  EXPECT_EQ(wrong(*bankB), Ids{QStringLiteral("q1")});

  // B puts q1 right; A, not yet synced, answers q1 wrong again later and q2 wrong. The cloud's
  // older answer to q1 does not revert A's newer one.
  bankB->answerQuestion(question("q1"), QStringLiteral("A"));
  settle(*bankB);
  bankA->answerQuestion(question("q1"), QStringLiteral("C"));
  bankA->answerQuestion(question("q2"), QStringLiteral("B"));
  settle(*bankA);
  const Ids bothWrong = {QStringLiteral("q2"), QStringLiteral("q1")};
  EXPECT_EQ(wrong(*bankA), bothWrong);
  ASSERT_TRUE(awaitTask(bankB->syncWithCloud()));
  EXPECT_EQ(wrong(*bankB), bothWrong);

  // B deletes a question; its debounced pass carries the deletion to A.
  bankB->deleteQuestion(QStringLiteral("q3"));
  EXPECT_TRUE(bankB->pushPending());
  const int revision = bankA->syncRevision();
  settle(*bankB);
  ASSERT_TRUE(awaitTask(bankA->syncWithCloud()));
  EXPECT_EQ(bankA->syncRevision(), revision + 1);
  EXPECT_FALSE(bankA->db().getQuestion(QStringLiteral("q3")));
  EXPECT_EQ(bankA->db().getQuestionsForCollection(QStringLiteral("s1")).size(), 2u);

  // Two passes at once run one after the other, both completing.
  bool first = false;
  bool second = false;
  a.engine().spawn([](QuizService* s, bool* out) -> base::Task<> { *out = co_await s->syncWithCloud(); }(bankA.get(), &first));
  a.engine().spawn([](QuizService* s, bool* out) -> base::Task<> { *out = co_await s->syncWithCloud(); }(bankA.get(), &second));
  ASSERT_TRUE(test::waitUntil([&] { return first && second; }, 15000));
}

TEST_F(QuizTwoComputers, BothComputersAnsweringANewQuestionLeaveOneAnswerOfIt) {
  signInBoth("quiz-both");
  auto bankA = bankOf(a);
  auto bankB = bankOf(b);
  bankA->insertQuestions({question("q1")}, QuizDbFixture::set(QStringLiteral("s1")));
  settle(*bankA);
  ASSERT_TRUE(awaitTask(bankB->syncWithCloud()));

  // Neither has an answer of q1 yet: each makes its own record of it, B's the later.
  bankA->answerQuestion(question("q1"), QStringLiteral("B"));
  bankB->answerQuestion(question("q1"), QStringLiteral("B"));
  settle(*bankA);
  settle(*bankB);
  ASSERT_TRUE(awaitTask(bankA->syncWithCloud()));
  for (QuizService* bank : {bankA.get(), bankB.get()}) {
    EXPECT_EQ(wrong(*bank), Ids{QStringLiteral("q1")});
    EXPECT_EQ(bank->db().getWrongQuestionsWithTime().size(), 1u);
  }

  // One right answer takes q1 out of the mistakes on both computers.
  bankA->answerQuestion(question("q1"), QStringLiteral("A"));
  EXPECT_TRUE(wrong(*bankA).empty());
  settle(*bankA);
  ASSERT_TRUE(awaitTask(bankB->syncWithCloud()));
  EXPECT_TRUE(wrong(*bankB).empty());
}

TEST_F(QuizTwoComputers, SigningOutWhileThePassDownloadsKeepsTheAccountsRowsOutOfTheGuestBank) {
  signInBoth("quiz-signout");
  auto bankA = bankOf(a);
  auto bankB = bankOf(b);
  bankB->insertQuestions({question("q1")}, QuizDbFixture::set(QStringLiteral("s1")));
  settle(*bankB);

  // The pass has sent its download when the sign-out clears the session.
  std::optional<bool> completed;
  a.engine().spawn([](QuizService* s, std::optional<bool>* out) -> base::Task<> { *out = co_await s->syncWithCloud(); }(
      bankA.get(), &completed));
  awaitTask(a.client().signOut());
  ASSERT_TRUE(test::waitUntil([&] { return completed.has_value(); }, 15000));
  EXPECT_FALSE(*completed);
  EXPECT_FALSE(bankA->db().getQuestion(QStringLiteral("q1")));
  EXPECT_TRUE(bankA->db().getCollections(kSetQuiz).empty());
}

TEST_F(QuizTwoComputers, NobodySignedInSendsNothing) {
  auto bank = bankOf(a);
  bank->insertQuestion(question("q1"));
  EXPECT_FALSE(bank->pushPending());
  EXPECT_FALSE(awaitTask(bank->syncWithCloud()));
}

}  // namespace
