/*
 * Tests the quiz service over a signed-in account's bank: writes, the wrong-answer signal, pending
 * uploads, page reads, the mistake book and commits on a lane. The fixture's service has a push
 * delay of an hour, so a write can leave a push pending for a test to see. The lane test replaces
 * that service with one that commits on its own lane. Results are read through the service or
 * straight from its bank.
 */
#include "accounts/core/account_scope.h"
#include "base/lanes.h"
#include "base/json.h"
#include "notes/notes_fixture.h"
#include "quiz/core/mistake_book.h"
#include "quiz/core/quiz_db_fixture.h"
#include "quiz/core/quiz_service.h"
#include "support/await_task.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;
using test::awaitTask;

namespace {

class QuizStore : public ::testing::Test {
 protected:
  // Member initializers run before this body, so the service already exists when the account signs
  // in.
  QuizStore() { fx.signIn(); }
  static QuizService::Options options() {
    QuizService::Options o;
    o.pushDelay = std::chrono::hours(1);  // no upload during a test
    return o;
  }
  // Declared first because the members below take the engine and client from it; it is therefore
  // also destroyed after them.
  test::NotesFixture fx;
  accounts::AccountScopedDb& scope = fx.engine().get<accounts::AccountScopedDb>();
  std::unique_ptr<QuizService> quizzes = std::make_unique<QuizService>(scope, &fx.client(), options());
};

TEST_F(QuizStore, AnsweringKeepsOneRecordPerQuestionAndReportsMistakes) {
  QuizQuestion multi = test::QuizDbFixture::question(QStringLiteral("q1"));
  multi.correctAnswer = QStringLiteral("AC");
  quizzes->insertQuestion(multi);
  QSignalSpy wrong(quizzes.get(), &QuizService::wrongAnswer);

  // Starring before any answer creates an unanswered record; the answers that follow must reuse
  // its id and keep the star.
  const QuizRecord starred = quizzes->setFavorite(QStringLiteral("q1"), true);
  EXPECT_EQ(starred.status, QuizRecord::kUnanswered);
  struct Step {
    const char* selected;
    bool correct;
    int wrongEvents;
  };
  // The key is AC. "A" is incomplete and so wrong (1 event), "c,a" is right, so the count stays at
  // 1 and the question leaves the wrong list, and "B" is wrong again (2 events).
  for (const auto& s : std::vector<Step>{{"A", false, 1}, {"c,a", true, 1}, {"B", false, 2}}) {
    const QuizRecord r = quizzes->answerQuestion(multi, QString::fromLatin1(s.selected));
    EXPECT_EQ(r.id, starred.id) << s.selected;
    EXPECT_TRUE(r.isFavorited) << s.selected;
    EXPECT_EQ(r.isCorrect, s.correct) << s.selected;
    EXPECT_EQ(wrong.count(), s.wrongEvents) << s.selected;
    EXPECT_EQ(quizzes->db().countWrongQuestions(), s.correct ? 0 : 1) << s.selected;
  }
  // An unstarred question keeps its one record.
  EXPECT_FALSE(quizzes->setFavorite(QStringLiteral("q1"), false).isFavorited);
  // Counts rows in the export, since a lookup by question returns one record even if a second were
  // stored.
  EXPECT_EQ(base::parseJson(quizzes->db().exportBytes()).value()["user_records"].size(), 1u);
  // Records stored at once (a submission) report each wrong one.
  quizzes->insertUserRecords({test::QuizDbFixture::answer(QStringLiteral("x"), QStringLiteral("q2"), false, 1),
                              test::QuizDbFixture::answer(QStringLiteral("y"), QStringLiteral("q3"), true, 1),
                              {QStringLiteral("z"), QStringLiteral("q4"), std::nullopt, false, false, QuizRecord::kUnanswered, 1}});
  // Of the three records x alone adds an event: y is correct, and z is unanswered although its
  // isCorrect is false. So 2 + 1 = 3.
  EXPECT_EQ(wrong.count(), 3);
}

TEST_F(QuizStore, WritesAskForOnePassAndEmptyOnesForNone) {
  struct Write {
    const char* what;
    std::function<void()> run;
    bool pushes;
  };
  // The cases run in order on one bank: the inserted set lies under 内科, which the rename turns
  // into 内科学 for the delete after it. The last reset names a question that was not inserted and
  // still asks for a push, so a non-empty list is enough.
  const std::vector<Write> writes = {
      {"empty reset", [&] { quizzes->resetUserRecordsForQuestions({}); }, false},
      {"empty delete", [&] { quizzes->deleteQuestions({}); }, false},
      {"empty records", [&] { quizzes->insertUserRecords({}); }, false},
      {"a set", [&] { quizzes->insertCollection(test::QuizDbFixture::set(QStringLiteral("s"))); }, true},
      {"a rename through the seam", [&] { awaitTask(quizzes->renameBookTitle(QStringLiteral("内科"), QStringLiteral("内科学"))); }, true},
      {"a book delete through the seam", [&] { awaitTask(quizzes->deleteBookTitle(QStringLiteral("内科学"))); }, true},
      {"a reset", [&] { quizzes->resetUserRecordsForQuestions({QStringLiteral("q")}); }, true},
  };
  for (const auto& w : writes) {
    quizzes->closeForAccountSwitch();  // stops a pass that was asked for
    ASSERT_FALSE(quizzes->pushPending());
    w.run();
    EXPECT_EQ(quizzes->pushPending(), w.pushes) << w.what;
  }
  EXPECT_EQ(QuizService::cloudPathFor(QStringLiteral("3f2a-uid")), QStringLiteral("3f2a-uid/quiz/quiz_backup.json"));
  // The uid is the first segment of the path, so an empty one, "..", or one with a slash or
  // backslash gives no path.
  for (const char* bad : {"", "a/b", "..", "x\\y"})
    EXPECT_EQ(QuizService::cloudPathFor(QString::fromLatin1(bad)), std::nullopt) << bad;
}

}  // namespace

namespace {

QStringList idsOf(const std::vector<QuizQuestion>& questions) {
  QStringList out;
  for (const QuizQuestion& q : questions) out << q.id;
  return out;
}

}  // namespace

// The pages' reads go through the service and answer what the bank holds: sets of a map and
// by kind, a set's questions, deletions, the search, mistakes, favourites and one record.
TEST_F(QuizStore, PagesReadTheBankThroughTheService) {
  using test::QuizDbFixture;
  // The paper lies under another book and node, so the map query for 内科 and 心衰 should return s1
  // alone.
  AiCollection paper =
      QuizDbFixture::set(QStringLiteral("paper"), QStringLiteral("模拟考"), QStringLiteral("外科"), QStringLiteral("骨折"));
  paper.type = kSetExamPaper;
  quizzes->insertQuestions({QuizDbFixture::question(QStringLiteral("q1")), QuizDbFixture::question(QStringLiteral("q2"))},
                           QuizDbFixture::set(QStringLiteral("s1")));
  quizzes->insertQuestions({QuizDbFixture::question(QStringLiteral("e1"), QStringLiteral("paper"), QStringLiteral("外科"),
                                                    QStringLiteral("骨折"))},
                           paper);
  // This question belongs to s1 by default, so the list of s1 checked below also shows that a
  // deleted question is left out.
  QuizQuestion gone = QuizDbFixture::question(QStringLiteral("gone"));
  quizzes->insertQuestion(gone);
  quizzes->deleteQuestion(gone.id);
  const QuizQuestion q1 = quizzes->getQuestionsForCollection(QStringLiteral("s1")).at(0);
  quizzes->answerQuestion(q1, QStringLiteral("B"));
  quizzes->setFavorite(QStringLiteral("q2"), true);

  std::vector<QString> mapSets;
  for (const AiCollection& s : quizzes->getCollectionsForMap(QStringLiteral("内科"), kDefaultChapter, QStringLiteral("心衰")))
    mapSets.push_back(s.id);
  EXPECT_EQ(mapSets, std::vector<QString>{QStringLiteral("s1")});
  ASSERT_EQ(quizzes->getCollections(kSetExamPaper).size(), 1u);
  EXPECT_EQ(quizzes->getCollections(kSetExamPaper)[0].id, QStringLiteral("paper"));
  EXPECT_EQ(idsOf(quizzes->getQuestionsForCollection(QStringLiteral("s1"))), (QStringList{QStringLiteral("q1"), QStringLiteral("q2")}));
  EXPECT_TRUE(quizzes->isQuestionDeleted(QStringLiteral("gone")));
  EXPECT_FALSE(quizzes->isQuestionDeleted(QStringLiteral("q1")));
  // The stored stem is "题干 e1", so the capital E shows that the search ignores case.
  EXPECT_EQ(idsOf(quizzes->searchQuestions(QStringLiteral("题干 E1"))), QStringList{QStringLiteral("e1")});
  // Starring gave q2 a record as well, but it is unanswered and so does not count as a mistake.
  EXPECT_EQ(idsOf(quizzes->getWrongQuestions()), QStringList{QStringLiteral("q1")});
  EXPECT_EQ(quizzes->countWrongQuestions(), 1);
  EXPECT_EQ(idsOf(quizzes->getFavoritedQuestions()), QStringList{QStringLiteral("q2")});
  EXPECT_EQ(quizzes->countFavoritedQuestions(), 1);
  ASSERT_TRUE(quizzes->getUserRecord(QStringLiteral("q1")).has_value());
  EXPECT_EQ(quizzes->getUserRecord(QStringLiteral("q1"))->selectedAnswer, std::optional<QString>(QStringLiteral("B")));
  EXPECT_FALSE(quizzes->getUserRecord(QStringLiteral("e1")).has_value());
}

// The mistake book sorts the bank's wrong questions read through the service: an exam
// paper's apart from a map's.
TEST_F(QuizStore, TheMistakeBookReadsTheBankThroughTheService) {
  using test::QuizDbFixture;
  // Both sets keep the default book and node, so the sorting cannot rest on where a question sits
  // in a book.
  AiCollection paper = QuizDbFixture::set(QStringLiteral("paper"));
  paper.type = kSetExamPaper;
  const QuizQuestion exam = QuizDbFixture::question(QStringLiteral("e1"), QStringLiteral("paper"));
  const QuizQuestion map = QuizDbFixture::question(QStringLiteral("m1"), QStringLiteral("s1"));
  quizzes->insertQuestions({exam}, paper);
  quizzes->insertQuestions({map}, QuizDbFixture::set(QStringLiteral("s1")));
  quizzes->answerQuestion(exam, QStringLiteral("B"));
  quizzes->answerQuestion(map, QStringLiteral("B"));

  std::map<QuizMistakeSource, QStringList> got;
  for (const auto& [source, list] : awaitTask(MistakeBookService::quizMistakesBySource(*quizzes, nullptr)))
    got[source] = idsOf(list);
  EXPECT_EQ(got[QuizMistakeSource::exam], QStringList{QStringLiteral("e1")});
  EXPECT_EQ(got[QuizMistakeSource::mindMap], QStringList{QStringLiteral("m1")});
  EXPECT_TRUE(got[QuizMistakeSource::automation].isEmpty());
  // The subscripts above would add a missing source as an empty list, so a size of 5 shows that at
  // least two further sources came from the result itself.
  EXPECT_EQ(got.size(), 5u);
}

TEST_F(QuizStore, AnAnswerCommitsOnItsLaneWhileTheWindowsThreadGoesOn) {
  hz::base::Lane lane(QStringLiteral("io"), 1);
  // The lane's first job waits at this gate, which holds back the commit queued after it while the
  // test checks the state in between.
  QSemaphore gate;
  (void)lane.run([&gate] { gate.acquire(); });
  QuizService::Options o = options();
  o.commits = &lane;
  quizzes = std::make_unique<QuizService>(scope, &fx.client(), o);
  quizzes->insertQuestion(test::QuizDbFixture::question(QStringLiteral("q1")));
  QSignalSpy wrong(quizzes.get(), &QuizService::wrongAnswer);

  base::AsyncScope tasks;
  bool done = false;
  // The lambda captures nothing and takes its data as parameters: those live in the coroutine
  // frame, while captures would die with the temporary lambda at the end of this statement.
  tasks.spawn([](QuizService* q, QuizRecord r, bool& done) -> base::Task<> {
    base::Task<> committing = q->commitUserRecord(r);
    co_await std::move(committing);
    done = true;
  }(quizzes.get(), test::QuizDbFixture::answer(QStringLiteral("r1"), QStringLiteral("q1"), false, 7), done));
  // Held behind the lane's first job: not stored yet, and the window's thread reads on.
  EXPECT_FALSE(done);
  EXPECT_FALSE(quizzes->db().getUserRecord(QStringLiteral("q1")));
  EXPECT_EQ(wrong.count(), 0);

  gate.release();
  ASSERT_TRUE(test::waitUntil([&] { return done; }));
  const std::optional<QuizRecord> stored = quizzes->db().getUserRecord(QStringLiteral("q1"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->id, QStringLiteral("r1"));
  EXPECT_FALSE(stored->isCorrect);
  EXPECT_EQ(wrong.count(), 1) << "a wrong answer is reported once it is stored";
  // The lane is a local and ends with this test body, while the service is a fixture member that
  // would otherwise outlive it.
  quizzes.reset();  // before the lane it commits on
}
