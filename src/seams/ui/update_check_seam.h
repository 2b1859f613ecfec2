#pragma once

// The application update checks. Provided by the update area.

class QWidget;

namespace hz::seams {

// The application update checks: the home frame runs the silent one three seconds after
// its first frame, the About page the manual one. `context` is the calling screen; toasts
// and the update dialog appear in its window while it still exists.
class UpdateCheckSeam {
 public:
  virtual ~UpdateCheckSeam() = default;
  virtual void checkUpdateSilently(QWidget* context) = 0;
  virtual void checkUpdateManually(QWidget* context) = 0;
};

}  // namespace hz::seams
