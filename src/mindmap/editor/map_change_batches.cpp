/*
 * Counts nested batches and holds back the panel and chrome refreshes until the outermost one
 * closes, then signals them in a fixed order.
 */
#include "mindmap/editor/map_change_batches.h"

#include <utility>

namespace hz::mindmap {

void MapChangeBatches::begin() {
  if (depth_++ == 0) Q_EMIT began();
}

void MapChangeBatches::end() {
  // An end without a begin is ignored, so the depth never drops below zero.
  if (depth_ == 0 || --depth_ > 0) return;
  Q_EMIT ending();
  if (std::exchange(panelPending_, false)) Q_EMIT panelDue();
  if (std::exchange(chromePending_, false)) Q_EMIT chromeDue();
  Q_EMIT ended();
}

void MapChangeBatches::chromeChanged() {
  if (depth_ > 0) chromePending_ = true;
  else Q_EMIT chromeDue();
}

bool MapChangeBatches::holdPanel() {
  if (depth_ == 0) return false;
  panelPending_ = true;
  return true;
}

}  // namespace hz::mindmap
