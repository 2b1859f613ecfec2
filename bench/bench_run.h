#pragma once

// Runs the event loop until a task ends (no polling delay), for benchmarks of coroutines.
#include "base/async_scope.h"
#include "base/task.h"

#include <QEventLoop>

#include <optional>

namespace hz::bench {

template <class T>
T run(base::Task<T> task) {
  QEventLoop loop;
  std::optional<T> result;
  base::AsyncScope scope;
  scope.spawn([](base::Task<T> t, std::optional<T>* out, QEventLoop* l) -> base::Task<> {
    out->emplace(co_await std::move(t));
    l->quit();
  }(std::move(task), &result, &loop));
  if (!result) loop.exec();
  return std::move(*result);
}

inline void run(base::Task<> task) {
  run([](base::Task<> t) -> base::Task<bool> {
    co_await std::move(t);
    co_return true;
  }(std::move(task)));
}

}  // namespace hz::bench
