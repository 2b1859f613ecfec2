#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <vector>

namespace hz::kit {

// --- Single-choice dropdown placement (window overlay coordinates) ---
struct DropdownRequest {
  QRectF trigger;              // the trigger in the overlay
  QSizeF overlay;              // the overlay (window) size
  double topSafeInset = 0;
  int itemCount = 0;
  double menuWidth = 160;
  double itemHeight = 32;
  bool matchButtonWidth = false;
  std::optional<double> maxMenuHeight;
  std::optional<int> gridColumns;
  double requiredWidth = 0;    // 36 + widest label (+20 with icon) + 14; ignored for grids
};

struct DropdownPlacement {
  double width = 0;
  double left = 0;
  bool upward = false;
  double estimatedHeight = 0;
  double maxHeight = 0;
  // Downward: the menu's top edge; upward: its bottom edge.
  double anchorY = 0;
  // The menu's rectangle for a natural height (at most maxHeight).
  QRectF rectFor(double naturalHeight) const;
};

DropdownPlacement placeDropdown(const DropdownRequest& r);

// --- Multiple-choice dropdown placement ---
struct MultiDropdownPlacement {
  double width = 220;
  double left = 0;
  bool upward = false;
  double anchorY = 0;  // top edge (downward) or bottom edge (upward)
  double estimatedHeight = 0;
};

MultiDropdownPlacement placeMultiDropdown(const QRectF& trigger, const QSizeF& overlay, int itemCount);

// --- A row that hides what does not fit ---
struct FitRowLayout {
  std::vector<bool> visible;
  std::vector<QPointF> offsets;
  QSizeF size;  // (used width, row height), before the caller's constraints
};

// Children keep their order; from the first child that would pass maxWidth on, all hide.
FitRowLayout layoutFitOrHideRow(const std::vector<QSizeF>& childSizes, double maxWidth, double spacing);

// --- Title text that shrinks before it wraps ---
// Font size for the title at a width: from `base` down in steps of 0.5 to base × minScale
// until `fitsOnOneLine(size)` holds (the floor is taken without a test).
double adaptiveTitleFontSize(double base, double minScale, const std::function<bool(double)>& fitsOnOneLine);

}  // namespace hz::kit
