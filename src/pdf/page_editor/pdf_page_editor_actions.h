#pragma once

#include "editing/ui/editor_module.h"

#include <QString>

#include <functional>

namespace hz::editing { class EditorPageFrame; }

namespace hz::pdf {

class PdfPageEditorCanvas;
class PdfPageEditorDocument;
class PdfPageEditorLoading;

// The single-page editor's edits and ways out: undo and redo with their messages, the save
// (written and sent to the cloud, saying whether it arrived), the zoom steps, the clearing of
// the page shown, the masks revealed or covered, the note's size, the way back and the switch
// to the continuous reader of the same file, which leaves the page by the one leave road.
class PdfPageEditorActions : public editing::EditorModule {
 public:
  struct Context {
    PdfPageEditorDocument& doc;
    PdfPageEditorCanvas& canvas;
    PdfPageEditorLoading& loading;
    editing::EditorPageFrame& frame;
    // Puts the continuous reader of the same file in the editor's place; none: no switch.
    std::function<void(QString file)> switchToReader;
  };
  explicit PdfPageEditorActions(Context context);

  void addCommands(engine::CommandScope& scope) override;

  // `form` with the undo key as bound now in place of %1; empty while undo has no key.
  QString undoHint(const QString& form) const;
  // Whether the document has masks and every one is revealed.
  bool allMasksRevealed() const;
  // The page is leaving for the reader.
  bool switchPending() const { return switching_; }
  // The page has left for the reader: it takes the editor's place (once).
  bool takeSwitch();

 private:
  void say(const QString& text, bool warning = false, bool info = false);
  void save();

  Context c_;
  bool switching_ = false;
};

}  // namespace hz::pdf
