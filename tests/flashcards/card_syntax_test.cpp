/*
 * Feeds short note texts to parseDocument and checks the cards that come back: type, front, back,
 * heading path and id. The parse helper fixes the book, the document id and the time, so a result
 * depends on the text and, where a test varies it, on the document title. One table covers the
 * syntax of a single line, while separate tests cover what depends on several lines: the heading
 * path and the position that goes into an id.
 */
#include "flashcards/core/card_syntax.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::flashcards;

namespace {

// A fixed local time, so that nextReview can be compared exactly instead of against a moving
// clock.
base::Timestamp parsedAt() { return base::Timestamp::fromLocal(2024, 5, 1, 9, 0, 0); }

// The document id is one of the inputs of a card's id, so changing "doc_demo" here breaks the
// literal ids expected below.
std::vector<RecallItem> parse(const QString& text, const QString& docTitle = QStringLiteral("循环系统")) {
  return parseDocument(text, QStringLiteral("内科"), QStringLiteral("doc_demo"), docTitle, parsedAt());
}

TEST(CardSyntax, TheWorkedExampleGivesItsCardsAndIds) {
  const auto cards = parse(QStringLiteral("# 心血管\n## 心脏\n- 心脏 == 泵血器官\n1. 收缩期 <=> 心室收缩的时期\n"
                                          "心脏是{{泵血}}的{{器官}}\n普通说明文字"));
  ASSERT_EQ(cards.size(), 3u);
  // The ids are written out as literals: a changed derivation fails here even though two parses in
  // the same run would still agree with each other.
  EXPECT_EQ(cards[0].id, QStringLiteral("card_0695ae1858e10a38"));
  EXPECT_EQ(cards[0].question, QStringLiteral("心脏"));
  EXPECT_EQ(cards[0].answer, QStringLiteral("泵血器官"));
  EXPECT_EQ(cards[0].nodeTitle, QStringLiteral("心脏"));
  // The path is the document title followed by the open headings, and nodeTitle is the last of
  // them.
  EXPECT_EQ(cards[0].pathContext, QStringLiteral("循环系统 > 心血管 > 心脏"));
  EXPECT_EQ(cards[0].cardType, kCardBasic);
  EXPECT_EQ(cards[1].id, QStringLiteral("card_7aaf09de3df011e4"));
  EXPECT_EQ(cards[1].cardType, kCardTwoWay);
  EXPECT_EQ(cards[1].answer, QStringLiteral("心室收缩的时期"));
  EXPECT_EQ(cards[2].id, QStringLiteral("card_9959f1b1279ff6b6"));
  EXPECT_EQ(cards[2].question, QStringLiteral("心脏是{{泵血}}的{{器官}}"));
  // A cloze card keeps its braces in the question. Its answer is the text of the blanks in order,
  // joined with "、".
  EXPECT_EQ(cards[2].answer, QStringLiteral("泵血、器官"));
  for (const auto& c : cards) {
    EXPECT_EQ(c.bookTitle, QStringLiteral("内科"));
    EXPECT_EQ(c.docId, QStringLiteral("doc_demo"));
    EXPECT_EQ(c.docTitle, QStringLiteral("循环系统"));
    // Parsing alone does not put a card into review, yet its due date is already set to the parse
    // time.
    EXPECT_FALSE(c.inReview);
    EXPECT_EQ(c.nextReview, parsedAt());
  }
}

// One line of text and the card expected from it. When type is null the front and back are null as
// well, so the test must return before it reads them.
struct LineCase {
  const char* line;
  const char* type;  // nullptr: no card
  const char* front;
  const char* back;
};

class CardLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CardLine, ParsesAsTheSyntaxSays) {
  const LineCase& c = GetParam();
  const auto cards = parse(QString::fromUtf8(c.line));
  if (!c.type) {
    EXPECT_TRUE(cards.empty()) << c.line;
    return;
  }
  ASSERT_EQ(cards.size(), 1u) << c.line;
  EXPECT_EQ(cards[0].cardType, QString::fromUtf8(c.type)) << c.line;
  EXPECT_EQ(cards[0].question, QString::fromUtf8(c.front)) << c.line;
  EXPECT_EQ(cards[0].answer, QString::fromUtf8(c.back)) << c.line;
}

// Each row is parsed as a document of its own. For "{{甲}} <=>" the two-way back is empty and there
// is no basic separator, so the line ends as a cloze card whose front is the whole line, arrow
// included, and whose back is 甲.
INSTANTIATE_TEST_SUITE_P(
    Lines, CardLine,
    ::testing::Values(
        // Every separator.
        LineCase{"甲 == 乙", "basic", "甲", "乙"}, LineCase{"甲>>乙", "basic", "甲", "乙"},
        LineCase{"甲 <=> 乙", "bidirectional", "甲", "乙"}, LineCase{"甲 <-> 乙", "bidirectional", "甲", "乙"},
        LineCase{"甲 <> 乙", "bidirectional", "甲", "乙"},
        // The first separator splits; the rest stays in the back.
        LineCase{"a == b == c", "basic", "a", "b == c"}, LineCase{"a <> b <=> c", "bidirectional", "a", "b <=> c"},
        // Two-way wins over basic, basic over cloze.
        LineCase{"a == b <=> c", "bidirectional", "a == b", "c"}, LineCase{"{{x}} == y", "basic", "{{x}}", "y"},
        // An empty side is not a two-way card: basic and cloze are tried next.
        LineCase{"甲 <=>", nullptr, nullptr, nullptr}, LineCase{"{{甲}} <=>", "cloze", "{{甲}} <=>", "甲"},
        LineCase{"== 乙", nullptr, nullptr, nullptr},
        // List markers: a bullet, a number, both.
        LineCase{"* 甲 == 乙", "basic", "甲", "乙"}, LineCase{"+ 2、 甲 == 乙", "basic", "甲", "乙"},
        LineCase{"- 10. 甲 == 乙", "basic", "甲", "乙"}, LineCase{"-甲 == 乙", "basic", "-甲", "乙"},
        LineCase{"1.甲 == 乙", "basic", "1.甲", "乙"},
        // Cloze: blank spans dropped, a span of spaces alone gives nothing.
        LineCase{"{{甲}}和{{ }}", "cloze", "{{甲}}和{{ }}", "甲"}, LineCase{"只有{{ }}", nullptr, nullptr, nullptr},
        LineCase{"{{ 甲 }}{{乙}}", "cloze", "{{ 甲 }}{{乙}}", "甲、乙"}, LineCase{"未闭合{{甲", nullptr, nullptr, nullptr},
        // A carriage return and surrounding spaces are trimmed.
        LineCase{"  甲 == 乙\r", "basic", "甲", "乙"},
        // Not headings: no space after the marks, or seven marks.
        LineCase{"#甲 == 乙", "basic", "#甲", "乙"}, LineCase{"####### 甲 == 乙", "basic", "####### 甲", "乙"},
        LineCase{"普通文字", nullptr, nullptr, nullptr}));

// A heading closes those of its own level and deeper. "### 三" directly under "# 一" adds no empty
// step for the skipped level, "## 二" then replaces 三 but keeps 一, and "# 四" replaces them both.
// The card before the first heading falls back to the document title.
TEST(CardSyntax, HeadingsBuildThePathWithoutPadding) {
  const auto cards = parse(QStringLiteral("a == 1\n# 一\n### 三\nb == 2\n## 二\nc == 3\n# 四\nd == 4\n###### 六\ne == 5"));
  ASSERT_EQ(cards.size(), 5u);
  const std::vector<std::pair<QString, QString>> want = {
      {QStringLiteral("循环系统"), QStringLiteral("循环系统")},
      {QStringLiteral("三"), QStringLiteral("循环系统 > 一 > 三")},
      {QStringLiteral("二"), QStringLiteral("循环系统 > 一 > 二")},
      {QStringLiteral("四"), QStringLiteral("循环系统 > 四")},
      {QStringLiteral("六"), QStringLiteral("循环系统 > 四 > 六")}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(cards[i].nodeTitle, want[i].first) << i;
    EXPECT_EQ(cards[i].pathContext, want[i].second) << i;
  }
  // No document title: no node title and no path without headings.
  const auto bare = parse(QStringLiteral("a == 1"), QString());
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_TRUE(bare[0].nodeTitle.isEmpty());
  EXPECT_TRUE(bare[0].pathContext.isEmpty());
}

TEST(CardSyntax, IdsAreStableAndFollowThePosition) {
  const QString text = QStringLiteral("a == 1\nb == 2\nc == 3");
  const auto first = parse(text);
  const auto again = parse(text);
  ASSERT_EQ(first.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(first[i].id, again[i].id);
  // Headings and plain lines do not count; moving a card changes the ids it passes.
  const auto padded = parse(QStringLiteral("# h\na == 1\n说明\nb == 2\nc == 3"));
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(padded[i].id, first[i].id);
  // Here a goes from position 0 to 1 and b from 1 to 0, so both ids change, while c stays at
  // position 2 and keeps its id.
  const auto moved = parse(QStringLiteral("b == 2\na == 1\nc == 3"));
  EXPECT_NE(moved[0].id, first[1].id);
  EXPECT_NE(moved[1].id, first[0].id);
  EXPECT_EQ(moved[2].id, first[2].id);
  // The last argument is the position among the cards, counted from zero. Heading text is no
  // input, which is why the cards under "# h" above kept their ids.
  EXPECT_EQ(first[0].id, cardIdFor(QStringLiteral("doc_demo"), QStringLiteral("a"), QStringLiteral("1"), kCardBasic, 0));
}

}  // namespace
