/*
 * Reads Word packages and compares the resulting blocks, spans, tables and picture bytes with what
 * is expected. Some packages are fixture files written by pandoc and LibreOffice; the others are
 * zipped in memory from small pieces of XML, so that each rule can be tried alone. Nearly all
 * tests go through the parser's entry for bytes, and the last one uses the entry for paths, with
 * the disk or a cache behind it. Damaged input is expected to give a document that states the
 * failure, while a missing file throws.
 */
#include "document/core/docx_reader.h"
#include "document/docx_fixture.h"
#include "notes/core/content_cloud_service.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/zip_entries.h"

#include <utility>
#include <vector>

using namespace hz;
using document::DocxAlign;
using document::DocxBlock;
using document::DocxBlockType;
using document::DocxDocument;
using document::DocxParserService;
using T = DocxBlockType;

namespace {

// The macro has to be a string literal, because it is joined to "/" at compile time. A file that
// cannot be opened is reported with EXPECT, since ASSERT cannot be used in a function that returns
// a value.
QByteArray fixture(const char* name) {
  QFile f(QStringLiteral(HZ_DOCUMENT_TEST_DATA "/") + QLatin1String(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

using Entries = hz::test::ZipEntries;
using hz::test::zipOf;

// The root element declares no namespace for the w: and a: prefixes, so these packages are
// readable only while the parser takes undeclared prefixes as written.
QByteArray body(const QByteArray& inner) { return "<?xml version=\"1.0\"?><w:document><w:body>" + inner + "</w:body></w:document>"; }

// Only the first bytes resemble a PNG and nothing here can be decoded. That is enough, because the
// reader is expected to hand on the bytes of the part untouched.
const QByteArray kPicture("\x89PNG picture", 12);

// The picture is always in the package, even when no relationship leads to it. Without `rels` the
// relationships part is left out altogether.
QByteArray docxWith(const QByteArray& inner, const QByteArray& rels = {}) {
  Entries entries{{"word/", {}}, {"word/document.xml", body(inner)}, {"word/media/image1.png", kPicture}};
  if (!rels.isEmpty()) entries.push_back({"word/_rels/document.xml.rels", "<Relationships>" + rels + "</Relationships>"});
  return zipOf(entries);
}

DocxDocument read(const QByteArray& bytes, const QString& title = QStringLiteral("t")) {
  return DocxParserService::parseDocxBytes(bytes, title);
}

struct ReadBlock {
  DocxBlockType type;
  QString text;
};

// The sizes are compared first because the loop indexes both lists. ASSERT leaves only this
// helper, so the calling test goes on after a mismatch.
void expectBlocks(const DocxDocument& doc, const std::vector<ReadBlock>& want, const char* what) {
  ASSERT_EQ(doc.blocks.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(doc.blocks[i].type, want[i].type) << what << " block " << i;
    EXPECT_EQ(doc.blocks[i].text, want[i].text) << what << " block " << i;
  }
}

// A failure looks like an ordinary document: a heading with the title, then a paragraph with a
// fixed opening and the reason. It has no path and is not marked local; parseDocxFile adds those,
// as the last test shows.
bool isFailure(const DocxDocument& doc, const QString& title) {
  return doc.blocks.size() == 2 && doc.blocks[0].type == T::heading1 && doc.blocks[0].text == title &&
         doc.blocks[1].type == T::paragraph && doc.blocks[1].text.startsWith(QStringLiteral("解析 Word 文档失败或文件损坏: ")) &&
         !doc.filePath && !doc.isLocal;
}

TEST(DocxReader, ReadsWhatPandocAndLibreOfficeWrite) {
  struct Case {
    const char* file;
    std::vector<ReadBlock> blocks;
  } cases[] = {
      {"pandoc_lecture.docx",
       {{T::heading1, QStringLiteral("心脏的结构")},
        {T::paragraph, QStringLiteral("教学样例：粗体要点 与 斜体术语。")},
        {T::heading2, QStringLiteral("心腔")},
        {T::bulletList, QStringLiteral("左心房")},
        {T::bulletList, QStringLiteral("右心室")},
        {T::bulletList, QStringLiteral("听诊")},
        {T::bulletList, QStringLiteral("叩诊")},
        {T::table, QStringLiteral("[表格: 3行 x 2列]")},
        {T::image, QStringLiteral("[图片: 第 1 张]")},
        {T::paragraph, QStringLiteral("示意图")},
        {T::paragraph, QStringLiteral("结尾段落 & 符号 < >")}}},
      {"libreoffice_lecture.docx",
       {{T::heading1, QStringLiteral("肺的通气")},
        {T::paragraph, QStringLiteral("教学样例：粗体、斜体、红色、大字。")},
        {T::heading2, QStringLiteral("分段")},
        {T::paragraph, QStringLiteral("居中一行")},
        {T::bulletList, QStringLiteral("气管")},
        {T::bulletList, QStringLiteral("支气管")},
        {T::bulletList, QStringLiteral("吸气")},
        {T::bulletList, QStringLiteral("呼气")},
        {T::table, QStringLiteral("[表格: 2行 x 2列]")},
        {T::image, QStringLiteral("[图片: 第 1 张]")}}},
  };
  const QByteArray png = fixture("cell.png");
  for (const Case& c : cases) {
    const DocxDocument doc = read(fixture(c.file), QStringLiteral("讲义.docx"));
    // The title is the given name without its .docx ending.
    EXPECT_EQ(doc.title, QStringLiteral("讲义"));
    EXPECT_FALSE(doc.isLocal);
    expectBlocks(doc, c.blocks, c.file);
    for (const DocxBlock& b : doc.blocks) {
      // The picture block must hold exactly the bytes of the picture file, and no other kind of
      // block may carry bytes.
      if (b.type == T::image) EXPECT_EQ(b.imageBytes, png) << c.file;
      else EXPECT_FALSE(b.imageBytes) << c.file;
    }
  }
  const DocxDocument pandoc = read(fixture("pandoc_lecture.docx"));
  // Block 7 is the table in the list above. Its header line is an ordinary first row, which is why
  // the label counts three rows.
  EXPECT_EQ(pandoc.blocks[7].tableData,
            (std::vector<QStringList>{{QStringLiteral("部位"), QStringLiteral("功能")},
                                      {QStringLiteral("左心室"), QStringLiteral("泵血")},
                                      {QStringLiteral("右心房"), QStringLiteral("回流")}}));
  const DocxDocument lo = read(fixture("libreoffice_lecture.docx"));
  EXPECT_EQ(lo.blocks[3].align, DocxAlign::center);
  EXPECT_EQ(lo.blocks[0].align, DocxAlign::left);
  EXPECT_EQ(lo.blocks[8].tableData->at(1), (QStringList{QStringLiteral("潮气量"), QStringLiteral("500 mL")}));
}

// Each run gives a span of its own, and neighbours with the same style are not merged: the space,
// 与 and the next space stay three spans in the pandoc file. Code that joins runs would change the
// counts expected here.
TEST(DocxReader, RunStylesBecomeSpans) {
  struct Span {
    QString text;
    bool bold, italic;
    std::optional<QColor> color;
  };
  struct Case {
    const char* file;
    size_t block;
    std::vector<Span> spans;
  } cases[] = {
      {"pandoc_lecture.docx", 1,
       {{QStringLiteral("教学样例："), false, false, {}},
        {QStringLiteral("粗体要点"), true, false, {}},
        {QStringLiteral(" "), false, false, {}},
        {QStringLiteral("与"), false, false, {}},
        {QStringLiteral(" "), false, false, {}},
        {QStringLiteral("斜体术语"), false, true, {}},
        {QStringLiteral("。"), false, false, {}}}},
      {"libreoffice_lecture.docx", 1,
       {{QStringLiteral("教学样例："), false, false, {}},
        {QStringLiteral("粗体"), true, false, {}},
        {QStringLiteral("、"), false, false, {}},
        {QStringLiteral("斜体"), false, true, {}},
        {QStringLiteral("、"), false, false, {}},
        {QStringLiteral("红色"), false, false, QColor::fromRgba(0xFFFF0000)},
        {QStringLiteral("、"), false, false, {}},
        {QStringLiteral("大字"), false, false, {}},  // sizes are not read
        {QStringLiteral("。"), false, false, {}}}},
  };
  for (const Case& c : cases) {
    const DocxBlock b = read(fixture(c.file)).blocks.at(c.block);
    // The count has to match before the loop, which indexes both lists by the expected length.
    ASSERT_EQ(b.spans.size(), c.spans.size()) << c.file;
    for (size_t i = 0; i < c.spans.size(); ++i) {
      EXPECT_EQ(b.spans[i].text, c.spans[i].text) << c.file << " span " << i;
      EXPECT_EQ(b.spans[i].isBold, c.spans[i].bold) << c.file << " span " << i;
      EXPECT_EQ(b.spans[i].isItalic, c.spans[i].italic) << c.file << " span " << i;
      EXPECT_EQ(b.spans[i].color, c.spans[i].color) << c.file << " span " << i;
      EXPECT_FALSE(b.spans[i].fontSize);
      EXPECT_FALSE(b.spans[i].isUnderline || b.spans[i].isStrike || b.spans[i].isHighlight);
    }
  }
}

TEST(DocxReader, ParagraphRulesOnSmallPackages) {
  // The second target ends in the same file name but lies outside the media folder. Its paragraph
  // must stay text, so matching on the file name alone would fail here.
  const QByteArray picRel = R"(<Relationship Id="rId5" Type="image" Target="media/image1.png"/>)"
                            R"(<Relationship Id="rId6" Type="image" Target="../elsewhere/image1.png"/>)";
  // The style name decides headings, with or without the word: "4" gives level 4, "heading 3"
  // level 3, and both "Subtitle" and "Heading10" level 1. A heading style wins over numbering,
  // while a list style without numbering stays a paragraph.
  struct Case {
    const char* what;
    QByteArray xml;
    // A run's tabs and breaks are put after all of its text: a, tab, b, break becomes "ab", four
    // spaces and a newline, and only then comes the next run's "c".
    std::vector<ReadBlock> blocks;
  } cases[] = {
      {"heading with numbering stays a heading",
       R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/><w:numPr><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>H</w:t></w:r></w:p>)",
       {{T::heading2, "H"}}},
      {"numbering makes a bullet", R"(<w:p><w:pPr><w:numPr><w:numId w:val="2"/></w:numPr></w:pPr><w:r><w:t>n</w:t></w:r></w:p>)",
       {{T::bulletList, "n"}}},
      {"list style alone is a paragraph", R"(<w:p><w:pPr><w:pStyle w:val="ListParagraph"/></w:pPr><w:r><w:t>l</w:t></w:r></w:p>)",
       {{T::paragraph, "l"}}},
      {"style names", R"(<w:p><w:pPr><w:pStyle w:val="Subtitle"/></w:pPr><w:r><w:t>s</w:t></w:r></w:p>)"
                      R"(<w:p><w:pPr><w:pStyle w:val="heading 3"/></w:pPr><w:r><w:t>3</w:t></w:r></w:p>)"
                      R"(<w:p><w:pPr><w:pStyle w:val="4"/></w:pPr><w:r><w:t>4</w:t></w:r></w:p>)"
                      R"(<w:p><w:pPr><w:pStyle w:val="Heading10"/></w:pPr><w:r><w:t>10</w:t></w:r></w:p>)",
       {{T::heading1, "s"}, {T::heading3, "3"}, {T::heading4, "4"}, {T::heading1, "10"}}},
      {"tab and break go after the run's text", R"(<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/></w:r><w:r><w:t>c</w:t></w:r></w:p>)",
       {{T::paragraph, "ab    \nc"}}},
      {"entities decode once", R"(<w:p><w:r><w:t>&amp; &lt;&gt; &amp;lt;</w:t></w:r></w:p>)", {{T::paragraph, "& <> &lt;"}}},
      {"empty paragraphs are kept", R"(<w:p/><w:p><w:pPr><w:jc w:val="both"/></w:pPr></w:p>)", {{T::paragraph, ""}, {T::paragraph, ""}}},
      {"a picture takes the whole paragraph",
       R"(<w:p><w:r><w:t>lost</w:t><w:drawing><a:blip r:embed="rId5"/></w:drawing></w:r></w:p>)", {{T::image, "[图片: 第 1 张]"}}},
      {"pictures are named by their place, not by the package's file names",
       R"(<w:p><w:r><w:drawing><a:blip r:embed="rId5"/></w:drawing></w:r></w:p><w:p><w:r><w:t>t</w:t></w:r></w:p>)"
       R"(<w:p><w:r><w:drawing><a:blip r:embed="rId5"/></w:drawing></w:r></w:p>)",
       {{T::image, "[图片: 第 1 张]"}, {T::paragraph, "t"}, {T::image, "[图片: 第 2 张]"}}},
      {"a picture outside media is text",
       R"(<w:p><w:r><w:t>kept</w:t><w:drawing><a:blip r:embed="rId6"/></w:drawing></w:r></w:p>)", {{T::paragraph, "kept"}}},
      {"an unknown picture id is text", R"(<w:p><w:r><w:t>x</w:t><a:blip r:embed="rId9"/></w:r></w:p>)", {{T::paragraph, "x"}}},
      {"ragged table",
       R"(<w:tbl><w:tr><w:trPr/><w:tc><w:tcPr/><w:p><w:r><w:t> A </w:t></w:r></w:p><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc>)"
       R"(<w:tc><w:p><w:r><w:t>B</w:t><w:tab/></w:r></w:p></w:tc><w:tc/></w:tr><w:tr><w:tc><w:p><w:r><w:t>1</w:t></w:r></w:p></w:tc>)"
       R"(<w:tc><w:p/></w:tc></w:tr><w:tr></w:tr></w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p>)",
       {{T::table, "[表格: 2行 x 3列]"}, {T::paragraph, "after"}}},
      {"table without cells gives nothing", R"(<w:tbl><w:tr></w:tr><w:tr><w:trPr/></w:tr></w:tbl>)", {{T::paragraph, ""}}},
      {"no blocks at all", "", {{T::paragraph, ""}}},
  };
  for (const Case& c : cases) {
    // The relationships go into every case, also those without a picture, so only the body differs
    // from case to case.
    const DocxDocument doc = read(docxWith(c.xml, picRel));
    expectBlocks(doc, c.blocks, c.what);
    // The widest row sets the columns and rows without cells are not counted: rows of three, two
    // and no cells give "2行 x 3列". Short rows are not padded. Cell text is trimmed, so "B"
    // followed by a tab is "B", and the paragraphs of one cell end up in one string.
    if (QByteArray(c.what) == "ragged table")
      EXPECT_EQ(doc.blocks[0].tableData, (std::vector<QStringList>{{"A a", "B", ""}, {"1", ""}}));
    // Text in the same paragraph as a picture is dropped, so the block has the picture's label and
    // its bytes but not "lost".
    if (QByteArray(c.what) == "a picture takes the whole paragraph") EXPECT_EQ(doc.blocks[0].imageBytes, kPicture);
    if (QByteArray(c.what) == "empty paragraphs are kept") {
      // A paragraph without runs has no spans at all, not one empty span, so code that takes the
      // first span must check for it.
      EXPECT_TRUE(doc.blocks[0].spans.empty());
      // Word's "both" is the value for justified text.
      EXPECT_EQ(doc.blocks[1].align, DocxAlign::justify);
    }
  }
}

// Each case puts one set of run properties around the text "x" and looks at the single span that
// results. An underline of "none" sets no flag, and a highlight is kept only as a flag here,
// whatever its colour.
TEST(DocxReader, RunFlagsAndColours) {
  struct Case {
    QByteArray rPr;
    bool bold, italic, underline, strike, highlight;
    // Six hex digits become an opaque colour, so FF0000 reads as 0xFFFF0000. The word "auto" and a
    // value with a digit that is not hex leave the colour unset and do not fail the read.
    std::optional<QRgb> color;
  } cases[] = {
      {"<w:b/>", true, false, false, false, false, {}},
      {R"(<w:b w:val="true"/>)", true, false, false, false, false, {}},
      {R"(<w:b w:val="false"/><w:i w:val="true"/>)", false, false, false, false, false, {}},
      {"<w:i />", false, true, false, false, false, {}},
      {R"(<w:u w:val="single"/>)", false, false, true, false, false, {}},
      {R"(<w:u w:val="none"/>)", false, false, false, false, false, {}},
      {"<w:strike/>", false, false, false, true, false, {}},
      {R"(<w:dstrike/><w:highlight w:val="yellow"/>)", false, false, false, false, true, {}},
      {R"(<w:color w:val="FF0000"/>)", false, false, false, false, false, 0xFFFF0000u},
      {R"(<w:color w:val="auto"/>)", false, false, false, false, false, {}},
      {R"(<w:color w:val="12345G"/>)", false, false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    const DocxDocument doc = read(docxWith("<w:p><w:r><w:rPr>" + c.rPr + "</w:rPr><w:t>x</w:t></w:r></w:p>"));
    ASSERT_EQ(doc.blocks.at(0).spans.size(), 1u) << c.rPr.constData();
    const auto& s = doc.blocks[0].spans[0];
    EXPECT_EQ(s.isBold, c.bold) << c.rPr.constData();
    EXPECT_EQ(s.isItalic, c.italic) << c.rPr.constData();
    EXPECT_EQ(s.isUnderline, c.underline) << c.rPr.constData();
    EXPECT_EQ(s.isStrike, c.strike) << c.rPr.constData();
    EXPECT_EQ(s.isHighlight, c.highlight) << c.rPr.constData();
    // Both sides are reduced to the packed number, with an unset colour kept apart from black.
    EXPECT_EQ(s.color ? std::optional<QRgb>(s.color->rgba()) : std::nullopt, c.color) << c.rPr.constData();
  }
}

// A package without its main part is read as an empty document, not as a failure. Part names are
// matched with their letter case, so "Word/Document.xml" counts as absent and its text "x" does
// not appear.
TEST(DocxReader, EmptyDocuments) {
  struct Case {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"pandoc, nothing written", fixture("pandoc_empty.docx")},
      {"no main part", zipOf({{"word/", {}}, {"word/styles.xml", "<w:styles/>"}})},
      {"main part with another letter case", zipOf({{"Word/Document.xml", body("<w:p><w:r><w:t>x</w:t></w:r></w:p>")}})},
  };
  for (const Case& c : cases) {
    const DocxDocument doc = read(c.bytes, QStringLiteral("空"));
    EXPECT_EQ(doc.title, QStringLiteral("空")) << c.what;
    // One empty paragraph is the least a read gives, so callers get a block even when the file has
    // none.
    expectBlocks(doc, {{T::paragraph, {}}}, c.what);
  }
}

TEST(DocxReader, FilesItCannotReadSaySo) {
  const QByteArray good = fixture("libreoffice_lecture.docx");
  QByteArray flipped = good;
  // Inside the deflated main part, past its local header.
  const qsizetype at = good.indexOf("word/document.xml") + 40;
  // XOR with a nonzero value changes every one of the 200 bytes and leaves the file's length as it
  // was, so this is damage of another kind than the cut file.
  for (qsizetype i = at; i < at + 200; ++i) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  QByteArray zeros(6 * 1024 * 1024, '\0');
  // Six million equal letters deflate to a small file, so only a limit on the unpacked size can
  // refuse it.
  const QByteArray bomb = zipOf({{"word/document.xml", body("<w:p><w:r><w:t>" + QByteArray(6 * 1024 * 1024, 'a') + "</w:t></w:r></w:p>")}});
  // The main part is tiny here and the picture alone goes past the limit, which shows that picture
  // parts count against the budget too.
  const QByteArray pictureBomb =
      zipOf({{"word/document.xml", body(R"(<w:p><w:r><a:blip r:embed="rId1"/></w:r></w:p>)")},
             {"word/_rels/document.xml.rels", R"(<Relationships><Relationship Id="rId1" Target="media/big.png"/></Relationships>)"},
             {"word/media/big.png", zeros}});
  struct Case {
    const char* what;
    QByteArray bytes;
    // Broken XML or bad UTF-8 must name the part concerned, and a package past the budget must
    // mention the limit.
    const char* reason;  // in the failure text
  } cases[] = {
      {"no archive", "PK but not really an archive", ""},
      {"no bytes", QByteArray(), ""},
      {"cut short", good.left(good.size() / 2), ""},
      {"damaged inside", flipped, ""},
      {"not XML", zipOf({{"word/document.xml", "<w:document><w:body><w:p>"}}), "word/document.xml"},
      {"not UTF-8", zipOf({{"word/document.xml", body("<w:p><w:r><w:t>\xff\xfe</w:t></w:r></w:p>")}}), "word/document.xml"},
      {"a bomb in the text", bomb, "上限"},
      {"a bomb in a picture", pictureBomb, "上限"},
  };
  for (const Case& c : cases) {
    // The limit of 4 MiB lies below the 6 MiB that the two large parts unpack to. The upper-case
    // ending is also removed from the title. The path is passed in, yet the failure document is
    // expected to come back without it.
    const DocxDocument doc = DocxParserService::parseDocxBytes(c.bytes, QStringLiteral("报告.DOCX"), QStringLiteral("/x/报告.DOCX"), 4 * 1024 * 1024);
    EXPECT_TRUE(isFailure(doc, QStringLiteral("报告"))) << c.what << ": " << (doc.blocks.empty() ? "" : doc.blocks.back().text.toStdString());
    EXPECT_TRUE(doc.blocks.back().text.contains(QString::fromUtf8(c.reason))) << c.what;
  }
  // The same bomb under the default budget is read: the budget counts what comes out.
  EXPECT_EQ(read(bomb).blocks.at(0).text.size(), 6 * 1024 * 1024);
}

TEST(DocxReader, FilesFromDiskOrTheCache) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("讲义.DocX"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(fixture("pandoc_lecture.docx"));
  // Closing writes out what the file object still buffers; without it the parser could find a file
  // that is cut short.
  f.close();
  const DocxDocument onDisk = DocxParserService::parseDocxFile(path);
  // The ending is recognised in mixed case, and the folder is not part of the title.
  EXPECT_EQ(onDisk.title, QStringLiteral("讲义"));
  EXPECT_EQ(onDisk.filePath, path);
  EXPECT_TRUE(onDisk.isLocal);
  // The same eleven blocks as when the fixture is read from bytes.
  EXPECT_EQ(onDisk.blocks.size(), 11u);

  const QString missing = dir.filePath(QStringLiteral("无.docx"));
  // A missing file throws instead of giving a failure document, so callers of parseDocxFile have
  // to handle both ways of failing.
  try {
    DocxParserService::parseDocxFile(missing);
    ADD_FAILURE() << "a missing file was read";
  } catch (const document::DocxFileMissing& e) {
    // The message is UTF-8 and ends with the path as it was given, so it can be shown to the user
    // directly.
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("文件不存在: ") + missing);
  }

  notes::WebFileCache cache;
  // The cache is keyed by the path text, and the test writes no such file to disk, so the ten
  // blocks below come from the cache.
  cache.putBytes(QStringLiteral("C:\\docs\\web.docx"), fixture("libreoffice_lecture.docx"));
  cache.putBytes(QStringLiteral("/up/"), QByteArray("no archive"));
  const DocxDocument cached = DocxParserService::parseDocxFile(QStringLiteral("C:\\docs\\web.docx"), &cache);
  // The backslash counts as a separator in a cached path, so the title is "web" and not the whole
  // path.
  EXPECT_EQ(cached.title, QStringLiteral("web"));
  EXPECT_EQ(cached.blocks.size(), 10u);
  // A failure document is still the file's, with its path.
  const DocxDocument broken = DocxParserService::parseDocxFile(QStringLiteral("/up/"), &cache);
  // A path that ends in a slash leaves no file name to use, so the title falls back to a fixed
  // one.
  EXPECT_EQ(broken.title, QStringLiteral("Word文档"));
  EXPECT_EQ(broken.filePath, QStringLiteral("/up/"));
  EXPECT_TRUE(broken.isLocal);
  EXPECT_EQ(broken.blocks.size(), 2u);
}

}  // namespace
