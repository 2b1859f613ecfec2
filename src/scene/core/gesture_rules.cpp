/*
 * Decides from positions and times alone what a press or tap means; the caller supplies the clock
 * and the pointer state. Each class remembers the last relevant press and compares the next one
 * with it.
 */
#include "scene/core/gesture_rules.h"

#include <cmath>

namespace hz::scene::gestures {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

void PressDrag::arm(const QString& nodeId, QPointF global) {
  candidate_ = nodeId;
  pressAt_ = global;
}

bool PressDrag::moved(const QString& nodeId, QPointF global) {
  if (!candidate_ || *candidate_ != nodeId) return false;
  // Exactly 6 px still counts as holding still.
  if (distance(global, pressAt_) <= kPressSlop) return false;
  candidate_.reset();
  return true;
}

// Does not consume the candidate: the press stays armed until moved() or disarm() clears it.
bool PressDrag::fire(const QString& nodeId, bool pointerDown, bool dragRunning) const {
  return candidate_ && *candidate_ == nodeId && pointerDown && !dragRunning;
}

void PressDrag::disarm() { candidate_.reset(); }

bool CardTapMemory::tap(const QString& nodeId, qint64 nowUs, QPointF global, bool eligible) {
  // An ineligible tap is still remembered below, so it can be the first half of a later double
  // tap. The limit is turned into microseconds: 300 ms is 300000.
  const bool isDouble = eligible && node_ && *node_ == nodeId && time_ && position_ &&
                        nowUs - *time_ < kDoubleTapMs * 1000 && distance(global, *position_) < kDoubleTapDistance;
  if (isDouble) {
    node_.reset();
    time_.reset();
  } else {
    node_ = nodeId;
    time_ = nowUs;
  }
  position_ = global;
  return isDouble;
}

void CardTapMemory::clear() {
  node_.reset();
  time_.reset();
  position_.reset();
}

bool CanvasTapMemory::tap(QPointF scene, qint64 nowMs) {
  const bool isDouble =
      time_ && position_ && nowMs - *time_ < kDoubleTapMs && distance(scene, *position_) < kDoubleTapDistance;
  // Without a time the next tap cannot match, so taps at 0, 200 and 400 ms give single, double,
  // single.
  if (isDouble) time_.reset();
  else time_ = nowMs;
  position_ = scene;
  return isDouble;
}

EditorClickMemory::Press EditorClickMemory::press(qint64 nowUs, QPointF position, qint64 startedUs) {
  // An ignored press is not remembered and cannot start a double click.
  if (nowUs - startedUs < kEditorPressIgnoreMs * 1000) return Press::ignored;
  if (time_ && position_ && nowUs - *time_ < kEditorDoubleClickMs * 1000 &&
      distance(position, *position_) < kEditorDoubleClickDistance) {
    clear();
    return Press::doubleClick;
  }
  time_ = nowUs;
  position_ = position;
  return Press::single;
}

void EditorClickMemory::clear() {
  time_.reset();
  position_.reset();
}

}  // namespace hz::scene::gestures
