#pragma once

// What the shell reaches of later areas that takes or gives widgets. Provided like the
// seams of seams/core/shell_seams.h.
#include "base/task.h"

class QWidget;

namespace hz::engine { class ServiceRegistry; }

namespace hz::seams {

// What a tab's first page may offer the frame; the page widget implements it itself.
// Pages that do not implement it get none of these calls.
class HomeTabPage {
 public:
  virtual ~HomeTabPage() = default;
  // The tab refresh: folders of the learning tab, recent maps of the workspace tab
  // (force after a pull applied cloud changes).
  virtual void refreshTab(bool force) = 0;
  // Workspace tab: starts the new-user tour.
  virtual void showWorkspaceOnboarding() {}
  // Assistant tab: the chat-history drawer's content, or nullptr.
  virtual QWidget* buildDrawerContent(QWidget* parent) {
    (void)parent;
    return nullptr;
  }
};

// Binding the account's mobile number.
class PhoneBindingSeam {
 public:
  virtual ~PhoneBindingSeam() = default;
  virtual bool isPhoneBound() = 0;
  virtual base::Task<bool> shouldPromptBindPhone() = 0;
  // Shows the binding dialog above `parent`; true when a number was bound.
  virtual base::Task<bool> show(QWidget* parent) = 0;
};

// The page that shows first (the home frame or the login page) tells the window it is
// ready, so that files handed over earlier open above it.
class AppReadySeam {
 public:
  virtual ~AppReadySeam() = default;
  virtual void notifyAppReady(QWidget* context) = 0;
};

// The application update checks: the home frame runs the silent one three seconds after
// its first frame, the About page the manual one. `context` is the calling screen; toasts
// and the update dialog appear in its window while it still exists.
class UpdateCheckSeam {
 public:
  virtual ~UpdateCheckSeam() = default;
  virtual void checkUpdateSilently(QWidget* context) = 0;
  virtual void checkUpdateManually(QWidget* context) = 0;
};

// Declares the seams of this file, of seams/ui/editor_seams.h, seams/ui/map_study_seams.h
// and seams/ui/table_editor_seams.h as "not built yet".
void declareUiSeams(engine::ServiceRegistry& services);

}  // namespace hz::seams
