// The Word-style editor: reading a large .docx from its file (beside pandoc and LibreOffice on
// the same file, in one run: ours in this process, and as a process started as they are), a keystroke to its painted frame in a long document with in-text cards, an
// eraser move over many strokes, and opening the long document to its first frame.
#include "document/core/docx_document.h"
#include "engine/command_registry.h"
#include "document/core/docx_reader.h"
#include "document/ui/docx_editor_page.h"
#include "document/ui/docx_ink.h"
#include "ink/core/ink_controller.h"

#include "document/docx_fixture.h"
#include "fake_editor_clock.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <benchmark/benchmark.h>


#include <memory>
#include <vector>

using namespace hz;
using document::DocxBlock;
using document::DocxBlockType;
using document::DocxDocument;

namespace {

// Generates its own test documents and times the reader and the editor page on them. largeDocx
// assembles a package from XML snippets, and LargeFile writes it once to a temporary folder, from
// where the in-process reader, the separate processes and the open-from-file benchmark all take
// it. The editing benchmarks use OpenPage instead, which shows a page on a document built in
// memory and paints it into an image. Test data is made before the timed loops, and teardown of a
// page is kept out of the time by pausing the clock.
constexpr int kParagraphs = 20000;
constexpr int kTables = 300;
constexpr int kPictures = 50;

// The hue steps by 37 degrees and wraps at 360 (n = 1 gives 37, n = 10 gives 10). 37 and 360 share
// no factor, so the 50 pictures all differ in colour.
QByteArray png(int n) {
  QImage img(64, 48, QImage::Format_RGB32);
  img.fill(QColor::fromHsv((n * 37) % 360, 160, 220));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// Text has to pass through here before it goes between tags: a bare & or < would make the XML
// malformed.
QByteArray escaped(const QString& s) { return s.toHtmlEscaped().toUtf8(); }

// A null color leaves out the size as well, so coloured runs are also the ones with their own
// size: 28 half-points, that is 14 pt. xml:space keeps blanks at the ends of the text.
QByteArray run(const QString& text, bool bold, bool italic, const char* color) {
  QByteArray r = "<w:r><w:rPr>";
  if (bold) r += "<w:b/>";
  if (italic) r += "<w:i/>";
  if (color) r += QByteArray("<w:color w:val=\"") + color + "\"/><w:sz w:val=\"28\"/>";
  return r + "</w:rPr><w:t xml:space=\"preserve\">" + escaped(text) + "</w:t></w:r>";
}

// n ties three places together: the rImg id used here, the relationship of that id, and the file
// word/media/image n .png. The extent is in EMU, 9,525 to a pixel at 96 dpi, so 609600 x 457200 is
// the 64 x 48 of png().
QByteArray picture(int n) {
  const QByteArray id = QByteArray::number(n);
  return "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"609600\" cy=\"457200\"/><wp:docPr id=\"" + id +
         "\" name=\"Picture " + id +
         "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
         "<pic:nvPicPr><pic:cNvPr id=\"" + id + "\" name=\"image" + id +
         ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rImg" + id +
         "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
         "<a:ext cx=\"609600\" cy=\"457200\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
         "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// Four rows of three cells, the first row bold as a header. Each cell wraps its run in a
// paragraph, because a table cell must contain at least one.
QByteArray table(int n) {
  QByteArray t = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
  for (int r = 0; r < 4; ++r) {
    t += "<w:tr>";
    for (int c = 0; c < 3; ++c)
      t += "<w:tc><w:p>" + run(QStringLiteral("表%1 第%2行第%3列 数值").arg(n).arg(r).arg(c), r == 0, false, nullptr) +
           "</w:p></w:tc>";
    t += "</w:tr>";
  }
  return t + "</w:tbl>";
}

// A lecture handout of our own making: headings, styled runs, lists, tables and pictures,
// a `document.xml` of about 5 MB.
QByteArray largeDocx() {
  QByteArray body;
  // 6 MB is a little more than the finished body, so appending doesn't keep moving megabytes to
  // larger buffers.
  body.reserve(6 << 20);
  const QString sentence =
      QStringLiteral("心力衰竭是各种心脏结构或功能性疾病导致心室充盈和射血能力受损而引起的一组综合征，教学样例第%1段。");
  int tables = 0, pictures = 0;
  for (int i = 0; i < kParagraphs; ++i) {
    // This test must come before the one for 50, since each multiple of 200 is also a multiple of
    // 50. Of the 20,000 steps 100 become chapters, 300 become sections and 19,600 stay text; i =
    // 400 opens chapter 3.
    if (i % 200 == 0) {
      body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + run(QStringLiteral("第%1章 教学样例").arg(i / 200 + 1), false, false, nullptr) + "</w:p>";
      continue;
    }
    if (i % 50 == 0) {
      body += "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr>" + run(QStringLiteral("第%1节").arg(i / 50), false, false, nullptr) + "</w:p>";
      continue;
    }
    // i % 66 == 7 holds 303 times, so the cap is what stops the tables at 300, the last at i =
    // 19741. The picture rule below holds exactly 50 times. The loops after this one fill up to
    // the totals if the constants are changed so that these places no longer suffice.
    if (i % 66 == 7 && tables < kTables) body += table(++tables);
    if (i % 400 == 13 && pictures < kPictures) body += picture(++pictures);
    const bool list = i % 10 == 3;
    body += "<w:p>";
    // numId 1 is resolved in numbering.xml, where it leads to abstract list 0, a bullet at level
    // 0.
    if (list) body += "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>";
    // The periods 7, 11 and 13 share no factor, so the styles also meet in one run: i = 77 is both
    // bold and italic, i = 91 bold and coloured.
    body += run(sentence.arg(i), i % 7 == 0, i % 11 == 0, i % 13 == 0 ? "C00000" : nullptr);
    if (i % 2 == 0) body += run(QStringLiteral("射血分数降低。"), false, false, nullptr);
    body += "</w:p>";
  }
  while (tables < kTables) body += table(++tables);
  while (pictures < kPictures) body += picture(++pictures);
  const QByteArray document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>" +
      body + "<w:sectPr/></w:body></w:document>";
  QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rNum\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" Target=\"numbering.xml\"/>";
  // Targets are relative to the word folder. The count has to cover each picture number used in
  // the body, or an r:embed would point at nothing.
  for (int n = 1; n <= kPictures; ++n)
    rels += "<Relationship Id=\"rImg" + QByteArray::number(n) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image" +
            QByteArray::number(n) + ".png\"/>";
  rels += "</Relationships>";
  const QByteArray numbering =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/>"
      "<w:lvlText w:val=\"•\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
  // A reader finds its way from _rels/.rels to word/document.xml, and from that part's own .rels
  // to the numbering and the images, so names here and targets there have to agree.
  std::vector<std::pair<QByteArray, QByteArray>> entries{
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
       "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
       "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>"
       "</Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
       "</Relationships>"},
      {"word/document.xml", document},
      {"word/numbering.xml", numbering},
      {"word/_rels/document.xml.rels", rels}};
  for (int n = 1; n <= kPictures; ++n) entries.push_back({"word/media/image" + QByteArray::number(n) + ".png", png(n)});

  const QByteArray bytes = hz::test::zipOf(entries);
  std::printf("generated .docx: %.1f MB packed, document.xml %.1f MB\n", bytes.size() / 1048576.0, document.size() / 1048576.0);
  return bytes;
}

// dir is declared before path because path is built from it. The folder, and the file in it, go
// when the object is destroyed. The QFile closes at the end of the constructor, so the data is on
// disk before another process is pointed at it.
struct LargeFile {
  QTemporaryDir dir;
  QString path;
  LargeFile() : path(dir.filePath(QStringLiteral("lecture.docx"))) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(largeDocx());
  }
};

// The file is generated on the first call and then shared. Callers fetch the path ahead of their
// timed loop, which keeps the generation out of the results.
LargeFile& largeFile() {
  static LargeFile f;
  return f;
}

// Goal: under 300 ms, and at least ten times faster than the faster peer below.
void BM_ReadLargeDocx(benchmark::State& state) {
  const QString path = largeFile().path;
  size_t blocks = 0;
  for (auto _ : state) {
    // A pass covers reading the file, parsing it and also freeing the parsed document, which goes
    // out of scope at the end of the body.
    const DocxDocument doc = document::DocxParserService::parseDocxFile(path);
    blocks = doc.blocks.size();
    benchmark::DoNotOptimize(blocks);
  }
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_ReadLargeDocx)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times a whole process from start to exit. A program that can't be found is reported as skipped
// with an error, so the other benchmarks still run.
void timePeer(benchmark::State& state, const QString& program, const QStringList& args) {
  if (QStandardPaths::findExecutable(program).isEmpty()) {
    state.SkipWithError("not installed");
    return;
  }
  for (auto _ : state) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The text goes to the null device: no pipe has to be drained and no terminal slows the
    // program. Its error output is still passed through.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    // waitForFinished also returns false when the program didn't start or when ten minutes have
    // passed, so those count as failures along with a non-zero exit code.
    if (!p.waitForFinished(600000) || p.exitCode() != 0) state.SkipWithError("the peer failed");
  }
}

void BM_PeerPandocPlain(benchmark::State& state) {
  timePeer(state, QStringLiteral("pandoc"), {QStringLiteral("-t"), QStringLiteral("plain"), largeFile().path});
}
// The work is done in a child process, so wall time is what counts; the CPU time of this process
// would miss nearly all of it.
BENCHMARK(BM_PeerPandocPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Ours as the peers are timed: a process of its own reading the file and writing its text.
void BM_OursProcessPlain(benchmark::State& state) { timePeer(state, QStringLiteral(HZ_DOCX_TEXT_BIN), {largeFile().path}); }
BENCHMARK(BM_OursProcessPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_PeerSofficeTxt(benchmark::State& state) {
  // A profile of its own keeps this run apart from a LibreOffice the user may have open. Both
  // folders are static, so the warmed profile survives repeated calls of this function.
  static QTemporaryDir profile;
  static QTemporaryDir out;
  // The profile argument has to stay first: the warm-up below takes it with args.front().
  const QStringList args{QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                         QStringLiteral("--convert-to"), QStringLiteral("txt:Text"), QStringLiteral("--outdir"), out.path(),
                         largeFile().path};
  // The first start builds LibreOffice's profile; that is not what a conversion costs.
  static const bool warmed = [&] {
    QProcess::execute(QStringLiteral("soffice"), {args.front(), QStringLiteral("--headless"), QStringLiteral("--terminate_after_init")});
    return true;
  }();
  (void)warmed;
  timePeer(state, QStringLiteral("soffice"), args);
}
BENCHMARK(BM_PeerSofficeTxt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// 200,000 characters in 2,000 lines, 300 of them in-text cards.
DocxDocument longDocument() {
  std::vector<DocxBlock> blocks;
  blocks.reserve(2000);
  const QString filler = QStringLiteral("肾小球滤过率受入球小动脉与出球小动脉阻力、血浆胶体渗透压和滤过膜通透性的共同影响，教学样例。");
  for (int i = 0; i < 2000; ++i) {
    QString line;
    if (i % 100 == 0) {
      blocks.emplace_back(QStringLiteral("第%1部分").arg(i / 100 + 1), DocxBlockType::heading1);
      continue;
    }
    // Residues 3 and 11 of each 20 lines give 200 cards and i % 40 == 17 gives 50 more. The term
    // only starts the line; the filler then brings it past 100 characters and the cut makes it
    // exactly 100, like a plain line.
    if (i % 20 == 3 || i % 20 == 11 || (i % 20 == 17 && i % 40 == 17)) line = QStringLiteral("术语%1 == ").arg(i);
    while (line.size() < 100) line += filler;
    line.truncate(100);
    blocks.emplace_back(line, DocxBlockType::paragraph);
  }
  return DocxDocument(QStringLiteral("长文档"), std::move(blocks));
}

// The page is handed pointers to the registry and the clock, so it is declared after them and is
// destroyed before them.
struct OpenPage {
  engine::CommandRegistry windowCommands;  // the window's registry, which the page takes
  test::FakeEditorClock clock;
  std::unique_ptr<document::DocxEditorPage> page;
  QImage frame{QSize(1100, 760), QImage::Format_ARGB32_Premultiplied};

  void open(const DocxDocument& doc) {
    document::DocxEditorParams params;
    params.document = doc;
    params.origin = document::DocxOrigin::CloudNote;
    document::DocxEditorServices s;
    s.commands = &windowCommands;
    s.clock = &clock;
    s.checkDraftOnShow = false;
    page = std::make_unique<document::DocxEditorPage>(std::move(params), std::move(s));
    // The page gets the image's size before it is shown, so its first layout is already the one
    // that is painted.
    page->resize(frame.size());
    page->show();
  }
  // render draws the widget tree at once, without waiting for the event loop to deliver a paint
  // event, so the caller's clock covers the whole frame.
  void paint() {
    QPainter p(&frame);
    page->render(&p);
  }
};

// Goal: under 8 ms from the key to the painted frame.
void BM_KeystrokeFrame(benchmark::State& state) {
  OpenPage o;
  o.open(longDocument());
  o.paint();
  QTextEdit* editor = o.page->editor();
  editor->setFocus();
  QTextCursor c = editor->textCursor();
  c.setPosition(editor->document()->characterCount() / 2);
  editor->setTextCursor(c);
  // The cursor stands in the middle of the document, so the view has to scroll there; otherwise
  // the timed frames would not show the line being typed. The paint after it takes the cost of the
  // scroll before timing starts.
  editor->ensureCursorVisible();
  o.paint();
  for (auto _ : state) {
    // keyClick delivers press and release before it returns, so the edit is complete when the
    // viewport is painted. Each pass leaves one more character in the same line.
    QTest::keyClick(editor, Qt::Key_A);
    QPainter p(&o.frame);
    editor->viewport()->render(&p);
  }
  state.counters["chars"] = static_cast<double>(editor->document()->characterCount());
}
BENCHMARK(BM_KeystrokeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// An autosave after a keystroke: the stored text (the document's JSON) made from the
// editor's text, which is what the save writes.
void BM_AutosaveAfterKeystroke(benchmark::State& state) {
  OpenPage o;
  o.open(longDocument());
  QTextEdit* editor = o.page->editor();
  editor->setFocus();
  QTextCursor c = editor->textCursor();
  c.setPosition(editor->document()->characterCount() / 2);
  editor->setTextCursor(c);
  std::size_t bytes = 0;
  for (auto _ : state) {
    QTest::keyClick(editor, Qt::Key_A);
    const QString stored = o.page->recordedText();
    // size() counts UTF-16 units, not bytes, which is why the counter is named stored_chars.
    bytes = static_cast<std::size_t>(stored.size());
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["stored_chars"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AutosaveAfterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goal: under 4 ms a move, over 500 strokes of 300 points.
void BM_EraserMove(benchmark::State& state) {
  OpenPage o;
  o.open(DocxDocument(QStringLiteral("墨迹"), {DocxBlock(QStringLiteral("教学样例"), DocxBlockType::paragraph)}));
  ink::InkController& ink = o.page->ink();
  std::vector<ink::DrawingStroke> all;
  // The strokes form 25 columns 32 apart and 20 rows 30 apart, each a wave 8 high to either side:
  // stroke 260 starts at x = 360 on the row at y = 340, the one the eraser follows.
  for (int s = 0; s < 500; ++s) {
    ink::DrawingStroke stroke;
    stroke.id = QString::number(s);
    for (int i = 0; i < 300; ++i)
      stroke.points.emplace_back(40 + (s % 25) * 32 + i * 0.1, 40 + (s / 25) * 30 + 8 * std::sin(i * 0.2));
    all.push_back(std::move(stroke));
  }
  // all is kept as the master copy, since the strokes are assigned from it again before each new
  // sweep.
  ink.strokes().assign(all);
  ink.selectTool(ink::DrawingTool::eraser);
  QWidget* overlay = o.page->inkOverlay();
  QImage frame(overlay->size(), QImage::Format_ARGB32_Premultiplied);
  // The eraser sweeps across the middle rows, taking the strokes it meets; the strokes come
  // back (untimed) before each sweep.
  double x = 40;
  ink.pointerDown(QPointF(x, 340), false, false, 0);
  const auto drawn = [&] {
    QPainter p(&frame);
    overlay->render(&p);
  };
  drawn();  // the layer as the eraser finds it
  for (auto _ : state) {
    x += 2;
    // A sweep moves 2 at a time from 40 to 860. The next step, 862, ends it: the pointer goes up
    // before the strokes are put back, then down at 40, and the full redraw happens while the
    // clock is paused, so that the next move pays only for itself.
    if (x > 860) {
      state.PauseTiming();
      ink.pointerUp(false);
      ink.strokes().assign(all);
      x = 40;
      ink.pointerDown(QPointF(x, 340), false, false, 0);
      drawn();
      state.ResumeTiming();
    }
    // The path swings 20 to either side of y = 340, between 320 and 360.
    ink.pointerMove(QPointF(x, 340 + 20 * std::sin(x / 40)), false, false);
    drawn();
  }
  // This is the number at the start of a sweep, 500, not what the eraser has left.
  state.counters["strokes"] = static_cast<double>(all.size());
}
BENCHMARK(BM_EraserMove)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goal: under 500 ms from the page's construction to its first frame.
void BM_OpenLongDocument(benchmark::State& state) {
  const DocxDocument doc = longDocument();
  for (auto _ : state) {
    OpenPage o;
    o.open(doc);
    o.paint();
    state.PauseTiming();
    // Only the page is torn down off the clock; the registry, the clock object and the image go at
    // the end of the body, after timing has resumed.
    o.page.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenLongDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The file the peers above read, from the disk to the page's first frame: what opening a
// Word file costs, beside their conversions of it.
void BM_OpenLargeDocxFile(benchmark::State& state) {
  const QString path = largeFile().path;
  size_t blocks = 0;
  for (auto _ : state) {
    OpenPage o;
    // Parsing happens inside the timed part, unlike in the benchmark above, where the document is
    // ready beforehand. No process start is included, which the peers' times do contain.
    const DocxDocument doc = document::DocxParserService::parseDocxFile(path);
    blocks = doc.blocks.size();
    o.open(doc);
    o.paint();
    state.PauseTiming();
    o.page.reset();
    state.ResumeTiming();
  }
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_OpenLargeDocxFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
