/*
 * Covers how newly produced question and card lists are joined with the stored ones, and how
 * answers are marked in a note's question list. Questions are only ever added, recognised by their
 * stem, while for cards the new list decides which remain and the stored one lends the matched
 * cards their id and review state. Lists go in and out of the merges as JSON text and are compared
 * parsed, so spacing in the text does not matter; the marking functions change a parsed list in
 * place.
 */
#include "base/json.h"
#include "base/time.h"
#include "quiz/core/list_merge.h"
#include "quiz/core/quiz_records.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;
using base::Json;

namespace {

// Only for text that is known to parse, as the result is dereferenced without a look.
Json parsed(const QString& text) { return *base::parseJson(text); }
// A null pointer stands for no stored list at all, which is not the same as an empty text.
std::optional<QString> text(const char* s) { return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt; }

TEST(QuestionListMerge, AppendsNewStemsOnly) {
  struct Case {
    const char* what;
    const char* existing;
    const char* incoming;
    const char* want;
  };
  // The third case shows the difference between the sides: the stored "旧文字" and the object without
  // a stem stay, while "新文字" and the empty stem are dropped from the new list. Its last item is
  // added because a null question gives way to questionText, here "乙".
  const std::vector<Case> cases = {
      {"no list yet; a stem repeated up to spaces is added once", nullptr,
       R"([{"question":"甲"},{"question":" 甲 ","answer":"B"},{"question":"乙"}])", R"([{"question":"甲"},{"question":"乙"}])"},
      {"a stored record-shaped stem matches a generator-shaped one", R"([{"questionText":"甲","id":"q1"}])",
       R"([{"question":"甲"},{"question":"丙"}])", R"([{"questionText":"甲","id":"q1"},{"question":"丙"}])"},
      {"new items without a stem or not objects are dropped; stored ones stay", R"([{"options":[]},"旧文字",{"question":"甲"}])",
       R"([{"options":[]},"新文字",{"question":""},{"question":null,"questionText":"乙"}])",
       R"([{"options":[]},"旧文字",{"question":"甲"},{"question":null,"questionText":"乙"}])"},
      {"a stored object is not a list", R"({"question":"甲"})", R"([{"question":"甲"}])", R"([{"question":"甲"}])"},
      {"unreadable new text adds nothing", R"([{"question":"甲"}])", "不是JSON", R"([{"question":"甲"}])"},
      {"case and inner spaces count", R"([{"question":"Heart failure"}])", R"([{"question":"heart  failure"}])",
       R"([{"question":"Heart failure"},{"question":"heart  failure"}])"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parsed(mergeQuizQuestions(text(c.existing), QString::fromUtf8(c.incoming))), parsed(QString::fromUtf8(c.want))) << c.what;
}

TEST(CardListMerge, MatchedCardsKeepTheirIdAndReviewState) {
  // A fixed time handed to the merge, so the nextReviewTime of cards that start afresh can be
  // compared exactly.
  const qint64 now = 1'717'200'000'000;
  // Card "乙" stores its next review as text under next_review, and the merge must turn that into
  // milliseconds. The expected number comes from parsing the same text, so none is written out
  // here.
  const auto due = base::Timestamp::parse(QStringLiteral("2024-06-03T08:00:00.000"));
  ASSERT_TRUE(due);
  const QString existing = QString::fromUtf8(
      R"([{"front":"甲","id":"c1","interval":6,"easeFactor":2.7,"repetitions":3,"nextReviewTime":123,"path_context":"内科 > 心衰"},)"
      R"({"question":"乙","id":"c2","interval":2,"easeFactor":2.1,"repetitions":1,"next_review":"2024-06-03T08:00:00.000"},)"
      R"({"front":"丙 ","id":"c3","interval":9},{"front":"丁"},{"front":"旧"},"不是卡片"])");
  const QString incoming = QString::fromUtf8(
      R"([{"front":"甲","back":"新背面"},{"front":"乙","path_context":"自己的"},{"front":"丙"},{"front":"丁"},)"
      R"({"front":"全新","id":"old-id"},"passes through",{"back":"无正面"}])");
  const Json merged = parsed(mergeFlashcards(existing, incoming, now));
  // Fatal on failure, because positions up to 6 are read below. The seven are the five cards with
  // a front, the plain string and the card without one.
  ASSERT_EQ(merged.size(), 7u);  // "旧" is not in the new list, so not in the result

  struct Want {
    size_t at;
    const char* id;  // nullptr: a fresh UUID
    int interval;
    double ease;
    int repetitions;
    qint64 next;
    const char* path;  // nullptr: none
  };
  // Position 5 is the plain string and is checked separately. Row 0 takes the stored path because
  // the new card brings none; in row 1 the new card's own path wins over whatever was stored.
  const std::vector<Want> wants = {
      {0, "c1", 6, 2.7, 3, 123, "内科 > 心衰"},
      {1, "c2", 2, 2.1, 1, due->millis(), "自己的"},
      {2, nullptr, 0, 2.5, 0, now, nullptr},  // "丙 " is not "丙": fronts are not trimmed
      {3, nullptr, 0, 2.5, 0, now, nullptr},  // matched, but the stored card had no id
      {4, nullptr, 0, 2.5, 0, now, nullptr},  // a new card never keeps an id it brought
      {6, nullptr, 0, 2.5, 0, now, nullptr},  // no front: matches nothing
  };
  // Lowercase and without braces; the 4 opening the third group and the 8, 9, a or b opening the
  // fourth mark a random UUID.
  static const QRegularExpression uuid4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  QSet<QString> fresh;
  for (const auto& w : wants) {
    const Json& c = merged[w.at];
    const QString id = base::jsonString(c, "id");
    if (w.id) {
      EXPECT_EQ(id, QString::fromUtf8(w.id)) << w.at;
    } else {
      EXPECT_TRUE(uuid4.match(id).hasMatch()) << w.at << " " << id.toStdString();
      fresh.insert(id);
    }
    EXPECT_EQ(c["interval"], w.interval) << w.at;
    EXPECT_DOUBLE_EQ(c["easeFactor"].get<double>(), w.ease) << w.at;
    EXPECT_EQ(c["repetitions"], w.repetitions) << w.at;
    EXPECT_EQ(c["nextReviewTime"], w.next) << w.at;
    // Compared as optionals so that a card expected to have no path must lack the key altogether;
    // an empty string would fail.
    EXPECT_EQ(c.contains("path_context") ? std::optional<std::string>(c["path_context"]) : std::nullopt,
              w.path ? std::optional<std::string>(w.path) : std::nullopt)
        << w.at;
  }
  // Positions 2, 3, 4 and 6 each got an id of their own; a repeated one would make the set
  // smaller.
  EXPECT_EQ(fresh.size(), 4);
  EXPECT_EQ(merged[0]["back"], "新背面");
  EXPECT_EQ(merged[5], "passes through");

  // New text that is not a list is refused with an error here, whereas the question merge takes
  // unreadable new text as adding nothing.
  EXPECT_THROW(mergeFlashcards(existing, QStringLiteral("{\"front\":\"甲\"}"), now), QuizRecordError);
  // Unreadable stored text counts as no cards, so "甲" starts at interval 0.
  EXPECT_EQ(parsed(mergeFlashcards(QStringLiteral("坏"), QStringLiteral("[{\"front\":\"甲\"}]"), now))[0]["interval"], 0);
}

TEST(NoteAnswers, MarksFindTheQuestionByIdWhateverStandsBefore) {
  // The string and the number make positions differ from question numbers: q2 is the second
  // question but stands at index 3, so a mark placed by counting questions would hit the wrong
  // element.
  Json list = parsed(QString::fromUtf8(R"(["一段说明",{"id":"q1","question":"甲"},7,{"id":"q2","question":"乙","isCorrect":true,"userAnswer":"correct"}])"));
  EXPECT_TRUE(markNoteAnswer(list, QStringLiteral("q2"), false));
  EXPECT_EQ(list[3]["isCorrect"], false);
  // The flag and the word change together; q2 came in as "correct", so the earlier answer is
  // replaced.
  EXPECT_EQ(list[3]["userAnswer"], "wrong");
  EXPECT_FALSE(list[1].contains("isCorrect"));
  EXPECT_TRUE(markNoteAnswer(list, QStringLiteral("q1"), true));
  EXPECT_EQ(list[1]["userAnswer"], "correct");
  EXPECT_FALSE(markNoteAnswer(list, QStringLiteral("q9"), true));
  // An empty id matches nothing, not even the elements that have no id.
  EXPECT_FALSE(markNoteAnswer(list, QString(), true));
  EXPECT_TRUE(clearNoteAnswer(list, QStringLiteral("q2")));
  // Clearing removes both keys and does not set them to null or false, so the question looks as if
  // it had never been answered.
  EXPECT_FALSE(list[3].contains("isCorrect"));
  EXPECT_FALSE(list[3].contains("userAnswer"));
  EXPECT_EQ(list[0], "一段说明");
}

}  // namespace
