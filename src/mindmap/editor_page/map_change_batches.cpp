/*
 * Counts nested batches and holds refresh requests as flags until the canvas has closed its own
 * batch.
 */
#include "mindmap/editor_page/map_change_batches.h"

#include "mindmap/canvas/mind_map_canvas.h"

#include <utility>

namespace hz::mindmap {

MapChangeBatches::MapChangeBatches(const MapPageContext& page, PageSide side) : page_(page), side_(std::move(side)) {}

void MapChangeBatches::begin() {
  if (depth_++ == 0 && page_.canvas) page_.canvas->beginChangeBatch();
}

void MapChangeBatches::end() {
  // An unmatched end is ignored; from depth 2 it only drops to 1.
  if (depth_ == 0 || --depth_ > 0) return;
  if (page_.canvas) page_.canvas->endChangeBatch();
  // Cleared first, so a batch opened inside the call can set it anew.
  if (std::exchange(panelPending_, false)) side_.refreshPanel();
  if (std::exchange(chromePending_, false)) side_.updateChrome();
  side_.ended();
}

void MapChangeBatches::chromeChanged() {
  if (depth_ > 0) chromePending_ = true;
  else side_.updateChrome();
}

bool MapChangeBatches::holdPanel() {
  if (depth_ == 0) return false;
  // Returning true leaves the refresh to end().
  panelPending_ = true;
  return true;
}

}  // namespace hz::mindmap
