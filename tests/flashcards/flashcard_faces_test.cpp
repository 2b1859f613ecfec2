// Which face a card gets, what each review direction asks and hides, the blanks of a cloze
// face and the mnemonic prompt's sides.
#include "flashcards/core/flashcard_faces.h"

#include <gtest/gtest.h>

using namespace hz::flashcards;

namespace {

// Takes UTF-8 literals so that the tables can hold plain strings. The id is the same for each card
// because no test here looks cards up.
RecallItem card(const char* type, const char* question, const char* answer) {
  RecallItem c;
  c.id = QStringLiteral("c");
  c.cardType = QString::fromUtf8(type);
  c.question = QString::fromUtf8(question);
  c.answer = QString::fromUtf8(answer);
  return c;
}

// The cloze face goes to a card of cloze type or to any card whose question holds a blank; the
// rest get the standard face. Direction matters only for a two-way card with the standard face:
// heart/心脏 reversed asks 心脏 and hides heart, while a basic card shows its question either way.
TEST(FlashcardFaces, FaceChipAndSidesByTypeAndDirection) {
  struct Case {
    const char* name;
    RecallItem card;
    ReviewDirection direction;
    FaceKind face;
    const char* chip;
    const char* prompt;
    const char* hidden;
    const char* tag;
  };
  const Case cases[] = {
      {"basic", card("basic", "ATP", "三磷酸腺苷"), ReviewDirection::reverse, FaceKind::standard, "单向闪卡", "ATP", "三磷酸腺苷", ""},
      {"two-way forward", card("bidirectional", "heart", "心脏"), ReviewDirection::forward, FaceKind::standard,
       "双向卡 · 正向 (遮挡后方)", "heart", "心脏", "正向 · 遮挡后方"},
      {"two-way reverse", card("bidirectional", "heart", "心脏"), ReviewDirection::reverse, FaceKind::standard,
       "双向卡 · 反向 (遮挡前方)", "心脏", "heart", "反向 · 遮挡前方"},
      {"cloze type without blank", card("cloze", "没有挖空", "x"), ReviewDirection::forward, FaceKind::cloze, "填空挖空卡",
       "没有挖空", "x", ""},
      {"basic with a brace blank", card("basic", "心率 {{60}} 次", "60"), ReviewDirection::forward, FaceKind::cloze,
       "填空挖空卡", "心率 {{60}} 次", "60", ""},
      {"basic with an ellipsis", card("basic", "正常值 [ ... ]", "3.5"), ReviewDirection::forward, FaceKind::cloze, "填空挖空卡",
       "正常值 [ ... ]", "3.5", ""},
      {"two-way cloze ignores reverse", card("bidirectional", "a {{b}}", "c"), ReviewDirection::reverse, FaceKind::cloze,
       "填空挖空卡", "a {{b}}", "c", ""},
      {"ellipsis across a line break is no blank", card("basic", "[\n...]", "x"), ReviewDirection::forward, FaceKind::standard,
       "单向闪卡", "[\n...]", "x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(faceKindOf(c.card), c.face);
    EXPECT_EQ(faceChipLabel(c.card, c.direction), QString::fromUtf8(c.chip));
    const FaceSides sides = sidesOf(c.card, c.direction);
    EXPECT_EQ(sides.prompt, QString::fromUtf8(c.prompt));
    EXPECT_EQ(sides.hidden, QString::fromUtf8(c.hidden));
    // The tag is empty unless the direction changes what is shown, so basic and cloze faces have
    // none.
    EXPECT_EQ(directionTag(c.card, c.direction), QString::fromUtf8(c.tag));
    // The mnemonic asks about the side shown and names the hidden one.
    const QString prompt = mnemonicPrompt(c.card, c.direction);
    // Matches both lines as one piece of text, so the shown side must come directly before the
    // hidden one. The sides were checked against the table just above, so this also ties the
    // prompt to what the learner sees.
    EXPECT_TRUE(prompt.contains(QStringLiteral("【待记忆内容/题目】：") + sides.prompt + QStringLiteral("\n【参考答案/考查目标】：") +
                                sides.hidden + QStringLiteral("\n")));
  }
}

// The question is cut into plain and blank pieces in reading order. "心率 {{ 60 }} 到 {{100}} 次"
// gives five: the blanks are trimmed to 60 and 100, while the plain pieces keep their spaces. An
// empty "{{}}" is still a blank piece with empty text, but no empty plain piece appears before a
// blank that opens the line.
TEST(FlashcardFaces, ClozeBlanks) {
  struct Case {
    const char* question;
    const char* answer;
    std::vector<std::pair<QString, bool>> pieces;
  };
  const Case cases[] = {
      {"心率 {{ 60 }} 到 {{100}} 次", "",
       {{QStringLiteral("心率 "), false}, {QStringLiteral("60"), true}, {QStringLiteral(" 到 "), false}, {QStringLiteral("100"), true},
        {QStringLiteral(" 次"), false}}},
      {"{{}}空", "", {{QString(), true}, {QStringLiteral("空"), false}}},
      // Both ellipses reveal the whole answer.
      {"[...] 与 [ ... ]", "钠钾", {{QStringLiteral("钠钾"), true}, {QStringLiteral(" 与 "), false}, {QStringLiteral("钠钾"), true}}},
      // Brace blanks win: the ellipsis stays text.
      {"{{甲}} 和 [...]", "乙", {{QStringLiteral("甲"), true}, {QStringLiteral(" 和 [...]"), false}}},
      {"无挖空", "x", {{QStringLiteral("无挖空"), false}}},
      // A blank never spans a line break.
      {"{{a\nb}} {{c}}", "", {{QStringLiteral("{{a\nb}} "), false}, {QStringLiteral("c"), true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    const auto pieces = clozePieces(card("cloze", c.question, c.answer));
    std::vector<std::pair<QString, bool>> got;
    // Flattened to pairs so that one comparison covers the number, order, text and blank flag of
    // the pieces.
    for (const ClozePiece& p : pieces) got.emplace_back(p.text, p.blank);
    EXPECT_EQ(got, c.pieces);
  }
}

// The fields are filled from the weakest to the strongest, so each check shows the new one beating
// all those already set: book, then document title, then path. Filled the other way round, the
// path would win from the start and the order of the rest would go untested.
TEST(FlashcardFaces, MnemonicContextFallsBackInOrder) {
  RecallItem c = card("basic", "q", "a");
  EXPECT_EQ(mnemonicContext(c), QStringLiteral("未注明"));
  c.bookTitle = QStringLiteral("书");
  EXPECT_EQ(mnemonicContext(c), QStringLiteral("书"));
  c.docTitle = QStringLiteral("文档");
  EXPECT_EQ(mnemonicContext(c), QStringLiteral("文档"));
  c.pathContext = QStringLiteral("路径");
  EXPECT_EQ(mnemonicContext(c), QStringLiteral("路径"));
  // The prompt must use the same fallback, so with all three fields set it names the path.
  EXPECT_TRUE(mnemonicPrompt(c, ReviewDirection::forward).contains(QStringLiteral("【所属科目/上下文】：路径\n")));
}

}  // namespace
