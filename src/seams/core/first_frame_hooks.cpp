#include "seams/core/first_frame_hooks.h"

#include <utility>

namespace hz::seams {

void FirstFrameHooks::add(std::function<void()> hook) {
  if (!hook) return;
  if (ran_) {
    hook();
    return;
  }
  hooks_.push_back(std::move(hook));
}

void FirstFrameHooks::runOnce() {
  if (ran_) return;
  ran_ = true;
  // A hook may add another: that one runs at once through add().
  std::vector<std::function<void()>> hooks = std::move(hooks_);
  hooks_.clear();
  for (auto& hook : hooks) hook();
}

}  // namespace hz::seams
