#pragma once

// moc cannot parse <coroutine>; nothing here is a meta-object.
#ifndef Q_MOC_RUN

// The waits a Task may suspend on. Each one is woken through its scope's context object,
// so a closed scope or a destroyed chain is never woken.

#include "base/async_scope.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

namespace hz::base {

// Thrown by a wait whose sender was destroyed before it signalled.
class AwaitedObjectGone : public std::runtime_error {
 public:
  AwaitedObjectGone() : std::runtime_error("awaited object destroyed") {}
};

namespace detail {

// The part of every wait that deals with the scope: whether the chain may suspend at all,
// which object carries the wake-up, and resuming.
class WaitBase : public ScopedAwaitable {
 public:
  WaitBase() = default;
  WaitBase(WaitBase&& other) noexcept : scope_(std::move(other.scope_)), root_(other.root_) {}
  ~WaitBase();

  void attach(const std::shared_ptr<ScopeState>& scope, RootRecord* root) {
    scope_ = scope;
    root_ = root;
  }

 protected:
  // False when the chain was destroyed instead of suspending: return at once, since this
  // object is gone with it.
  bool beginSuspend(std::coroutine_handle<> awaiting);
  QObject* context() const;
  void track(QMetaObject::Connection c) { connections_.push_back(c); }
  // Drops the wake-ups and resumes the chain; nothing of this object may be touched after.
  void wake();
  std::shared_ptr<bool> alive() const { return alive_; }

 private:
  std::shared_ptr<ScopeState> scope_;
  RootRecord* root_ = nullptr;
  std::coroutine_handle<> awaiting_;
  std::vector<QMetaObject::Connection> connections_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <class... Args>
struct SignalResult {
  using type = std::tuple<std::decay_t<Args>...>;
};
template <class A>
struct SignalResult<A> {
  using type = std::decay_t<A>;
};
template <>
struct SignalResult<> {
  using type = void;
};

}  // namespace detail

// Waits for the next emission of `signal` from `sender`. The result is the signal's
// argument (a tuple for several, nothing for none). `ready`, for signals without arguments,
// skips the wait when the awaited state is already there.
template <class Sender, class... Args>
class SignalWait : public detail::WaitBase {
 public:
  using Result = typename detail::SignalResult<Args...>::type;
  using Signal = void (Sender::*)(Args...);

  SignalWait(Sender* sender, Signal signal, std::function<bool()> ready = {})
      : sender_(sender), signal_(signal), ready_(std::move(ready)) {}

  bool await_ready() const { return sender_ && ready_ && ready_(); }

  void await_suspend(std::coroutine_handle<> awaiting) {
    if (!beginSuspend(awaiting)) return;
    if (!sender_) {
      gone_ = true;
      QTimer::singleShot(0, context(), [this, alive = alive()]() {
        if (*alive) wake();
      });
      return;
    }
    auto alive = this->alive();
    track(QObject::connect(sender_.data(), signal_, context(), [this, alive](const Args&... args) {
      if (!*alive) return;
      if constexpr (sizeof...(Args) == 1) value_.emplace(args...);
      else if constexpr (sizeof...(Args) > 1) value_.emplace(args...);
      wake();
    }));
    track(QObject::connect(sender_.data(), &QObject::destroyed, context(), [this, alive]() {
      if (!*alive) return;
      gone_ = true;
      wake();
    }));
  }

  Result await_resume() {
    if constexpr (std::is_void_v<Result>) {
      if (gone_) throw AwaitedObjectGone();
    } else {
      if (!value_) throw AwaitedObjectGone();
      return std::move(*value_);
    }
  }

 private:
  QPointer<Sender> sender_;
  Signal signal_;
  std::function<bool()> ready_;
  bool gone_ = false;
  std::optional<std::conditional_t<std::is_void_v<Result>, std::monostate, Result>> value_;
};

template <class Sender, class... Args>
SignalWait<Sender, Args...> nextSignal(Sender* sender, void (Sender::*signal)(Args...),
                                       std::function<bool()> ready = {}) {
  return SignalWait<Sender, Args...>(sender, signal, std::move(ready));
}

// Waits for a time to pass on the event loop.
class SleepWait : public detail::WaitBase {
 public:
  SleepWait(std::chrono::milliseconds duration, Qt::TimerType type) : duration_(duration), type_(type) {}
  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<> awaiting);
  void await_resume() const {}

 private:
  std::chrono::milliseconds duration_;
  Qt::TimerType type_;
  std::unique_ptr<QTimer> timer_;
};

inline SleepWait sleepFor(std::chrono::milliseconds duration, Qt::TimerType type = Qt::CoarseTimer) {
  return SleepWait(duration, type);
}

// Waits for a future (a result computed on a worker) without blocking the event loop.
template <class T>
class FutureWait : public detail::WaitBase {
 public:
  explicit FutureWait(QFuture<T> future) : future_(std::move(future)) {}
  bool await_ready() const { return future_.isFinished(); }
  void await_suspend(std::coroutine_handle<> awaiting) {
    if (!beginSuspend(awaiting)) return;
    watcher_ = std::make_unique<QFutureWatcher<T>>();
    auto alive = this->alive();
    track(QObject::connect(watcher_.get(), &QFutureWatcherBase::finished, context(), [this, alive]() {
      if (*alive) wake();
    }));
    watcher_->setFuture(future_);
  }
  T await_resume() {
    if constexpr (std::is_void_v<T>) {
      future_.waitForFinished();  // rethrows what the worker threw
    } else {
      return future_.result();
    }
  }

 private:
  QFuture<T> future_;
  std::unique_ptr<QFutureWatcher<T>> watcher_;
};

template <class T>
FutureWait<T> waitFor(QFuture<T> future) {
  return FutureWait<T>(std::move(future));
}

}  // namespace hz::base

#endif  // Q_MOC_RUN
