#pragma once

// The Word editor's ink: the strokes drawn over the paper with the drawing row's tools, each
// gesture one undo step of the page. Ink is kept only while the page is open, so the user is
// asked before it goes with the page (once per closing).
#include "base/task.h"
#include "editing/ui/editor_module.h"
#include "ink/core/ink_controller.h"
#include "ink/ui/ink_surface.h"

#include <QObject>

#include <functional>
#include <memory>

class QTextEdit;
class QWidget;

namespace hz::editing { class EditorPageFrame; }
namespace hz::platform { class PreferenceStore; }

namespace hz::document {

class DocxInkOverlay;

class DocxInkModule final : public QObject, public editing::EditorModule, public ink::InkSurface {
  Q_OBJECT
 public:
  struct Context {
    // The page: whether it may write, its theme, the parent of the question.
    editing::EditorPageFrame& frame;
    // The ink's tool settings.
    platform::PreferenceStore* prefs = nullptr;
    // Asked before the page closes with ink on it: true lets it close. Without it the page
    // closes without asking.
    std::function<base::Task<bool>(QWidget* page, int strokes)> confirmInkLoss;
  };
  explicit DocxInkModule(Context context);
  ~DocxInkModule() override;

  // The overlay over the paper's text field (once the field exists).
  void drawOver(QTextEdit& editor);
  DocxInkOverlay* overlay() const { return overlay_; }
  int strokeCount() const;

  // The page may close without asking about its ink (none, confirmed, or nothing to ask with).
  bool mayGoNow() const;
  bool asking() const { return asking_; }
  // Asks (once per closing) whether the ink may go with the page.
  base::Task<bool> mayGo();
  // The page stayed after all: the ink is asked about again at the next closing.
  void askAgain() { confirmed_ = false; }

  // --- InkSurface (the drawing row)
  ink::InkController& ink() override { return *ink_; }
  bool inkDarkTheme() const override;
  ink::Argb inkAccent() const override;
  void undoLastStroke() override;
  void clearAllStrokes() override;

 Q_SIGNALS:
  // A gesture is about to change the strokes (the state before it becomes an undo step), and
  // the strokes changed (the state after it).
  void aboutToChange();
  void changed();

 private:
  Context c_;
  std::unique_ptr<ink::InkController> ink_;
  DocxInkOverlay* overlay_ = nullptr;
  bool confirmed_ = false;
  bool asking_ = false;
};

}  // namespace hz::document
