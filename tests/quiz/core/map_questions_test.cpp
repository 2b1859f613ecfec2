// Questions written from a map: the prompts of the kinds asked for directly, the reading of a
// reply (fences anywhere, wrong shapes refused) and the set a run stores.
#include "base/json.h"
#include "quiz/core/map_questions.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;
using base::Json;

// A name that matches no kind falls back to single instead of failing. Each prompt is checked at
// its start and its end, so the wording between them can change without touching this test.
TEST(MapQuestions, KindsAndPromptLines) {
  EXPECT_EQ(mapQuestionKind(QStringLiteral("multi")), MapQuestionKind::multi);
  EXPECT_EQ(mapQuestionKind(QStringLiteral("caseStudy")), MapQuestionKind::caseStudy);
  EXPECT_EQ(mapQuestionKind(QStringLiteral("unknown")), MapQuestionKind::single);

  struct Case {
    MapQuestionKind kind;
    const char* requirement;
    const char* head;
    bool requirementLine;
  };
  // The requirement is trimmed before it is shown: "  聚焦鉴别  " appears as "聚焦鉴别". One of blanks
  // only counts as none. The last two heads run on to "每道题", which proves that the whole line is
  // left out and no empty line stays in its place.
  const Case cases[] = {
      {MapQuestionKind::multi, "  聚焦鉴别  ", "根据以下医学思维导图内容，生成 7 道标准的西医综合/执医考试【多选题 (X型题)】。\n考生/导师特别要求：聚焦鉴别\n", true},
      {MapQuestionKind::multi, "   ", "根据以下医学思维导图内容，生成 7 道标准的西医综合/执医考试【多选题 (X型题)】。\n每道题", false},
      {MapQuestionKind::caseStudy, "", "根据以下医学思维导图的核心疾病或病理机制，生成 7 道临床执业医师考试级别的【病例分析题 (A3/A4型题)】。\n每道题", false},
  };
  for (const Case& c : cases) {
    const QString p = mapQuestionPrompt(c.kind, 7, QString::fromUtf8(c.requirement), QStringLiteral("# 心衰\n"));
    EXPECT_TRUE(p.startsWith(QString::fromUtf8(c.head))) << p.toStdString();
    EXPECT_EQ(p.contains(QStringLiteral("考生/导师特别要求")), c.requirementLine);
    // The map text goes last, after the closing bracket of the format example. It already ends in
    // one newline and the prompt adds another, hence the two at the end.
    EXPECT_TRUE(p.endsWith(QStringLiteral("]\n思维导图内容：\n# 心衰\n\n"))) << p.toStdString();
  }
}

TEST(MapQuestions, RepliesAreReadOrRefused) {
  struct Case {
    const char* name;
    const char* reply;
    int items;  // -1: refused
  };
  // Fence marks may sit around the array or inside a string without costing an item. "[]" is a
  // valid reply with no questions, which is different from a refusal. One bad element refuses the
  // whole reply: the good question before "x" is not kept.
  const Case cases[] = {
      {"plain array", R"([{"question":"q","options":[{"label":"A","text":"a"}],"answer":"A"}])", 1},
      {"fenced", "```json\n[{\"question\":\"q\"},{\"question\":\"r\"}]\n```", 2},
      {"fence marks in the middle", "[{\"question\":\"q```\"}]", 1},
      {"plain-text options", R"([{"question":"q","options":["A. 甲","B. 乙"]}])", 1},
      {"empty array", "[]", 0},
      {"an object, not an array", R"({"question":"q"})", -1},
      {"not json", "抱歉，我无法生成", -1},
      {"an element that is no object", R"([{"question":"q"}, "x"])", -1},
      {"an option without text", R"([{"question":"q","options":[{"label":"A"}]}])", -1},
      {"options that are no list", R"([{"question":"q","options":"A"}])", -1},
  };
  for (const Case& c : cases) {
    if (c.items < 0) {
      // A refusal is this exception type, so a caller can tell it from a reply that holds no
      // questions.
      EXPECT_THROW(readMapQuestionReply(QString::fromUtf8(c.reply)), QuizRecordError) << c.name;
    } else {
      EXPECT_EQ(static_cast<int>(readMapQuestionReply(QString::fromUtf8(c.reply)).size()), c.items) << c.name;
    }
  }
}

TEST(MapQuestions, TheStoredSetAndQuestions) {
  // The first item has a lower-case label "a", which must come out as "A" below. The second has no
  // stem and gives its option as plain text.
  const std::vector<Json> items = {
      Json::parse(R"({"question":"心衰的病因","options":[{"label":"a","text":"甲"},{"label":"B","text":"乙"}],"answer":"AB","explanation":"解析"})"),
      Json::parse(R"({"options":["A. 丙"]})")};
  struct Case {
    MapQuestionKind kind;
    const char* book;
    const char* chapter;
    const char* name;
    const char* stem;
    const char* chapterStored;
  };
  // An empty chapter is stored as the default chapter, while an empty book stays empty. Every kind
  // adds its suffix to the set's name, but only multi also puts a prefix before the stem.
  const Case cases[] = {
      {MapQuestionKind::multi, "内科", "循环", "心衰 (多选题)", "【多选题】心衰的病因", "循环"},
      {MapQuestionKind::caseStudy, "", "", "心衰 (病例分析题)", "心衰的病因", "默认章节"},
      {MapQuestionKind::single, "内科", "", "心衰 (单选题)", "心衰的病因", "默认章节"},
  };
  for (const Case& c : cases) {
    const MapQuestionSet made = mapQuestionSet(c.kind, items, QStringLiteral("心衰"), QString::fromUtf8(c.book),
                                               QString::fromUtf8(c.chapter), QStringLiteral("要求"), 4242);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(made.set.name, QString::fromUtf8(c.name));
    EXPECT_EQ(made.set.type, kSetQuiz);
    EXPECT_EQ(made.set.nodeTitle, QStringLiteral("心衰"));
    EXPECT_EQ(made.set.bookTitle, QString::fromUtf8(c.book));
    EXPECT_EQ(made.set.chapterTitle, QString::fromUtf8(c.chapterStored));
    EXPECT_EQ(made.set.customPrompt, QStringLiteral("要求"));
    // The count is the number of items, including the one without a stem.
    EXPECT_EQ(made.set.count, 2);
    EXPECT_EQ(made.set.createdAt, 4242);
    ASSERT_EQ(made.questions.size(), 2u);
    const QuizQuestion& q = made.questions[0];
    EXPECT_EQ(q.questionText, QString::fromUtf8(c.stem));
    EXPECT_EQ(q.options, (std::vector<QuizOption>{{QStringLiteral("A"), QStringLiteral("甲")}, {QStringLiteral("B"), QStringLiteral("乙")}}));
    EXPECT_EQ(q.correctAnswer, QStringLiteral("AB"));
    EXPECT_EQ(q.aiExplanation, QStringLiteral("解析"));
    EXPECT_EQ(q.collectionId, made.set.id);
    EXPECT_EQ(q.chapterTitle, made.set.chapterTitle);
    EXPECT_EQ(q.createdAt, 4242);
    // Questions made in one call share the set id and the time, so their own ids have to tell them
    // apart.
    EXPECT_NE(q.id, made.questions[1].id);
    // An item without a stem is kept, with an empty one (a prefix for multiple choice).
    EXPECT_EQ(made.questions[1].questionText, c.kind == MapQuestionKind::multi ? QStringLiteral("【多选题】") : QString());
  }
  // The element is a JSON string, not an object. The builder refuses it by itself and does not
  // rely on the reply having gone through the reader first.
  EXPECT_THROW(mapQuestionSet(MapQuestionKind::single, {Json("x")}, QStringLiteral("t"), {}, {}, {}, 1), QuizRecordError);
}
