#pragma once

// Where the editor's floating controls go: the context menu's panels, the toolbar
// drop-down's list, the colour panel and the floating text toolbar, all kept inside the
// window or canvas. Pure geometry in logical pixels.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace hz::kit {

struct ContextMenuMetrics {
  static constexpr double kTopWidth = 212;
  static constexpr double kSubWidth = 210;
  static constexpr double kRowHeight = 32;
  static constexpr double kCompactRowHeight = 24;  // the lowest a row gets in a low window
  static constexpr double kDividerHeight = 9;
  static constexpr double kPadding = 6;
  static constexpr double kMargin = 12;
  static constexpr double kPointerOffset = 2;
  static constexpr double kOverlap = 4;
  static constexpr int kSubmenuCloseMs = 220;
};

// 12 plus 9 per divider and `rowHeight` (32) per other entry.
double menuEstimatedHeight(const std::vector<bool>& isDivider, double rowHeight = ContextMenuMetrics::kRowHeight);
// Distance from a panel's top to the top of entry `index`.
double menuItemTop(const std::vector<bool>& isDivider, int index, double rowHeight = ContextMenuMetrics::kRowHeight);
// The row height of a panel in a window `windowHeight` high: 32 when the panel fits, else
// lower rows (down to 24) so that it fits without scrolling where that is possible.
double menuRowHeight(const std::vector<bool>& isDivider, double windowHeight);

struct MenuPanelPlacement {
  QRectF rect;                 // left, top, width and the height limit
  double contentHeight = 0;    // the estimated height (scrolls when above rect.height())
  bool opensLeft = false;      // top-level panel only: it sits left of the pointer
  bool scalesFromBottom = false;
  double rowHeight = ContextMenuMetrics::kRowHeight;
  bool scrolls() const { return contentHeight > rect.height() + 0.01; }
};
// `width`: the panel's, the constant unless a label needs more.
MenuPanelPlacement placeContextMenu(QPointF pointer, QSizeF window, double estimatedHeight,
                                    double width = ContextMenuMetrics::kTopWidth);
// A submenu of the entry at `itemTop` within `parent`.
MenuPanelPlacement placeSubmenu(const QRectF& parent, double itemTop, QSizeF window, double estimatedHeight,
                                double width = ContextMenuMetrics::kSubWidth);

struct DropdownListPlacement {
  double left = 0;
  double width = 0;
  bool below = true;
  double top = 0;           // when below
  double bottomOffset = 0;  // when above: distance of the list's bottom from the window's bottom
  double estimatedHeight = 0;
  double maxHeight = 0;
  bool compact = false;
  QRectF rectFor(double height, QSizeF window) const;
};
// The list of a toolbar drop-down under or over its box (global rectangle in the window).
DropdownListPlacement placeToolbarDropdownList(const QRectF& box, std::optional<double> width, int entryCount,
                                               QSizeF window, double topInset = 0);

struct ColorPanelPlacement {
  QPointF topLeft;
  bool opensUp = false;
};
inline constexpr QSizeF kColorPanelSize{252, 376};
ColorPanelPlacement placeColorDropdown(QPointF anchor, QSizeF screen);

// The floating text toolbar over the selection in a canvas of `canvas` size. `anchor` is
// the midpoint of the selection at the top of its first line, `lineHeight` already scaled
// by the zoom. Without a measurable selection pass `cardRect` instead.
inline constexpr QSizeF kFloatingToolbarExpanded{420, 76};
inline constexpr QSizeF kFloatingToolbarNoFamily{285, 76};
inline constexpr QSizeF kFloatingToolbarCollapsed{36, 36};
QPointF placeFloatingTextToolbar(QPointF anchor, double lineHeight, QSizeF toolbar, QSizeF canvas);
QPointF placeFloatingTextToolbarOverCard(const QRectF& cardRect, QSizeF toolbar, QSizeF canvas);
// A new position is taken only when it moved by more than half a pixel.
bool floatingToolbarMoved(QPointF from, QPointF to);

}  // namespace hz::kit
