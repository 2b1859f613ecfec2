/*
 * Covers the practice questions from JSON text to a drawn quiz. The reader fills in defaults for
 * absent or null members and throws PracticeBankError for a wrong type. The bank takes over a file
 * only when the whole of it reads well, then counts its questions under a fixed catalogue of
 * groups and topics. Quizzes are drawn from the questions whose topic is in a given set, in
 * shuffled order.
 */
#include "neurolab/core/practice_bank.h"

#include "base/json.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::neurolab;

namespace {

base::Json parse(const char* text) { return base::Json::parse(text); }

TEST(PracticeBankReader, EdgeRowsReadWithTheirDefaults) {
  // Absent and null members read alike: index 0, no options and the default difficulty. Fractions
  // are cut toward zero, so 2.9 gives 2 and -1.7 gives -1, while 1e300 does not fit an int and
  // gives -1. Entries inside options are turned into text, and a null entry stays as an empty one
  // so that the entries after it keep their index.
  struct Case {
    const char* row;
    const char* difficulty;
    int correctIndex;
    QStringList options;
  } cases[] = {
      {R"({"id":"a"})", "核心考点", 0, {}},
      {R"({"id":"a","difficulty":null,"correctIndex":null,"options":null})", "核心考点", 0, {}},
      {R"({"id":"a","correctIndex":2.9})", "核心考点", 2, {}},
      {R"({"id":"a","correctIndex":-1.7})", "核心考点", -1, {}},
      {R"({"id":"a","correctIndex":1e300})", "核心考点", -1, {}},
      {R"({"id":"a","correctIndex":3,"difficulty":"高频"})", "高频", 3, {}},
      {R"({"id":"a","options":[1,true,"A",null,2.5]})", "核心考点", 0,
       {QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("A"), QString(), QStringLiteral("2.5")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const auto q = NeuroLabPracticeQuestion::fromJson(parse(c.row));
    EXPECT_EQ(q.id, QStringLiteral("a"));
    EXPECT_EQ(q.difficulty, QString::fromUtf8(c.difficulty));
    EXPECT_EQ(q.correctIndex, c.correctIndex);
    EXPECT_EQ(q.options, c.options);
    EXPECT_TRUE(q.stem.isEmpty() && q.topicId.isEmpty());
  }
  // Nothing is converted at member level: a number as id or the text "1" as correctIndex is an
  // error, although a number inside options is not. The last input has an array where the question
  // object belongs.
  for (const char* bad : {R"({"id":5})", R"({"stem":["x"]})", R"({"options":"A"})", R"({"correctIndex":"1"})", R"([1])"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(NeuroLabPracticeQuestion::fromJson(parse(bad)), PracticeBankError);
  }
}

TEST(PracticeBankReader, WritesTwelveMembersInOrderAndReadsThemBack) {
  const auto q = NeuroLabPracticeQuestion::fromJson(parse(R"({"topicId":"visual_pathway","options":["A","B"],"correctIndex":1})"));
  const base::Json j = q.toJson();
  // Collected by iterating, so the check covers the order of writing too. Sorted keys would put
  // correctIndex first.
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "groupId", "groupName", "topicId", "topicName", "title", "stem", "options", "correctIndex",
                                            "explanation", "textbookReference", "difficulty"}));
  // The default is written out although the input had no difficulty, so the written form does not
  // rely on the reader to supply it.
  EXPECT_EQ(j["difficulty"], "核心考点");
  EXPECT_EQ(NeuroLabPracticeQuestion::fromJson(j), q);
}

TEST(PracticeBank, LoadsCountsByTopicAndDraws) {
  NeuroLabQuizBank bank;
  // The catalogue of topics exists before any file is loaded, with counts of zero.
  for (const auto& g : bank.systemGroups()) {
    for (const auto& t : g.topics) EXPECT_EQ(t.questionCount, 0);
  }
  // The topic of q4 is not in the catalogue. The question is still held, which makes seven, but
  // the group totals below add up to six.
  bank.loadFromJson(parse(R"({"questions":[
    {"id":"q1","topicId":"visual_pathway","groupId":"anatomy"},
    {"id":"q2","topicId":"visual_pathway"},
    {"id":"q3","topicId":"motor_downward"},
    {"id":"q4","topicId":"nowhere"},
    {"id":"q5","topicId":"oculomotor_mlf"},
    {"id":"q6","topicId":"oculomotor_mlf"},
    {"id":"q7","topicId":"oculomotor_mlf"}]})"));
  ASSERT_EQ(bank.allQuestions().size(), 7u);
  const auto groups = bank.systemGroups();
  ASSERT_EQ(groups.size(), 5u);
  int topics = 0;
  for (const auto& g : groups) topics += static_cast<int>(g.topics.size());
  EXPECT_EQ(topics, 16);
  EXPECT_EQ(groups[0].id, QStringLiteral("anatomy"));
  EXPECT_EQ(groups[0].totalQuestions(), 0) << "grouping is by topic, not by the question's group";
  // Two questions on visual_pathway and one on motor_downward. The first topic is at index 3 of
  // this group.
  EXPECT_EQ(groups[1].totalQuestions(), 3);
  EXPECT_EQ(groups[1].topics[3].questionCount, 2);
  EXPECT_EQ(groups[3].totalQuestions(), 3);
  EXPECT_EQ(groups[4].color, QColor(0x0D, 0x94, 0x88));

  const QSet<QString> pool{QStringLiteral("visual_pathway"), QStringLiteral("motor_downward"), QStringLiteral("oculomotor_mlf")};
  // Keeps the order of the file: q1, q2, q3, q5, q6, q7, with q4 left out. That puts q3 at index
  // 2.
  const auto inOrder = bank.questionsForTopics(pool);
  ASSERT_EQ(inOrder.size(), 6u);
  EXPECT_EQ(inOrder[2].id, QStringLiteral("q3"));
  // An empty set of topics selects nothing; it does not stand for no filter.
  EXPECT_TRUE(bank.questionsForTopics({}).empty());

  std::mt19937 rng(7);
  // Sorts the ids so that two draws compare by content, whatever order the shuffle gave them.
  auto ids = [](const std::vector<NeuroLabPracticeQuestion>& qs) {
    QStringList out;
    for (const auto& q : qs) out << q.id;
    out.sort();
    return out;
  };
  // Asking for 10 when six match gives the six, without repeats.
  EXPECT_EQ(ids(bank.generateQuizQuestions(10, pool, rng)), ids(inOrder));
  // A count of 0 means no limit, not an empty quiz.
  EXPECT_EQ(ids(bank.generateQuizQuestions(0, pool, rng)), ids(inOrder));
  EXPECT_EQ(bank.generateQuizQuestions(3, pool, rng).size(), 3u);
  EXPECT_TRUE(bank.generateQuizQuestions(5, {}, rng).empty());
  // A fair shuffle of six questions can return the original order, about once in 720 draws, so one
  // unchanged draw proves nothing. Up to 20 draws are tried, and the loop ends at the first that
  // differs.
  bool reordered = false;
  for (int i = 0; i < 20 && !reordered; ++i) {
    const auto drawn = bank.generateQuizQuestions(0, pool, rng);
    for (size_t k = 0; k < drawn.size(); ++k) reordered = reordered || drawn[k].id != inOrder[k].id;
  }
  EXPECT_TRUE(reordered) << "the draw is shuffled";
}

TEST(PracticeBank, AFaultyFileKeepsTheQuestionsHeld) {
  NeuroLabQuizBank bank;
  bank.loadFromJson(parse(R"({"questions":[{"id":"q1"}]})"));
  // In the second input a good q2 comes before the faulty entry. A bank that added questions while
  // reading would now hold q2, so the whole file has to be read before the old questions are
  // replaced.
  for (const char* bad : {R"({"questions":{"id":"q1"}})", R"({"questions":[{"id":"q2"}, 3]})", R"({"questions":[{"id":"q2","title":7}]})", R"([])"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(bank.loadFromJson(parse(bad)), PracticeBankError);
    ASSERT_EQ(bank.allQuestions().size(), 1u);
    EXPECT_EQ(bank.allQuestions().front().id, QStringLiteral("q1"));
  }
  // A missing list is not an error, unlike one of the wrong type: it replaces the questions held
  // with none. A null list reads the same way.
  bank.loadFromJson(parse(R"({"version":2})"));
  EXPECT_TRUE(bank.allQuestions().empty()) << "a file without questions gives an empty bank";
  bank.loadFromJson(parse(R"({"questions":null})"));
  EXPECT_TRUE(bank.allQuestions().empty());
}

}  // namespace
