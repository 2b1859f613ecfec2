#pragma once

// What a home tab's first page may offer the frame; the page widget implements it itself.

class QWidget;

namespace hz::seams {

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

}  // namespace hz::seams
