/*
 * Lets tests run editor timers without real waiting. start() stores an entry and returns a handle
 * that shares it, and destroying the handle cancels the timer. Time moves only through advance()
 * and advanceTo(), which run the callbacks synchronously.
 */
#pragma once

#include "editing/core/editor_clock.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace hz::test {

// A clock moved by hand: `advance` fires every timer that falls due, in time order, with
// the clock standing at each timer's due time.
class FakeEditorClock final : public editing::EditorClock {
 public:
  std::int64_t nowMs() const override { return now_; }

  std::unique_ptr<Timer> start(int ms, bool repeat, std::function<void()> fire) override {
    auto entry = std::make_shared<Entry>(Entry{now_ + ms, ms, repeat, std::move(fire), seq_++, true});
    entries_.push_back(entry);
    return std::make_unique<Handle>(entry);
  }

  void advance(std::int64_t ms) { advanceTo(now_ + ms); }

  void advanceTo(std::int64_t target) {
    for (;;) {
      std::shared_ptr<Entry> next;
      for (const auto& e : entries_) {
        if (!e->live || e->due > target) continue;
        // Timers due at the same moment fire in the order they were started.
        if (!next || e->due < next->due || (e->due == next->due && e->seq < next->seq)) next = e;
      }
      if (!next) break;
      now_ = next->due;
      // Rescheduled or retired before the callback runs, so the callback sees the timer's new
      // state. A repeating timer needs a period above zero, or this loop would never pass the
      // target.
      if (next->repeat) next->due += next->period;
      else next->live = false;
      auto fire = next->fire;  // the callback may cancel or replace its own timer
      fire();
      std::erase_if(entries_, [](const auto& e) { return !e->live; });
    }
    now_ = target;
  }

  int liveTimers() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->live; }));
  }

 private:
  struct Entry {
    std::int64_t due;
    int period;
    bool repeat;
    std::function<void()> fire;
    std::uint64_t seq;
    bool live;
  };
  struct Handle final : Timer {
    std::shared_ptr<Entry> entry;
    explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
    // Only marks the entry; a later sweep in advanceTo() removes it, and liveTimers() skips it
    // until then.
    ~Handle() override { entry->live = false; }
  };
  std::int64_t now_ = 1'000'000;
  std::uint64_t seq_ = 0;
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace hz::test
