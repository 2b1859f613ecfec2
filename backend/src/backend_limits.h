#pragma once

#include <chrono>
#include <condition_variable>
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

  // One cap of allowAll(): at most `max` events within `windowSeconds`.
  struct Bucket {
    std::string key;
    int max;
    int windowSeconds;
  };
  // Counts `count` events in every bucket, or in none when one of them has no room for them
  // (then false, with the seconds until that one has room). Buckets side by side, such as one
  // per address and one for all addresses, each hold what the others let through.
  bool allowAll(const std::vector<Bucket>& buckets, std::int64_t* retryAfter, int count = 1);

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

// Lets a bounded number of password derivations run at once, so that a burst of sign-ins
// leaves processor time for every other request.
class DerivationGate {
 public:
  explicit DerivationGate(unsigned slots);
  void enter();
  void leave();

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  unsigned slots_;
};

class DerivationSlot {
 public:
  explicit DerivationSlot(DerivationGate& gate) : gate_(gate) { gate_.enter(); }
  ~DerivationSlot() { gate_.leave(); }
  DerivationSlot(const DerivationSlot&) = delete;
  DerivationSlot& operator=(const DerivationSlot&) = delete;

 private:
  DerivationGate& gate_;
};

}  // namespace hzb
