/*
 * Plain arithmetic on sizes decides where a dropdown opens, which children of a row stay visible
 * and how far a title shrinks; no state is kept between calls. A single-choice menu is placed from
 * an estimated height, and rectFor later turns that placement into a rectangle once the natural
 * height is known.
 */
#include "kit/core/kit_layout.h"

#include <algorithm>
#include <cmath>

namespace hz::kit {

QRectF DropdownPlacement::rectFor(double naturalHeight) const {
  // An upward menu is measured from its bottom edge, so one shorter than its estimate still sits
  // next to the trigger.
  const double h = std::min(naturalHeight, maxHeight);
  const double top = upward ? anchorY - h : anchorY;
  return QRectF(left, top, width, h);
}

DropdownPlacement placeDropdown(const DropdownRequest& r) {
  DropdownPlacement p;
  const double W = r.overlay.width();
  const double H = r.overlay.height();
  const bool grid = r.gridColumns && *r.gridColumns > 0;

  if (grid) {
    p.width = *r.gridColumns * 36.0 + 12.0;
  } else {
    double w = r.matchButtonWidth ? r.trigger.width() : r.menuWidth;
    w = std::max(w, r.requiredWidth);
    p.width = std::min(w, W - 24);
  }

  // Twelve items in 5 columns take ceil(12 / 5) = 3 rows, so 120 high, in a menu 5 * 36 + 12 = 192
  // wide.
  double estimate = grid ? std::ceil(static_cast<double>(r.itemCount) / *r.gridColumns) * 36.0 + 12.0
                         : r.itemCount * r.itemHeight + 12.0;
  if (r.maxMenuHeight) estimate = std::min(estimate, *r.maxMenuHeight);
  p.estimatedHeight = estimate;

  const double below = H - r.trigger.bottom() - 16;
  const double above = r.trigger.top() - r.topSafeInset - 8;
  // Flips only when the estimate does not fit below and there is also more room above.
  p.upward = estimate > below && above > below;
  p.maxHeight = std::max(p.upward ? above : below, 60.0);
  if (r.maxMenuHeight) p.maxHeight = std::min(p.maxHeight, estimate);
  p.anchorY = p.upward ? r.trigger.top() - 6 : r.trigger.bottom() + 6;

  if (r.matchButtonWidth && !grid) {
    p.left = r.trigger.left();
    return p;
  }
  // The outer max keeps limit from falling under 12, because std::clamp needs a lower bound that
  // is not above the upper one.
  const double limit = std::max(12.0, W - p.width - 12);
  const bool wantsRight = r.trigger.center().x() > W / 2 || r.trigger.left() + p.width > W - 16;
  const bool roomRight = r.trigger.right() >= p.width + 12 || W - r.trigger.right() >= 12;
  if (wantsRight && roomRight) {
    const double toRightEdge = std::clamp(W - r.trigger.right(), 12.0, limit);
    p.left = W - toRightEdge - p.width;
  } else {
    p.left = std::clamp(r.trigger.left(), 12.0, limit);
  }
  return p;
}

MultiDropdownPlacement placeMultiDropdown(const QRectF& trigger, const QSizeF& overlay, int itemCount) {
  MultiDropdownPlacement p;
  p.estimatedHeight = itemCount * 48.0 + 52.0;
  p.upward = trigger.bottom() + p.estimatedHeight > overlay.height() - 20;
  p.anchorY = p.upward ? trigger.top() - 8 : trigger.bottom() + 8;
  if (trigger.left() + p.width > overlay.width() - 16) {
    p.left = std::min(trigger.right(), overlay.width() - 16) - p.width;
  } else {
    p.left = std::max(trigger.left(), 16.0);
  }
  return p;
}

FitRowLayout layoutFitOrHideRow(const std::vector<QSizeF>& sizes, double maxWidth, double spacing) {
  FitRowLayout out;
  out.visible.assign(sizes.size(), false);
  out.offsets.assign(sizes.size(), QPointF());
  double used = 0, height = 0;
  bool hidden = false;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const double x = used == 0 ? 0 : used + spacing;
    if (hidden) continue;
    // Widths 50, 60 and 40 with spacing 8 and maxWidth 120: the second child ends at 118 and
    // stays, the third would start at 126 and hides.
    if (x + sizes[i].width() > maxWidth) {
      hidden = true;
      continue;
    }
    out.visible[i] = true;
    out.offsets[i] = QPointF(x, 0);
    height = std::max(height, sizes[i].height());
    used = x + sizes[i].width();
  }
  // Centring needs a second pass, as the row height is known only after the last visible child.
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (out.visible[i]) out.offsets[i].setY((height - sizes[i].height()) / 2);
  }
  out.size = QSizeF(used, height);
  return out;
}

double adaptiveTitleFontSize(double base, double minScale, const std::function<bool(double)>& fitsOnOneLine) {
  const double floor = base * minScale;
  double s = base;
  // With base 20 and minScale 0.9 it tests 20, 19.5, 19 and 18.5, then returns 18.
  while (s > floor) {
    if (fitsOnOneLine(s)) break;
    s = std::clamp(s - 0.5, floor, base);
  }
  return s;
}

}  // namespace hz::kit
