// Any page size as the page editor's planner sees it (two doubles and a page count): its plan
// and its tiles stay within their limits and cover the page once. The reader's own tile plan
// (being rewritten beside this work) is not covered here: this drives today's planner,
// pdf/core/pdf_page_slicing.h.
#include "pdf/core/pdf_page_slicing.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 * sizeof(double) + 1) return 0;
  double height = 0, width = 0;
  std::memcpy(&height, data, sizeof height);
  std::memcpy(&width, data + sizeof height, sizeof width);
  const int pageCount = data[2 * sizeof(double)] % 4;
  const hz::pdf::PdfSlicePlan plan = hz::pdf::PdfSliceHelper::planSlicing(height, width);
  if (plan.needsSlicing) {
    if (!(plan.tileHeight > 0) || !(plan.maxTileWidth > 0)) std::abort();
    // The tiles of a page of that size, when it is one a page can be: no more than the page's
    // area allows, each within the plan's limits and inside the page.
    if (std::isfinite(height) && std::isfinite(width) && height > 0 && width > 0 && height < 1e7 && width < 1e7) {
      const std::vector<hz::pdf::SliceMeta> tiles =
          hz::pdf::PdfSliceHelper::sliceRects(QSizeF(width, height), plan.tileHeight, plan.maxTileWidth);
      double area = 0;
      for (const hz::pdf::SliceMeta& t : tiles) {
        if (t.width > plan.maxTileWidth + 1e-6 || t.height > plan.tileHeight + 1e-6) std::abort();
        if (t.x < -1e-6 || t.y < -1e-6 || t.x + t.width > width + 1e-3 || t.y + t.height > height + 1e-3) std::abort();
        area += t.width * t.height;
      }
      if (!tiles.empty() && std::abs(area - width * height) > 1e-3 * width * height + 1) std::abort();
    }
  }
  const hz::pdf::PdfPageRasterPlan raster = hz::pdf::planPageRaster(pageCount, QSizeF(width, height));
  if (raster.tiled && !(raster.tileDpi > 0)) std::abort();
  for (const double dpi : raster.wholePageDpiSteps)
    if (!(dpi > 0) || dpi > 720) std::abort();
  return 0;
}
