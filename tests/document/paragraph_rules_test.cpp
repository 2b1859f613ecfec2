/*
 * Checks the rules behind the paragraph commands: headings, prefixes, numbering, alignment, list
 * keys and cloze markers, then statistics, card document ids and save targets. The line rules
 * return a small edit instead of the new line, so the tests replay it through one of two helpers
 * and compare the text. Cases sit in tables, with the line or id named in the failure message. The
 * tests share no state and can run in any order.
 */
#include "document/core/paragraph_rules.h"

#include <gtest/gtest.h>

using namespace hz::document;

namespace {

// Keeps everything behind the removed characters as it was, so a rule that removes one too many or
// too few fails the comparison.
QString applied(const QString& line, const LineStartEdit& e) { return e.inserted + line.mid(e.removed); }

// Replaces the range from e.from up to, but not including, e.to; equal ends make a pure insertion.
// The edit's caret is not applied here and has to be checked separately.
QString afterKey(const QString& line, const ListKeyEdit& e) { return line.left(e.from) + e.text + line.mid(e.to); }

}  // namespace

TEST(ParagraphRules, HeadingsReplaceTheirMarks) {
  struct Case {
    QString line;
    // Level 0 means no heading: the marks go and the plain text stays.
    int level;
    // Only hash marks are replaced. A bullet counts as text and ends up behind the new mark,
    // whereas togglePrefixEdit swaps it.
    QString want;
  } cases[] = {
      {QStringLiteral("### 小节"), 2, QStringLiteral("## 小节")},
      {QStringLiteral("### 小节"), 0, QStringLiteral("小节")},
      {QStringLiteral("正文"), 1, QStringLiteral("# 正文")},
      {QStringLiteral("- 要点"), 1, QStringLiteral("# - 要点")},
  };
  for (const Case& c : cases) EXPECT_EQ(applied(c.line, headingEdit(c.line, c.level)), c.want) << c.line.toStdString();
}

TEST(ParagraphRules, LinePrefixesToggleReplaceAndCount) {
  struct Case {
    QString line;
    // The line's own list marker is taken off, another one is replaced. A heading mark is not such
    // a marker, so "# " on "# 标题" stacks up. "- [x] " is a marker of its own: the bullet replaces
    // it whole and leaves no "[x]" behind.
    QString prefix;
    QString want;
  } cases[] = {
      {QStringLiteral("1. 内容"), QStringLiteral("1. "), QStringLiteral("内容")},
      {QStringLiteral("2. 内容"), QStringLiteral("1. "), QStringLiteral("1. 内容")},
      {QStringLiteral("- 要点"), QStringLiteral("# "), QStringLiteral("# 要点")},
      {QStringLiteral("# 标题"), QStringLiteral("# "), QStringLiteral("# # 标题")},
      {QStringLiteral("- [x] 已完成"), QStringLiteral("- "), QStringLiteral("- 已完成")},
      {QStringLiteral("文本"), QStringLiteral("> "), QStringLiteral("> 文本")},
  };
  for (const Case& c : cases) EXPECT_EQ(applied(c.line, togglePrefixEdit(c.line, c.prefix)), c.want) << c.line.toStdString();
  // Over a range every line is numbered, empty ones too, and nothing is toggled off.
  const QStringList lines{QStringLiteral("甲"), QString(), QStringLiteral("3. 丙"), QStringLiteral("丁"), QStringLiteral("- 戊")};
  QStringList out;
  // The index is zero-based: "丁" at index 3 gets "4. ". "3. 丙" at index 2 comes out with the
  // number it had.
  for (int i = 0; i < lines.size(); ++i) out << applied(lines[i], rangePrefixEdit(lines[i], QStringLiteral("1. "), i));
  EXPECT_EQ(out, (QStringList{QStringLiteral("1. 甲"), QStringLiteral("2. "), QStringLiteral("3. 丙"), QStringLiteral("4. 丁"),
                              QStringLiteral("5. 戊")}));
  // togglePrefixEdit would remove this bullet; over a range it stays.
  EXPECT_EQ(applied(QStringLiteral("- 要点"), rangePrefixEdit(QStringLiteral("- 要点"), QStringLiteral("- "), 0)), QStringLiteral("- 要点"));
}

TEST(ParagraphRules, NumberingStylesBecomePrefixesNeverTheirIds) {
  struct Case {
    const char* id;
    // Empty but present for "clear", which is a known style that writes nothing. An unknown id
    // gives no value at all.
    QString prefix;
  } cases[] = {{"arabic_dot", QStringLiteral("1. ")},      {"arabic_dun", QStringLiteral("1、")},
               {"arabic_paren", QStringLiteral("(1) ")},   {"chinese_dun", QStringLiteral("一、")},
               {"chinese_paren", QStringLiteral("（一）")}, {"alpha_dot", QStringLiteral("a. ")},
               {"circle", QStringLiteral("①")},            {"clear", QString()}};
  for (const Case& c : cases) {
    const auto p = numberingStylePrefix(QString::fromUtf8(c.id));
    // Has to stop the test here, since the next lines dereference p.
    ASSERT_TRUE(p.has_value()) << c.id;
    EXPECT_EQ(*p, c.prefix) << c.id;
    EXPECT_FALSE(p->contains(QString::fromUtf8(c.id)));
  }
  EXPECT_FALSE(numberingStylePrefix(QStringLiteral("roman")).has_value());
  // Over a selection each style counts in its own numerals, and replaces another style.
  EXPECT_EQ(applied(QStringLiteral("1. 甲"), rangePrefixEdit(QStringLiteral("1. 甲"), QStringLiteral("一、"), 11)), QStringLiteral("十二、甲"));
  // Zero-based again: index 2 gives ③, as 11 gives 十二 above.
  EXPECT_EQ(applied(QStringLiteral("一、乙"), rangePrefixEdit(QStringLiteral("一、乙"), QStringLiteral("①"), 2)), QStringLiteral("③乙"));
  EXPECT_EQ(applied(QStringLiteral("③乙"), togglePrefixEdit(QStringLiteral("③乙"), QStringLiteral("a. "))), QStringLiteral("a. 乙"));
}

TEST(ParagraphRules, AlignmentPadsOnTheColumnAndReadsBack) {
  const QString twenty(20, QChar(0x5B57));
  const LineStartEdit centre = alignmentEdit(twenty, LineAlign::center, 15);
  EXPECT_EQ(centre.inserted, QString(14, QChar(0x3000)));
  EXPECT_EQ(detectAlignment(applied(twenty, centre)), LineAlign::center);
  const LineStartEdit right = alignmentEdit(twenty, LineAlign::right, 15);
  // The line stores no alignment, so detectAlignment has to tell 27 leading spaces from the 14 of
  // the centred line.
  EXPECT_EQ(right.inserted, QString(27, QChar(0x3000)));
  EXPECT_EQ(detectAlignment(applied(twenty, right)), LineAlign::right);
  // Left and justify take padding away; a line wider than the column gets none.
  const QString padded = QString(5, QChar(0x3000)) + QStringLiteral("字");
  EXPECT_EQ(applied(padded, alignmentEdit(padded, LineAlign::left, 15)), QStringLiteral("字"));
  EXPECT_EQ(applied(padded, alignmentEdit(padded, LineAlign::justify, 15)), QStringLiteral("字"));
  const QString wide(60, QChar(0x5B57));
  EXPECT_EQ(alignmentEdit(wide, LineAlign::center, 15).inserted, QString());
  // Without padding there is nothing to read back, so a line this wide reports left even after
  // centring.
  EXPECT_EQ(detectAlignment(wide), LineAlign::left);
}

TEST(ParagraphRules, EnterAndBackspaceContinueAndEndLists) {
  struct Case {
    QString line;
    int column;
    // An empty string differs from none: the key was handled and the line emptied, its indent
    // included.
    std::optional<QString> want;  // the line(s) after the key; none: not a list key
    // Offset into the resulting text, with the line break as one character. Enter at column 5 of
    // "3. abc" gives 5 + 1 + 3 = 9, just before the "c" that moved down.
    int caret = 0;
  } enter[] = {
      {QStringLiteral("3. abc"), 6, QStringLiteral("3. abc\n4. "), 10},
      {QStringLiteral("3. abc"), 5, QStringLiteral("3. ab\n4. c"), 9},
      {QStringLiteral("2. "), 3, QString(), 0},
      {QStringLiteral("  - "), 4, QString(), 0},
      {QStringLiteral("- [x] "), 6, QString(), 0},
      {QStringLiteral("- [x] 已完成"), 9, QStringLiteral("- [x] 已完成\n- [ ] "), 16},
      {QStringLiteral("(2) 甲"), 5, QStringLiteral("(2) 甲\n(3) "), 10},
      {QStringLiteral("1、甲"), 3, QStringLiteral("1、甲\n2、"), 6},
      {QStringLiteral("（1）要点"), 5, std::nullopt, 0},
      {QStringLiteral("plain"), 5, std::nullopt, 0},
  };
  for (const Case& c : enter) {
    const auto e = listEnterEdit(c.line, c.column);
    ASSERT_EQ(e.has_value(), c.want.has_value()) << c.line.toStdString();
    // Both sides are none here, so there is no edit to replay.
    if (!e) continue;
    EXPECT_EQ(afterKey(c.line, *e), *c.want) << c.line.toStdString();
    EXPECT_EQ(e->caret, c.caret) << c.line.toStdString();
  }
  ASSERT_TRUE(listBackspaceEdit(QStringLiteral("- "), 2).has_value());
  EXPECT_EQ(afterKey(QStringLiteral("- "), *listBackspaceEdit(QStringLiteral("- "), 2)), QString());
  EXPECT_FALSE(listBackspaceEdit(QStringLiteral("- a"), 3).has_value());
  // At column 0 the caret stands before the marker, so the key is not a list key.
  EXPECT_FALSE(listBackspaceEdit(QStringLiteral("- "), 0).has_value());
}

TEST(ParagraphRules, ClozeMarkersToggle) {
  // Wrapped, unwrapped from outside, unwrapped with the markers selected.
  auto on = clozeToggleEdit(QStringLiteral("抑制"), QStringLiteral("细胞壁"), QStringLiteral("合成"), 5);
  ASSERT_TRUE(on);
  EXPECT_EQ(on->text, QStringLiteral("{{细胞壁}}"));
  // The last argument is the selection's position, here 5. The opening marker shifts the word to
  // 7, and its three characters end at 10, so the word stays selected without its markers.
  EXPECT_EQ(on->selectStart, 7);
  EXPECT_EQ(on->selectEnd, 10);
  auto off = clozeToggleEdit(QStringLiteral("{{"), QStringLiteral("细胞壁"), QStringLiteral("}}"), 7);
  ASSERT_TRUE(off);
  // The edit reaches past the selection to take both markers: 7 - 2 = 5, and 7 + 3 + 2 = 12.
  EXPECT_EQ(off->from, 5);
  EXPECT_EQ(off->to, 12);
  EXPECT_EQ(off->text, QStringLiteral("细胞壁"));
  auto inner = clozeToggleEdit(QString(), QStringLiteral("{{细胞壁}}"), QString(), 0);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->text, QStringLiteral("细胞壁"));
  EXPECT_FALSE(clozeToggleEdit(QString(), QString(), QString(), 0));
}

TEST(ParagraphRules, StatisticsAndIdsAndTargets) {
  // Five ideographs count singly and "ECG" and "12" as one each, which makes 7. The text has 13
  // characters, 10 without its three spaces.
  EXPECT_EQ(documentStatistics(QStringLiteral("ECG 心电图 12 导联")), (DocumentStatistics{7, 13, 10, 1}));
  EXPECT_EQ(documentStatistics(QString()).paragraphs, 1);
  EXPECT_EQ(cardDocumentId(std::nullopt, true, QStringLiteral("  ")), QStringLiteral("docx_local_untitled_doc"));
  EXPECT_EQ(cardDocumentId(QString(), false, QString()), QStringLiteral("docx_cloud_untitled_doc"));
  // A path wins over both the local flag and the title.
  EXPECT_EQ(cardDocumentId(QStringLiteral("/a/b.docx"), false, QStringLiteral("t")), QStringLiteral("/a/b.docx"));
  EXPECT_EQ(saveTargetFor(QStringLiteral("/n/notes.docx")), QStringLiteral("/n/notes.md"));
  // The suffix is matched by case: ".DOCX" is kept and ".md" appended.
  EXPECT_EQ(saveTargetFor(QStringLiteral("/n/NOTES.DOCX")), QStringLiteral("/n/NOTES.DOCX.md"));
  EXPECT_EQ(saveTargetFor(QStringLiteral("/n/notes.md")), QStringLiteral("/n/notes.md"));
}
