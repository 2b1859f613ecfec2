/*
 * Keeps two kinds of counters per key, failures with a growing lock time and the times of recent
 * events, and a gate that bounds how many threads work at once. Callers ask waitFor() before a try
 * and report its result with fail() or succeed(); allow() and allowAll() check and count in one
 * step. One mutex guards both maps, and the steady clock keeps changes of the system time from
 * shortening or stretching a wait.
 */
#include "backend_limits.h"

#include <algorithm>

namespace hzb {

namespace {

constexpr auto kLongestWait = std::chrono::minutes(15);
// Failures older than this are forgotten.
constexpr auto kFailureMemory = std::chrono::hours(24);

// Rounds up, so a caller who waits the answered time is not early: 1 ms left gives 1, 1500 ms
// gives 2.
std::int64_t secondsUntil(std::chrono::steady_clock::time_point when, std::chrono::steady_clock::time_point now) {
  if (when <= now) return 0;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count();
  return (ms + 999) / 1000;
}

}  // namespace

std::int64_t Limiter::waitFor(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = failures_.find(key);
  return it == failures_.end() ? 0 : secondsUntil(it->second.lockedUntil, Clock::now());
}

void Limiter::fail(const std::string& key, int threshold) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Clock::now();
  prune(now);
  Failures& f = failures_[key];
  if (f.count > 0 && now - f.last > kFailureMemory) f.count = 0;
  ++f.count;
  f.last = now;
  if (f.count >= threshold) {
    // With a threshold of 5, the 5th failure waits 1 s, the 8th 8 s, and the 15th would wait 1024
    // s but is cut to 900 s. The cap of 20 keeps the shift in range however high the count grows.
    const int doublings = std::min(f.count - threshold, 20);
    const auto wait = std::min<std::chrono::steady_clock::duration>(std::chrono::seconds(1) * (1LL << doublings),
                                                                      kLongestWait);
    f.lockedUntil = now + wait;
  }
}

void Limiter::succeed(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.erase(key);
}

bool Limiter::allow(const std::string& key, int max, int windowSeconds, std::int64_t* retryAfter) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Clock::now();
  prune(now);
  auto& times = events_[key];
  const auto window = std::chrono::seconds(windowSeconds);
  times.erase(std::remove_if(times.begin(), times.end(), [&](auto t) { return now - t >= window; }), times.end());
  if (static_cast<int>(times.size()) >= max) {
    // Times are appended in clock order, so the front is the oldest and the first to leave the
    // window.
    if (retryAfter) *retryAfter = std::max<std::int64_t>(1, secondsUntil(times.front() + window, now));
    return false;
  }
  times.push_back(now);
  return true;
}

bool Limiter::allowAll(const std::vector<Bucket>& buckets, std::int64_t* retryAfter, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Clock::now();
  prune(now);
  std::int64_t wait = 0;
  // This pass only measures; nothing is counted until every bucket has room.
  for (const Bucket& b : buckets) {
    auto& times = events_[b.key];
    const auto window = std::chrono::seconds(b.windowSeconds);
    times.erase(std::remove_if(times.begin(), times.end(), [&](auto t) { return now - t >= window; }), times.end());
    const int have = static_cast<int>(times.size());
    if (have + count <= b.max) continue;
    // The event that has to leave the window before `count` more fit (or the window, for more than it holds).
    const int leaving = std::min(have, have + count - b.max) - 1;
    // With max 5, 4 events held and 3 more wanted, 2 must leave, so index 1 decides.
    const auto freeAt = leaving >= 0 ? times[static_cast<size_t>(leaving)] + window : now + window;
    wait = std::max(wait, std::max<std::int64_t>(1, secondsUntil(freeAt, now)));
  }
  if (wait > 0) {
    if (retryAfter) *retryAfter = wait;
    return false;
  }
  for (const Bucket& b : buckets) events_[b.key].insert(events_[b.key].end(), static_cast<size_t>(count), now);
  return true;
}

// Callers must already hold mutex_; locking it here again would deadlock.
void Limiter::prune(Clock::time_point now) {
  // Once a minute, forget keys that no longer hold anything back.
  if (now - lastPrune_ < std::chrono::minutes(1)) return;
  lastPrune_ = now;
  for (auto it = failures_.begin(); it != failures_.end();)
    it = now - it->second.last > kFailureMemory ? failures_.erase(it) : std::next(it);
  for (auto it = events_.begin(); it != events_.end();)
    it = it->second.empty() || now - it->second.back() > std::chrono::hours(1) ? events_.erase(it) : std::next(it);
}

// With zero slots enter() would wait forever, hence at least one.
DerivationGate::DerivationGate(unsigned slots) : slots_(std::max(1u, slots)) {}

void DerivationGate::enter() {
  std::unique_lock<std::mutex> lock(mutex_);
  free_.wait(lock, [this]() { return slots_ > 0; });
  --slots_;
}

void DerivationGate::leave() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++slots_;
  }
  free_.notify_one();
}

}  // namespace hzb
