/*
 * Checks how plain text turns into document blocks and how a document survives being written as
 * Markdown and read back. The first test feeds single line forms to the parser and compares type
 * and text block by block. The second sends a document with a table and a picture through
 * toMarkdown and syncTextToBlocks twice, because the text settles only after the first round.
 */
#include "document/core/text_to_blocks.h"

#include <gtest/gtest.h>

#include <set>

using namespace hz;
using document::DocxAlign;
using document::DocxBlock;
using document::DocxBlockType;
using document::DocxDocument;
using document::DocxSpan;

namespace {

using T = DocxBlockType;
// Holds just what differs between cases; the loop checks the remaining block fields against the
// same values for every line.
struct Want {
  DocxBlockType type;
  QString text;
};

// A marker counts only with whitespace behind it, so "#F", "1." and "1.5 mg" stay paragraphs,
// while a tab after "3." will do. One space is eaten: "#  A" keeps the other. Four hashes are the
// deepest heading. "---" is a divider, but "- - -" is a bullet holding "- -".
TEST(TextToBlocks, EachLineFormGivesItsBlock) {
  struct Case {
    QString text;
    std::vector<Want> blocks;
  } cases[] = {
      {QString(), {{T::paragraph, {}}}},
      {QStringLiteral("# A\n\nb"), {{T::heading1, QStringLiteral("A")}, {T::paragraph, {}}, {T::paragraph, QStringLiteral("b")}}},
      {QStringLiteral("## B\n### C\n#### D\n##### E\n#F"),
       {{T::heading2, QStringLiteral("B")}, {T::heading3, QStringLiteral("C")}, {T::heading4, QStringLiteral("D")},
        {T::paragraph, QStringLiteral("##### E")}, {T::paragraph, QStringLiteral("#F")}}},
      {QStringLiteral("#  A"), {{T::heading1, QStringLiteral(" A")}}},
      {QStringLiteral("   - item\n   plain\n* star"),
       {{T::bulletList, QStringLiteral("item")}, {T::paragraph, QStringLiteral("   plain")}, {T::bulletList, QStringLiteral("star")}}},
      {QStringLiteral("12. dose\n1.5 mg\n1.\n3.\tTab"),
       {{T::numberedList, QStringLiteral("dose")}, {T::paragraph, QStringLiteral("1.5 mg")}, {T::paragraph, QStringLiteral("1.")},
        {T::numberedList, QStringLiteral("Tab")}}},
      {QStringLiteral("***\n---\n- - -\n> 引用"),
       {{T::divider, {}}, {T::divider, {}}, {T::bulletList, QStringLiteral("- -")}, {T::quote, QStringLiteral("引用")}}},
      {QStringLiteral("a\n"), {{T::paragraph, QStringLiteral("a")}, {T::paragraph, {}}}},
      {QStringLiteral("**粗** 与 <color>x</color>"), {{T::paragraph, QStringLiteral("**粗** 与 <color>x</color>")}}},
  };
  for (const Case& c : cases) {
    const std::vector<DocxBlock> blocks = document::blocksFromText(c.text);
    // Must stop on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(blocks.size(), c.blocks.size()) << c.text.toStdString();
    std::set<QString> ids;
    for (size_t i = 0; i < blocks.size(); ++i) {
      const DocxBlock& b = blocks[i];
      EXPECT_EQ(b.type, c.blocks[i].type) << c.text.toStdString() << " line " << i;
      EXPECT_EQ(b.text, c.blocks[i].text) << c.text.toStdString() << " line " << i;
      // Inline markup is not parsed here: the text sits in one span with default attributes, even
      // when it is empty.
      DocxSpan whole;
      whole.text = b.text;
      EXPECT_EQ(b.spans, std::vector<DocxSpan>{whole});
      EXPECT_EQ(b.align, DocxAlign::left);
      EXPECT_FALSE(b.tableData);
      EXPECT_FALSE(b.imageBytes);
      ids.insert(b.id);
    }
    // A set drops duplicates, so equal sizes mean that no two blocks share an id.
    EXPECT_EQ(ids.size(), blocks.size());
  }
}

TEST(TextToBlocks, TablesAndPicturesComeBackAsParagraphsAndOpenSaveIsStable) {
  DocxDocument doc(QStringLiteral("讲义"),
                   {DocxBlock(QStringLiteral("标题"), T::heading1), DocxBlock(QStringLiteral("正文"), T::paragraph),
                    DocxBlock(QStringLiteral("[表格: 2行 x 2列]"), T::table, std::nullopt, std::nullopt,
                              std::vector<QStringList>{{QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("1"), QStringLiteral("2")}}),
                    DocxBlock(QStringLiteral("[图片: a.png]"), T::image, std::nullopt, std::nullopt, std::nullopt, QByteArray("png")),
                    DocxBlock(QStringLiteral("要点"), T::bulletList)},
                   QStringLiteral("/x/讲义.docx"), true, base::Timestamp::fromLocal(2025, 1, 2));
  // syncTextToBlocks changes doc in place, so the comparison needs a copy made beforehand.
  const DocxDocument before = doc;
  const QString first = doc.toMarkdown();
  document::syncTextToBlocks(doc, first);
  EXPECT_EQ(doc.title, before.title);
  EXPECT_EQ(doc.filePath, before.filePath);
  EXPECT_EQ(doc.updatedAt, before.updatedAt);
  for (const DocxBlock& b : doc.blocks) {
    EXPECT_NE(b.type, T::table);
    EXPECT_NE(b.type, T::image);
    EXPECT_FALSE(b.imageBytes);
  }
  // Heading, blank, text and blank take indexes 0 to 3. The rows follow without a blank between
  // them, so the separator row is at 5.
  EXPECT_EQ(doc.blocks[4].text, QStringLiteral("| A | B |"));
  EXPECT_EQ(doc.blocks[5].text, QStringLiteral("| --- | --- |"));
  // Blank lines become empty paragraphs, which the next open drops again.
  const QString second = doc.toMarkdown();
  document::syncTextToBlocks(doc, second);
  // Compared with second, not first: once the rows are separate paragraphs, toMarkdown puts a
  // blank line between them.
  EXPECT_EQ(doc.toMarkdown(), second);
  EXPECT_EQ(second, QStringLiteral("# 标题\n\n正文\n\n| A | B |\n\n| --- | --- |\n\n| 1 | 2 |\n\n[图片: a.png]\n\n- 要点\n"));
}

}  // namespace
