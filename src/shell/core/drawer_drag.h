#pragma once

#include <optional>

namespace hz::shell {

// The drag rules of the assistant's chat-history drawer on the narrow layout. The value
// runs from 0 (closed) to 1 (open); the drawer is 75 % of the window width wide.
class DrawerDragController {
 public:
  static constexpr double kEdgeZone = 80;        // a closed drawer opens only from here
  static constexpr double kNearlyClosed = 0.05;
  static constexpr double kHapticAt = 0.08;
  static constexpr double kOpenAbove = 0.3;
  static constexpr double kFlingSpeed = 300;     // per second, to the right

  double value() const { return value_; }
  void setValue(double v);
  bool isDragging() const { return start_.has_value(); }
  int hapticTaps() const { return haptics_; }

  void dragStart(double x);
  // Applies a horizontal move; answers whether the value changed.
  bool dragUpdate(double dx, double windowWidth);
  // Answers the target: true opens fully, false closes.
  bool dragEnd(double velocityX);

 private:
  double value_ = 0;
  std::optional<double> start_;
  bool hapticGiven_ = false;
  int haptics_ = 0;
};

}  // namespace hz::shell
