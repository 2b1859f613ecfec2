/*
 * Implements the editor clock over steady_clock and QTimer, where destroying a returned timer
 * cancels it, even from inside its own callback.
 */
#include "editing/core/editor_clock.h"

#include <QTimer>

#include <chrono>

namespace hz::editing {

namespace {

class QtTimer final : public EditorClock::Timer {
 public:
  QtTimer(int ms, bool repeat, std::function<void()> fire) : timer_(new QTimer) {
    timer_->setSingleShot(!repeat);
    timer_->setInterval(ms);
    QObject::connect(timer_, &QTimer::timeout, [this, fire = std::move(fire)] {
      firing_ = true;
      // The callback may destroy this object, so a local copy of the shared flag tells afterwards
      // whether firing_ still exists to be reset.
      auto alive = alive_;
      fire();
      if (*alive) firing_ = false;
    });
    timer_->start();
  }
  ~QtTimer() override {
    *alive_ = false;
    timer_->stop();
    QObject::disconnect(timer_, nullptr, nullptr, nullptr);
    // The callback may cancel its own timer: the QTimer is still emitting then.
    if (firing_) timer_->deleteLater();
    else delete timer_;
  }

 private:
  QTimer* timer_;
  bool firing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SystemClock final : public EditorClock {
 public:
  std::int64_t nowMs() const override {
    using namespace std::chrono;
    // A steady clock keeps the gap since the last keystroke correct when the system time is
    // changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  std::unique_ptr<Timer> start(int ms, bool repeat, std::function<void()> fire) override {
    return std::make_unique<QtTimer>(ms, repeat, std::move(fire));
  }
};

}  // namespace

EditorClock& EditorClock::system() {
  static SystemClock clock;  // stateless: shared by every window is harmless
  return clock;
}

}  // namespace hz::editing
