#pragma once

// The window's readiness for files handed over earlier. Provided by the shell's file opening.

class QWidget;

namespace hz::seams {

// The page that shows first (the home frame or the login page) tells the window it is
// ready, so that files handed over earlier open above it.
class AppReadySeam {
 public:
  virtual ~AppReadySeam() = default;
  virtual void notifyAppReady(QWidget* context) = 0;
};

}  // namespace hz::seams
