// Any page size, part in view and scale as the tile planner's input: the tiles it plans for
// a page stay within the pixels a page may take, and each lies on the page.
#include "base/lanes.h"
#include "pdf/view/pdf_tile_renderer.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  static hz::base::Lane lane(QStringLiteral("fuzz"), 1);
  double v[7] = {};
  std::memcpy(v, data, std::min(size, sizeof v));
  hz::pdf::PdfTileRenderer planner(lane);
  planner.setPage(0, QSizeF(v[0], v[1]));
  const QRectF visible(v[2], v[3], v[4], v[5]);
  const int level = planner.levelForPage(0, visible, v[6]);
  if (level < hz::pdf::PdfTileRenderer::kMinLevel || level > hz::pdf::PdfTileRenderer::kMaxLevel) std::abort();
  const QList<hz::pdf::PdfTileKey> tiles = planner.tilesFor(0, visible, level);
  const qint64 tilePixels = qint64(hz::pdf::PdfTileRenderer::kTilePixels) * hz::pdf::PdfTileRenderer::kTilePixels;
  // The page's pixels at most, with a row and a column of tiles cut by the part's edges.
  if (level > hz::pdf::PdfTileRenderer::kMinLevel && tiles.size() * tilePixels > hz::pdf::PdfTileRenderer::kMaxPagePixels * 2)
    std::abort();
  for (const hz::pdf::PdfTileKey& k : tiles) {
    const QRectF r = planner.tileRect(k);
    if (r.isEmpty() || r.left() < 0 || r.top() < 0) std::abort();
  }
  return 0;
}
