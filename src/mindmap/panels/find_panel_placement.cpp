/*
 * Chooses the find panel's position at opening and clamps the one it is shown at.
 */
#include "mindmap/panels/find_panel_placement.h"

#include <algorithm>

namespace hz::mindmap {

QPoint findPanelOpeningPosition(const std::optional<QPoint>& stored, QSize editor) {
  const int w = editor.width();
  if (stored && stored->x() <= w - 380 && stored->x() >= 20) return *stored;
  return {std::max(40, w - 570), 90};
}

QPoint findPanelShownPosition(QPoint stored, QSize editor) {
  // The inner max keeps the upper bound from dropping below the lower: width 300 gives 20, not
  // -80.
  const int x = std::clamp(stored.x(), 20, std::max(20, editor.width() - 380));
  const int y = std::clamp(stored.y(), 40, std::max(40, editor.height() - 120));
  return {x, y};
}

}  // namespace hz::mindmap
