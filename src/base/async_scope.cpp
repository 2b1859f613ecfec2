
/*
 * Starts root coroutines and ends them when they finish, when their scope closes or when their
 * guard object dies. The scope and its roots share one ScopeState, whose list holds a record per
 * root. A suspended root can be destroyed on the spot; one that is on the stack is only flagged,
 * because its frame is still in use.
 */
#include "base/async_scope.h"
#include "base/describe_exception.h"
#include "base/log.h"

#include <algorithm>

namespace hz::base {

namespace detail {

void ScopeState::removeRoot(RootRecord* root) {
  for (auto it = guards.begin(); it != guards.end();) {
    if (it->first == root) {
      QObject::disconnect(it->second);
      it = guards.erase(it);
    } else {
      ++it;
    }
  }
  roots.remove_if([root](const RootRecord& r) { return &r == root; });
}

void ScopeState::cancel(RootRecord* root) {
  if (root->running) {
    root->cancelled = true;
    return;
  }
  // Copied first, since removeRoot() frees the record that `root` points to.
  const std::coroutine_handle<> frame = root->handle;
  removeRoot(root);
  // Destroys the whole chain; the waits in it drop their wake-ups as they go.
  frame.destroy();
}

std::coroutine_handle<> PromiseBase::finishFrame(PromiseBase& promise, std::coroutine_handle<> self) noexcept {
  if (promise.continuation_) return promise.continuation_;
  // A root: nobody awaits it, so it ends here.
  std::shared_ptr<ScopeState> state = std::move(promise.scope_);
  // Whatever is needed later leaves the promise before destroy(), which frees the promise with its
  // frame.
  RootRecord* root = promise.root_;
  std::exception_ptr error = promise.exception_;
  self.destroy();
  if (state) {
    const bool open = state->open;
    state->removeRoot(root);
    // An error that arrives after the scope was closed is dropped.
    if (error && open && state->onError) state->onError(error);
  }
  return std::noop_coroutine();
}

}  // namespace detail

AsyncScope::ErrorHandler AsyncScope::loggingAs(QString tag) {
  return [tag = std::move(tag)](std::exception_ptr e) {
    if (e) logLine(tag + describeException(e));
  };
}

AsyncScope::AsyncScope(ErrorHandler onError) : state_(std::make_shared<detail::ScopeState>()) {
  state_->onError = std::move(onError);
}

AsyncScope::~AsyncScope() { close(); }

void AsyncScope::spawn(Task<> task, QObject* guard) {
  if (!task.valid()) return;
  if (!state_->open) {
    logLine(QStringLiteral("AsyncScope"), QStringLiteral("作用域已关闭，任务未启动"));
    return;  // the task is destroyed unstarted
  }
  auto handle = task.release();
  // The promise and the guard keep this address; std::list leaves it valid while other roots come
  // and go.
  detail::RootRecord& root = state_->roots.emplace_back();
  root.handle = handle;
  auto& promise = handle.promise();
  promise.scope_ = state_;
  promise.root_ = &root;
  if (guard) {
    detail::ScopeState* state = state_.get();
    detail::RootRecord* r = &root;
    auto connection =
        QObject::connect(guard, &QObject::destroyed, state->context.get(), [state, r]() { state->cancel(r); });
    state_->guards.emplace_back(r, connection);
  }
  // Set before resuming, so a cancel from inside the task flags it instead of destroying a live
  // frame. The record may be gone once resume() returns.
  root.running = true;
  handle.resume();
}

void AsyncScope::close() {
  auto state = state_;  // a frame destroyed below may hold the last other reference
  if (!state->open) return;
  state->open = false;
  // Cuts every wake-up and guard at once.
  state->context.reset();
  state->guards.clear();
  // Searches from the start each time, as destroying a frame may change the list.
  for (;;) {
    auto it = std::find_if(state->roots.begin(), state->roots.end(), [](const detail::RootRecord& r) {
      return !r.running;
    });
    if (it == state->roots.end()) break;
    state->cancel(&*it);
  }
  for (auto& r : state->roots) r.cancelled = true;
}

int AsyncScope::pendingCount() const { return static_cast<int>(state_->roots.size()); }

}  // namespace hz::base
