/*
 * Decides whether a page is rasterised in tiles or whole, and at which resolutions. planPageRaster
 * asks the helper whether the page exceeds the limits, cuts it into tiles to find their longest
 * side and derives the tile dpi from that. The whole-page steps are worked out in either case.
 */
#include "pdf/core/pdf_page_slicing.h"


#include <algorithm>
#include <cmath>

namespace hz::pdf {

PdfSlicePlan PdfSliceHelper::planSlicing(double height, double width) {
  // The limits themselves still pass as regular: 3200 high and 4000 wide is not sliced.
  if (height > kSliceHeightLimit || width > kSliceWidthLimit) {
    PdfSlicePlan plan;
    plan.needsSlicing = true;
    plan.dpi = 144;
    plan.description = QStringLiteral("物理超大长卷 (%1x%2pt)")
                           .arg(static_cast<qint64>(std::trunc(width)))
                           .arg(static_cast<qint64>(std::trunc(height)));
    return plan;
  }
  static const PdfSlicePlan regular{false, 4000, 2000, 120, QStringLiteral("常规尺寸文档，整图超清光栅化（无缝无切痕）")};
  return regular;
}

std::vector<SliceMeta> PdfSliceHelper::sliceRects(QSizeF page, double tileHeight, double maxTileWidth) {
  std::vector<SliceMeta> out;
  const double w = page.width();
  const double h = page.height();
  if (!(w > 0) || !(h > 0) || !(tileHeight > 0) || !(maxTileWidth > 0)) return out;
  // A width of 9000 with a maximum of 4000 gives three columns of 3000.
  const int columns = std::max(1, static_cast<int>(std::ceil(w / maxTileWidth)));
  const double cw = w / columns;
  for (double y = 0; y < h; y += tileHeight) {
    const double rh = y + tileHeight > h ? h - y : tileHeight;
    for (int i = 0; i < columns; ++i) {
      const double x = i * cw;
      const double tw = x + cw > w ? w - x : cw;  // absorbs rounding only
      out.push_back({static_cast<int>(out.size()), x, y, tw, rh});
    }
  }
  return out;
}

PdfPageRasterPlan planPageRaster(int pageCount, QSizeF page) {
  PdfPageRasterPlan plan;
  const double w = page.width();
  const double h = page.height();
  plan.tiled = pageCount == 1 && PdfSliceHelper::planSlicing(h, w).needsSlicing;
  if (plan.tiled) {
    const auto tiles = PdfSliceHelper::sliceRects(page, 2000, 4000);
    double longest = 0;
    for (const SliceMeta& t : tiles) longest = std::max({longest, t.width, t.height});
    // A page with a zero side yields no tiles, and the division below needs a positive length.
    if (!(longest > 0)) longest = 2000;
    double dpi = 144;
    // dpi / 72 is pixels per point: a tile side of 4000 points at 144 dpi takes 8000 pixels.
    if (dpi / 72 * longest > 8192) dpi = 8192 / longest * 72;
    plan.tileDpi = std::clamp(dpi, 36.0, 1440.0);
  }
  const double s = std::max(w, h);
  if (s > 0) {
    // A long side of 1024 points gives 576, 360 and 216 dpi.
    for (const double target : {8192.0, 5120.0, 3072.0}) plan.wholePageDpiSteps.push_back(std::clamp(target / s * 72, 18.0, 720.0));
  }
  return plan;
}

}  // namespace hz::pdf
