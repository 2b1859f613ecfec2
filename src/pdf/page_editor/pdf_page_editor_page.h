#pragma once

#include "base/task.h"
#include "pdf/core/pdf_annotation_models.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace hz::base {
class AsyncScope;
class Lane;
}  // namespace hz::base
namespace hz::platform { class PreferenceStore; }
namespace hz::kit { class AdaptiveTitleText; }
namespace hz::pdf { class PdfExportAgreementService; }
namespace hz::ink { class ApplePencilService; }
namespace hz::engine {
class CommandRegistry;
class CommandScope;
}  // namespace hz::engine

namespace hz::pdf {

class PdfEditorErrorView;
class PdfEditorLoadingView;
class PdfEditorPageNavigation;
class PdfPageEditorCanvas;
class PdfPageEditorDocument;
class PdfPageEditorRibbon;
class PdfPageEditorStore;
class PdfTileRenderer;

// The page's name in the window's page table. Its arguments: "pdfFilePath" (the local PDF,
// may be absent), "itemId" (names the annotation file and its cloud copy), "title",
// "subject", and "source" (the study-material document, which prepares a file when none
// is at hand or a fresh download is asked for).
inline const QString kPdfPageEditorPage = QStringLiteral("pdf_page_editor");

// The single-page PDF editor: one page at a time in tiles, with pen, highlighter, eraser,
// masks, typed notes and pictures, undo, the page change and the save. Its actions are
// commands of the window's registry, in a scope active while the page is shown, and its
// keys go through them.
class PdfPageEditorPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    QString itemId;
    QString title;
    QString subject;
    QString pdfFilePath;
    PdfPageEditorStore* store = nullptr;
    // Where the page is rendered (the window's PDF lane); the store's lane when none.
    base::Lane* renderLane = nullptr;
    engine::CommandRegistry* commands = nullptr;  // the window's (required)
    std::function<void()> close;
    // Where inserted pictures are copied ("valuable_pdf_images").
    QString picturesFolder;
    // Lets the user pick a picture file; empty when none was picked (a file dialog when null).
    std::function<QString(QWidget* parent)> pickImage;
    int saveDelayMs = 1000;
    // Puts the continuous reader of the same file in the editor's place (multi-page files).
    std::function<void(QString file)> switchToReader;
    // Prepares the file when the given one is missing or unreadable, or afresh when asked
    // (force); reports download progress (received, total). None: only the given file.
    std::function<base::Task<std::optional<QString>>(bool force, std::function<void(qint64, qint64)> progress)> prepareFile;
    // The export: the agreement, the signed-in account, and where the file goes.
    PdfExportAgreementService* agreements = nullptr;
    std::function<QString()> userId;
    std::function<QString()> accountNumber;
    std::function<QString(QWidget* parent, const QString& suggestedName)> pickExportPath;
    // Sends the notes' texts to the assistant's index (it asks for the AI consent itself).
    std::function<base::Task<>(QStringList texts)> indexNotes;
    // Keeps the pen and highlighter widths between openings; none: defaults each time.
    platform::PreferenceStore* prefs = nullptr;
    // Sends an inserted picture to the cloud; its private address, or none (kept local).
    std::function<base::Task<std::optional<QString>>(QString path)> uploadPicture;
    // The pen's double tap and squeeze; none: the pen has no gestures here.
    ink::ApplePencilService* pencil = nullptr;
    // The clock of the squeeze rule (milliseconds); the wall clock when empty.
    std::function<qint64()> clockMs;
  };

  // Undo, redo, save and zoom take the window's ids (and keys), so that while the editor is
  // shown they and the menu bar's entries act on it.
  static QString commandUndo() { return QStringLiteral("undo"); }
  static QString commandRedo() { return QStringLiteral("redo"); }
  static QString commandSave() { return QStringLiteral("save_file"); }
  static QString commandBack() { return QStringLiteral("pdf_page_editor.back"); }
  static QString commandZoomIn() { return QStringLiteral("zoom_in"); }
  static QString commandZoomOut() { return QStringLiteral("zoom_out"); }
  static QString commandZoomReset() { return QStringLiteral("zoom_reset"); }
  static QString commandPan() { return QStringLiteral("pdf_page_editor.tool_pan"); }
  static QString commandPen() { return QStringLiteral("pdf_page_editor.tool_pen"); }
  static QString commandHighlighter() { return QStringLiteral("pdf_page_editor.tool_highlighter"); }
  static QString commandEraser() { return QStringLiteral("pdf_page_editor.toggle_eraser"); }
  static QString commandMask() { return QStringLiteral("pdf_page_editor.tool_mask"); }
  static QString commandPreviousPage() { return QStringLiteral("pdf_page_editor.previous_page"); }
  static QString commandNextPage() { return QStringLiteral("pdf_page_editor.next_page"); }
  static QString commandInsertImage() { return QStringLiteral("pdf_page_editor.insert_image"); }
  static QString commandClearStrokes() { return QStringLiteral("pdf_page_editor.clear_strokes"); }
  static QString commandClearMasks() { return QStringLiteral("pdf_page_editor.clear_masks"); }
  static QString commandClearPage() { return QStringLiteral("pdf_page_editor.clear_page"); }
  static QString commandInkColor(int i) { return QStringLiteral("pdf_page_editor.ink_color_%1").arg(i); }
  static QString commandMaskColor(int i) { return QStringLiteral("pdf_page_editor.mask_color_%1").arg(i); }
  static QString commandEraserMode() { return QStringLiteral("pdf_page_editor.eraser_mode"); }
  static QString commandEraserSize() { return QStringLiteral("pdf_page_editor.eraser_size"); }
  static QString commandToggleMasks() { return QStringLiteral("pdf_page_editor.toggle_masks"); }
  static QString commandNoteBigger() { return QStringLiteral("pdf_page_editor.note_font_bigger"); }
  static QString commandNoteSmaller() { return QStringLiteral("pdf_page_editor.note_font_smaller"); }
  static QString commandSwitchView() { return QStringLiteral("pdf_page_editor.switch_to_reader"); }
  static QString commandJump() { return QStringLiteral("pdf_page_editor.jump_page"); }
  static QString commandExport() { return QStringLiteral("pdf_page_editor.export"); }
  static QString commandRetry() { return QStringLiteral("pdf_page_editor.retry"); }
  static QString commandRedownload() { return QStringLiteral("pdf_page_editor.redownload"); }

  static constexpr const char* kPenWidthKey = "valuable_pdf_pen_width_mm";
  static constexpr const char* kHighlighterWidthKey = "valuable_pdf_highlighter_width_mm";
  // The width menu's entries for the pen or the highlighter: millimetres and labels.
  static QList<std::pair<double, QString>> widthChoices(bool highlighter);

  explicit PdfPageEditorPage(Deps deps, QWidget* parent = nullptr);
  ~PdfPageEditorPage() override;

  PdfPageEditorDocument& document() { return *doc_; }
  PdfPageEditorCanvas& canvas() { return *canvas_; }
  PdfTileRenderer& tiles() { return *tiles_; }
  engine::CommandScope& commands() { return *commands_; }
  // `form` with the undo key as bound now in place of %1; empty while undo has no key.
  QString undoHint(const QString& form) const;
  // The keys the ribbon names (undo and the zoom keys) as bound now, in one text.
  QString ribbonKeys() const;
  bool isLoading() const { return loading_; }
  const QString& errorMessage() const { return error_; }
  int pageCount() const { return static_cast<int>(sizes_.size()); }
  int currentPage() const;  // 1-based
  void goToPage(int page);
  // Copies a picture into the pictures folder and places it in the middle of the view.
  bool insertImage(const QString& file);
  // The width of the highlighter while it is the tool, else the pen's; kept in preferences.
  void setStrokeWidth(double millimetres);
  // The width of one of them, which then becomes the tool.
  void setStrokeWidthFor(bool highlighter, double millimetres);
  // The ink colour (a note being edited takes it too) and the colour of new masks.
  void setInkColor(Argb color);
  void setMaskColor(Argb color);
  PdfPageEditorRibbon& ribbon() { return *ribbon_; }
  PdfEditorLoadingView& loadingView() { return *loadingView_; }
  PdfEditorErrorView& errorView() { return *errorView_; }
  PdfEditorPageNavigation& pageNavigation() { return *nav_; }
  // The download's progress 0..1 of the attempt under way (or the last one).
  double downloadProgress() const { return progress_; }
  // The local PDF in use; empty until one is found.
  const QString& pdfFile() const { return file_; }
  const QString& lastExportPath() const { return lastExportPath_; }
  // Opens the page-jump dialog (only with more than one page).
  void showPageJumpDialog();
  // Whether the document has masks and every one is revealed.
  bool allMasksRevealed() const;
  // The last message the page showed the user (tests read it).
  const QString& lastMessage() const { return lastMessage_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class PdfPageEditorRibbon;
  void buildTopBar(QWidget* bar);
  void loadWidths();
  // Finds the file (the given one, else prepared; a fresh download when forced), then opens it.
  void initPdfAndAnnotations(bool forceRedownload);
  base::Task<> runInit(bool forceRedownload);
  void opened(QList<QSizeF> sizes, QString error);
  void exportPdfDirectly();
  void placeNavigation();
  void buildCommands();
  void refresh();
  void applyTheme();
  void save();
  void leave();
  void toggleEraser();
  void setTool(int tool);
  // The tool of a ribbon tab: a note being typed stays open.
  void armTool(int tool);
  void say(const QString& text, bool warning = false, bool info = false);
  void removeUnusedPictures();
  // The bar's tooltips with their commands' keys as bound now.
  void showKeyHints();

  Deps d_;
  std::unique_ptr<PdfPageEditorDocument> doc_;
  std::unique_ptr<PdfTileRenderer> tiles_;
  std::unique_ptr<base::AsyncScope> scope_;
  std::unique_ptr<engine::CommandScope> commands_;
  PdfPageEditorCanvas* canvas_ = nullptr;
  PdfPageEditorRibbon* ribbon_ = nullptr;
  PdfEditorLoadingView* loadingView_ = nullptr;
  PdfEditorErrorView* errorView_ = nullptr;
  PdfEditorPageNavigation* nav_ = nullptr;
  QLabel* badge_ = nullptr;
  kit::AdaptiveTitleText* title_ = nullptr;
  QPushButton* pageChip_ = nullptr;
  QToolButton* undo_ = nullptr;
  QToolButton* redo_ = nullptr;
  QToolButton* save_ = nullptr;
  QToolButton* switchView_ = nullptr;
  QPushButton* export_ = nullptr;
  QList<QSizeF> sizes_;
  bool loading_ = true;
  QString error_;
  QString file_;
  QByteArray pdfBytes_;
  double progress_ = 0;
  bool annotationsLoaded_ = false;
  QString lastExportPath_;
  QString ribbonState_;  // what the ribbon was built from last
  quint64 hintListener_ = 0;
  int toolBeforeEraser_ = 1;
  QString lastMessage_;
  QStringList knownPictures_;  // every copied picture this page has seen
};

}  // namespace hz::pdf
