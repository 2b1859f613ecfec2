/*
 * Checks the Word document model by building blocks and spans, turning them into JSON, Markdown,
 * editor text or plain text, and comparing the result with exact strings. The JSON tests cover the
 * way out and the way back, with a line drawn between absent or null values, which become
 * defaults, and values of the wrong kind, which throw. The text tests fix the separators between
 * blocks and the numbering of lists. The last test joins the model to the text parser and requires
 * that lines survive going to blocks and back.
 */
#include "base/json.h"
#include "document/core/docx_document.h"
#include "document/core/text_to_blocks.h"

#include <QUuid>


#include <gtest/gtest.h>

using namespace hz;
using base::Json;
using document::DocxAlign;
using document::DocxBlock;
using document::DocxBlockType;
using document::DocxDocument;
using document::DocxJsonError;
using document::DocxSpan;
using document::blocksFromText;

namespace {

Json parsed(const char* text) { return Json::parse(text); }

DocxBlock plain(const QString& text, DocxBlockType type = DocxBlockType::paragraph) { return DocxBlock(text, type); }

TEST(DocxModel, ConstructorsGiveTheDefaults) {
  const DocxBlock b(QStringLiteral("心肌"), DocxBlockType::heading2);
  // The id is a random UUID of 36 characters, the form without braces, and is made anew for each
  // block, even for equal text.
  EXPECT_EQ(QUuid::fromString(b.id).version(), QUuid::Random);
  EXPECT_EQ(b.id.size(), 36);
  EXPECT_NE(b.id, DocxBlock(QStringLiteral("心肌"), DocxBlockType::heading2).id);
  ASSERT_EQ(b.spans.size(), 1u);
  DocxSpan whole;
  whole.text = QStringLiteral("心肌");
  EXPECT_EQ(b.spans[0], whole);
  EXPECT_EQ(b.align, DocxAlign::left);
  EXPECT_FALSE(b.tableData);
  EXPECT_FALSE(b.imageBytes);

  // Two clock readings enclose the creation time, because the exact value cannot be known to the
  // test.
  const auto before = base::Timestamp::now();
  const DocxDocument d = DocxDocument::empty(QStringLiteral("讲义"));
  EXPECT_GE(d.updatedAt, before);
  EXPECT_LE(d.updatedAt, base::Timestamp::now());
  EXPECT_FALSE(d.filePath);
  EXPECT_FALSE(d.isLocal);
  // A new document starts with one empty paragraph, unlike a document read from an empty JSON
  // object, which has no blocks.
  ASSERT_EQ(d.blocks.size(), 1u);
  EXPECT_EQ(d.blocks[0].type, DocxBlockType::paragraph);
  EXPECT_EQ(d.blocks[0].text, QString());
}

TEST(DocxModel, JsonRoundTripKeepsEveryField) {
  DocxSpan red;
  red.text = QStringLiteral("红");
  // Every flag is set on this span and left alone on the next, so a flag that is dropped or leaks
  // to its neighbour breaks the comparison.
  red.isBold = red.isItalic = red.isUnderline = red.isStrike = red.isHighlight = true;
  red.color = QColor::fromRgba(0xFFFF0000);
  // The alpha of 0x80 is there to show that transparency survives the trip as well as the three
  // colour channels.
  red.highlightColor = QColor::fromRgba(0x80123456);
  red.fontSize = 14.5;
  DocxSpan rest;
  rest.text = QStringLiteral("字");
  std::vector<DocxBlock> blocks;
  blocks.emplace_back(QStringLiteral("红字"), DocxBlockType::quote, QStringLiteral("b-1"), std::vector<DocxSpan>{red, rest},
                      std::nullopt, std::nullopt, DocxAlign::justify);
  // No id is given, so one is generated, and it has to come back unchanged for the documents to be
  // equal. The second row is shorter than the first and must not be padded.
  blocks.emplace_back(QStringLiteral("[表格: 2行 x 2列]"), DocxBlockType::table, std::nullopt, std::nullopt,
                      std::vector<QStringList>{{QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("1")}});
  // The length 7 is passed because the bytes hold a NUL after "PNG"; measured as a C string they
  // would end after four bytes.
  blocks.emplace_back(QStringLiteral("[图片: image1.png]"), DocxBlockType::image, std::nullopt, std::nullopt, std::nullopt,
                      QByteArray("\x89PNG\0\x01\xff", 7), DocxAlign::end);
  const DocxDocument doc(QStringLiteral("讲义"), blocks, QStringLiteral("/tmp/讲义.docx"), true,
                         base::Timestamp::fromLocal(2025, 3, 1, 10, 15, 30, 123456));

  const QByteArray text = doc.toJsonText();
  const DocxDocument back = DocxDocument::fromJson(Json::parse(text.toStdString()));
  EXPECT_EQ(back, doc);
  // Colour and time are also compared as raw numbers, so the result does not rest on what the
  // equality operators look at.
  EXPECT_EQ(back.blocks[0].spans[0].color->rgba(), 0xFFFF0000u);
  EXPECT_EQ(back.updatedAt.micros(), doc.updatedAt.micros());
  EXPECT_FALSE(text.contains('\n'));  // stored without indentation
}

// Compares the whole stored text byte by byte, so a renamed key, another key order or another
// number form fails. The colour 0xFFFF0000 is written as decimal 4294901760, the size 12 as 12.0,
// the bytes "hi!" as base64 "aGkh", and 123000 microseconds as ".123" in a time without a zone.
TEST(DocxModel, JsonFormHasItsKeysOrderAndNumberForms) {
  DocxSpan s;
  s.text = QStringLiteral("a");
  s.color = QColor::fromRgba(0xFFFF0000);
  s.fontSize = 12;
  const DocxDocument doc(QStringLiteral("T"),
                         {DocxBlock(QStringLiteral("a"), DocxBlockType::paragraph, QStringLiteral("id1"), std::vector<DocxSpan>{s},
                                    std::nullopt, QByteArray("hi!"), DocxAlign::center)},
                         std::nullopt, false, base::Timestamp::fromLocal(2025, 3, 1, 10, 15, 30, 123000));
  EXPECT_EQ(doc.toJsonText(),
            QByteArray(R"({"title":"T","blocks":[{"id":"id1","type":"paragraph","text":"a","spans":[{"text":"a","isBold":false,)"
                       R"("isItalic":false,"isUnderline":false,"isStrike":false,"isHighlight":false,"color":4294901760,)"
                       R"("highlightColor":null,"fontSize":12.0}],"tableData":null,"imageBytes":"aGkh","align":"center"}],)"
                       R"("filePath":null,"isLocal":false,"updatedAt":"2025-03-01T10:15:30.123"})"));
}

TEST(DocxModel, MissingAndUnknownValuesReadAsDefaults) {
  const auto before = base::Timestamp::now();
  const DocxDocument empty = DocxDocument::fromJson(Json::object());
  EXPECT_EQ(empty.title, QStringLiteral("未命名笔记"));
  EXPECT_TRUE(empty.blocks.empty());
  EXPECT_FALSE(empty.filePath);
  EXPECT_FALSE(empty.isLocal);
  EXPECT_GE(empty.updatedAt, before);

  // Unknown names and nulls fall back to paragraph and left, while "start" and "right" are kept as
  // values of their own and not folded into left.
  struct Case {
    const char* json;
    DocxBlockType type;
    DocxAlign align;
  } cases[] = {
      {R"({"type":"heading9","align":"middle"})", DocxBlockType::paragraph, DocxAlign::left},
      {R"({"type":null,"align":null,"text":null,"spans":null,"id":null})", DocxBlockType::paragraph, DocxAlign::left},
      {R"({"type":"numberedList","align":"start"})", DocxBlockType::numberedList, DocxAlign::start},
      {R"({"type":"divider","align":"right"})", DocxBlockType::divider, DocxAlign::right},
  };
  for (const Case& c : cases) {
    const DocxBlock b = DocxBlock::fromJson(parsed(c.json));
    EXPECT_EQ(b.type, c.type) << c.json;
    EXPECT_EQ(b.align, c.align) << c.json;
    EXPECT_TRUE(b.spans.empty()) << c.json;  // not the constructor's single span
    EXPECT_EQ(b.text, QString()) << c.json;
    // A missing or null id is replaced by a generated UUID, so a block that was read can be told
    // apart like any other.
    EXPECT_FALSE(QUuid::fromString(b.id).isNull()) << c.json;
  }
  const DocxSpan s = DocxSpan::fromJson(parsed(R"({"isBold":null,"color":null,"fontSize":9})"));
  EXPECT_FALSE(s.isBold);
  EXPECT_FALSE(s.color);
  // A whole number is accepted for the size and widened to 9.0; the next test shows that a
  // fractional colour is refused.
  EXPECT_EQ(s.fontSize, 9.0);
  // Cells take their text form; the time takes any value's text and falls back to now.
  const DocxBlock t = DocxBlock::fromJson(parsed(R"({"tableData":[[1,"x",true]]})"));
  EXPECT_EQ(t.tableData->at(0), (QStringList{QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("true")}));
  // A date without a time reads as midnight in local time.
  EXPECT_EQ(DocxDocument::fromJson(parsed(R"({"updatedAt":"2024-05-01"})")).updatedAt, base::Timestamp::fromLocal(2024, 5, 1));
  EXPECT_GE(DocxDocument::fromJson(parsed(R"({"updatedAt":"gestern"})")).updatedAt, before);
}

// Unlike null, a value of the wrong kind is not replaced by a default: each of these throws,
// however deep it sits. One bad colour in a span therefore fails the whole document.
TEST(DocxModel, ValuesOfTheWrongKindFailTheRead) {
  const char* documents[] = {
      R"({"blocks":{}})",
      R"({"blocks":[1]})",
      R"({"title":5})",
      R"({"isLocal":"yes"})",
      R"({"blocks":[{"type":3}]})",
      R"({"blocks":[{"spans":[{"color":1.5}]}]})",
      R"({"blocks":[{"spans":[{"color":"red"}]}]})",
      R"({"blocks":[{"spans":["x"]}]})",
      R"({"blocks":[{"imageBytes":"@@not base64@@"}]})",
      R"({"blocks":[{"tableData":["row"]}]})",
      R"({"blocks":[{"spans":[{"fontSize":"big"}]}]})",
  };
  for (const char* json : documents) EXPECT_THROW(DocxDocument::fromJson(parsed(json)), DocxJsonError) << json;
  EXPECT_THROW(DocxDocument::fromJson(Json::array()), DocxJsonError);
}

TEST(DocxModel, MarkdownWritesEachBlockForm) {
  // The block's text is a label that must not show up in the Markdown, since a table is written
  // from its rows. A table with no rows writes nothing.
  const auto table = [](std::vector<QStringList> rows) {
    return DocxBlock(QStringLiteral("[表格]"), DocxBlockType::table, std::nullopt, std::nullopt, std::move(rows));
  };
  struct Case {
    std::vector<DocxBlock> blocks;
    QString markdown;
  } cases[] = {
      {{plain("a"), plain(""), plain("  "), plain("b")}, QStringLiteral("a\n\nb\n\n")},
      {{plain("H", DocxBlockType::heading1), plain("h", DocxBlockType::heading4), plain("q", DocxBlockType::quote),
        plain("", DocxBlockType::divider)},
       QStringLiteral("# H\n\n#### h\n\n> q\n\n---\n\n")},
      {{plain("x", DocxBlockType::numberedList), plain("y", DocxBlockType::numberedList), plain("z", DocxBlockType::numberedList),
        plain("w", DocxBlockType::bulletList)},
       QStringLiteral("1. x\n1. y\n1. z\n- w\n")},
      {{table({{QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("1"), QStringLiteral("2")}})},
       QStringLiteral("| A | B |\n| --- | --- |\n| 1 | 2 |\n\n")},
      {{table({}), plain("[图片: a.png]", DocxBlockType::image)}, QStringLiteral("[图片: a.png]\n\n")},
  };
  // List items end with one newline and the other blocks with a blank line, which is why "w"
  // follows "z" directly. Paragraphs that are empty or only spaces write nothing, so a, "", "  ",
  // b gives two paragraphs.
  for (const Case& c : cases) EXPECT_EQ(DocxDocument(QStringLiteral("t"), c.blocks).toMarkdown(), c.markdown);
}

// The editor's text counts each run of numbered items from 1; anything between two items
// starts a new run. The Markdown writes every item as "1.", and the blocks keep no number.
TEST(DocxModel, TheEditorTextCountsEachRunOfNumberedItems) {
  const auto n = [](const char* t) { return plain(t, DocxBlockType::numberedList); };
  struct Case {
    std::vector<DocxBlock> blocks;
    QString editor;
    QString markdown;
  } cases[] = {
      {{n("a"), n("b"), n("c")}, QStringLiteral("1. a\n2. b\n3. c\n"), QStringLiteral("1. a\n1. b\n1. c\n")},
      {{n("a"), n("b"), plain("c", DocxBlockType::bulletList), n("d")}, QStringLiteral("1. a\n2. b\n- c\n1. d\n"),
       QStringLiteral("1. a\n1. b\n- c\n1. d\n")},
      {{n("a"), plain("p"), n("b"), n("c")}, QStringLiteral("1. a\np\n\n1. b\n2. c\n"),
       QStringLiteral("1. a\np\n\n1. b\n1. c\n")},
      {{plain("H", DocxBlockType::heading2), plain("q", DocxBlockType::quote)}, QStringLiteral("## H\n\n> q\n\n"),
       QStringLiteral("## H\n\n> q\n\n")},
  };
  for (const Case& c : cases) {
    const DocxDocument d(QStringLiteral("t"), c.blocks);
    EXPECT_EQ(d.toEditorText(), c.editor);
    // Written after the editor text from the same document: a count stored in the blocks would
    // show here as "2. b" instead of "1. b".
    EXPECT_EQ(d.toMarkdown(), c.markdown);
  }
}

TEST(DocxModel, PlainTextSkipsOnlyEmptyBlocks) {
  // The single space is kept here, although the Markdown drops such a block. Blocks are joined by
  // one newline with none at the end, and a table shows as its label.
  const DocxDocument d(QStringLiteral("t"), {plain("a"), plain(""), plain(" "), plain("[表格: 1行 x 1列]", DocxBlockType::table), plain("b")});
  EXPECT_EQ(d.toPlainText(), QStringLiteral("a\n \n[表格: 1行 x 1列]\nb"));
}

}  // namespace

// The editor's lines of a document it wrote read back into the same blocks, and the lines
// of those blocks are the lines again: nothing is added between them.
TEST(DocxModel, TheEditorsLinesReadBackIntoTheSameLines) {
  // The samples include an empty text, leading blank lines, and kinds that follow each other
  // without a blank line, the places where toMarkdown would add separators or drop blank blocks.
  const QStringList texts = {QStringLiteral("a\nb"), QStringLiteral("# H\ntext\n\n> q\n---\n- x\n1. y\n2. z\np"),
                             QStringLiteral(""), QStringLiteral("\n\nlast"), QStringLiteral("| A | B |\n| --- | --- |\n| 1 | 2 |")};
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    const DocxDocument d(QStringLiteral("t"), blocksFromText(text));
    EXPECT_EQ(d.toEditorLines(), text);
    // A second pass starts from the written lines, so a change that builds up with every save and
    // load would show.
    EXPECT_EQ(DocxDocument(QStringLiteral("t"), blocksFromText(d.toEditorLines())).toEditorLines(), text);
  }
}
