#pragma once

#include <QSizeF>
#include <QString>

#include <vector>

namespace hz::pdf {

// How a page is to be rasterised: in tiles (one physically huge page) or whole.
struct PdfSlicePlan {
  bool needsSlicing = false;
  double maxTileWidth = 4000;
  double tileHeight = 2000;
  double dpi = 120;
  QString description;
};

// One tile in the points of its source page, origin top left.
struct SliceMeta {
  int index = 0;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const SliceMeta&, const SliceMeta&) = default;
};

// Cuts a huge page into tiles. Pure: tiles are rectangles of the source page, which the
// tile renderer draws straight from the source document (no copy of the page is made).
class PdfSliceHelper {
 public:
  static constexpr double kSliceHeightLimit = 3200;
  static constexpr double kSliceWidthLimit = 4000;

  // Height first, as the caller holds them.
  static PdfSlicePlan planSlicing(double height, double width);
  // Equal columns no wider than `maxTileWidth`; rows of `tileHeight` with a shorter last
  // one; row by row from the top, each row from the left.
  static std::vector<SliceMeta> sliceRects(QSizeF page, double tileHeight, double maxTileWidth);
};

// What the single-page editor rasterises for a page: tiled only for a one-page document
// whose page passes the slicing limits.
struct PdfPageRasterPlan {
  bool tiled = false;
  double tileDpi = 144;                    // tiles: the plan's dpi, kept within 8192 px a side
  std::vector<double> wholePageDpiSteps;   // whole page: 8192, 5120, 3072 px long side, 18..720 dpi
};
PdfPageRasterPlan planPageRaster(int pageCount, QSizeF page);

}  // namespace hz::pdf
