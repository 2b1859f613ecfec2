#pragma once

// Work that waits until a main window has shown its first frame: loading that would delay
// the start if it ran before (a script engine, a font cache). The shell provides the list
// and runs it when its home frame reports the first frame; areas add to it when they
// register. Windows without a home frame never run it: their areas load on first use.
#include <functional>
#include <vector>

namespace hz::seams {

class FirstFrameHooks {
 public:
  // Runs `hook` after the first frame, or at once when that has passed.
  void add(std::function<void()> hook);
  // Runs every hook once; later calls do nothing.
  void runOnce();
  bool hasRun() const { return ran_; }
  int pendingCount() const { return static_cast<int>(hooks_.size()); }

 private:
  std::vector<std::function<void()>> hooks_;
  bool ran_ = false;
};

}  // namespace hz::seams
