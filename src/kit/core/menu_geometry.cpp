/*
 * Computes positions and sizes for popup panels and toolbars from plain numbers, keeping no state
 * between calls. For a menu, menuRowHeight comes first; its result has to go into both
 * menuEstimatedHeight and menuItemTop, or panel height and entry offsets disagree. The height then
 * feeds placeContextMenu, whose rect together with an entry's offset feeds placeSubmenu. The other
 * placements stand alone and follow one pattern: take the preferred side, switch to the opposite
 * one when room runs out, then push the result back inside the margins.
 */
#include "kit/core/menu_geometry.h"

#include <algorithm>
#include <cmath>

namespace hz::kit {

using M = ContextMenuMetrics;

double menuEstimatedHeight(const std::vector<bool>& isDivider, double rowHeight) {
  double h = 2 * M::kPadding;
  for (bool d : isDivider) h += d ? M::kDividerHeight : rowHeight;
  return h;
}

// An index beyond the last entry stops at the end of the list and gives the bottom of the last
// entry.
double menuItemTop(const std::vector<bool>& isDivider, int index, double rowHeight) {
  double top = M::kPadding;
  for (int i = 0; i < index && i < static_cast<int>(isDivider.size()); ++i) {
    top += isDivider[static_cast<std::size_t>(i)] ? M::kDividerHeight : rowHeight;
  }
  return top;
}

// Shares the room left after padding and dividers among the rows, rounded down so the sum cannot
// exceed it. With 20 rows and 2 dividers in a window 600 high, room is 576 and (576 - 12 - 18) /
// 20 gives 27. At 400 high the share is 17, raised to 24, so that panel has to scroll.
double menuRowHeight(const std::vector<bool>& isDivider, double windowHeight) {
  const double room = windowHeight - 2 * M::kMargin;
  if (menuEstimatedHeight(isDivider) <= room) return M::kRowHeight;
  const auto rows = static_cast<double>(std::count(isDivider.begin(), isDivider.end(), false));
  // A list of dividers alone has no row to shrink, and the division below needs at least one.
  if (rows <= 0) return M::kRowHeight;
  const double dividers = static_cast<double>(isDivider.size()) - rows;
  const double fit = std::floor((room - 2 * M::kPadding - dividers * M::kDividerHeight) / rows);
  return std::clamp(fit, M::kCompactRowHeight, M::kRowHeight);
}

namespace {
// The top margin is applied last, so a panel higher than the window starts at 12 and heightLimit
// cuts its bottom.
double clampTop(double top, double height, double windowHeight) {
  if (top + height > windowHeight - M::kMargin) top = windowHeight - height - M::kMargin;
  return std::max(top, M::kMargin);
}
double heightLimit(double estimated, double windowHeight) {
  return std::max(0.0, std::min(estimated, windowHeight - 2 * M::kMargin));
}
}  // namespace

MenuPanelPlacement placeContextMenu(QPointF pointer, QSizeF window, double estimatedHeight, double width) {
  const double W = window.width(), H = window.height();
  MenuPanelPlacement out;
  double left = pointer.x() + M::kPointerOffset;
  // With the pointer at 900 in a window 1000 wide, 902 + 212 passes 988, so the panel goes to 900
  // - 212 - 2 = 686.
  if (left + width > W - M::kMargin) {
    left = pointer.x() - width - M::kPointerOffset;
    out.opensLeft = true;
  }
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires; in a narrow window the left margin wins.
  left = std::clamp(left, M::kMargin, std::max(M::kMargin, W - width - M::kMargin));
  const double top = clampTop(pointer.y() + M::kPointerOffset, estimatedHeight, H);
  out.contentHeight = estimatedHeight;
  out.rect = QRectF(left, top, width, heightLimit(estimatedHeight, H));
  out.scalesFromBottom = pointer.y() > top + estimatedHeight / 2;
  return out;
}

MenuPanelPlacement placeSubmenu(const QRectF& parent, double itemTop, QSizeF window, double estimatedHeight,
                                double width) {
  const double W = window.width(), H = window.height();
  MenuPanelPlacement out;
  double left = parent.left() + parent.width() - M::kOverlap;
  // Either side overlaps the parent by 4, so the pointer crosses no gap between the panels.
  if (left + width > W - M::kMargin) left = parent.left() - width + M::kOverlap;
  left = std::clamp(left, M::kMargin, std::max(M::kMargin, W - width - M::kMargin));
  const double top = clampTop(parent.top() + itemTop - M::kOverlap, estimatedHeight, H);
  out.contentHeight = estimatedHeight;
  out.rect = QRectF(left, top, width, heightLimit(estimatedHeight, H));
  return out;
}

// When above, the bottom edge stays fixed and a shorter list loses height at its top, so it
// remains next to the box.
QRectF DropdownListPlacement::rectFor(double height, QSizeF window) const {
  const double h = std::min(height, maxHeight);
  if (below) return QRectF(left, top, width, h);
  return QRectF(left, window.height() - bottomOffset - h, width, h);
}

DropdownListPlacement placeToolbarDropdownList(const QRectF& box, std::optional<double> width, int entryCount,
                                               QSizeF window, double topInset) {
  const double W = window.width(), H = window.height();
  DropdownListPlacement out;
  out.width = width.value_or(box.width());
  out.compact = out.width < 65;
  // Five entries give 162; from eight on the cap of 240 holds.
  out.estimatedHeight = std::min(entryCount * 30.0 + 12, 240.0);
  const double spaceBelow = H - (box.top() + box.height()) - 16;
  const double spaceAbove = box.top() - topInset - 8;
  // Below wins whenever the list fits there, even if there is more room above. The 60 keeps a list
  // usable in a tight spot, though a shorter estimate still limits it.
  if (out.estimatedHeight <= spaceBelow || spaceAbove <= spaceBelow) {
    out.below = true;
    out.top = box.top() + box.height() + 6;
    out.maxHeight = std::min(out.estimatedHeight, std::max(spaceBelow, 60.0));
  } else {
    out.below = false;
    out.bottomOffset = H - box.top() + 6;
    out.maxHeight = std::min(out.estimatedHeight, std::max(spaceAbove, 60.0));
  }
  double left = box.left();
  if (left + out.width > W - 8) left = W - out.width - 8;
  out.left = std::max(left, 8.0);
  return out;
}

ColorPanelPlacement placeColorDropdown(QPointF anchor, QSizeF screen) {
  const double W = screen.width(), H = screen.height();
  const double w = kColorPanelSize.width(), h = kColorPanelSize.height();
  double left = anchor.x() - w / 2;
  if (left < 16) left = 16;
  if (left + w > W - 16) left = W - w - 16;
  ColorPanelPlacement out;
  double top = anchor.y() + 8;
  if (top + h > H - 20) {
    top = anchor.y() - h - 8;
    out.opensUp = true;
    if (top < 16) top = 16;
  }
  out.topLeft = QPointF(left, top);
  return out;
}

namespace {
// The minimum is applied after the maximum, so a toolbar larger than the canvas keeps its left and
// top edges in view.
QPointF clampToolbar(QPointF p, QSizeF toolbar, QSizeF canvas) {
  double left = p.x(), top = p.y();
  left = std::min(left, canvas.width() - toolbar.width() - 8);
  left = std::max(left, 8.0);
  top = std::min(top, canvas.height() - toolbar.height() - 16);
  top = std::max(top, 10.0);
  return {left, top};
}
}  // namespace

QPointF placeFloatingTextToolbar(QPointF anchor, double lineHeight, QSizeF toolbar, QSizeF canvas) {
  const double left = anchor.x() - toolbar.width() / 2;
  double top = anchor.y() - toolbar.height() - 10;
  // With the anchor at 50 and a toolbar 76 high, the top would be -36, so it moves under the first
  // line instead.
  if (top < 10) top = anchor.y() + lineHeight + 10;
  return clampToolbar({left, top}, toolbar, canvas);
}

QPointF placeFloatingTextToolbarOverCard(const QRectF& cardRect, QSizeF toolbar, QSizeF canvas) {
  const double left = cardRect.center().x() - toolbar.width() / 2;
  double top = cardRect.top() - toolbar.height() - 12;
  if (top < 10) top = cardRect.bottom() + 12;
  return clampToolbar({left, top}, toolbar, canvas);
}

bool floatingToolbarMoved(QPointF from, QPointF to) {
  return std::fabs(from.x() - to.x()) > 0.5 || std::fabs(from.y() - to.y()) > 0.5;
}

}  // namespace hz::kit
