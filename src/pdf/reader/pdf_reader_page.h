#pragma once

#include "engine/command_binding.h"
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
class PdfReaderDocument;
class PdfReaderOverlays;
class PdfReaderRibbon;
class PdfReaderTools;
class PdfReaderView;
class PdfScrollAnnotationStore;

// The continuous PDF reader: its top bar (back, subject, title, page indicator, undo, redo,
// save), the zoom row, and the view of the pages with their annotations. Its actions are
// commands of the window's registry, in a scope active while the page is shown.
class PdfReaderPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    QString documentKey;
    QString title;
    QString pdfFilePath;              // empty: no document to show, annotations still kept
    std::optional<QString> subject;   // the catalog item's subject, when opened from one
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

  // The window's ids: the menu bar's entries and keys run the reader's own while it is shown.
  static QString commandUndo() { return QStringLiteral("undo"); }
  static QString commandRedo() { return QStringLiteral("redo"); }
  static QString commandSave() { return QStringLiteral("save_file"); }
  static QString commandZoomIn() { return QStringLiteral("zoom_in"); }
  static QString commandZoomOut() { return QStringLiteral("zoom_out"); }
  static QString commandZoomFit() { return QStringLiteral("zoom_reset"); }
  static QString commandZoomActual() { return QStringLiteral("pdf_reader.zoom_actual"); }
  static QString commandJump() { return QStringLiteral("pdf_reader.jump_page"); }
  static QString commandBack() { return QStringLiteral("pdf_reader.back"); }
  static QString commandPan() { return QStringLiteral("pdf_reader.tool_pan"); }
  static QString commandPen() { return QStringLiteral("pdf_reader.tool_pen"); }
  static QString commandHighlighter() { return QStringLiteral("pdf_reader.tool_highlighter"); }
  static QString commandEraser() { return QStringLiteral("pdf_reader.tool_eraser"); }
  static QString commandMask() { return QStringLiteral("pdf_reader.tool_mask"); }
  static QString commandClearStrokes() { return QStringLiteral("pdf_reader.clear_strokes"); }
  static QString commandClearMasks() { return QStringLiteral("pdf_reader.clear_masks"); }
  static QString commandInsertImage() { return QStringLiteral("pdf_reader.insert_image"); }
  static QString commandToggleMasks() { return QStringLiteral("pdf_reader.toggle_masks"); }
  static QString commandExport() { return QStringLiteral("pdf_reader.export"); }
  static QString commandOpenEditor() { return QStringLiteral("pdf_reader.open_editor"); }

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
  engine::CommandScope& commands() { return *commands_; }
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
  const QString& lastMessage() const { return lastMessage_; }
  // `form` with the undo command's key as bound now in place of %1; empty without a key.
  QString undoHint(const QString& form) const;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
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
  void leave();
  void clearStrokes();
  void clearMasks();
  void toggleMasks();

  Deps d_;
  std::unique_ptr<PdfReaderDocument> doc_;
  std::unique_ptr<base::AsyncScope> scope_;
  std::unique_ptr<base::Lane> ownLane_;  // only without a lane or a store to render on
  std::unique_ptr<engine::CommandScope> commands_;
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
  QString lastMessage_;
  QString lastExportPath_;
};

}  // namespace hz::pdf
