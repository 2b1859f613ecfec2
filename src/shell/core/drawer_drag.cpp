/*
 * Turns horizontal drags into a drawer position between 0 and 1 and decides at release where it
 * should go. dragStart must come first, since its x decides whether a closed drawer may move.
 */
#include "shell/core/drawer_drag.h"

#include <algorithm>

namespace hz::shell {

void DrawerDragController::setValue(double v) { value_ = std::clamp(v, 0.0, 1.0); }

void DrawerDragController::dragStart(double x) {
  start_ = x;
  hapticGiven_ = false;
}

bool DrawerDragController::dragUpdate(double dx, double windowWidth) {
  const double drawerWidth = windowWidth * 0.75;
  if (drawerWidth <= 0) return false;
  const bool fromEdge = start_ && *start_ < kEdgeZone;
  // Nearly closed: only an edge swipe moves it, so horizontal gestures in the page still work.
  if (value_ < kNearlyClosed && !fromEdge) return false;
  const double before = value_;
  // In a window 400 wide the drawer is 300, so a move of 30 adds 0.1.
  setValue(value_ + dx / drawerWidth);
  if (fromEdge && !hapticGiven_ && before <= kHapticAt && value_ > kHapticAt) {
    hapticGiven_ = true;
    ++haptics_;
  }
  return value_ != before;
}

bool DrawerDragController::dragEnd(double velocityX) {
  const bool open = value_ > kOpenAbove || velocityX > kFlingSpeed;
  if (open) ++haptics_;
  start_.reset();
  hapticGiven_ = false;
  return open;
}

}  // namespace hz::shell
