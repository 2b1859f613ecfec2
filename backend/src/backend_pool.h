#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hzb {

// A worker pool that starts a thread whenever work would otherwise wait, between `fewest`
// and `most` threads. It serves the HTTP connections and, as a pool of its own, the
// stand-in's background jobs. Jobs queued when it stops still run; long ones look at
// `stopping()` to end early.
class GrowingPool : public httplib::TaskQueue {
 public:
  GrowingPool(std::size_t fewest, std::size_t most) : most_(most) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (threads_.size() < fewest) spawn();
  }
  ~GrowingPool() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(fn));
      if (jobs_.size() > idle_ && threads_.size() < most_) spawn();
    }
    ready_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
  }

  bool stopping() const { return stopping_.load(); }

 private:
  void spawn() {
    threads_.emplace_back([this]() {
      for (;;) {
        std::function<void()> job;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          ++idle_;
          ready_.wait(lock, [this]() { return stopping_ || !jobs_.empty(); });
          --idle_;
          if (jobs_.empty()) return;  // stopping
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
        job();
      }
    });
  }

  const std::size_t most_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::atomic<bool> stopping_ = false;
};

}  // namespace hzb
