#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace hz::pdf {

// A page's size in points with its rotation applied: 90 and 270 degrees swap the sides.
QSizeF rotatedPageSize(QSizeF mediaSize, int rotationDegrees);

// Where one page lies in the view (logical pixels) and its size in points.
struct PdfPagePlacement {
  int pageNumber = 0;  // 1-based
  QRectF rect;
  QSizeF sizePt;

  // Logical pixels per page point.
  double scale() const { return sizePt.width() > 0 ? rect.width() / sizePt.width() : 1.0; }
  QPointF toPage(QPointF view) const;
  QPointF toOverlay(QPointF page) const { return rect.topLeft() + page * scale(); }
  QString toString() const;
  friend bool operator==(const PdfPagePlacement&, const PdfPagePlacement&) = default;
};

struct PdfPagePoint {
  PdfPagePlacement placement;
  QPointF point;  // page points, not clamped into the page
};

// What changes when the view scrolls, zooms or lays its pages out again.
struct PdfViewSignature {
  QRectF first;
  std::optional<QRectF> last;
  int pages = 0;
  friend bool operator==(const PdfViewSignature&, const PdfViewSignature&) = default;
};

// The continuous reader's page layout and the mapping between view coordinates and page
// points. At zoom 1 the pages stand one below the other, gaps of 4 between them, scaled by
// one factor so that the widest page fills the layout width, each centred; the view shows
// that column scaled by the zoom and moved by the scroll offset.
class PdfPageLocator {
 public:
  static constexpr double kGap = 4;
  static constexpr double kFallbackWidth = 595;
  static constexpr double kFallbackRatio = 1.414;

  // One size per page (rotation applied); a size that is not positive is measured as
  // 595 wide with the ratio 1.414.
  void setPageSizes(std::vector<QSizeF> sizes);
  // The width the column fills at zoom 1 (the view's width) and the view's size.
  void setViewport(QSizeF viewport);
  void setLayoutWidth(double width);
  void setZoom(double zoom);
  void setScroll(QPointF offset);

  int pageCount() const { return static_cast<int>(sizes_.size()); }
  double zoom() const { return zoom_; }
  QPointF scroll() const { return scroll_; }
  QSizeF viewport() const { return viewport_; }
  double layoutWidth() const { return layoutWidth_; }
  // The whole column at the current zoom.
  QSizeF contentSize() const;
  // The stored size of a page, or the fallback (index 0-based).
  QSizeF sizePtOf(int index) const;

  // The placements of the pages within the view's height extended by `cacheExtent` above
  // and below, in page order; empty before the pages are known.
  std::vector<PdfPagePlacement> visiblePlacements(double cacheExtent = 120) const;
  std::optional<PdfPagePlacement> placementOf(int pageNumber) const;
  // The page under a view position, or the nearest one, and the position in its points.
  std::optional<PdfPagePoint> locate(QPointF view) const;
  // The column at zoom 1 with every page from x 0 (the layout the oldest annotations were
  // stored in).
  std::vector<QRectF> layoutRectsAtUnitZoom() const;
  std::optional<PdfViewSignature> viewSignature() const;

  // The scroll offset that brings the top of a page to the top of the view.
  double scrollTopOf(int pageNumber) const;
  // The page whose area holds the view's vertical middle, or the nearest (1-based; 0 before
  // the pages are known).
  int pageAtViewCentre() const;

 private:
  void relayout();
  PdfPagePlacement placementAt(int index) const;

  std::vector<QSizeF> sizes_;
  std::vector<double> tops_;  // unit-zoom top of every page
  double factor_ = 1;         // layout pixels per point at zoom 1
  double maxWidthPt_ = 0;
  double layoutWidth_ = 0;
  QSizeF viewport_;
  double zoom_ = 1;
  QPointF scroll_;
};

}  // namespace hz::pdf
