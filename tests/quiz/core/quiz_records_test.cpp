/*
 * Checks the quiz value types and the functions on answers without a database: conversion to and
 * from JSON maps, strict reading of stored rows, comparison of answers by label, and lenient
 * reading of note items. The tests run tables of cases through loops and print the case on
 * failure. The row readers throw QuizRecordError on a bad field, while the note reader returns no
 * value for an item without a stem.
 */
#include "base/json.h"
#include "quiz/core/quiz_records.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;
using base::Json;

namespace {

// Dereferences the result unchecked, so the text must be valid JSON.
Json parsed(const char* text) { return *base::parseJson(QByteArray(text)); }

QuizQuestion question(std::vector<QuizOption> options, const QString& answer) {
  return {QStringLiteral("q1"), QStringLiteral("内科"), kDefaultChapter, QStringLiteral("心衰"),
          QStringLiteral("心衰最常见的诱因是？"), std::move(options), answer, QStringLiteral("感染最常见"),
          QStringLiteral("set1"), 1717200000123};
}

TEST(QuizRecords, EveryKindSurvivesItsMap) {
  // Option C holds quotes, a backslash and a line break, which are escaped twice: once in the
  // options text and again when the map is dumped.
  const std::vector<QuizOption> abcd = {{QStringLiteral("A"), QStringLiteral("感染")}, {QStringLiteral("B"), QStringLiteral("劳累")},
                                        {QStringLiteral("C"), QStringLiteral("\"引号\" \\ 与换行\n")},
                                        {QStringLiteral("D"), QStringLiteral("心律失常")}};
  const std::vector<QuizQuestion> questions = {
      question(abcd, QStringLiteral("A")),    // single choice
      question(abcd, QStringLiteral("ABD")),  // multiple choice
      question({}, QString()),                // no options
      question({{QString(), QStringLiteral("无标签选项")}}, QStringLiteral("A")),
  };
  for (const auto& q : questions) {
    const Json map = q.toMap();
    // Goes through dumped text rather than the map alone, so that the JSON escaping is tested too.
    EXPECT_EQ(QuizQuestion::fromMap(*base::parseJson(base::dumpJson(map))), q) << map.dump();
  }
  // Options are compact JSON text with Chinese as it is, so a text search finds their words.
  EXPECT_EQ(question({{QStringLiteral("A"), QStringLiteral("感染")}}, {}).toMap()["options"], R"([{"label":"A","text":"感染"}])");
  EXPECT_EQ(questions[2].toMap()["options"], "[]");
  // Holds only if the map keeps insertion order; sorted keys would start with aiExplanation.
  EXPECT_EQ(questions[0].toMap().begin().key(), "id");

  for (const auto& prompt : {std::optional<QString>(), std::optional<QString>(QStringLiteral("多选题(X型题)"))}) {
    const AiCollection set{QStringLiteral("s"), kSetExamPaper, QStringLiteral("执考全真模考 · 内科 (20题)"), QStringLiteral("b"),
                           QStringLiteral("c"), QStringLiteral("n"), prompt, 20, 5};
    EXPECT_EQ(AiCollection::fromMap(set.toMap()), set);
    // A set without a prompt gives null here, which keeps it apart from an empty prompt.
    EXPECT_EQ(set.toMap()["customPrompt"].is_null(), !prompt);
  }
  for (const auto& selected : {std::optional<QString>(), std::optional<QString>(QStringLiteral("AC"))}) {
    const QuizRecord r{QStringLiteral("r"), QStringLiteral("q"), selected, true, false, QuizRecord::kAnswered, 9};
    EXPECT_EQ(QuizRecord::fromMap(r.toMap()), r);
    // Flags are written as the numbers 1 and 0; the strict reader refuses a JSON boolean.
    EXPECT_EQ(r.toMap()["isCorrect"], 1);
    EXPECT_EQ(r.toMap()["isFavorited"], 0);
  }
}

TEST(QuizRecords, ReadersAreStrict) {
  const char* const good =
      R"({"id":"q","bookTitle":"b","chapterTitle":"c","nodeTitle":"n","questionText":"t","options":"[]",)"
      R"("correctAnswer":"A","aiExplanation":"","createdAt":1})";
  EXPECT_EQ(QuizQuestion::fromMap(parsed(good)).collectionId, QString());  // absent: empty
  Json nullSet = parsed(good);
  nullSet["collectionId"] = nullptr;
  EXPECT_EQ(QuizQuestion::fromMap(nullSet).collectionId, QString());

  struct Bad {
    const char* why;
    const char* key;
    Json value;
  };
  const std::vector<Bad> bad = {
      {"a number for a text", "questionText", 5},
      {"a missing stem", "questionText", Json()},
      {"options of plain texts", "options", R"(["甲","乙"])"},
      {"options that are not JSON", "options", "[{"},
      {"options as a nested list, not text", "options", Json::array()},
      {"a time that is not an integer", "createdAt", 1.5},
  };
  for (const auto& b : bad) {
    Json map = parsed(good);
    // A null value in the table means that the key is removed, so this case tests an absent stem,
    // not a null one.
    if (b.value.is_null()) map.erase(b.key);
    else map[b.key] = b.value;
    EXPECT_THROW(QuizQuestion::fromMap(map), QuizRecordError) << b.why;
  }
  EXPECT_THROW(QuizQuestion::fromMap(Json::array()), QuizRecordError);

  const char* const record = R"({"id":"r","questionId":"q","selectedAnswer":null,"isCorrect":1,"isFavorited":0,"status":2,"updatedAt":3})";
  // Just 1 counts as true: 2 and -1 are accepted as numbers but read as false, so the test is not
  // for non-zero.
  for (const auto& [stored, want] : std::vector<std::pair<Json, bool>>{{1, true}, {0, false}, {2, false}, {-1, false}}) {
    Json map = parsed(record);
    map["isCorrect"] = stored;
    EXPECT_EQ(QuizRecord::fromMap(map).isCorrect, want) << stored.dump();
  }
  Json boolean = parsed(record);
  boolean["isFavorited"] = true;
  EXPECT_THROW(QuizRecord::fromMap(boolean), QuizRecordError);
  Json textPrompt = AiCollection{}.toMap();
  // The text "3" is refused for the count rather than converted to a number.
  textPrompt["count"] = "3";
  EXPECT_THROW(AiCollection::fromMap(textPrompt), QuizRecordError);
}

TEST(QuizRecords, AnswersCompareAsLabelSets) {
  struct Case {
    const char* selected;
    const char* correct;
    bool right;
  };
  // Case, order, repeats, separators and full-width letters make no difference: "A,C" and "ac"
  // both stand for the labels A and C. Answers that are words, such as 心衰, match as text with
  // outer spaces ignored. An empty selection against an empty key still counts as wrong.
  const std::vector<Case> cases = {
      {"A", "A", true},        {"a", "A", true},          {"A", "a", true},          {"B", "A", false},
      {"CA", "AC", true},      {"A,C", "ac", true},       {"A、C", "C A", true},      {"AC", "ABC", false},
      {"ABCD", "ABC", false},  {"", "A", false},          {"ＡＣ", "AC", true},        {"AA", "A", true},
      {"心衰", "心衰", true},   {" 心衰 ", "心衰", true},    {"心梗", "心衰", false},     {"", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isAnswerCorrect(QString::fromUtf8(c.selected), QString::fromUtf8(c.correct)), c.right)
        << c.selected << " vs " << c.correct;
}

TEST(QuizRecords, KeysOfSeveralLabelsAreMultipleChoice) {
  struct Case {
    const char* correct;
    bool multi;
  };
  // Distinct labels are counted, so "AA" is one. "A 和 C" holds two letters but also a word, and is
  // not taken as a multiple-choice key.
  const std::vector<Case> cases = {{"A", false}, {"b", false}, {"AC", true}, {"a, c", true}, {"ＡＣ", true},
                                   {"AA", false}, {"", false}, {"心力衰竭", false}, {"A 和 C", false}};
  for (const auto& c : cases) EXPECT_EQ(isMultipleChoice(QString::fromUtf8(c.correct)), c.multi) << c.correct;
  EXPECT_EQ(answerLabels(QStringLiteral("c, a")), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
  EXPECT_TRUE(answerLabels(QStringLiteral("心力衰竭")).isEmpty());
}

TEST(QuizRecords, NoteItemsOfEveryShapeRead) {
  struct Case {
    const char* item;
    const char* stem;  // nullptr: not a question
    const char* answer;
    const char* explanation;
    std::vector<std::pair<const char*, const char*>> options;
  };
  // The stem may come from questionText, question or title, and a null question falls through to
  // questionText. An option without a label takes the letter of its position, so the plain text 丙
  // in third place becomes C. A number among the options is dropped, but a numeric answer 5
  // becomes the text "5". Options text that is not JSON leaves an empty list and keeps the
  // question.
  const std::vector<Case> cases = {
      {R"({"id":"x","questionText":"题干","options":"[{\"label\":\"A\",\"text\":\"甲\"}]","correctAnswer":"A","aiExplanation":"解"})",
       "题干", "A", "解", {{"A", "甲"}}},
      {R"({"question":" 旧题 ","options":[{"label":"a","text":"甲"},{"text":"乙"}],"answer":"b","explanation":"旧解"})",
       "旧题", "b", "旧解", {{"A", "甲"}, {"B", "乙"}}},
      {R"({"title":"更旧","options":["A. 甲","B、乙","丙"],"answer":"A"})", "更旧", "A", "", {{"A", "甲"}, {"B", "乙"}, {"C", "丙"}}},
      {R"({"question":"数字","options":[1,{"label":"A","text":"甲"}],"answer":5})", "数字", "5", "", {{"A", "甲"}}},
      {R"({"question":"坏选项","options":"不是JSON","answer":"A"})", "坏选项", "A", "", {}},
      {R"({"question":null,"questionText":"退到这里"})", "退到这里", "", "", {}},
      {R"({"options":[]})", nullptr, "", "", {}},
      {R"("一段文字")", nullptr, "", "", {}},
      {R"({"question":"   "})", nullptr, "", "", {}},
  };
  for (const auto& c : cases) {
    const auto q = questionFromNoteItem(parsed(c.item));
    // A mismatch must stop the test here, because the checks below dereference the value; items
    // that are rightly no question skip them.
    ASSERT_EQ(q.has_value(), c.stem != nullptr) << c.item;
    if (!q) continue;
    EXPECT_EQ(q->questionText, QString::fromUtf8(c.stem)) << c.item;
    EXPECT_EQ(q->correctAnswer, QString::fromUtf8(c.answer)) << c.item;
    EXPECT_EQ(q->aiExplanation, QString::fromUtf8(c.explanation)) << c.item;
    std::vector<QuizOption> want;
    for (const auto& [l, t] : c.options) want.push_back({QString::fromUtf8(l), QString::fromUtf8(t)});
    EXPECT_EQ(q->options, want) << c.item;
  }
  EXPECT_EQ(questionFromNoteItem(parsed(cases[0].item))->id, QStringLiteral("x"));
}

}  // namespace
