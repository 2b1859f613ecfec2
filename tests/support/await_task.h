/*
 * Lets a plain test function wait for a coroutine: a wrapper coroutine puts the outcome in shared
 * state, which the caller polls until it is done or time runs out.
 */
#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "support/test_env.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace hz::test {

// Runs the event loop until a task ends and answers its result, rethrowing what it threw.
template <class T>
T awaitTask(hz::base::Task<T> task, int timeoutMs = 20000) {
  struct State {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
  };
  auto state = std::make_shared<State>();
  hz::base::AsyncScope scope;
  // Task and state come in as parameters, which live in the coroutine's frame; captures would die
  // with the temporary closure while the coroutine is still suspended.
  scope.spawn([](hz::base::Task<T> t, std::shared_ptr<State> s) -> hz::base::Task<> {
    try {
      if constexpr (std::is_void_v<T>) co_await std::move(t);
      else s->value.emplace(co_await std::move(t));
    } catch (...) {
      s->error = std::current_exception();
    }
    s->done = true;
  }(std::move(task), state));
  if (!waitUntil([state]() { return state->done; }, timeoutMs)) throw std::runtime_error("task timed out");
  if (state->error) std::rethrow_exception(state->error);
  if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}

}  // namespace hz::test
