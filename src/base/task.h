#pragma once

// moc cannot parse <coroutine>; nothing here is a meta-object.
#ifndef Q_MOC_RUN

// Coroutine tasks that belong to an AsyncScope.
//
// A Task starts only when it is awaited or spawned into a scope, and owns its frame:
// destroying a task destroys the frame and, through it, every task it is waiting on. The
// scope knows which chains are suspended; when it goes away (with its engine or page), it
// destroys them, so no code after a co_await ever runs against a destroyed owner.
// Inside a Task only other Tasks and the scope-aware waits of base/await.h may be awaited:
// anything else would resume the frame from outside the scope's control.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace hz::base {

template <class T = void>
class Task;

namespace detail {

struct ScopeState;

// One spawned chain of tasks: its outermost frame and whether it is executing now.
struct RootRecord {
  std::coroutine_handle<> handle;
  bool running = false;
  bool cancelled = false;
};

// Marks awaitables that suspend through their scope (base/await.h).
struct ScopedAwaitable {};

class PromiseBase {
 public:
  std::suspend_always initial_suspend() const noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      return finishFrame(h.promise(), h);
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() const noexcept { return {}; }

  template <class U>
  auto await_transform(Task<U>&& task) noexcept;
  template <class U>
  auto await_transform(Task<U>& task) noexcept;

  template <class A>
    requires std::is_base_of_v<ScopedAwaitable, std::remove_cvref_t<A>>
  A&& await_transform(A&& awaitable) noexcept {
    awaitable.attach(scope_, root_);
    return std::forward<A>(awaitable);
  }

  template <class A>
    requires(!std::is_base_of_v<ScopedAwaitable, std::remove_cvref_t<A>>)
  void await_transform(A&&) = delete;  // await a Task or a wait from base/await.h

  std::exception_ptr exception_;
  std::shared_ptr<ScopeState> scope_;
  RootRecord* root_ = nullptr;
  std::coroutine_handle<> continuation_;

 private:
  static std::coroutine_handle<> finishFrame(PromiseBase& promise, std::coroutine_handle<> self) noexcept;
};

template <class T>
class Promise : public PromiseBase {
 public:
  Task<T> get_return_object() noexcept;
  void unhandled_exception() noexcept { exception_ = std::current_exception(); }
  template <class U>
  void return_value(U&& value) {
    value_.emplace(std::forward<U>(value));
  }
  T take() {
    if (exception_) std::rethrow_exception(exception_);
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
};

template <>
class Promise<void> : public PromiseBase {
 public:
  Task<void> get_return_object() noexcept;
  void unhandled_exception() noexcept { exception_ = std::current_exception(); }
  void return_void() noexcept {}
  void take() {
    if (exception_) std::rethrow_exception(exception_);
  }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using value_type = T;

  Task() noexcept = default;
  explicit Task(std::coroutine_handle<promise_type> h) noexcept : handle_(h) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  bool valid() const noexcept { return static_cast<bool>(handle_); }

  // Hands the frame to whoever runs it as a root; the task no longer owns it.
  std::coroutine_handle<promise_type> release() noexcept { return std::exchange(handle_, {}); }

  struct Awaiter {
    std::coroutine_handle<promise_type> child;
    detail::PromiseBase* parent;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
      auto& p = child.promise();
      p.scope_ = parent->scope_;
      p.root_ = parent->root_;
      p.continuation_ = awaiting;
      return child;
    }
    T await_resume() {
      if (!child) throw std::logic_error("awaited an empty task");
      return child.promise().take();
    }
  };

 private:
  void reset() noexcept {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  template <class U>
  friend class Task;
  friend class detail::PromiseBase;
  std::coroutine_handle<promise_type> handle_;
};

namespace detail {

template <class T>
Task<T> Promise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

template <class U>
auto PromiseBase::await_transform(Task<U>&& task) noexcept {
  // The awaiter keeps the task (and so the child frame) alive for the whole co_await.
  struct Owning : Task<U>::Awaiter {
    Task<U> owned;
  };
  Owning a{{task.handle_, this}, std::move(task)};
  return a;
}

template <class U>
auto PromiseBase::await_transform(Task<U>& task) noexcept {
  return typename Task<U>::Awaiter{task.handle_, this};
}

}  // namespace detail

}  // namespace hz::base

#endif  // Q_MOC_RUN
