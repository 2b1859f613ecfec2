// Page slicing: the plan's thresholds and description, the tile rectangles of pages around
// the limits, and what the single-page editor rasterises for a page.
#include "pdf/core/pdf_page_slicing.h"

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

// One page size in points with the slice flag and resolution expected for it. Tile height and
// width limit are the same for each row, so the loop checks them as constants.
struct PlanCase {
  double width, height;
  bool sliced;
  double dpi;
};

TEST(PdfSlicePlanTest, SlicesOnlyPastEitherLimit) {
  const PlanCase cases[] = {
      {4000, 3200, false, 120}, {4000.5, 100, true, 144}, {4001, 3200, true, 144},
      {1000, 3201, true, 144},  {100, 100, false, 120},   {3999, 3199, false, 120},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    // The height goes first here, while the rows list the width first. Swapped, the 4000x3200 row
    // would count as 4000 high, be past the 3200 limit and fail.
    const PdfSlicePlan plan = PdfSliceHelper::planSlicing(c.height, c.width);
    EXPECT_EQ(plan.needsSlicing, c.sliced);
    EXPECT_EQ(plan.dpi, c.dpi);
    EXPECT_EQ(plan.tileHeight, 2000);
    EXPECT_EQ(plan.maxTileWidth, 4000);
  }
  // The size in the description is cut to whole points: 5000.9 reads 5000, where rounding would
  // give 5001.
  EXPECT_EQ(PdfSliceHelper::planSlicing(300, 5000.9).description, QStringLiteral("物理超大长卷 (5000x300pt)"));
  EXPECT_EQ(PdfSliceHelper::planSlicing(10, 10).description, QStringLiteral("常规尺寸文档，整图超清光栅化（无缝无切痕）"));
}

// The expected grid of one page. The number of rows is the length of rowHeights, and the columns
// of a page share one width.
struct SliceCase {
  double width, height;
  int columns;
  double columnWidth;
  std::vector<double> rowHeights;
};

TEST(PdfSliceRectsTest, EqualColumnsAndRowsWithAShorterLastOne) {
  // Columns are as few as fit under 4000 and then made equal: 8001 needs three of 2667, not two of
  // 4000 and a sliver. Rows are full 2000s with the rest last, as 3201 gives 2000 and 1201.
  const SliceCase cases[] = {
      {4000.5, 100, 2, 2000.25, {100}},
      {1000, 3201, 1, 1000, {2000, 1201}},
      {12000, 5000, 3, 4000, {2000, 2000, 1000}},
      {8001, 1000, 3, 2667, {1000}},
      {4500, 2000, 2, 2250, {2000}},
      {1000, 9000, 1, 1000, {2000, 2000, 2000, 2000, 1000}},
      {1000, 60000, 1, 1000, std::vector<double>(30, 2000)},
  };
  for (const SliceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const auto tiles = PdfSliceHelper::sliceRects({c.width, c.height}, 2000, 4000);
    // The count must hold before the loops index into the tiles.
    ASSERT_EQ(tiles.size(), c.rowHeights.size() * c.columns);
    double y = 0;
    for (size_t r = 0; r < c.rowHeights.size(); ++r) {
      for (int col = 0; col < c.columns; ++col) {
        // Tiles run row by row, left to right, and their index follows that order.
        const SliceMeta& t = tiles[r * c.columns + col];
        EXPECT_EQ(t.index, static_cast<int>(r * c.columns + col));
        EXPECT_NEAR(t.x, col * c.columnWidth, 1e-6);
        EXPECT_NEAR(t.y, y, 1e-9);
        EXPECT_NEAR(t.width, c.columnWidth, 1e-6);
        EXPECT_NEAR(t.height, c.rowHeights[r], 1e-9);
      }
      y += c.rowHeights[r];
    }
    // Together they cover the page exactly.
    double area = 0;
    for (const SliceMeta& t : tiles) area += t.width * t.height;
    EXPECT_NEAR(area, c.width * c.height, 1e-3);
  }
  EXPECT_EQ(PdfSliceHelper::sliceRects({1000, 3201}, 2000, 4000),
            (std::vector<SliceMeta>{{0, 0, 0, 1000, 2000}, {1, 0, 2000, 1000, 1201}}));
  // A page without width yields no tiles at all.
  EXPECT_TRUE(PdfSliceHelper::sliceRects({0, 100}, 2000, 4000).empty());
}

struct RasterCase {
  int pages;
  double width, height;
  bool tiled;
  double firstDpi;
};

TEST(PdfPageRasterPlanTest, TilesOnlyOneHugePageAndClampsWholePageDpi) {
  // The first resolution is 8192 pixels over the long side, held between 18 and 720 dpi. A side of
  // 842 gives about 700; 400 would give 1474 and is cut to 720; 60000 would give 9.8 and is raised
  // to 18.
  const RasterCase cases[] = {
      {1, 4000, 3200, false, 8192.0 / 4000 * 72},
      {1, 4001, 3200, true, 8192.0 / 4001 * 72},
      {2, 1000, 20000, false, 8192.0 / 20000 * 72},
      {1, 595, 842, false, 8192.0 / 842 * 72},
      {1, 100, 100, false, 720},
      {1, 300, 400, false, 720},
      {1, 1000, 60000, true, 18},
  };
  for (const RasterCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages " << c.width << "x" << c.height);
    const PdfPageRasterPlan plan = planPageRaster(c.pages, {c.width, c.height});
    EXPECT_EQ(plan.tiled, c.tiled);
    ASSERT_EQ(plan.wholePageDpiSteps.size(), 3u);
    EXPECT_NEAR(plan.wholePageDpiSteps[0], c.firstDpi, 1e-6);
    if (c.tiled) EXPECT_EQ(plan.tileDpi, 144);
  }
  // A 60000-point long side stays at the 18 dpi floor in every fall-back step.
  for (double dpi : planPageRaster(1, {1000, 60000}).wholePageDpiSteps) EXPECT_EQ(dpi, 18);
}

}  // namespace
}  // namespace hz::pdf
