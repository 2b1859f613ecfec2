#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>

namespace hz::engine {

// Starts a coroutine that nobody awaits. An exception escaping it goes to `onError`
// (the engine's dispatcher-error hook) instead of being lost.
void runDetached(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError);

}  // namespace hz::engine
