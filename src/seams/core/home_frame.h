#pragma once

// The home frame of a main window, as other parts of the shell reach it. The shell's frame
// attaches itself to the window's reference when it is built.
#include "base/json_fwd.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace hz::seams {

// The home frame's operations that other parts of the shell use.
class HomeFrame {
 public:
  virtual ~HomeFrame() = default;
  virtual void switchToTab(int index) = 0;
  // Selects the tab, returns its navigator to its first page and pushes the named page.
  virtual void pushOnTab(int index, const QString& pageName, const base::Json& args) = 0;
  virtual void navigateToHandwrittenNotes() = 0;
  // Opens the learning tab's folder page of a book; an empty title does nothing.
  virtual void navigateToLearningFolder(const QString& bookTitle) = 0;
  // Re-reads the cached profile keys (the personal-centre pages call it after edits).
  virtual void refreshProfile() = 0;
  // Closes the assistant's chat-history drawer.
  virtual void closeDrawer() = 0;
};

// The home frame of this window while it exists. The frame attaches itself when it is
// built; `lifetime` is the frame's own object, so a destroyed frame is never returned.
class HomeFrameRef {
 public:
  void attach(HomeFrame* frame, QObject* lifetime) {
    frame_ = frame;
    lifetime_ = lifetime;
  }
  void detach(HomeFrame* frame) {
    if (frame_ == frame) {
      frame_ = nullptr;
      lifetime_ = nullptr;
    }
  }
  HomeFrame* current() const { return lifetime_ ? frame_ : nullptr; }

 private:
  HomeFrame* frame_ = nullptr;
  QPointer<QObject> lifetime_;
};

// Tabs of the home frame.
namespace tabs {
inline constexpr int kLearning = 0;
inline constexpr int kReview = 1;
inline constexpr int kWorkspace = 2;
inline constexpr int kAssistant = 3;
inline constexpr int kPersonal = 4;
}  // namespace tabs

}  // namespace hz::seams
