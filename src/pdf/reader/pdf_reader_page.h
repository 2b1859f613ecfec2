#pragma once

#include "editing/ui/editor_page_frame.h"
#include "engine/command_binding.h"
#include "pdf/reader/pdf_reader_commands.h"
#include "pdf/view/pdf_page_messages.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace hz::base {
class AsyncScope;
class Lane;
}  // namespace hz::base
namespace hz::kit { class AdaptiveTitleText; }
namespace hz::engine {
class CommandRegistry;
class CommandScope;
}  // namespace hz::engine

namespace hz::pdf {

class AnnotationService;
class PdfExportAgreementService;
class PdfReaderAnnotationStore;
class PdfReaderDocument;
class PdfReaderOverlays;
class PdfReaderRibbon;
class PdfReaderTools;
class PdfReaderView;
class PdfScrollAnnotationStore;

// The continuous PDF reader: its top bar (back, subject, title, save chip, page indicator,
// undo, redo, save), the zoom row, and the view of the pages with their annotations. It stands
// on the editor-page frame: its actions are commands of the window's registry in the frame's
// scope, and its annotations are the document of the frame's session, stored by the reader's
// annotation store; every road away (back, a pop, the window closing, the switch to the
// single-page editor) saves what is unsaved without asking and sends the changed notes up.
class PdfReaderPage : public editing::EditorPageFrame, public PdfReaderCommands {
  Q_OBJECT
 public:
  struct Deps {
    QString documentKey;
    QString title;
    QString pdfFilePath;              // empty: no document to show, annotations still kept
    std::optional<QString> subject;   // the catalog item's subject, when opened from one
    bool ownFile = false;             // a file of the student's own, not one of our materials
    PdfScrollAnnotationStore* store = nullptr;
    // Where the pages are rendered (the window's PDF lane); the store's lane when none.
    base::Lane* renderLane = nullptr;
    AnnotationService* service = nullptr;
    engine::CommandRegistry* commands = nullptr;  // the window's (required)
    std::function<void()> close;
    int saveDelayMs = 1200;
    // Lets the user pick a picture file; empty when none was picked (a file dialog when null).
    std::function<QString(QWidget* parent)> pickImage;
    // The export: the agreement service, who is signed in and where the file goes.
    PdfExportAgreementService* agreements = nullptr;
    std::function<QString()> userId;
    std::function<QString()> accountNumber;
    std::function<QString(QWidget* parent, const QString& suggestedName)> pickExportPath;
    // For a catalog document: puts the single-page editor of the same file in the reader's
    // place (the switch shows only with it and a file).
    std::function<void()> openEditor;
  };

  explicit PdfReaderPage(Deps deps, QWidget* parent = nullptr);
  ~PdfReaderPage() override;

  PdfReaderDocument& document() { return *doc_; }
  PdfReaderView& view() { return *view_; }
  PdfReaderTools& tools() { return *tools_; }
  PdfReaderOverlays& overlays() { return *overlays_; }
  PdfReaderRibbon& ribbon() { return *ribbon_; }
  // Picks a picture and places it in the middle of the view.
  void pickAndInsertImage();
  // Whether the document has masks and every one is revealed.
  bool allMasksRevealed() const;
  // The zoom steps: a factor of 1.2 both ways, within 1 .. 10.
  void zoomIn();
  void zoomOut();
  void setZoom(double zoom);
  // Opens the page-jump dialog (only with more than one page).
  void showPageJumpDialog();
  // Exports the PDF as stored (without the annotations), watermarked, after the agreement.
  void exportPdfDirectly();
  // The path of the last file an export wrote (tests read it).
  const QString& lastExportPath() const { return lastExportPath_; }
  // The last message the page showed the user (tests read it).
  const QString& lastMessage() const { return messages_.last(); }
  // `form` with the undo command's key as bound now in place of %1; empty without a key.
  QString undoHint(const QString& form) const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void buildTopBar(QWidget* bar);
  QWidget* buildZoomBox();
  void buildCommands();
  void refresh();
  // The bar's tooltips name the keys their commands are bound to now.
  void showKeyHints();
  void applyTheme();
  void save();
  void openDocumentSession();
  // The frame's close: the page goes, or the single-page editor takes its place.
  void closed();
  void clearStrokes();
  void clearMasks();
  void toggleMasks();

  Deps d_;
  std::unique_ptr<PdfReaderDocument> doc_;
  std::unique_ptr<base::Lane> ownLane_;  // only without a lane or a store to render on
  std::shared_ptr<PdfReaderAnnotationStore> store_;
  PdfPageMessages messages_;
  bool switching_ = false;
  engine::CommandBinding hintBinding_;
  PdfReaderView* view_ = nullptr;
  PdfReaderTools* tools_ = nullptr;
  PdfReaderOverlays* overlays_ = nullptr;
  PdfReaderRibbon* ribbon_ = nullptr;
  QLabel* badge_ = nullptr;
  kit::AdaptiveTitleText* title_ = nullptr;
  QPushButton* pageChip_ = nullptr;
  QToolButton* undo_ = nullptr;
  QToolButton* redo_ = nullptr;
  QToolButton* save_ = nullptr;
  QSlider* zoomSlider_ = nullptr;
  QPushButton* zoomLabel_ = nullptr;
  QLabel* failure_ = nullptr;
  QString lastExportPath_;
};

}  // namespace hz::pdf
