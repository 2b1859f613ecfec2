#pragma once

#include "base/lanes.h"

#include <QSemaphore>

#include <memory>

namespace hz::test {

// Every worker of a lane held by a job until released (at the latest when the holder goes):
// work queued on the lane meanwhile waits, whatever the speed of the machine.
class HeldLane {
 public:
  explicit HeldLane(base::Lane& lane) : count_(lane.size()) {
    for (int i = 0; i < count_; ++i) {
      lane.post([state = state_] {
        state->running.release();
        state->gate.acquire();
      });
    }
    state_->running.acquire(count_);  // every worker is at the gate
  }
  ~HeldLane() { release(); }
  HeldLane(const HeldLane&) = delete;
  HeldLane& operator=(const HeldLane&) = delete;

  void release() {
    if (released_) return;
    released_ = true;
    state_->gate.release(count_);
  }

 private:
  // Shared with the workers, which may still be leaving the gate when the holder goes.
  struct State {
    QSemaphore running;
    QSemaphore gate;
  };
  const int count_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  bool released_ = false;
};

}  // namespace hz::test
