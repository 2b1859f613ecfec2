#pragma once

#include "base/lanes.h"

#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>

#include <memory>

namespace hz::test {

// Every worker of a lane held by a job until released (at the latest when the holder goes):
// work queued on the lane meanwhile waits, whatever the speed of the machine. The held
// workers are known, so a test can tell that a job ran on this lane (while they live, they
// are the only threads the lane has).
class HeldLane {
 public:
  explicit HeldLane(base::Lane& lane) : count_(lane.size()) {
    for (int i = 0; i < count_; ++i) {
      lane.post([state = state_] {
        {
          QMutexLocker lock(&state->mutex);
          state->workers.insert(QThread::currentThread());
        }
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
  bool isWorker(QThread* thread) const {
    QMutexLocker lock(&state_->mutex);
    return state_->workers.contains(thread);
  }

 private:
  // Shared with the workers, which may still be leaving the gate when the holder goes.
  struct State {
    QSemaphore running;
    QSemaphore gate;
    QMutex mutex;
    QSet<QThread*> workers;
  };
  const int count_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  bool released_ = false;
};

}  // namespace hz::test
