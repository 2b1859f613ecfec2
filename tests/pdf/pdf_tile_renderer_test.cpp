// The tile renderer over a PDF made at test time: tiles composed at several zooms draw what
// a whole-page render at that scale draws, a page change releases the old page's tiles and
// drops renders still under way, and the cache keeps within its budget.
#include "pdf/view/pdf_tile_renderer.h"
#include "base/lanes.h"
#include "support/test_env.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

// A teaching sample: shapes and Chinese text on a small page, then a second page.
void writeSample(const QString& path, QSizeF first, QSizeF second) {
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setPageSize(QPageSize(first, QPageSize::Point));
  QPainter p(&writer);
  p.fillRect(QRectF(10, 10, 120, 60), QColor(0xD0, 0x20, 0x20));
  p.fillRect(QRectF(150, 90, 80, 80), QColor(0x20, 0x60, 0xD0));
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(QPointF(0, 0), QPointF(first.width(), first.height()));
  QFont f;
  f.setPixelSize(16);
  p.setFont(f);
  p.drawText(QPointF(20, 130), QStringLiteral("教学样例：心输出量 = 每搏量 × 心率"));
  writer.setPageSize(QPageSize(second, QPageSize::Point));
  writer.newPage();
  p.fillRect(QRectF(0, 0, 50, 50), Qt::green);
}

// The share of pixels whose channels differ by more than a little (anti-aliasing at tile
// edges may differ by a few levels).
double differingShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1.0;
  qint64 off = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60) ++off;
    }
  }
  return double(off) / (a.width() * a.height());
}

class TileRenderer : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("sample.pdf"));
  QSizeF first{300, 200};
  hz::base::Lane lane{QStringLiteral("pdf tiles"), 2};

  void SetUp() override { writeSample(path, first, {200, 300}); }

  void openOn(PdfTileRenderer& r) {
    QSignalSpy opened(&r, &PdfTileRenderer::opened);
    r.open(path);
    ASSERT_TRUE(opened.wait(5000) || opened.count() == 1);
    const auto sizes = opened.at(0).at(0).value<QList<QSizeF>>();
    ASSERT_EQ(sizes.size(), 2);
    r.setPage(0, sizes[0]);
  }
};

TEST_F(TileRenderer, TilesAtSeveralZoomsDrawTheWholePageRender) {
  PdfTileRenderer renderer(lane);
  openOn(renderer);
  QPdfDocument whole;
  ASSERT_EQ(whole.load(path), QPdfDocument::Error::None);
  // Zooms whose level ranges from a quarter to eight pixels a point; at 8 the page spans
  // 2400 × 1600 pixels, so several tiles meet inside it.
  for (const double zoom : {0.25, 1.0, 2.0, 4.0, 8.0}) {
    SCOPED_TRACE(testing::Message() << "zoom " << zoom);
    const QRectF page(QPointF(0, 0), first);
    const double s = PdfTileRenderer::scaleOf(PdfTileRenderer::levelFor(zoom));
    EXPECT_GE(s, zoom);
    const QSize pixels(int(std::ceil(first.width() * s)), int(std::ceil(first.height() * s)));
    if (!renderer.want(page, zoom)) {
      ASSERT_TRUE(hz::test::waitUntil([&] { return renderer.want(page, zoom); }, 10000));
    }
    QImage composed(pixels, QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::white);
    {
      QPainter p(&composed);
      p.scale(s, s);
      renderer.paint(p, page, zoom);
    }
    // The whole page through the same clipped path of the engine (its unclipped path rounds
    // rows differently by one pixel).
    QPdfDocumentRenderOptions options;
    options.setScaledSize(pixels);
    options.setScaledClipRect(QRect(QPoint(0, 0), pixels));
    QImage reference = whole.render(0, pixels, options).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage flat(pixels, QImage::Format_ARGB32_Premultiplied);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, reference);
    EXPECT_LT(differingShare(composed, flat), 0.002);
    // The red block is where the page has it (not a blank tile that matches a blank render).
    const QColor red(composed.pixel(int(100 * s), int(20 * s)));
    EXPECT_TRUE(red.red() > 180 && red.green() < 80) << red.name().toStdString();
  }
  EXPECT_GT(renderer.cachedCount(), 4);
}

TEST_F(TileRenderer, PageChangeReleasesOldTilesAndDropsStaleRenders) {
  PdfTileRenderer renderer(lane);
  openOn(renderer);
  const QRectF page(QPointF(0, 0), first);
  ASSERT_TRUE(hz::test::waitUntil([&] { return renderer.want(page, 2.0); }, 10000));
  ASSERT_GT(renderer.cachedCount(), 0);
  // Ask for a large zoom of page 1, then turn to page 2 before it can arrive.
  renderer.want(page, 8.0);
  QSignalSpy ready(&renderer, &PdfTileRenderer::tileReady);
  renderer.setPage(1, {200, 300});
  EXPECT_EQ(renderer.cachedCount(), 0);
  EXPECT_EQ(renderer.cacheBytes(), 0);
  EXPECT_EQ(renderer.pendingCount(), 0);
  const QRectF second(0, 0, 200, 300);
  ASSERT_TRUE(hz::test::waitUntil([&] { return renderer.want(second, 1.0); }, 10000));
  for (const QList<QVariant>& args : ready) EXPECT_EQ(args.at(0).value<PdfTileKey>().page, 1);
  QImage out(200, 300, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::white);
  {
    QPainter p(&out);
    renderer.paint(p, second, 1.0);
  }
  EXPECT_GT(QColor(out.pixel(20, 20)).green(), 100);
  EXPECT_LT(QColor(out.pixel(20, 20)).red(), 100);
}

TEST_F(TileRenderer, CacheStaysWithinItsBudget) {
  // Room for about nine 512-pixel tiles.
  PdfTileRenderer renderer(lane, 9ll << 20);
  openOn(renderer);
  const QRectF page(QPointF(0, 0), first);
  for (const double zoom : {8.0, 4.0, 2.0}) {
    renderer.want(page, zoom);
    ASSERT_TRUE(hz::test::waitUntil([&] { return renderer.pendingCount() == 0 && renderer.cachedCount() > 0; }, 10000));
    EXPECT_LE(renderer.cacheBytes(), renderer.cacheLimit());
  }
}

TEST_F(TileRenderer, ATileUnderWayIsNotRenderedTwiceWhileAskedForAgain) {
  PdfTileRenderer renderer(lane);
  openOn(renderer);
  const QRectF page(QPointF(0, 0), first);
  QSignalSpy ready(&renderer, &PdfTileRenderer::tileReady);
  // Asked for on every turn of the event loop until all are there, as a view repaints.
  ASSERT_TRUE(hz::test::waitUntil([&] { return renderer.want(page, 8.0); }, 10000));
  QSet<size_t> seen;
  for (const QList<QVariant>& args : ready) {
    const PdfTileKey k = args.at(0).value<PdfTileKey>();
    EXPECT_FALSE(seen.contains(qHash(k))) << k.col << "," << k.row;
    seen.insert(qHash(k));
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(renderer.tilesFor(page, PdfTileRenderer::levelFor(8.0)).size()));
}

TEST(TileLevels, QuarterOctavesAtOrAboveTheViewScale) {
  // Levels in quarter octaves: 2^(level / 4) pixels per point, from 1/256 to 8.
  const std::pair<double, int> cases[] = {{1.0, 0},  {1.01, 1},  {2.0, 4},    {2.5, 6},   {0.5, -4},
                                          {0.3, -6}, {100, 12}, {0.0001, -32}, {0, 0}};
  for (const auto& [scale, level] : cases) {
    EXPECT_EQ(PdfTileRenderer::levelFor(scale), level) << scale;
    if (scale >= 1.0 / 256 && scale <= 8) {
      EXPECT_GE(PdfTileRenderer::scaleOf(level), scale - 1e-9) << scale;
      EXPECT_LT(PdfTileRenderer::scaleOf(level - 1), scale) << scale;
    }
  }
}

}  // namespace
}  // namespace hz::pdf
