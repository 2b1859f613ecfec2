/*
 * Checks the text helpers behind editing a card document, with no database involved. Syntax
 * insertion is tested in two steps: one call turns a text and selection into an insertion with its
 * caret, and a second applies it to the same text. The other tests cover the draft's trip through
 * JSON text, the status label and the defaults for blank names, and end by parsing the sample
 * document into cards.
 */
#include "flashcards/core/card_doc_editing.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace hz;
using namespace hz::flashcards;

namespace {

TEST(CardDocSyntaxInsertion, PlacesWrapsOrAppendsTheSyntaxAsTheSelectionAsks) {
  const QString text = QStringLiteral("心肌梗死最常见的是前降支");
  // The text has 12 characters and the selected word starts at index 9, so the range 9 to 12 ends
  // at the end of the text.
  const int sel = static_cast<int>(text.indexOf(QStringLiteral("前降支")));
  struct Case {
    const char* name;
    int start;
    int end;
    QString syntax;
    int offset;
    QString expected;
    int caret;
  };
  // The offset moves the caret only where nothing is selected: 3 + 4 - 2 = 5 lies between the
  // braces. Around a selection the caret goes behind the closing braces, 9 + 7 = 16, despite the
  // same -2. The basic separator gains one more space on each side, giving six characters and a
  // caret at 9 + 3 + 6 = 18.
  const Case cases[] = {
      {"cloze without selection: braces at the caret, caret between them", 3, 3, QStringLiteral("{{}}"), -2,
       QStringLiteral("心肌梗{{}}死最常见的是前降支"), 5},
      {"cloze around the selection, caret after it", sel, sel + 3, QStringLiteral("{{}}"), -2,
       QStringLiteral("心肌梗死最常见的是{{前降支}}"), sel + 7},
      {"basic after the selection, which stays", sel, sel + 3, QStringLiteral(" == "), 0,
       QStringLiteral("心肌梗死最常见的是前降支  ==  "), sel + 9},
      {"no caret yet: at the end of the text", -1, -1, QStringLiteral("\n# "), 0,
       QStringLiteral("心肌梗死最常见的是前降支\n# "), static_cast<int>(text.size()) + 3},
      {"a reversed range counts as no selection", 5, 2, QStringLiteral(" <=> "), 0,
       QStringLiteral("心肌梗死最 <=> 常见的是前降支"), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SyntaxInsertion ins = cardSyntaxInsertion(text, c.start, c.end, c.syntax, c.offset);
    EXPECT_EQ(applySyntaxInsertion(text, ins), c.expected);
    EXPECT_EQ(ins.caret, c.caret);
  }
}

TEST(CardDocDraft, CarriesTheFourFieldsAndRefusesWhatIsNoDraft) {
  const CardDocDraft draft{QStringLiteral("doc_1"), QStringLiteral("  循环 "), QStringLiteral("病理"),
                           QStringLiteral("a == b\n\"引号\" {{c}}")};
  // The title keeps its outer spaces, so a draft gives back exactly what was typed; trimming
  // belongs to the effective title.
  const QString text = cardDocDraftText(draft);
  EXPECT_TRUE(text.startsWith(QStringLiteral("{\"id\":\"doc_1\",\"title\":\"  循环 \",\"category\"")));
  EXPECT_EQ(readCardDocDraft(text), draft);
  for (const char* bad : {"", "[1,2]", "{\"content\": 5}", "not json"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(readCardDocDraft(QString::fromUtf8(bad)), std::invalid_argument);
  }
}

TEST(CardDocStatusText, FollowsSavingThenChangesThenTheKindOfTheLastSave) {
  struct Case {
    bool saving, unsaved, lastAuto;
    const char* text;
  };
  // The first two rows set more than one flag on purpose: saving beats unsaved changes, and
  // unsaved changes beat the automatic save.
  const Case cases[] = {
      {true, true, false, "保存中..."}, {false, true, true, "编辑中..."},
      {false, false, true, "已自动保存"}, {false, false, false, "已保存"},
  };
  for (const Case& c : cases) {
    editing::SaveStatusInputs in;
    in.isSaving = c.saving;
    in.hasUnsavedChanges = c.unsaved;
    in.lastSaveWasAuto = c.lastAuto;
    EXPECT_EQ(cardDocStatusText(cardDocStatus(in)), QString::fromUtf8(c.text));
  }
}

TEST(CardDocNames, BlankTitlesAndCategoriesTakeTheirDefaults) {
  EXPECT_EQ(effectiveCardDocTitle(QStringLiteral("  ")), QStringLiteral("未命名闪卡笔记"));
  EXPECT_EQ(effectiveCardDocTitle(QStringLiteral(" 心衰 ")), QStringLiteral("心衰"));
  EXPECT_EQ(effectiveCardDocCategory(QString()), QStringLiteral("未分类"));
  EXPECT_EQ(effectiveCardDocCategory(QStringLiteral("全部")), QStringLiteral("未分类"));
  EXPECT_EQ(effectiveCardDocCategory(QStringLiteral("病理")), QStringLiteral("病理"));
  // The sample shows each kind: two-way, basic and two cloze lines under their headings.
  const auto cards = parseDocument(cardDocSampleText(), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("t"));
  // Stops the test here on a wrong count, since the lines below index up to 3.
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0].cardType, kCardTwoWay);
  EXPECT_EQ(cards[1].cardType, kCardBasic);
  EXPECT_EQ(cards[3].pathContext, QStringLiteral("t > 示例大纲 > 重点填空"));
}

}  // namespace
