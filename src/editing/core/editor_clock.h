#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace hz::editing {

// Time and one-shot or repeating timers of the editor page's lifecycle (autosave, deferral,
// time limits). The page uses the system one; tests drive a fake one by hand.
class EditorClock {
 public:
  // A running timer; destroying it cancels it.
  class Timer {
   public:
    virtual ~Timer() = default;
  };

  virtual ~EditorClock() = default;
  // Milliseconds on a monotonic scale (only differences mean anything).
  virtual std::int64_t nowMs() const = 0;
  // Runs `fire` after `ms` (and every `ms` when `repeat`) until the returned timer is gone.
  // `fire` runs on the event loop, never inside this call.
  virtual std::unique_ptr<Timer> start(int ms, bool repeat, std::function<void()> fire) = 0;

  // The steady clock and QTimer of the UI thread's event loop.
  static EditorClock& system();
};

}  // namespace hz::editing
