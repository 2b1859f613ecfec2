// The mock exam paper: sizes and minutes, the paper's name, and how generated items become
// the paper's questions.
#include "quiz/core/mock_exam.h"

#include "base/json.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;

namespace {

// Minutes go up in steps, and each step includes its upper bound: 20 questions get 20 minutes and
// 21 get 50, 50 still get 50 and 51 get 150.
TEST(MockExamPaper, MinutesAndNames) {
  struct Case {
    int count;
    int minutes;
  };
  for (const Case& c : {Case{1, 20}, {20, 20}, {21, 50}, {40, 50}, {50, 50}, {51, 150}, {150, 150}})
    EXPECT_EQ(examMinutesFor(c.count), c.minutes) << c.count;
  // The name drops the bracketed part at the end of the system's title and adds the question
  // count: "女性生殖系统 (妇产科)" with 50 becomes "女性生殖系统 (50题)". A slash in the title stays.
  EXPECT_EQ(examPaperName(QStringLiteral("女性生殖系统 (妇产科)"), 50), QStringLiteral("执考全真模考 · 女性生殖系统 (50题)"));
  EXPECT_EQ(examPaperName(QStringLiteral("临床综合全科 (执考标准配比)"), 20), QStringLiteral("执考全真模考 · 临床综合全科 (20题)"));
  EXPECT_EQ(examPaperName(QStringLiteral("循环/心血管系统"), 40), QStringLiteral("执考全真模考 · 循环/心血管系统 (40题)"));
  EXPECT_EQ(examSystems().size(), 10);
  EXPECT_EQ(examSystems().front(), QStringLiteral("临床综合全科 (执考标准配比)"));
}

TEST(MockExamPaper, ItemsBecomeQuestions) {
  struct Case {
    const char* item;
    const char* answer;
    const char* options;  // "label=text;…"
    const char* text;
    const char* explanation;
  };
  // Answers and labels are upper-cased, and a missing or null answer becomes "A". The answer is
  // not compared with the options: "c" is kept as "C" although only A and B exist. Numbers are
  // read as their text, 12 as "12". An option lacking a label or a text keeps its place with an
  // empty string, and null options mean none.
  const Case cases[] = {
      {R"({"question":"Q","type":"A2","system":"x","options":[{"label":"a","text":"甲"},{"label":"B","text":"乙"}],"answer":"c","explanation":"E"})",
       "C", "A=甲;B=乙;", "Q", "E"},
      {R"({"question":"Q","options":[{"label":"A","text":"甲"}]})", "A", "A=甲;", "Q", ""},
      {R"({"question":"Q","answer":"b"})", "B", "", "Q", ""},
      {R"({"options":[{"text":"甲"},{"label":"b"}],"answer":"ab"})", "AB", "=甲;B=;", "", ""},
      {R"({"question":12,"answer":3,"options":null})", "3", "", "12", ""},
      {R"({"question":"Q","answer":null})", "A", "", "Q", ""},
  };
  for (const Case& c : cases) {
    const QuizQuestion q = examQuestionFromItem(base::Json::parse(c.item), QStringLiteral("id1"), QStringLiteral("呼吸系统"),
                                                QStringLiteral("p1"), 77);
    // Joining the options into one string lets a single comparison cover their number, order,
    // labels and texts.
    QString options;
    for (const QuizOption& o : q.options) options += o.label + QLatin1Char('=') + o.text + QLatin1Char(';');
    EXPECT_EQ(q.correctAnswer, QString::fromUtf8(c.answer)) << c.item;
    EXPECT_EQ(options, QString::fromUtf8(c.options)) << c.item;
    EXPECT_EQ(q.questionText, QString::fromUtf8(c.text)) << c.item;
    EXPECT_EQ(q.aiExplanation, QString::fromUtf8(c.explanation)) << c.item;
    EXPECT_EQ(q.bookTitle, kExamBookTitle);
    EXPECT_EQ(q.chapterTitle, QStringLiteral("呼吸系统"));
    EXPECT_EQ(q.nodeTitle, QStringLiteral("呼吸系统"));
    EXPECT_EQ(q.collectionId, QStringLiteral("p1"));
    EXPECT_EQ(q.createdAt, 77);
  }
  // Here options must be objects. A plain "A. 甲" is refused, whether it stands alone or in a list,
  // and so is an item that is no object.
  for (const char* bad : {R"("text")", R"({"options":"A. 甲"})", R"({"options":["A. 甲"]})"})
    EXPECT_THROW(examQuestionFromItem(base::Json::parse(bad), QStringLiteral("i"), QStringLiteral("s"), QStringLiteral("p"), 0),
                 QuizRecordError)
        << bad;
}

TEST(MockExamPaper, ThePaperCarriesTheNumberReceived) {
  int n = 0;
  const std::vector<base::Json> items(40, base::Json::parse(R"({"question":"Q","answer":"a"})"));
  // The id maker is called for the set first and then once per question in order, so the set gets
  // id1 and the 40 questions get id2 to id41. The lambda counts in n by reference.
  const ExamPaper paper = buildExamPaper(items, QStringLiteral("女性生殖系统 (妇产科)"), 1234,
                                         [&n] { return QStringLiteral("id%1").arg(++n); });
  EXPECT_EQ(paper.set.id, QStringLiteral("id1"));
  EXPECT_EQ(paper.set.type, kSetExamPaper);
  // The 40 comes from the items passed in; no requested size is given to the builder.
  EXPECT_EQ(paper.set.name, QStringLiteral("执考全真模考 · 女性生殖系统 (40题)"));
  EXPECT_EQ(paper.set.count, 40);
  EXPECT_EQ(paper.set.bookTitle, kExamBookTitle);
  // Only the name is shortened; chapter and node keep the full title with its brackets.
  EXPECT_EQ(paper.set.chapterTitle, QStringLiteral("女性生殖系统 (妇产科)"));
  EXPECT_EQ(paper.set.nodeTitle, QStringLiteral("女性生殖系统 (妇产科)"));
  EXPECT_EQ(paper.set.customPrompt, QStringLiteral("国家执考机考标准"));
  EXPECT_EQ(paper.set.createdAt, 1234);
  ASSERT_EQ(paper.questions.size(), 40u);
  EXPECT_EQ(paper.questions[0].id, QStringLiteral("id2"));
  EXPECT_EQ(paper.questions[39].id, QStringLiteral("id41"));
  EXPECT_EQ(paper.questions[39].collectionId, QStringLiteral("id1"));
  EXPECT_EQ(paper.questions[39].createdAt, 1234);
}

}  // namespace
