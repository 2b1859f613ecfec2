/*
 * Turns a small drawing of known look into PNG and PDF bytes and compares what comes back with
 * simple arithmetic. BoxDrawing puts colours at fixed places and notes the scale it is handed, so
 * a test can work out which pixel must have which colour. PDF bytes go through readPdf into Qt's
 * reader and, where they are installed, through Poppler's tools. The last two tests need no
 * drawing: they give raw bytes to the steps that rewrite text maps and add an author.
 */
#include "mindmap/export/map_picture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::mindmap;

namespace {

// A drawing of a known look: the page, a blue box at (10, 10, 40, 20) and a line of text.
class BoxDrawing : public MapDrawing {
 public:
  explicit BoxDrawing(QSizeF size, QString text = QStringLiteral("Heart 心脏")) : size_(size), text_(std::move(text)) {}
  QSizeF size() const override { return size_; }
  void paint(QPainter& p, bool dark, double pixelScale) const override {
    // Noted on each paint, so that back() is the scale of the latest picture made from this
    // drawing.
    scales.push_back(pixelScale);
    p.fillRect(QRectF(QPointF(0, 0), size_), dark ? QColor(0x0F, 0x17, 0x2A) : QColor(Qt::white));
    p.fillRect(QRectF(10, 10, 40, 20), QColor(0x3B, 0x82, 0xF6));
    QFont font;
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(dark ? Qt::white : Qt::black);
    p.drawText(QPointF(10, 50), text_);
  }
  // Mutable because paint() is const yet has to record its argument.
  mutable std::vector<double> scales;

 private:
  QSizeF size_;
  QString text_;
};

// The document reads from the buffer and does not own it, so the caller supplies a buffer that
// outlives the result. Declaring the buffer before the document is enough, as locals are destroyed
// in reverse order. A failed load shows up in status().
std::unique_ptr<QPdfDocument> readPdf(const QByteArray& bytes, QBuffer& buffer) {
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  auto pdf = std::make_unique<QPdfDocument>();
  pdf->load(&buffer);
  return pdf;
}

TEST(MapPicture, LargeMapsAreScaledAlikeInBothDirectionsWithinTheCaps) {
  struct Case {
    QSizeF size;
    double scale;  // 0: below 2, set by a cap
  };
  const Case cases[] = {
      {{384, 156}, 2},
      {{1280, 91000}, 0},   // a tall tree of 2,000 topics
      {{91000, 1280}, 0},
      {{20000, 20000}, 0},  // the pixel count decides
      {{3000, 2000}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.width());
    const MapPictureSize s = mapPictureSize(c.size);
    // An uncapped size must give exactly 2; for the capped ones the bounds and the aspect below
    // pin the result.
    if (c.scale > 0) EXPECT_EQ(s.scale, c.scale);
    else EXPECT_LT(s.scale, 2);
    EXPECT_LE(s.pixelSize.width(), kMaxPictureSide);
    EXPECT_LE(s.pixelSize.height(), kMaxPictureSide);
    // Widened before multiplying, since the product of two int sides could overflow.
    EXPECT_LE(qint64(s.pixelSize.width()) * s.pixelSize.height(), kMaxPicturePixels);
    // One scale for both sides: nothing is cut, the picture keeps the map's aspect.
    EXPECT_NEAR(s.pixelSize.width(), c.size.width() * s.scale, 1);
    // One pixel of slack, because the sides are whole numbers while the scaled size need not be.
    EXPECT_NEAR(s.pixelSize.height(), c.size.height() * s.scale, 1);
  }
}

TEST(MapPicture, ThePngIsTheDrawingAtTwiceItsLogicalPixels) {
  const BoxDrawing drawing(QSizeF(200, 100));
  const QImage light = QImage::fromData(generatePngBytes(false, drawing), "PNG");
  ASSERT_EQ(light.size(), QSize(400, 200));
  EXPECT_EQ(light.pixel(2, 2), 0xFFFFFFFFu);
  // Pixel (40, 40) is logical (20, 20) at scale 2, inside the box that spans 10 to 50 across and
  // 10 to 30 down. Pixel (2, 2) is logical (1, 1), outside the box, and shows the page colour.
  EXPECT_EQ(light.pixel(40, 40), 0xFF3B82F6u);
  EXPECT_EQ(drawing.scales.back(), 2);
  const QImage dark = QImage::fromData(generatePngBytes(true, drawing), "PNG");
  EXPECT_EQ(dark.pixel(2, 2), 0xFF0F172Au);

  // A drawing beyond the caps is drawn smaller, and told so.
  const BoxDrawing tall(QSizeF(300, 60000));
  const QImage small = QImage::fromData(generatePngBytes(false, tall), "PNG");
  EXPECT_EQ(small.height(), kMaxPictureSide);
  // The height hits the side cap, so the scale is kMaxPictureSide / 60000, and the width of 300
  // follows it, with its fraction cut off.
  EXPECT_EQ(small.width(), int(300 * kMaxPictureSide / 60000.0));
  EXPECT_NEAR(tall.scales.back(), kMaxPictureSide / 60000.0, 1e-9);
}

TEST(MapPicture, ThePdfIsOnePageOfVectorsWithItsTextTitleAndAuthor) {
  const BoxDrawing drawing(QSizeF(384, 156));
  const QByteArray bytes = generatePdfBytes(drawing, QStringLiteral("Heart"));
  ASSERT_TRUE(bytes.startsWith("%PDF"));
  // Vectors: no picture of the page inside.
  EXPECT_FALSE(bytes.contains("/Subtype /Image"));
  QBuffer buffer;
  const auto pdf = readPdf(bytes, buffer);
  ASSERT_EQ(pdf->status(), QPdfDocument::Status::Ready);
  EXPECT_EQ(pdf->pageCount(), 1);
  // One logical pixel of the drawing becomes one point of the page.
  EXPECT_EQ(pdf->pagePointSize(0), QSizeF(384, 156));
  EXPECT_EQ(pdf->metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Heart"));
  EXPECT_EQ(pdf->metaData(QPdfDocument::MetaDataField::Author).toString(), QStringLiteral("衡知册 QELT"));
  EXPECT_EQ(pdf->metaData(QPdfDocument::MetaDataField::Creator).toString(), QStringLiteral("衡知册 QELT"));
  // The characters must come back as ordinary ideographs. A radical such as U+2F3C looks like 心
  // (U+5FC3) but is another code point, and contains() would not find it.
  const QString text = pdf->getAllText(0).text();
  EXPECT_TRUE(text.contains(QStringLiteral("Heart"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("心脏"))) << text.toStdString();
  // The page shows the drawing: the blue box.
  const QImage page = pdf->render(0, QSize(384, 156));
  // The page is rendered at its own size, so pixels match logical positions. QColor drops the
  // alpha of a QRgb, so a fully transparent pixel of value 0 would count as black here, not as
  // white.
  EXPECT_EQ(QColor(page.pixel(4, 4)).lightness(), 255);
  const QColor box(page.pixel(30, 20));
  // A margin rather than an exact colour leaves room for the renderer; the box's own blue and red
  // are 246 and 59, a gap of 187.
  EXPECT_GT(box.blue(), box.red() + 60);

  // Poppler's tools read the same (where they are installed).
  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
  if (!pdftotext.isEmpty() && !pdfinfo.isEmpty()) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the data, so the tools started below find the whole file.
    f.close();
    QProcess run;
    // The final "-" sends the text to standard output instead of a file.
    run.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(run.readAllStandardOutput()).contains(QStringLiteral("Heart 心脏")));
    run.start(pdfinfo, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
    ASSERT_TRUE(run.waitForFinished(10000));
    const QString info = QString::fromUtf8(run.readAllStandardOutput());
    EXPECT_TRUE(info.contains(QStringLiteral("Author:          衡知册 QELT"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           1"))) << info.toStdString();
  }

  // A second buffer, because the first document is still reading from the first one.
  QBuffer b2;
  const auto untitled = readPdf(generatePdfBytes(drawing, QString()), b2);
  EXPECT_EQ(untitled->metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("衡知册思维导图"));
}

TEST(MapPicture, APdfOfAVeryLargeMapKeepsItsPageWithinReaderLimits) {
  // The height sets the scale, and the width must shrink by the same factor or the map would be
  // distorted.
  const BoxDrawing drawing(QSizeF(1280, 91000));
  QBuffer buffer;
  const auto pdf = readPdf(generatePdfBytes(drawing, QStringLiteral("R")), buffer);
  ASSERT_EQ(pdf->status(), QPdfDocument::Status::Ready);
  const QSizeF page = pdf->pagePointSize(0);
  EXPECT_NEAR(page.height(), kMaxPdfPagePoints, 1);
  EXPECT_NEAR(page.width(), 1280 * kMaxPdfPagePoints / 91000, 1);
}

TEST(MapPicture, RadicalsInTheTextMapsBecomeTheirIdeographsAndGlyphIdsStay) {
  // In a bfrange line the first two values are glyph codes and the third is the text. So <2F3C>
  // <2F3C> <2F3C> changes in its last value alone, while a list in brackets changes entry by
  // entry. The line <0010> <0012> <2F00> covers three codes with consecutive targets and stays as
  // it is.
  const QByteArray before =
      "begincmap\n3 beginbfrange\n<0000> <0000> <0000>\n<0001> <0003> [<2F3C> <810F> <2F00> ]\n"
      "<2F3C> <2F3C> <2F3C>\n<0010> <0012> <2F00>\nendbfrange\n1 beginbfchar\n<2F3C> <2F08>\nendbfchar\nendcmap\n";
  const QByteArray after =
      "begincmap\n3 beginbfrange\n<0000> <0000> <0000>\n<0001> <0003> [<5FC3> <810F> <4E00> ]\n"
      "<2F3C> <2F3C> <5FC3>\n<0010> <0012> <2F00>\nendbfrange\n1 beginbfchar\n<2F3C> <4EBA>\nendbfchar\nendcmap\n";
  // The same digits also stand outside the map, where they must stay. Each replacement has four
  // digits like the original, so no byte after it moves.
  QByteArray pdf = "%PDF-1.4\n" + before + "stream <2F3C> endstream\n";
  mapRadicalsToIdeographs(pdf);
  EXPECT_EQ(pdf, "%PDF-1.4\n" + after + "stream <2F3C> endstream\n");
}

TEST(MapPicture, AnAuthorIsAddedOnlyToAPdf) {
  EXPECT_EQ(withPdfAuthor(QByteArray("not a pdf"), kPdfAuthor), QByteArray("not a pdf"));
  // The header alone is not enough: without the structure of a PDF behind it the bytes come back
  // unchanged.
  EXPECT_EQ(withPdfAuthor(QByteArray("%PDF-1.4\nbroken"), kPdfAuthor), QByteArray("%PDF-1.4\nbroken"));
}

}  // namespace
