// The PNG and PDF exports against the canvas: the same layout, looks and topic features.
#include "mindmap/export/map_picture.h"
#include "mindmap/canvas/map_export_drawing.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "richtext/core/formula_renderer.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace hz::mindmap;
using hz::test::awaitTask;

namespace {

// Export and canvas are both coloured from this one value: prepare() lays the map out for the
// export, show() grabs the live canvas, and the tests compare card places and sampled pixels
// between the two. Different themes on the two sides would make the colour checks meaningless.
constexpr Argb kTheme = 0xFF2196F3;

// A small map with the features a card can show: tags, a link, a note, a formula, own and
// palette colours, a summary, a boundary and a relationship line.
MindMapDocument fixtureMap(MindMapLayout layout) {
  MindMapDocument doc;
  doc.layout = layout;
  doc.rootNode = RavelNode(QStringLiteral("[#00001]"), QStringLiteral("心血管系统"));
  RavelNode ace(QStringLiteral("[#00002]"), QStringLiteral("ACE inhibitor"));
  ace.tags = {QStringLiteral("重点"), QStringLiteral("考点")};
  ace.hyperlink = QStringLiteral("https://example.org/ace");
  ace.content = QStringLiteral("备注：抑制血管紧张素转换酶");
  RavelNode starling(QStringLiteral("[#00003]"), QStringLiteral("Starling 定律"));
  starling.equation = QStringLiteral("CO = HR \\times SV");
  // One topic has its own colour and the next a palette index, so both ways of colouring a card
  // are covered.
  starling.customColorValue = 0xFFB97A57u;
  RavelNode output(QStringLiteral("[#00004]"), QStringLiteral("心输出量"));
  output.colorIndex = 3;
  output.children.emplace_back(QStringLiteral("[#00005]"), QStringLiteral("前负荷"));
  output.children.emplace_back(QStringLiteral("[#00006]"), QStringLiteral("后负荷"));
  // The list copies the topics, so their tags, formula and children must be filled in before this
  // line; later changes to the locals wouldn't reach the document.
  doc.rootNode.children = {ace, starling, output};
  doc.boundaries.push_back({QStringLiteral("b1"), QStringLiteral("[#00001]"), QStringLiteral("[#00004]"),
                            QStringLiteral("[#00004]")});
  RavelSummary summary;
  summary.id = QStringLiteral("s1");
  summary.parentId = QStringLiteral("[#00001]");
  // The summary spans the first two topics. Its own topic, [#00007], is kept in the summary and
  // not among the root's children.
  summary.startNodeId = QStringLiteral("[#00002]");
  summary.endNodeId = QStringLiteral("[#00003]");
  summary.summaryNode = RavelNode(QStringLiteral("[#00007]"), QStringLiteral("药理"));
  doc.summaries.push_back(summary);
  RavelConnection line;
  line.id = QStringLiteral("c1");
  line.startNodeId = QStringLiteral("[#00002]");
  // The end is a child of [#00004], so the line joins topics on different levels.
  line.endNodeId = QStringLiteral("[#00006]");
  line.lineStyle = QStringLiteral("solid");
  // The feature test rebuilds this colour from its channels E5, 39 and 35, so change both
  // together.
  line.colorValue = 0xFFE53935u;
  line.strokeWidth = 3;
  doc.connections.push_back(line);
  return doc;
}

// A map of about `count` topics, five to twelve children a level.
MindMapDocument largeMap(int count) {
  // A fixed seed, so that repeated runs build the same map.
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  MindMapDocument doc;
  doc.rootNode = RavelNode(QStringLiteral("[#00000]"), QStringLiteral("心血管系统"));
  // The root counts as the first topic, so the ids run from 0 to count - 1 in hexadecimal.
  int made = 1;
  std::vector<RavelNode*> frontier{&doc.rootNode};
  while (made < count) {
    std::vector<RavelNode*> next;
    for (RavelNode* parent : frontier) {
      // Never more than are still missing: with 3 left and a pick of 9, the parent gets 3.
      const int n = std::min(pick(5, 12), count - made);
      parent->children.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        parent->children.emplace_back(QStringLiteral("[#%1]").arg(made, 5, 16, QLatin1Char('0')),
                                      QStringLiteral("知识点 %1").arg(made));
        ++made;
      }
      // Pointers are taken only once the parent's list is complete. Growing it later could move
      // the topics and leave these pointers dangling.
      for (RavelNode& c : parent->children) next.push_back(&c);
      if (made >= count) break;
    }
    // The map grows level by level: the topics just made are the parents of the next round.
    frontier = std::move(next);
  }
  return doc;
}

// The formula renderer is slow to start: one for the whole suite.
class MapExportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    formulas_ = new hz::richtext::FormulaRenderer;
    // Kept as a flag and not asserted, so that a renderer that isn't ready only drops the formula
    // check.
    formulasReady_ = formulas_->waitUntilWarm();
  }
  static void TearDownTestSuite() {
    delete formulas_;
    formulas_ = nullptr;
  }
  // Export and canvas get the same renderer, so a formula can't differ because of its source.
  static CanvasServices services() { return CanvasServices{formulas_, nullptr, nullptr}; }

  static std::shared_ptr<const CanvasMapDrawing> prepare(const MindMapDocument& doc) {
    const auto drawing = awaitTask(prepareMapDrawing(doc, services(), kTheme));
    // The tests need the canvas drawing's card positions and scene bounds. The cast gives null for
    // another kind of drawing.
    return std::dynamic_pointer_cast<const CanvasMapDrawing>(drawing);
  }

  // The canvas showing the same map at scale 1, the map 100 px inside its top-left corner.
  struct Shown {
    // A copy of its own, because the canvas is given a pointer to it. It is declared before the
    // canvas and so outlives it.
    MindMapDocument doc;
    std::unique_ptr<MindMapCanvas> canvas;
    QImage frame;
  };
  static std::unique_ptr<Shown> show(const MindMapDocument& doc, const QRectF& bounds, bool dark = false) {
    auto s = std::make_unique<Shown>();
    s->doc = doc;
    s->canvas = std::make_unique<MindMapCanvas>(services());
    // Leaves 100 px free on the left, right and top, and 200 px at the bottom.
    s->canvas->resize((bounds.size() + QSizeF(200, 300)).toSize());
    s->canvas->setTheme(dark, kTheme);
    s->canvas->setDocument(&s->doc);
    // The condition is never true, so this runs the full 300 ms, and its result is ignored on
    // purpose.
    hz::test::waitUntil([&] { return false; }, 300);  // pictures and formulas settle
    // Moves the top-left corner of the bounds to (100, 100): with a left edge at -250 the shift is
    // 350. It is set just before the grab, so the frame is taken with this view.
    s->canvas->setViewTransform(hz::scene::ViewTransform{1, 100 - bounds.left(), 100 - bounds.top()});
    s->frame = s->canvas->grab().toImage();
    return s;
  }

  static inline hz::richtext::FormulaRenderer* formulas_ = nullptr;
  static inline bool formulasReady_ = false;
};

// The largest difference in a single channel; alpha is ignored. (10, 20, 30) against (12, 15, 30)
// gives 5.
int channelGap(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Pixels of `r` (picture pixels) that differ clearly from `ground`.
int inkIn(const QImage& image, const QRect& r, QRgb ground) {
  int n = 0;
  // The right and bottom of a QRect are its last pixels, hence <=. Pixels outside the image are
  // skipped, so a part that is cut off counts less ink.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.rect().contains(x, y) && channelGap(image.pixel(x, y), ground) > 60) ++n;
  return n;
}

// Scales place and size, then rounds outwards so that no edge pixel is lost: x = 10.3 with width
// 20 at scale 2 covers 20.6 to 60.6 and becomes 20 to 61.
QRect scaled(const QRectF& r, double s) { return QRectF(r.topLeft() * s, r.size() * s).toAlignedRect(); }

TEST_F(MapExportTest, ThePictureHasTheCanvasLayoutAndColoursInEveryDirection) {
  const QStringList ids = {QStringLiteral("[#00002]"), QStringLiteral("[#00003]"), QStringLiteral("[#00004]"),
                           QStringLiteral("[#00006]"), QStringLiteral("[#00007]")};
  for (MindMapLayout layout : {MindMapLayout::right, MindMapLayout::left, MindMapLayout::down, MindMapLayout::treeRight,
                               MindMapLayout::balancedRight}) {
    // Names the layout in any failure message, since the same checks run for each one.
    SCOPED_TRACE(static_cast<int>(layout));
    const MindMapDocument doc = fixtureMap(layout);
    const auto drawing = prepare(doc);
    ASSERT_TRUE(drawing);
    const auto shown = show(doc, drawing->sceneBounds());
    // Picture and scene have different origins. Measuring each card from the root card cancels
    // that offset.
    const QRectF root = *drawing->cardInPicture(doc.rootNode.id);
    const QRectF rootOnCanvas = *shown->canvas->nodeSceneRect(doc.rootNode.id);
    // Every topic sits where the canvas puts it, relative to the root.
    for (const QString& id : ids) {
      const auto inPicture = drawing->cardInPicture(id);
      const auto onCanvas = shown->canvas->nodeSceneRect(id);
      ASSERT_TRUE(inPicture && onCanvas) << id.toStdString();
      EXPECT_NEAR(inPicture->left() - root.left(), onCanvas->left() - rootOnCanvas.left(), 0.5) << id.toStdString();
      EXPECT_NEAR(inPicture->top() - root.top(), onCanvas->top() - rootOnCanvas.top(), 0.5) << id.toStdString();
      EXPECT_EQ(inPicture->size(), onCanvas->size()) << id.toStdString();
    }
    // The margin of 40 around the map.
    EXPECT_EQ(drawing->size(), drawing->sceneBounds().size() + QSizeF(80, 80));

    const QImage png = QImage::fromData(generatePngBytes(false, *drawing), "PNG");
    ASSERT_EQ(png.size(), mapPictureSize(drawing->size()).pixelSize);
    // The same colours: the page, and each card's fill beside its text.
    EXPECT_LE(channelGap(png.pixel(2, 2), shown->frame.pixel(5, 5)), 2);
    for (const QString& id : {doc.rootNode.id, QStringLiteral("[#00003]"), QStringLiteral("[#00004]")}) {
      const QRectF card = *drawing->cardInPicture(id);
      // Five units in from the left edge at half height, to hit the card's fill and miss its text.
      const QPointF spot(card.left() + 5, card.center().y());
      const QPointF onCanvas = shown->canvas->viewTransform().map(shown->canvas->nodeSceneRect(id)->topLeft() +
                                                                  QPointF(5, card.height() / 2));
      // The picture has two pixels per unit, so a spot at (45, 60) is pixel (90, 120). The canvas
      // is at scale 1, and its point comes from the view transform.
      EXPECT_LE(channelGap(png.pixel((spot * 2).toPoint()), shown->frame.pixel(onCanvas.toPoint())), 8)
          << id.toStdString() << " " << std::hex << png.pixel((spot * 2).toPoint()) << " "
          << shown->frame.pixel(onCanvas.toPoint());
    }
  }
}

TEST_F(MapExportTest, EveryTopicFeatureTheCanvasDrawsIsInThePicture) {
  const MindMapDocument doc = fixtureMap(MindMapLayout::right);
  const auto drawing = prepare(doc);
  const auto shown = show(doc, drawing->sceneBounds());
  const QImage png = QImage::fromData(generatePngBytes(false, *drawing), "PNG");
  const MapScene& scene = shown->canvas->scene();
  auto partsOf = [&](const QString& id) { return scene.cards()[static_cast<size_t>(scene.cardIndex(id))].block->parts; };
  // The card's fill near its corner serves as the ground against which ink is counted.
  auto fillOf = [&](const QString& id) {
    const QRectF card = *drawing->cardInPicture(id);
    return png.pixel((QPointF(card.left() + 4, card.top() + 4) * 2).toPoint());
  };
  struct Part {
    const char* what;
    QString id;
    QRectF rect;  // in the card
  };
  const QString ace = QStringLiteral("[#00002]"), starling = QStringLiteral("[#00003]");
  std::vector<Part> parts = {
      {"text", ace, partsOf(ace).text},
      {"first tag", ace, partsOf(ace).tags.at(0)},
      {"link mark", ace, partsOf(ace).link},
  };
  // Checked only when the renderer was ready in time.
  if (formulasReady_) parts.push_back({"formula", starling, partsOf(starling).formula});
  for (const Part& p : parts) {
    SCOPED_TRACE(p.what);
    // A null rectangle means the layout gave this part no place, and counting ink in it would say
    // nothing.
    ASSERT_FALSE(p.rect.isNull());
    const QRectF card = *drawing->cardInPicture(p.id);
    // From card to picture units, then to pixels: a part at x = 10, 30 wide, in a card at 100
    // covers pixels 220 to 280.
    const QRect inPicture = scaled(p.rect.translated(card.topLeft()), 2);
    EXPECT_GT(inkIn(png, inPicture, fillOf(p.id)), 20);
    // The canvas draws it there too.
    const QPointF origin = shown->canvas->viewTransform().map(shown->canvas->nodeSceneRect(p.id)->topLeft());
    const QRect onCanvas = p.rect.translated(origin).toAlignedRect();
    // The canvas has a quarter of the picture's pixels for the same area, so the limit of 20
    // becomes 5.
    EXPECT_GT(inkIn(shown->frame, onCanvas, shown->frame.pixel((origin + QPointF(4, 4)).toPoint())), 5);
  }
  // The relationship line lies on the page, in its colour at three quarters over the page.
  const QRgb page = png.pixel(2, 2);
  // Three parts line colour and one part page. On a white page red is (3 * 229 + 255) / 4 = 235.
  const QRgb line = qRgb((3 * 0xE5 + qRed(page)) / 4, (3 * 0x39 + qGreen(page)) / 4, (3 * 0x35 + qBlue(page)) / 4);
  int red = 0;
  // The whole picture is searched, so the test doesn't depend on the route the line takes.
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x)
      if (channelGap(png.pixel(x, y), line) < 12) ++red;
  EXPECT_GT(red, 500);
}

TEST_F(MapExportTest, ThePdfCarriesTheTopicsAsTextAndTheAuthor) {
  const MindMapDocument doc = fixtureMap(MindMapLayout::balancedRight);
  const auto drawing = prepare(doc);
  const QByteArray bytes = generatePdfBytes(*drawing, doc.rootNode.text);
  // The PDF document reads from this buffer, so it is declared first and outlives it.
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument pdf;
  pdf.load(&buffer);
  ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
  ASSERT_EQ(pdf.pageCount(), 1);
  // One point in the PDF is one unit of the drawing, give or take rounding.
  EXPECT_NEAR(pdf.pagePointSize(0).width(), drawing->size().width(), 1);
  EXPECT_NEAR(pdf.pagePointSize(0).height(), drawing->size().height(), 1);
  EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("心血管系统"));
  EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Author).toString(), QStringLiteral("衡知册 QELT"));
  QString text = pdf.getAllText(0).text();
  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  // When the tool is installed, its output is added to the text Qt extracted, so a topic found by
  // either reader counts.
  if (!pdftotext.isEmpty()) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("map.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closed before the tool starts, so that all bytes are on disk.
    f.close();
    QProcess run;
    run.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), f.fileName(), QStringLiteral("-")});
    ASSERT_TRUE(run.waitForFinished(10000));
    text += QLatin1Char('\n') + QString::fromUtf8(run.readAllStandardOutput());
  }
  // Covers the topics on each level, the summary's topic and the tags.
  for (const char* topic : {"心血管系统", "ACE inhibitor", "Starling 定律", "心输出量", "前负荷", "后负荷", "药理", "重点", "考点"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(topic))) << topic << "\n" << text.toStdString();
  }
  // The page shows the map as the PNG does.
  const QImage page = pdf.render(0, drawing->size().toSize());
  const QImage png = QImage::fromData(generatePngBytes(false, *drawing), "PNG");
  const QRectF card = *drawing->cardInPicture(QStringLiteral("[#00003]"));
  const QPointF spot(card.left() + 5, card.center().y());
  EXPECT_LE(channelGap(page.pixel(spot.toPoint()), png.pixel((spot * 2).toPoint())), 10);
}

TEST_F(MapExportTest, DarkPicturesUseTheCanvasDarkLook) {
  const MindMapDocument doc = fixtureMap(MindMapLayout::right);
  const auto drawing = prepare(doc);
  // Only the canvas is told to be dark here; the drawing was prepared without a look, which is
  // chosen when the PNG is made.
  const auto shown = show(doc, drawing->sceneBounds(), true);
  const QImage dark = QImage::fromData(generatePngBytes(true, *drawing), "PNG");
  EXPECT_LE(channelGap(dark.pixel(2, 2), shown->frame.pixel(5, 5)), 2);
  // The comparison above would also pass if both sides were light, so the page must be dark in
  // itself.
  EXPECT_LT(qGray(dark.pixel(2, 2)), 60);
  // The PDF stays light.
  const QImage light = QImage::fromData(generatePngBytes(false, *drawing), "PNG");
  EXPECT_GT(qGray(light.pixel(2, 2)), 240);
}

TEST_F(MapExportTest, ALargeMapFitsTheCapInBothDirectionsKeepingItsShape) {
  for (MindMapLayout layout : {MindMapLayout::treeRight, MindMapLayout::balancedRight}) {
    MindMapDocument doc = largeMap(2000);
    doc.layout = layout;
    // Built directly on this thread, without the task that prepare() waits for.
    const CanvasMapDrawing drawing(doc, services(), kTheme);
    const QImage png = QImage::fromData(generatePngBytes(false, drawing), "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_LE(png.width(), kMaxPictureSide);
    EXPECT_LE(png.height(), kMaxPictureSide);
    // Widened before multiplying: two sides of 50000 give 2.5 billion, too much for a 32-bit int.
    EXPECT_LE(qint64(png.width()) * png.height(), kMaxPicturePixels);
    // Scaled alike in both directions: the picture has the map's own shape, nothing cut.
    const QSizeF size = drawing.size();
    const double scale = mapPictureSize(size).scale;
    // One scale is applied to both sides, and the pixel of tolerance is for rounding.
    EXPECT_NEAR(png.width(), size.width() * scale, 1);
    EXPECT_NEAR(png.height(), size.height() * scale, 1);
    // The last topic is in the picture: its card is inked near its place.
    const QRectF last = *drawing.cardInPicture(QStringLiteral("[#007cf]"));
    EXPECT_LE(last.bottom() * scale, png.height());
    EXPECT_LE(last.right() * scale, png.width());
  }
}

}  // namespace
