#include "engine/detached.h"

namespace hz::engine {

namespace {

QCoro::Task<> guard(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError) {
  try {
    co_await std::move(task);
  } catch (...) {
    if (onError) onError(std::current_exception());
  }
}

}  // namespace

void runDetached(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError) {
  // The guard task runs eagerly up to its first suspension and then lives on in its frame.
  guard(std::move(task), std::move(onError));
}

}  // namespace hz::engine
