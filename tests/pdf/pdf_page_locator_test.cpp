// The page locator over mixed page sizes, a rotated page and a page without a size: where
// each page lies at a zoom and scroll, which are in view, and view positions in page points.
#include "pdf/core/pdf_page_locator.h"

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

// A4 portrait, A4 turned by 90 degrees, a small page, a page without a size; the widest
// (the turned one, 842 points) fills 421 pixels at zoom 1: half a pixel per point.
PdfPageLocator mixed() {
  PdfPageLocator l;
  l.setPageSizes({QSizeF(595, 842), rotatedPageSize(QSizeF(595, 842), 90), QSizeF(300, 400), QSizeF(0, 0)});
  l.setLayoutWidth(421);
  l.setViewport(QSizeF(842, 600));
  return l;
}

TEST(PdfPageLocator, RotationSwapsTheSidesOfQuarterTurnsOnly) {
  EXPECT_EQ(rotatedPageSize(QSizeF(595, 842), 90), QSizeF(842, 595));
  EXPECT_EQ(rotatedPageSize(QSizeF(595, 842), 270), QSizeF(842, 595));
  EXPECT_EQ(rotatedPageSize(QSizeF(595, 842), -90), QSizeF(842, 595));
  EXPECT_EQ(rotatedPageSize(QSizeF(595, 842), 180), QSizeF(595, 842));
}

TEST(PdfPageLocator, MixedPagesStandInOneCentredColumn) {
  PdfPageLocator l = mixed();
  const std::vector<QRectF> unit = l.layoutRectsAtUnitZoom();
  ASSERT_EQ(unit.size(), 4u);
  EXPECT_EQ(unit[0], QRectF(0, 0, 297.5, 421));
  EXPECT_EQ(unit[1], QRectF(0, 425, 421, 297.5));
  EXPECT_EQ(unit[2], QRectF(0, 726.5, 150, 200));
  // No size: 595 wide with the ratio 1.414.
  EXPECT_EQ(l.sizePtOf(3), QSizeF(595, 595 * 1.414));
  EXPECT_NEAR(unit[3].height(), 595 * 1.414 / 2, 1e-9);

  l.setZoom(2);
  l.setScroll(QPointF(0, 800));
  EXPECT_EQ(l.placementOf(1)->rect, QRectF(123.5, -800, 595, 842));
  EXPECT_EQ(l.placementOf(2)->rect, QRectF(0, 50, 842, 595));
  EXPECT_EQ(l.placementOf(3)->rect, QRectF(271, 653, 300, 400));
  EXPECT_DOUBLE_EQ(l.placementOf(3)->scale(), 1.0);
  EXPECT_FALSE(l.placementOf(0));
  EXPECT_FALSE(l.placementOf(5));
  EXPECT_EQ(l.contentSize().width(), 842);
}

TEST(PdfPageLocator, VisiblePagesAreThoseWithinTheViewAndItsExtent) {
  PdfPageLocator l = mixed();
  l.setZoom(2);
  auto pages = [&](double scrollY, double extent) {
    l.setScroll(QPointF(0, scrollY));
    std::vector<int> out;
    for (const PdfPagePlacement& p : l.visiblePlacements(extent)) out.push_back(p.pageNumber);
    return out;
  };
  EXPECT_EQ(pages(800, 120), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(pages(900, 120), (std::vector<int>{1, 2, 3}));  // page 1 ends 58 above the view
  EXPECT_EQ(pages(900, 0), (std::vector<int>{2, 3}));
  EXPECT_EQ(pages(1600, 0), (std::vector<int>{3, 4}));
  EXPECT_EQ(pages(1900, 0), (std::vector<int>{4}));  // page 3 ends 47 above the view
  EXPECT_EQ(pages(0, 0), (std::vector<int>{1}));
  EXPECT_EQ(pages(1e6, 120), (std::vector<int>{}));
}

TEST(PdfPageLocator, LocatesOnThePageUnderThePointOrTheNearestOne) {
  PdfPageLocator l = mixed();
  l.setZoom(2);
  l.setScroll(QPointF(0, 800));
  struct Case {
    QPointF view;
    int page;
    QPointF point;
  };
  const Case cases[] = {
      {{421, 100}, 2, {421, 50}},    // on the turned page
      {{421, 647}, 2, {421, 597}},   // in the gap, nearer the page above: below its bottom, not clamped
      {{421, 652}, 3, {150, -1}},    // in the gap, nearer the page below
      {{300, 653}, 3, {29, 0}},      // the top edge belongs to the page below
      {{100, 700}, 2, {100, 650}},   // beside page 3, nearer page 2's corner
      {{200, -500}, 1, {76.5, 300}},   // page 1, at a scale of 1 like the others
  };
  for (const Case& c : cases) {
    const auto hit = l.locate(c.view);
    ASSERT_TRUE(hit) << c.view.x() << "," << c.view.y();
    EXPECT_EQ(hit->placement.pageNumber, c.page) << c.view.x() << "," << c.view.y();
    EXPECT_NEAR(hit->point.x(), c.point.x(), 1e-9);
    EXPECT_NEAR(hit->point.y(), c.point.y(), 1e-9);
  }
}

TEST(PdfPageLocator, APagePointStaysOnItsPlaceAtEveryZoom) {
  PdfPageLocator l = mixed();
  const QPointF onPage(700, 300);  // on the turned page
  for (double zoom : {1.0, 1.7, 3.0, 10.0}) {
    l.setZoom(zoom);
    l.setScroll(QPointF(zoom * 100, l.scrollTopOf(2) - 37));
    const QPointF view = l.placementOf(2)->toOverlay(onPage);
    const auto hit = l.locate(view);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->placement.pageNumber, 2);
    EXPECT_NEAR(hit->point.x(), onPage.x(), 1e-9) << zoom;
    EXPECT_NEAR(hit->point.y(), onPage.y(), 1e-9) << zoom;
    EXPECT_NEAR(l.placementOf(2)->scale(), zoom * 0.5, 1e-12);
  }
}

TEST(PdfPageLocator, NothingIsAnsweredBeforeThePagesOrTheViewAreKnown) {
  PdfPageLocator l;
  l.setViewport(QSizeF(800, 600));
  EXPECT_TRUE(l.visiblePlacements().empty());
  EXPECT_FALSE(l.locate(QPointF(10, 10)));
  EXPECT_FALSE(l.placementOf(1));
  EXPECT_FALSE(l.viewSignature());
  EXPECT_TRUE(l.layoutRectsAtUnitZoom().empty());
  EXPECT_EQ(l.pageAtViewCentre(), 0);
  PdfPageLocator noView;
  noView.setPageSizes({QSizeF(595, 842)});
  EXPECT_TRUE(noView.visiblePlacements().empty());
  EXPECT_FALSE(noView.locate(QPointF(10, 10)));
}

TEST(PdfPageLocator, TheSignatureChangesWithScrollZoomAndLayout) {
  PdfPageLocator one;
  one.setPageSizes({QSizeF(595, 842)});
  one.setLayoutWidth(595);
  one.setViewport(QSizeF(595, 600));
  const auto sig = one.viewSignature();
  ASSERT_TRUE(sig);
  EXPECT_EQ(sig->last, sig->first);  // one page: the first again
  EXPECT_EQ(sig->pages, 1);

  PdfPageLocator l = mixed();
  const auto before = l.viewSignature();
  EXPECT_EQ(l.viewSignature(), before);
  l.setScroll(QPointF(0, 1));
  EXPECT_NE(l.viewSignature(), before);
  l.setScroll(QPointF());
  l.setZoom(1.5);
  EXPECT_NE(l.viewSignature(), before);
  l.setZoom(1);
  l.setLayoutWidth(500);
  EXPECT_NE(l.viewSignature(), before);
}

TEST(PdfPageLocator, ThePageAtTheViewsMiddleFollowsTheScroll) {
  PdfPageLocator l = mixed();
  l.setViewport(QSizeF(421, 100));
  EXPECT_EQ(l.pageAtViewCentre(), 1);
  l.setScroll(QPointF(0, l.scrollTopOf(3) - 50));
  EXPECT_EQ(l.pageAtViewCentre(), 3);
  l.setZoom(4);
  l.setScroll(QPointF(0, l.scrollTopOf(4)));
  EXPECT_EQ(l.pageAtViewCentre(), 4);
}

}  // namespace
}  // namespace hz::pdf
