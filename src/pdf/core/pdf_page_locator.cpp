/*
 * Lays the pages out in one centred column and converts between view pixels and page points. Page
 * sizes and layout width feed relayout, which caches the page tops and the scale factor at zoom 1.
 * Zoom and scroll are applied only when a placement is asked for, so changing them needs no new
 * layout. The visible range, hit testing and the view signature all build on that one placement
 * calculation.
 */
#include "pdf/core/pdf_page_locator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hz::pdf {

QSizeF rotatedPageSize(QSizeF mediaSize, int rotationDegrees) {
  // Brings negative angles into 0..359 first: -90 becomes 270, quarter 3, so the sides swap.
  const int quarter = ((rotationDegrees % 360) + 360) % 360 / 90;
  return quarter % 2 == 1 ? mediaSize.transposed() : mediaSize;
}

QPointF PdfPagePlacement::toPage(QPointF view) const {
  const double s = scale();
  // Written as a negation so that NaN is caught along with zero and negative scales before the
  // division.
  if (!(s > 0)) return {0, 0};
  return (view - rect.topLeft()) / s;
}

QString PdfPagePlacement::toString() const {
  auto n = [](double v) { return QString::number(v, 'f', 1); };
  return QStringLiteral("PdfPagePlacement(#%1, Rect.fromLTRB(%2, %3, %4, %5), Size(%6, %7))")
      .arg(pageNumber)
      .arg(n(rect.left()), n(rect.top()), n(rect.right()), n(rect.bottom()), n(sizePt.width()), n(sizePt.height()));
}

void PdfPageLocator::setPageSizes(std::vector<QSizeF> sizes) {
  sizes_ = std::move(sizes);
  relayout();
}

void PdfPageLocator::setViewport(QSizeF viewport) { viewport_ = viewport; }

void PdfPageLocator::setLayoutWidth(double width) {
  if (width == layoutWidth_) return;
  layoutWidth_ = width;
  relayout();
}

// Zero, negative and NaN zooms become 1, so pageAtViewCentre can divide by the zoom.
void PdfPageLocator::setZoom(double zoom) { zoom_ = zoom > 0 ? zoom : 1; }
void PdfPageLocator::setScroll(QPointF offset) { scroll_ = offset; }

// The index is not checked here. One side that is not positive replaces both: 0 x 800 becomes 595
// x 841.33.
QSizeF PdfPageLocator::sizePtOf(int index) const {
  const QSizeF s = sizes_[static_cast<size_t>(index)];
  if (s.width() > 0 && s.height() > 0) return s;
  return {kFallbackWidth, kFallbackWidth * kFallbackRatio};
}

// Has to run after a change of the sizes or the layout width. The widest page comes first because
// the tops need the factor: pages of 600 x 800 and 300 x 400 in a width of 1200 give factor 2 and
// tops 0 and 1604. The gap is not multiplied by the factor.
void PdfPageLocator::relayout() {
  tops_.clear();
  maxWidthPt_ = 0;
  for (int i = 0; i < pageCount(); ++i) maxWidthPt_ = std::max(maxWidthPt_, sizePtOf(i).width());
  factor_ = layoutWidth_ > 0 && maxWidthPt_ > 0 ? layoutWidth_ / maxWidthPt_ : 1.0;
  double top = 0;
  for (int i = 0; i < pageCount(); ++i) {
    tops_.push_back(top);
    top += sizePtOf(i).height() * factor_ + kGap;
  }
}

QSizeF PdfPageLocator::contentSize() const {
  if (sizes_.empty()) return {};
  const double width = std::max(layoutWidth_, maxWidthPt_ * factor_);
  // No gap follows the last page, so its own height is added to its top.
  const double height = tops_.back() + sizePtOf(pageCount() - 1).height() * factor_;
  return QSizeF(width, height) * zoom_;
}

PdfPagePlacement PdfPageLocator::placementAt(int index) const {
  const QSizeF size = sizePtOf(index);
  const double w = size.width() * factor_, h = size.height() * factor_;
  const double columnWidth = std::max(layoutWidth_, maxWidthPt_ * factor_);
  // With a column of 1200 and factor 2, a page 300 points wide is 600 across and starts at 300.
  const double x = (columnWidth - w) / 2;
  const QRectF rect(x * zoom_ - scroll_.x(), tops_[static_cast<size_t>(index)] * zoom_ - scroll_.y(), w * zoom_,
                    h * zoom_);
  return {index + 1, rect, size};
}

std::vector<PdfPagePlacement> PdfPageLocator::visiblePlacements(double cacheExtent) const {
  std::vector<PdfPagePlacement> out;
  if (sizes_.empty() || !(viewport_.height() > 0) || !(viewport_.width() > 0)) return out;
  const double top = -cacheExtent, bottom = viewport_.height() + cacheExtent;
  int low = 0, high = pageCount() - 1;
  // Finds the first page whose bottom reaches the upper bound; this works because bottoms grow
  // with the index. If no page reaches it, the search ends on the last page, so the loop below
  // tests the bottom again.
  while (low < high) {
    const int mid = (low + high) / 2;
    if (placementAt(mid).rect.bottom() >= top) high = mid;
    else low = mid + 1;
  }
  for (int i = low; i < pageCount(); ++i) {
    PdfPagePlacement p = placementAt(i);
    if (p.rect.top() > bottom) break;
    if (p.rect.bottom() >= top) out.push_back(std::move(p));
  }
  return out;
}

std::optional<PdfPagePlacement> PdfPageLocator::placementOf(int pageNumber) const {
  if (pageNumber < 1 || pageNumber > pageCount() || !(viewport_.height() > 0) || !(viewport_.width() > 0))
    return std::nullopt;
  return placementAt(pageNumber - 1);
}

std::optional<PdfPagePoint> PdfPageLocator::locate(QPointF p) const {
  // The margin of 4000 pixels lets a point outside the view still find a page near it.
  const std::vector<PdfPagePlacement> pages = visiblePlacements(4000);
  if (pages.empty()) return std::nullopt;
  const PdfPagePlacement* best = nullptr;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const PdfPagePlacement& page : pages) {
    const QRectF& r = page.rect;
    if (r.left() <= p.x() && p.x() < r.right() && r.top() <= p.y() && p.y() < r.bottom()) {
      best = &page;
      break;
    }
    const double dx = std::max({r.left() - p.x(), p.x() - r.right(), 0.0});
    const double dy = std::max({r.top() - p.y(), p.y() - r.bottom(), 0.0});
    // Squared distances are enough for comparing. With the strict comparison below, a tie goes to
    // the earlier page.
    const double d = dx * dx + dy * dy;
    if (d < bestDistance) {
      bestDistance = d;
      best = &page;
    }
  }
  return PdfPagePoint{*best, best->toPage(p)};
}

std::vector<QRectF> PdfPageLocator::layoutRectsAtUnitZoom() const {
  std::vector<QRectF> out;
  out.reserve(sizes_.size());
  for (int i = 0; i < pageCount(); ++i) {
    const QSizeF size = sizePtOf(i) * factor_;
    out.emplace_back(0, tops_[static_cast<size_t>(i)], size.width(), size.height());
  }
  return out;
}

std::optional<PdfViewSignature> PdfPageLocator::viewSignature() const {
  const auto first = placementOf(1);
  if (!first) return std::nullopt;
  // placementOf(1) has already established that there are pages and a viewport, so the last index
  // is valid.
  return PdfViewSignature{first->rect, placementAt(pageCount() - 1).rect, pageCount()};
}

double PdfPageLocator::scrollTopOf(int pageNumber) const {
  if (pageNumber < 1 || pageNumber > pageCount()) return 0;
  return tops_[static_cast<size_t>(pageNumber - 1)] * zoom_;
}

int PdfPageLocator::pageAtViewCentre() const {
  if (sizes_.empty()) return 0;
  const double y = (scroll_.y() + viewport_.height() / 2) / zoom_;
  // The last page whose top is not below the middle; a middle in a gap belongs to the page above.
  const auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
  if (it == tops_.begin()) return 1;
  return static_cast<int>(it - tops_.begin());
}

}  // namespace hz::pdf
