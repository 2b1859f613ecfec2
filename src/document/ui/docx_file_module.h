#pragma once

// The Word editor's file commands: save, new, open, save as, export, print and the document's
// figures, and the save-as question of a document opened for it (before the draft check). The
// commands run the editor's file actions; the module knows no page.
#include "base/task.h"
#include "editing/core/document_session.h"
#include "editing/ui/editor_module.h"

#include <QString>

#include <memory>

class QLineEdit;
class QTextDocument;

namespace hz::editing { class EditorPageFrame; }

namespace hz::document {

class DocxInkModule;
class DocxTextModule;

// What the file commands do to the open document.
class DocxFileActions {
 public:
  virtual ~DocxFileActions() = default;
  virtual base::Task<editing::SaveOutcome> save(bool showToast) = 0;
  virtual base::Task<> newDocument() = 0;
  virtual base::Task<> openLocalFile() = 0;
  virtual base::Task<> saveAs() = 0;
  // "pdf", "md" or "txt".
  virtual void exportAs(const QString& format) = 0;
  // The document as it is shown, for print and PDF.
  virtual std::unique_ptr<QTextDocument> printableDocument() const = 0;
};

class DocxFileModule final : public editing::EditorModule {
 public:
  struct Context {
    DocxFileActions& actions;
    // The page's commands, its work and whether it may write.
    editing::EditorPageFrame& frame;
    // The text and the ink the document's figures count, and the title it prints under.
    DocxTextModule& text;
    DocxInkModule& ink;
    QLineEdit& title;
    // The document was opened to be saved under a name first.
    bool promptSaveAs = false;
  };
  explicit DocxFileModule(Context context) : c_(context) {}

  void addCommands(engine::CommandScope& scope) override;
  base::Task<> firstShown() override;

  // The system's print dialog, then the printable document to the printer.
  void printDocument();
  // The document's figures: words, characters, paragraphs and strokes.
  void showStatistics();

 private:
  Context c_;
};

}  // namespace hz::document
