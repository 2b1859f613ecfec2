// The card store's and the question bank's operations, called as an automation would: through
// the window's operation registry, with no page.
#include "base/json.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/core/flashcards_area.h"
#include "notes/notes_fixture.h"
#include "quiz/core/quiz_area.h"
#include "quiz/core/quiz_service.h"
#include "support/await_task.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

using namespace hz;
using base::Json;
using test::awaitTask;

namespace {

// Gives each test an engine of its own with the card and quiz operations registered. Tests write
// through an operation and read through another, or look straight into the stores to see what was
// really kept.
class StoreOperations : public ::testing::Test {
 protected:
  StoreOperations() {
    // Registration has to come before any call, since the registry finds an operation by the id it
    // was registered under.
    flashcards::registerCore(f.engine());
    quiz::registerCore(f.engine());
  }
  // Runs the operation to its end and returns its result. An OperationError thrown inside comes
  // out of this call, which the EXPECT_THROW checks rely on.
  Json call(const char* id, Json arguments) {
    return awaitTask(f.engine().get<engine::OperationRegistry>().call(QString::fromLatin1(id), std::move(arguments)));
  }
  test::NotesFixture f;
};

TEST_F(StoreOperations, ACardAddedByAnOperationIsDueThroughAnother) {
  const Json added = call("flashcards.addCard", Json{{"question", "心衰的诱因?"}, {"answer", "感染"}, {"bookTitle", "内科"}});
  ASSERT_TRUE(added.contains("id"));
  const Json due = call("flashcards.dueCards", Json::object());
  ASSERT_EQ(due.at("cards").size(), 1u);
  EXPECT_EQ(due.at("cards")[0].at("id"), added.at("id"));
  EXPECT_EQ(due.at("cards")[0].at("question"), "心衰的诱因?");
  // A limit of 0 means no cards at all; it does not stand for "no limit".
  EXPECT_EQ(call("flashcards.dueCards", Json{{"limit", 0}}).at("cards").size(), 0u);
}

// Cards of a note added together, as the generated cards' preview stores them: each keeps
// its id (a new one when it has none) and its progress, is a basic card of the note rather
// than of a card document, and joins the review plan; a list with a card it cannot read
// stores none.
TEST_F(StoreOperations, CardsOfANoteAddedTogetherJoinTheReviewPlan) {
  // The same service the operations use, so cards inserted here are visible to them and the other
  // way round.
  auto& store = f.engine().get<flashcards::FlashcardService>();
  review::RecallItem old;
  old.id = QStringLiteral("k");
  old.question = QStringLiteral("旧问题");
  old.cardType = QStringLiteral("basic");
  // Progress that the incoming card "k" does not mention. If adding it replaced the whole row,
  // these values would be lost.
  old.repetitions = 3;
  old.interval = 6;
  store.insertCards({old});
  const Json added = call("flashcards.addCards",
                          Json{{"bookTitle", "内科"},
                               {"nodeTitle", "心衰"},
                               {"cards", Json::array({Json{{"id", "k"}, {"question", "新问题"}, {"answer", "感染"}},
                                                      Json{{"question", "心衰的分级?"}, {"answer", "NYHA"}, {"cardType", "cloze"},
                                                           {"docId", "a-doc"}, {"pathContext", "心衰 › 评估"}}})}});
  ASSERT_EQ(added.at("ids").size(), 2u);
  EXPECT_EQ(added.at("ids")[0], "k");
  const QString fresh = base::toQt(added.at("ids")[1].get<std::string>());
  EXPECT_FALSE(fresh.isEmpty());
  // Asked for in the order k, then the new card, and the checks on stored[0] and stored[1] below
  // depend on that order.
  const std::vector<review::RecallItem> stored = store.db().getCardsByIds({QStringLiteral("k"), fresh});
  ASSERT_EQ(stored.size(), 2u);
  for (const review::RecallItem& c : stored) {
    SCOPED_TRACE(c.id.toStdString());
    EXPECT_EQ(c.bookTitle, QStringLiteral("内科"));
    EXPECT_EQ(c.nodeTitle, QStringLiteral("心衰"));
    // The second card came in as "cloze" with a docId, so this check and the next show that both
    // were overridden and not merely left at a default.
    EXPECT_EQ(c.cardType, QStringLiteral("basic"));
    EXPECT_TRUE(c.docId.isEmpty());
    EXPECT_TRUE(c.inReview);
  }
  EXPECT_EQ(stored[0].question, QStringLiteral("新问题"));
  EXPECT_EQ(stored[0].repetitions, 3);
  EXPECT_EQ(stored[0].interval, 6);
  EXPECT_EQ(stored[1].pathContext, QStringLiteral("心衰 › 评估"));
  // Two and not three: the incoming "k" updated the existing card instead of adding another.
  EXPECT_EQ(store.db().getTotalCardsCount(), 2);

  // The first card is readable and the second is the number 7. The list is refused as a whole, so
  // "ok" must not have been stored before the 7 was reached.
  EXPECT_THROW(call("flashcards.addCards", Json{{"cards", Json::array({Json{{"id", "ok"}, {"question", "甲"}}, 7})}}),
               engine::OperationError);
  EXPECT_TRUE(store.db().getCardsByIds({QStringLiteral("ok")}).empty());
  EXPECT_EQ(store.db().getTotalCardsCount(), 2);
}

// Covers a missing field, a wrong type, a blank question and a negative limit. Some rows pair a
// good argument with a bad one: "before" may be 0, so that row is refused for its numeric subject,
// and the empty card list is refused for its numeric book title.
TEST_F(StoreOperations, ArgumentsAnOperationCannotTakeAreRefused) {
  const struct {
    const char* id;
    Json arguments;
  } cases[] = {
      {"flashcards.addCard", Json{{"answer", "x"}}},
      {"flashcards.addCard", Json{{"question", 7}, {"answer", "x"}}},
      {"flashcards.addCard", Json{{"question", "  "}, {"answer", "x"}}},
      {"flashcards.dueCards", Json{{"limit", -1}}},
      {"flashcards.dueCardsBefore", Json{{"before", 0}, {"subject", 3}}},
      {"flashcards.addCards", Json::object()},
      {"flashcards.addCards", Json{{"cards", "心衰"}}},
      {"flashcards.addCards", Json{{"cards", Json::array({7})}}},
      {"flashcards.addCards", Json{{"cards", Json::array({Json{{"id", "x"}, {"repetitions", "many"}}})}}},
      {"flashcards.addCards", Json{{"cards", Json::array()}, {"bookTitle", 3}}},
      {"quiz.wrongQuestions", Json{{"limit", "ten"}}},
  };
  for (const auto& c : cases) EXPECT_THROW(call(c.id, c.arguments), engine::OperationError) << c.id << c.arguments.dump();
}

// A subject narrows the due cards to the books that fit it, as the automations judge a title.
TEST_F(StoreOperations, DueCardsOfTheBooksThatFitASubject) {
  // The suffix keeps the question non-empty even for the card without a book, because a blank
  // question would be refused.
  for (const char* book : {"内科学", " 内科学（第9版）", "内科", "外科学", ""})
    call("flashcards.addCard", Json{{"question", std::string(book) + "的问题"}, {"answer", "答"}, {"bookTitle", book}});
  // In milliseconds and a minute ahead, so that cards added a moment ago fall before the bound.
  const qint64 later = QDateTime::currentMSecsSinceEpoch() + 60000;
  // A subject fits in both directions: 内科学 finds the shorter 内科 as well as the title with an
  // edition, and 外 finds 外科学. The card without a book fits no named subject, but an empty subject
  // filters nothing and returns it too. A bookTitle given as well must match exactly, which leaves
  // 内科 alone.
  const struct {
    Json arguments;
    std::multiset<std::string> books;
  } cases[] = {
      {Json{{"before", later}, {"subject", "内科学"}}, {"内科学", " 内科学（第9版）", "内科"}},
      {Json{{"before", later}, {"subject", "外"}}, {"外科学"}},
      {Json{{"before", later}, {"subject", "儿科学"}}, {}},
      {Json{{"before", later}, {"subject", ""}}, {"内科学", " 内科学（第9版）", "内科", "外科学", ""}},
      {Json{{"before", later}, {"subject", "内科学"}, {"bookTitle", "内科"}}, {"内科"}},
      {Json{{"before", 0}, {"subject", "内科学"}}, {}},
  };
  for (const auto& c : cases) {
    const Json due = call("flashcards.dueCardsBefore", c.arguments);
    // A multiset ignores the order of the cards but still notices one that is returned twice.
    std::multiset<std::string> books;
    for (const Json& card : due.at("cards"))
      books.insert(card.value("bookTitle", std::string()));
    EXPECT_EQ(books, c.books) << c.arguments.dump();
  }
}

// The question and its wrong answer are written straight to the database, so only the reading
// operation is under test here.
TEST_F(StoreOperations, WrongQuestionsComeFromTheBank) {
  auto& bank = f.engine().get<quiz::QuizService>();
  quiz::QuizQuestion q;
  q.id = QStringLiteral("q1");
  q.questionText = QStringLiteral("洋地黄中毒最常见的心律失常?");
  q.options = {{QStringLiteral("A"), QStringLiteral("室早二联律")}, {QStringLiteral("B"), QStringLiteral("房颤")}};
  q.correctAnswer = QStringLiteral("A");
  bank.db().insertQuestion(q);
  quiz::QuizRecord r;
  r.id = QStringLiteral("r1");
  r.questionId = q.id;
  r.selectedAnswer = QStringLiteral("B");
  r.isCorrect = false;
  // The record counts as a wrong answer by being both answered and not correct.
  r.status = quiz::QuizRecord::kAnswered;
  r.updatedAt = 1000;
  bank.db().insertUserRecord(r);
  const Json wrong = call("quiz.wrongQuestions", Json::object());
  ASSERT_EQ(wrong.at("questions").size(), 1u);
  EXPECT_EQ(wrong.at("questions")[0].at("id"), "q1");
}

// The steps build on each other: every call reads what earlier calls stored, so their order
// matters.
TEST_F(StoreOperations, TheAutomationBlocksReadAndWriteThroughOperations) {
  const Json added = call("flashcards.addCard", Json{{"question", "心衰的诱因?"}, {"answer", "感染"}, {"bookTitle", "内科"}});
  const qint64 later = QDateTime::currentMSecsSinceEpoch() + 60000;
  EXPECT_EQ(call("flashcards.dueCardsBefore", Json{{"before", later}}).at("cards").size(), 1u);
  // The card is due, but its book is 内科, so the book filter alone removes it.
  EXPECT_EQ(call("flashcards.dueCardsBefore", Json{{"before", later}, {"bookTitle", "外科"}}).at("cards").size(), 0u);
  // An id that matches no card is passed over without an error.
  EXPECT_EQ(call("flashcards.cardsByIds", Json{{"ids", Json::array({added.at("id"), "none"})}}).at("cards").size(), 1u);
  EXPECT_EQ(call("flashcards.counts", Json::object()).at("total"), 1);

  // A set saved with its questions, answered wrong, counted, and removed with its questions.
  const char* options = R"([{"label":"A","text":"甲"},{"label":"B","text":"乙"}])";
  // In this form the options travel as JSON text inside a string, not as an array. The
  // collectionId must equal the set's id, since the questions are looked up by it.
  const Json question{{"id", "ai_q_1_0"},          {"bookTitle", "内科"},        {"chapterTitle", "自动化智能生成"},
                      {"nodeTitle", "心衰"},        {"questionText", "心衰首选?"}, {"options", options},
                      {"correctAnswer", "A"},       {"aiExplanation", ""},        {"collectionId", "wf_quiz_1"},
                      {"createdAt", 1}};
  const Json set{{"id", "wf_quiz_1"}, {"type", "quiz"},    {"name", "自动化出题 (1道)"}, {"bookTitle", "内科"},
                 {"chapterTitle", "自动化出题"}, {"nodeTitle", "心衰"}, {"customPrompt", ""}, {"count", 1}, {"createdAt", 1}};
  call("quiz.saveQuestionSet", Json{{"set", set}, {"questions", Json::array({question})}});
  auto& bank = f.engine().get<quiz::QuizService>();
  ASSERT_EQ(bank.db().getQuestionsForCollection(QStringLiteral("wf_quiz_1")).size(), 1u);
  // B is chosen where A is correct, which produces the one wrong answer that the following queries
  // count.
  bank.answerQuestion(*bank.db().getQuestion(QStringLiteral("ai_q_1_0")), QStringLiteral("B"));
  EXPECT_EQ(call("quiz.wrongAnswersWithTime", Json::object()).at("answers")[0].at("question").at("id"), "ai_q_1_0");
  // The point is the question's nodeTitle, and a since of 0 takes in every answer.
  EXPECT_EQ(call("quiz.wrongCountByPoint", Json{{"since", 0}}).at("points")[0], (Json{{"point", "心衰"}, {"count", 1}}));
  EXPECT_EQ(call("quiz.answerStats", Json{{"since", 0}}), (Json{{"answered", 1}, {"correct", 0}}));
  EXPECT_TRUE(call("quiz.latestAnswerTime", Json::object()).at("at").is_number());
  // Must come after the statistics, which need the question and its answer to be there.
  call("quiz.removeQuestionSet", Json{{"id", "wf_quiz_1"}});
  EXPECT_FALSE(bank.db().getCollection(QStringLiteral("wf_quiz_1")));
  EXPECT_TRUE(bank.db().getQuestionsForCollection(QStringLiteral("wf_quiz_1")).empty());
  // Here since is required: leaving it out is an error and is not read as 0.
  EXPECT_THROW(call("quiz.answerStats", Json::object()), engine::OperationError);
}

// A page stores the set it made through the same operation: the bank holds it with its
// questions; without the operation nothing is stored and the page is told why.
TEST_F(StoreOperations, APageStoresItsQuestionSetThroughTheOperation) {
  quiz::QuizQuestion q;
  q.id = QStringLiteral("doc_q_1");
  q.bookTitle = QStringLiteral("Word笔记");
  q.nodeTitle = QStringLiteral("心衰");
  q.questionText = QStringLiteral("心衰首选?");
  q.options = {{QStringLiteral("A"), QStringLiteral("利尿剂")}, {QStringLiteral("B"), QStringLiteral("补液")}};
  q.correctAnswer = QStringLiteral("A");
  // Has to match the id of the set below, or the set would be stored with no questions to be found
  // under it.
  q.collectionId = QStringLiteral("doc_set_1");
  quiz::AiCollection set;
  set.id = QStringLiteral("doc_set_1");
  set.type = QStringLiteral("quiz");
  set.name = QStringLiteral("心衰 (单选题)");
  set.bookTitle = q.bookTitle;
  set.nodeTitle = q.nodeTitle;
  set.count = 1;
  auto& ops = f.engine().get<engine::OperationRegistry>();
  // Takes the registry as an argument and not the engine, which lets the end of this test pass one
  // without operations.
  awaitTask(quiz::saveQuestionSet(ops, {q}, set));
  auto& bank = f.engine().get<quiz::QuizService>();
  ASSERT_TRUE(bank.db().getCollection(set.id));
  EXPECT_EQ(bank.db().getCollection(set.id)->name, set.name);
  const auto stored = bank.db().getQuestionsForCollection(set.id);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].questionText, q.questionText);
  // The options have passed through the operation's JSON form and must come back with the same
  // labels, texts and order.
  EXPECT_EQ(stored[0].options, q.options);

  // Nothing is registered here, so the call fails on the unknown operation before it reaches any
  // store.
  engine::OperationRegistry none;
  EXPECT_THROW(awaitTask(quiz::saveQuestionSet(none, {q}, set)), engine::OperationError);
}

// An automation hands the question set over as the AI wrote it; the bank's operation makes the
// rows: an unusable question is left out and the others keep their places in the ids, the
// options and answers are stored, and a list with nothing usable stores nothing.
TEST_F(StoreOperations, QuestionsAnAiWroteAreStoredAsASetByTheBanksOperation) {
  // Shared with the empty-question case further down, so that question is rejected for its blank
  // text and not for its options.
  const Json two = Json::array({Json{{"label", "A"}, {"text", "利尿剂"}}, Json{{"label", "B"}, {"text", "补液"}}});
  // Three shapes: a full question with labelled options, one with a single option, which is
  // unusable, and one with bare strings for options and no answer.
  const Json questions = Json::array({Json{{"question", "心衰首选?"}, {"options", two}, {"answer", "A"}, {"explanation", "减轻容量负荷"}},
                                      Json{{"question", "只有一个选项"}, {"options", Json::array({"甲"})}},
                                      Json{{"question", "肺水肿体位?"}, {"options", Json::array({"端坐位", "平卧位"})}}});
  const Json saved = call("quiz.saveGeneratedQuestions", Json{{"questions", questions},
                                                              {"name", "自动化出题：内科学"},
                                                              {"nodeTitle", "心衰"},
                                                              {"bookTitle", "内科"},
                                                              {"createdAt", 1700000000000}});
  // The set's id is "wf_quiz_" followed by createdAt, so the caller's time decides it.
  EXPECT_EQ(saved.at("collectionId"), "wf_quiz_1700000000000");
  EXPECT_EQ(saved.at("count"), 2);
  EXPECT_EQ(saved.at("questions"), (Json::array({"心衰首选?", "肺水肿体位?"})));
  auto& bank = f.engine().get<quiz::QuizService>();
  const auto set = bank.db().getCollection(QStringLiteral("wf_quiz_1700000000000"));
  ASSERT_TRUE(set);
  // The count added to the name is that of the stored questions, 2, not of the 3 handed in.
  EXPECT_EQ(set->name, QStringLiteral("自动化出题：内科学 (2道)"));
  const auto stored = bank.db().getQuestionsForCollection(set->id);
  ASSERT_EQ(stored.size(), 2u);
  // Keyed by id so that the checks do not depend on the order in which the bank returns the rows.
  std::map<QString, quiz::QuizQuestion> byId;
  for (const quiz::QuizQuestion& q : stored) byId[q.id] = q;
  ASSERT_EQ(byId.count(QStringLiteral("ai_q_1700000000000_0")), 1u);
  // The suffix is the place in the list as given. The question at place 1 was left out, and the
  // third keeps 2 instead of moving up to 1.
  ASSERT_EQ(byId.count(QStringLiteral("ai_q_1700000000000_2")), 1u);
  const quiz::QuizQuestion& first = byId.at(QStringLiteral("ai_q_1700000000000_0"));
  EXPECT_EQ(first.questionText, QStringLiteral("心衰首选?"));
  EXPECT_EQ(first.correctAnswer, QStringLiteral("A"));
  EXPECT_EQ(first.aiExplanation, QStringLiteral("减轻容量负荷"));
  EXPECT_EQ(first.nodeTitle, QStringLiteral("心衰"));
  ASSERT_EQ(first.options.size(), 2u);
  EXPECT_EQ(first.options[1].text, QStringLiteral("补液"));
  const quiz::QuizQuestion& plain = byId.at(QStringLiteral("ai_q_1700000000000_2"));
  // No answer was supplied for this question, so it is stored with A, the label of its first
  // option.
  EXPECT_EQ(plain.correctAnswer, QStringLiteral("A"));
  ASSERT_EQ(plain.options.size(), 2u);
  EXPECT_EQ(plain.options[1].text, QStringLiteral("平卧位"));
  // The caller also gets the stored questions back in a second form, one entry for each of the two
  // kept.
  EXPECT_EQ(saved.at("studyQuestions").size(), 2u);

  // Nothing usable: nothing stored. Arguments it cannot take are refused.
  EXPECT_EQ(call("quiz.saveGeneratedQuestions", Json{{"questions", Json::array({Json{{"question", ""}, {"options", two}}})},
                                                     {"name", "空"},
                                                     {"createdAt", 5}}),
            (Json{{"count", 0}}));
  // With createdAt 5 the set would have had this id, so its absence shows that no empty set was
  // left behind.
  EXPECT_FALSE(bank.db().getCollection(QStringLiteral("wf_quiz_5")));
  // Each row lacks one required argument: the questions, the name, then createdAt. Unlike a list
  // of unusable questions, which simply counts 0, a missing argument throws.
  for (const Json& bad : {Json{{"name", "无题"}, {"createdAt", 6}}, Json{{"questions", questions}, {"createdAt", 6}},
                          Json{{"questions", questions}, {"name", "无时刻"}}}) {
    SCOPED_TRACE(bad.dump());
    EXPECT_THROW(call("quiz.saveGeneratedQuestions", bad), engine::OperationError);
  }
}

}  // namespace
