/*
 * Carries a task through a wait: beginSuspend checks the scope and stores the handle, the wait
 * connects its wake-up, and wake resumes the chain. The running flag is cleared on suspending and
 * set again before resuming.
 */
#include "base/await.h"

namespace hz::base {

namespace detail {

WaitBase::~WaitBase() {
  *alive_ = false;
  for (const auto& c : connections_) QObject::disconnect(c);
}

bool WaitBase::beginSuspend(std::coroutine_handle<> awaiting) {
  if (!scope_ || !root_) throw std::logic_error("a wait outside a task scope");
  if (!scope_->open || root_->cancelled) {
    // The owner went away while this chain ran: it ends here instead of waiting.
    auto scope = scope_;
    root_->running = false;
    // Cancelling destroys the chain and this wait with it, so the scope is held by a local and no
    // member is read afterwards.
    scope->cancel(root_);
    return false;
  }
  awaiting_ = awaiting;
  root_->running = false;
  return true;
}

QObject* WaitBase::context() const { return scope_->context.get(); }

void WaitBase::wake() {
  for (const auto& c : connections_) QObject::disconnect(c);
  connections_.clear();
  *alive_ = false;
  // Copied to locals because the resumed chain may destroy this wait.
  RootRecord* root = root_;
  const std::coroutine_handle<> awaiting = awaiting_;
  root->running = true;
  awaiting.resume();
}

}  // namespace detail

void SleepWait::await_suspend(std::coroutine_handle<> awaiting) {
  if (!beginSuspend(awaiting)) return;
  timer_ = std::make_unique<QTimer>();
  timer_->setSingleShot(true);
  timer_->setTimerType(type_);
  auto alive = this->alive();
  track(QObject::connect(timer_.get(), &QTimer::timeout, context(), [this, alive]() {
    if (*alive) wake();
  }));
  timer_->start(duration_);
}

}  // namespace hz::base
