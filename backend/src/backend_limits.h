#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hzb {

// In-memory counters that slow guessing down: a growing wait after repeated failures, and a
// cap on events per time window. Keys name what is counted ("password:<account>",
// "ip:<address>", "send:<purpose>:<address>").
class Limiter {
 public:
  // Seconds until `key` may be tried again; 0 when it may be tried now.
  std::int64_t waitFor(const std::string& key);
  // A failed try: from the `threshold`-th failure on, each further one doubles the wait
  // (1 s, 2 s, 4 s, ... up to 15 minutes).
  void fail(const std::string& key, int threshold);
  void succeed(const std::string& key);

  // Counts an event; false (and the seconds until one is allowed again) when `max` events
  // already fell within the last `windowSeconds`.
  bool allow(const std::string& key, int max, int windowSeconds, std::int64_t* retryAfter);

 private:
  using Clock = std::chrono::steady_clock;
  struct Failures {
    int count = 0;
    Clock::time_point lockedUntil{};
    Clock::time_point last{};
  };
  void prune(Clock::time_point now);

  std::mutex mutex_;
  std::map<std::string, Failures> failures_;
  std::map<std::string, std::vector<Clock::time_point>> events_;
  Clock::time_point lastPrune_{};
};

// Runs password derivations on a few threads of their own at a lower scheduling priority, so
// that a burst of sign-ins leaves processor time for every other request.
class DerivationPool {
 public:
  explicit DerivationPool(unsigned threads);
  ~DerivationPool();
  DerivationPool(const DerivationPool&) = delete;
  DerivationPool& operator=(const DerivationPool&) = delete;

  // Runs `work` on the pool and waits for it.
  void run(const std::function<void()>& work);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace hzb
