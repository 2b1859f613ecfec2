/*
 * Drives the quiz bank's SQLite database through its own calls and reads the result back from its
 * lists, counts, search and export. Each test gets a fresh fixture, which supplies the database, a
 * clock the test can set, and builders for questions, sets and answers. Answer records decide
 * which questions are mistakes and which are starred; questions and sets are stored apart from
 * them, so deleting a question leaves its record. Steps inside a test build on the rows left by
 * earlier ones, so their order matters. The upgrade test instead writes a file in an older layout
 * first and lets the database open it.
 */
#include "quiz/core/quiz_db_fixture.h"
#include "review/core/study_sql.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace hz;
using namespace hz::quiz;
using test::Ids;

namespace {

// Deriving from the fixture as well lets the tests use db, clock and the builders without a
// prefix.
class QuizDb : public ::testing::Test, public test::QuizDbFixture {};

// Keeps the order the database returns, so comparisons also check the sorting.
std::vector<QString> wrongIds(QuizDatabase& db) { return test::QuizDbFixture::idsOf(db.getWrongQuestions()); }

TEST_F(QuizDb, AnswersMakeAndClearMistakesAndStars) {
  db->insertQuestions({question(QStringLiteral("q1")), question(QStringLiteral("q2")), question(QStringLiteral("q3"))},
                      set(QStringLiteral("s1")));
  // A bank without answers gives zero statistics, but no latest time at all instead of 0.
  EXPECT_EQ(db->getAnswerStats(0), AnswerStats{});
  EXPECT_EQ(db->getLatestAnswerTime(), std::nullopt);

  // The two lists are the full state expected after this step and all steps before it, so the
  // steps cannot be reordered.
  struct Step {
    const char* what;
    QuizRecord record;
    Ids wrong;
    Ids starred;
  };
  // Both lists run from the newest record to the oldest: q2 at 20 stands before q1 at 10. The star
  // on q3 carries the unanswered status, so it makes no mistake. The last step writes r1 again,
  // which replaces the wrong answer: q1 leaves the mistakes and, at 40, goes ahead of q3 at 30
  // among the stars.
  const std::vector<Step> steps = {
      {"q1 wrong", answer(QStringLiteral("r1"), QStringLiteral("q1"), false, 10), {QStringLiteral("q1")}, {}},
      {"q2 wrong later", answer(QStringLiteral("r2"), QStringLiteral("q2"), false, 20), {QStringLiteral("q2"), QStringLiteral("q1")}, {}},
      {"q3 only starred", {QStringLiteral("r3"), QStringLiteral("q3"), std::nullopt, false, true, QuizRecord::kUnanswered, 30},
       {QStringLiteral("q2"), QStringLiteral("q1")}, {QStringLiteral("q3")}},
      {"q1 right under the same record", answer(QStringLiteral("r1"), QStringLiteral("q1"), true, 40, true),
       {QStringLiteral("q2")}, {QStringLiteral("q1"), QStringLiteral("q3")}},
  };
  for (const auto& s : steps) {
    db->insertUserRecord(s.record);
    EXPECT_EQ(wrongIds(*db), s.wrong) << s.what;
    EXPECT_EQ(idsOf(db->getFavoritedQuestions()), s.starred) << s.what;
    // The counts are asked for separately from the lists, so both are checked after each step to
    // keep them in agreement.
    EXPECT_EQ(db->countWrongQuestions(), static_cast<int>(s.wrong.size())) << s.what;
    EXPECT_EQ(db->countFavoritedQuestions(), static_cast<int>(s.starred.size())) << s.what;
  }
  // The pair is answers given, then right ones. r1 (right, 40) and r2 (wrong, 20) give 2 and 1;
  // the starred q3 is not counted. From 25 on only r1 remains, giving 1 and 1.
  EXPECT_EQ(db->getAnswerStats(0), (AnswerStats{2, 1}));
  EXPECT_EQ(db->getAnswerStats(25), (AnswerStats{1, 1}));
  EXPECT_EQ(db->getLatestAnswerTime(), 40);
  ASSERT_EQ(db->getWrongQuestionsWithTime().size(), 1u);
  EXPECT_EQ(db->getWrongQuestionsWithTime()[0].wrongAt, 20);

  // A reset clears answers and keeps stars; an empty list writes nothing.
  EXPECT_FALSE(db->resetUserRecordsForQuestions({}));
  // The reset stamps its records with the clock, which is why r1 reads 50 below.
  clock = 50;
  EXPECT_TRUE(db->resetUserRecordsForQuestions({QStringLiteral("q1"), QStringLiteral("q2")}));
  EXPECT_TRUE(wrongIds(*db).empty());
  const auto r1 = db->getUserRecord(QStringLiteral("q1"));
  ASSERT_TRUE(r1);
  EXPECT_TRUE(r1->isFavorited);
  EXPECT_EQ(r1->status, QuizRecord::kUnanswered);
  EXPECT_EQ(r1->selectedAnswer, std::nullopt);
  EXPECT_EQ(r1->updatedAt, 50);

  // A deleted question leaves the lists; its record still counts in the statistics.
  db->insertUserRecord(answer(QStringLiteral("r2"), QStringLiteral("q2"), false, 60));
  db->deleteQuestion(QStringLiteral("q2"));
  EXPECT_TRUE(wrongIds(*db).empty());
  EXPECT_EQ(db->countWrongQuestions(), 0);
  // Only r2, wrong at 60, counts now: the reset took q1 out of the answered ones. The statistics
  // therefore do not depend on the question row still being there, unlike the mistake list and its
  // count.
  EXPECT_EQ(db->getAnswerStats(0), (AnswerStats{1, 0}));
  EXPECT_EQ(db->getLatestAnswerTime(), 60);
}

TEST_F(QuizDb, WritesReplaceByIdAndKeepSetOrder) {
  QuizQuestion q = question(QStringLiteral("q1"));
  db->insertQuestion(q);
  q.questionText = QStringLiteral("改过的题干");
  // Option texts that need escapes, or look like the JSON around them, read back as written.
  q.options = {{QStringLiteral("A"), QStringLiteral(R"(含"引号"与\反斜杠)")}, {QStringLiteral("B"), QStringLiteral(R"(","text":")")},
               {QString(), QStringLiteral("无标签")}, {QStringLiteral("AB"), QString()}};
  db->insertQuestion(q);
  // Comparing with a list of exactly one question shows that the second insert replaced the row
  // and did not add another.
  EXPECT_EQ(db->getQuestionsForCollection(QStringLiteral("s1")), std::vector<QuizQuestion>{q});
  q.options = {{QStringLiteral("A"), QStringLiteral("甲")}, {QStringLiteral("B"), QStringLiteral("")}};
  db->insertQuestion(q);
  EXPECT_EQ(db->getQuestion(QStringLiteral("q1")), q);

  // Questions of one set share one time: insertion order holds.
  std::vector<QuizQuestion> paper;
  // The ids are deliberately out of alphabetical order: sorting by id would give a, m, z and fail.
  for (const char* id : {"z", "a", "m"}) paper.push_back(question(QString::fromLatin1(id), QStringLiteral("p")));
  db->insertQuestions(paper, set(QStringLiteral("p")));
  EXPECT_EQ(idsOf(db->getQuestionsForCollection(QStringLiteral("p"))), (Ids{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("m")}));
  EXPECT_TRUE(db->getQuestionsForCollection(QStringLiteral("none")).empty());

  db->updateCollectionName(QStringLiteral("p"), QStringLiteral("新名字"));
  db->updateCollectionCount(QStringLiteral("p"), 3);
  const auto p = db->getCollection(QStringLiteral("p"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, QStringLiteral("新名字"));
  EXPECT_EQ(p->count, 3);

  // Deleting the set takes its questions, not their records, and leaves tombstones.
  db->insertUserRecord(answer(QStringLiteral("r"), QStringLiteral("z"), false, 5));
  db->deleteCollection(QStringLiteral("p"));
  EXPECT_FALSE(db->getCollection(QStringLiteral("p")));
  EXPECT_TRUE(db->getQuestionsForCollection(QStringLiteral("p")).empty());
  EXPECT_TRUE(db->getUserRecord(QStringLiteral("z")));
  // Four tombstones: one for the set and one for each of its three questions.
  EXPECT_EQ(exported()["quiz_deletions"].size(), 4u);
}

// The sets differ from "exact" in one respect at a time, in name, book or map title, so each shows
// one limit of the matching and renaming below.
TEST_F(QuizDb, MapSetsAndRenames) {
  db->insertCollection(set(QStringLiteral("exact"), QStringLiteral("心衰 (单选题)")));
  db->insertCollection(set(QStringLiteral("alone"), QStringLiteral("心衰")));
  db->insertCollection(set(QStringLiteral("longer"), QStringLiteral("心衰竭 (多选题)")));
  db->insertCollection(set(QStringLiteral("other-book"), QStringLiteral("心衰 (单选题)"), QStringLiteral("外科")));
  db->insertCollection(set(QStringLiteral("unrelated"), QStringLiteral("肺炎"), QStringLiteral("内科"), QStringLiteral("肺炎")));
  db->insertQuestion(question(QStringLiteral("q"), QStringLiteral("exact")));

  EXPECT_EQ(db->getCollectionsForMap({}, {}, {}).size(), 5u);  // "%%" matches every set
  // The map title is trimmed and finds "unrelated" although that set belongs to another book. The
  // book alone, with no chapter, selects nothing.
  EXPECT_EQ(db->getCollectionsForMap(QStringLiteral("外科"), {}, QStringLiteral(" 肺炎 ")).size(), 1u);
  // With book and chapter both given, sets of that place are added to those found by title:
  // "unrelated" by its title and "other-book" by its place make 2.
  EXPECT_EQ(db->getCollectionsForMap(QStringLiteral("外科"), kDefaultChapter, QStringLiteral("肺炎")).size(), 2u);
  // A title's % and _ are its own letters, not wildcards over other maps' sets.
  for (const char* title : {"%", "_", "心_", "\\"})
    EXPECT_TRUE(db->getCollectionsForMap({}, {}, QString::fromUtf8(title)).empty()) << title;

  // The new title comes before the old one here, while renameBookTitle below takes the old one
  // first. Both are plain strings, so swapped arguments would still compile.
  db->renameNodeTitle(QStringLiteral("内科"), QStringLiteral("心力衰竭"), QStringLiteral("心衰"));
  struct Want {
    const char* id;
    const char* name;
    const char* node;
  };
  // The map title changes on every set of that book and map, but the name only where the old title
  // is followed by the bracketed kind. "心衰" alone and "心衰竭 (多选题)" keep their names; replacing the
  // bare prefix would have turned the latter into "心力衰竭竭". The same title in another book is
  // untouched.
  for (const auto& w : std::vector<Want>{{"exact", "心力衰竭 (单选题)", "心力衰竭"},
                                         {"alone", "心衰", "心力衰竭"},
                                         {"longer", "心衰竭 (多选题)", "心力衰竭"},
                                         {"other-book", "心衰 (单选题)", "心衰"},
                                         {"unrelated", "肺炎", "肺炎"}}) {
    const auto s = db->getCollection(QString::fromUtf8(w.id));
    ASSERT_TRUE(s) << w.id;
    EXPECT_EQ(s->name, QString::fromUtf8(w.name)) << w.id;
    EXPECT_EQ(s->nodeTitle, QString::fromUtf8(w.node)) << w.id;
  }
  // Questions carry their own copies of the titles, so a rename has to reach them as well as the
  // sets.
  EXPECT_EQ(db->getQuestion(QStringLiteral("q"))->nodeTitle, QStringLiteral("心力衰竭"));

  db->renameBookTitle(QStringLiteral("内科"), QStringLiteral("内科学"));
  EXPECT_EQ(db->getCollection(QStringLiteral("exact"))->bookTitle, QStringLiteral("内科学"));
  EXPECT_EQ(db->getQuestion(QStringLiteral("q"))->bookTitle, QStringLiteral("内科学"));
  db->deleteBookTitle(QStringLiteral("内科学"));
  // Deleting the book removes its sets and questions; the one set left is "other-book".
  EXPECT_EQ(db->getCollectionsForMap({}, {}, {}).size(), 1u);
  EXPECT_FALSE(db->getQuestion(QStringLiteral("q")));
}

TEST_F(QuizDb, SearchFindsStemsAndOptionTextsOnly) {
  QuizQuestion q = question(QStringLiteral("q1"));
  q.questionText = QStringLiteral("ACEI 的禁忌证");
  q.options = {{QStringLiteral("A"), QStringLiteral("双侧肾动脉狭窄")}, {QStringLiteral("B"), QStringLiteral("Hyperkalemia")}};
  db->insertQuestion(q);
  // q2 keeps the options the fixture gives it, and the "option beta" case looks for one of them.
  db->insertQuestion(question(QStringLiteral("q2")));
  struct Case {
    const char* text;
    Ids found;
  };
  const std::vector<Case> cases = {
      {"acei", {QStringLiteral("q1")}},          // the stem, any ASCII case
      {"肾动脉", {QStringLiteral("q1")}},          // an option's text
      {"HYPERKAL", {QStringLiteral("q1")}},
      {"label", {}},                             // the JSON around the options is not searched
      {"%", {}},                                 // typed text is literal
      {"option beta", {QStringLiteral("q2")}},
  };
  for (const auto& c : cases) {
    // Sorted before comparing, so the order of the hits is not part of this check.
    Ids found = idsOf(db->searchQuestions(QString::fromUtf8(c.text)));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.found) << c.text;
  }
  // The search text follows edits and deletions.
  q.options = {};
  // Saving the question without options must also remove their old text from what the search
  // reads.
  db->insertQuestion(q);
  EXPECT_TRUE(db->searchQuestions(QStringLiteral("肾动脉")).empty());
  db->deleteQuestion(QStringLiteral("q2"));
  EXPECT_TRUE(db->searchQuestions(QStringLiteral("option beta")).empty());
}

// A mistake is counted under its map title, else under its chapter. q1 and q4 share "心衰", q2
// without a map falls to the default chapter, and q3 with no titles appears nowhere.
TEST_F(QuizDb, WrongCountsGroupByTheNarrowestTitle) {
  QuizQuestion noNode = question(QStringLiteral("q2"));
  noNode.nodeTitle.clear();
  QuizQuestion nothing = question(QStringLiteral("q3"));
  nothing.nodeTitle.clear();
  nothing.chapterTitle.clear();
  nothing.bookTitle.clear();
  db->insertQuestions({question(QStringLiteral("q1")), noNode, nothing, question(QStringLiteral("q4"))});
  // q4 has a wrong and a right record at the same time 10. The wrong one still counts, which is
  // why "心衰" gets 2.
  db->insertUserRecords({answer(QStringLiteral("r1"), QStringLiteral("q1"), false, 10), answer(QStringLiteral("r2"), QStringLiteral("q2"), false, 10),
                         answer(QStringLiteral("r3"), QStringLiteral("q3"), false, 10), answer(QStringLiteral("r4"), QStringLiteral("q4"), false, 10),
                         answer(QStringLiteral("r5"), QStringLiteral("q4"), true, 10)});
  // Sorted here because the order of the points is not what this test fixes.
  std::vector<std::pair<QString, int>> counts = db->getWrongCountByPoint(0);
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<std::pair<QString, int>>{{QStringLiteral("心衰"), 2}, {kDefaultChapter, 1}}));
  // The argument is a lower time limit: all the answers are at 10, so 11 leaves nothing.
  EXPECT_TRUE(db->getWrongCountByPoint(11).empty());
}

// ---- Upgrades ----

class QuizDbUpgrade : public ::testing::TestWithParam<const char*>, public test::QuizDbFixture {};

TEST_P(QuizDbUpgrade, KeepsEveryRow) {
  // The old file is built from its own SQL, then opened by this version.
  QFile sql(QStringLiteral(HZ_QUIZ_TEST_DATA "/") + QLatin1String(GetParam()));
  ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
  // The file must lie where the database looks for the current scope's bank, so the path is taken
  // from the database itself.
  const QString path = db->pathFor(scope.currentScope());
  {
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &old), SQLITE_OK);
    review::execSql(old, sql.readAll());
    // The raw connection is closed before the bank reads the file, so no second handle is left on
    // it.
    sqlite3_close(old);
  }
  // There is no call to open the bank again: the next read after close() does it, and meets the
  // older layout there.
  db->close();
  const auto set = db->getCollection(QStringLiteral("s1"));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->name, QStringLiteral("心衰 (单选题)"));
  EXPECT_EQ(set->customPrompt, std::nullopt);
  const auto questions = db->getQuestionsForCollection(QStringLiteral("s1"));
  ASSERT_EQ(idsOf(questions), (Ids{QStringLiteral("q1"), QStringLiteral("q2")}));
  EXPECT_EQ(questions[0].options.size(), 2u);
  EXPECT_EQ(wrongIds(*db), Ids{QStringLiteral("q1")});
  EXPECT_EQ(db->getUserRecord(QStringLiteral("q1"))->selectedAnswer, QStringLiteral("B"));
  // Questions that came from the old file must be searchable without being saved again.
  EXPECT_EQ(db->searchQuestions(QStringLiteral("劳累")).size(), 1u);
  // A row's change time starts as its creation time; new writes work on the new layout.
  EXPECT_EQ(column("questions", QStringLiteral("q1"), "changedAt").toLongLong(), 1000);
  db->deleteQuestion(QStringLiteral("q2"));
  EXPECT_EQ(db->getQuestionsForCollection(QStringLiteral("s1")).size(), 1u);
  // Read straight from SQLite on the bank's own handle, to show that the file itself now records
  // the current layout.
  review::SqlStatement v(db->handle(), "PRAGMA user_version");
  ASSERT_TRUE(v.step());
  EXPECT_EQ(v.integer(0), kQuizSchemaVersion);
}

// Each older file is a test of its own, so every layout goes to the current one directly.
INSTANTIATE_TEST_SUITE_P(OlderLayouts, QuizDbUpgrade, ::testing::Values("quiz_v1.sql", "quiz_v2.sql"));

TEST_F(QuizDb, DeletedQuestionsAreKnownUntilStoredAgain) {
  // Both ways of deleting questions are used, one at a time and by list. The set "none" does not
  // exist; deleting it must not fail, nor make a question with the same id count as deleted.
  db->insertQuestions({question(QStringLiteral("q1")), question(QStringLiteral("q2")), question(QStringLiteral("q3"))});
  db->deleteQuestion(QStringLiteral("q1"));
  db->deleteQuestions({QStringLiteral("q2")});
  db->deleteCollection(QStringLiteral("none"));
  struct Case {
    const char* id;
    bool deleted;
  };
  // "Deleted" is not the same as "absent": the id "never" has no row either, yet it is not
  // reported as deleted.
  const Case before[] = {{"q1", true}, {"q2", true}, {"q3", false}, {"never", false}, {"none", false}};
  for (const Case& c : before) EXPECT_EQ(db->isQuestionDeleted(QString::fromLatin1(c.id)), c.deleted) << c.id;
  // Stored again (a player opening it once more): no longer deleted.
  db->insertQuestion(question(QStringLiteral("q1")));
  EXPECT_FALSE(db->isQuestionDeleted(QStringLiteral("q1")));
  // Storing q1 again lifts only its own mark; q2 stays deleted.
  EXPECT_TRUE(db->isQuestionDeleted(QStringLiteral("q2")));
}

}  // namespace
