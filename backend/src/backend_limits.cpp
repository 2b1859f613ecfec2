#include "backend_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

namespace hzb {

namespace {

constexpr auto kLongestWait = std::chrono::minutes(15);
// Failures older than this are forgotten.
constexpr auto kFailureMemory = std::chrono::hours(24);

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
    if (retryAfter) *retryAfter = std::max<std::int64_t>(1, secondsUntil(times.front() + window, now));
    return false;
  }
  times.push_back(now);
  return true;
}

void Limiter::prune(Clock::time_point now) {
  // Once a minute, forget keys that no longer hold anything back.
  if (now - lastPrune_ < std::chrono::minutes(1)) return;
  lastPrune_ = now;
  for (auto it = failures_.begin(); it != failures_.end();)
    it = now - it->second.last > kFailureMemory ? failures_.erase(it) : std::next(it);
  for (auto it = events_.begin(); it != events_.end();)
    it = it->second.empty() || now - it->second.back() > std::chrono::hours(1) ? events_.erase(it) : std::next(it);
}

DerivationPool::DerivationPool(unsigned threads) {
  for (unsigned i = 0; i < std::max(1u, threads); ++i) {
    threads_.emplace_back([this]() {
      // Nice 10: about a tenth of the weight of a request thread when both want a processor.
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
      for (;;) {
        std::function<void()> job;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          ready_.wait(lock, [this]() { return stopping_ || !jobs_.empty(); });
          if (jobs_.empty()) return;
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
        job();
      }
    });
  }
}

DerivationPool::~DerivationPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void DerivationPool::run(const std::function<void()>& work) {
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back([&]() {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard<std::mutex> doneLock(doneMutex);
      done = true;
      doneSignal.notify_one();
    });
  }
  ready_.notify_one();
  std::unique_lock<std::mutex> lock(doneMutex);
  doneSignal.wait(lock, [&]() { return done; });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace hzb
