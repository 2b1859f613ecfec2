#pragma once

#include "base/task.h"
#include "editing/ui/editor_page_frame.h"
#include "pdf/core/pdf_annotation_models.h"
#include "pdf/page_editor/pdf_page_editor_commands.h"
#include "pdf/page_editor/pdf_page_editor_tools.h"
#include "pdf/view/pdf_page_messages.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace hz::base { class Lane; }
namespace hz::platform { class PreferenceStore; }
namespace hz::ink { class ApplePencilService; }
namespace hz::engine { class CommandRegistry; }

namespace hz::pdf {

class PdfEditorErrorView;
class PdfEditorLoadingView;
class PdfEditorPageNavigation;
class PdfExportAgreementService;
class PdfExportModule;
class PdfOpenDocuments;
class PdfPageEditorActions;
class PdfPageEditorAnnotationStore;
class PdfPageEditorBar;
class PdfPageEditorCanvas;
class PdfPageEditorDocument;
class PdfPageEditorImages;
class PdfPageEditorLoading;
class PdfPageEditorRibbon;
class PdfPageEditorStore;
class PdfTileRenderer;

// The page's name in the window's page table. Its arguments: "pdfFilePath" (the local PDF,
// may be absent), "itemId" (names the annotation file and its cloud copy), "title",
// "subject", and "source" (the study-material document, which prepares a file when none
// is at hand or a fresh download is asked for).
inline const QString kPdfPageEditorPage = QStringLiteral("pdf_page_editor");

// The single-page PDF editor: one page at a time in tiles, with pen, highlighter, eraser,
// masks, typed notes and pictures, undo, the page change and the save. It stands on the
// editor-page frame and is made of modules: the top bar, the ribbon, the tools, the file and
// its pages, the edits and ways out, the pictures and the export. Its annotations are the
// document of the frame's session, stored by the page editor's annotation store; every road
// away saves what is unsaved without asking and pushes the cloud copy.
class PdfPageEditorPage : public editing::EditorPageFrame, public PdfPageEditorCommands {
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
    // The window's open documents, which its operations act on; none: not registered.
    PdfOpenDocuments* openDocuments = nullptr;
  };

  static constexpr const char* kPenWidthKey = PdfPageEditorTools::kPenWidthKey;
  static constexpr const char* kHighlighterWidthKey = PdfPageEditorTools::kHighlighterWidthKey;
  // The width menu's entries for the pen or the highlighter: millimetres and labels.
  static QList<std::pair<double, QString>> widthChoices(bool highlighter) { return PdfPageEditorTools::widthChoices(highlighter); }

  explicit PdfPageEditorPage(Deps deps, QWidget* parent = nullptr);
  ~PdfPageEditorPage() override;

  PdfPageEditorDocument& document() { return *doc_; }
  PdfPageEditorCanvas& canvas() { return *canvas_; }
  PdfTileRenderer& tiles() { return *tiles_; }
  // `form` with the undo key as bound now in place of %1; empty while undo has no key.
  QString undoHint(const QString& form) const;
  bool isLoading() const;
  const QString& errorMessage() const;
  int pageCount() const;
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
  PdfEditorLoadingView& loadingView();
  PdfEditorErrorView& errorView();
  PdfEditorPageNavigation& pageNavigation();
  // The download's progress 0..1 of the attempt under way (or the last one).
  double downloadProgress() const;
  // The local PDF in use; empty until one is found.
  const QString& pdfFile() const;
  const QString& lastExportPath() const;
  // Opens the page-jump dialog (only with more than one page).
  void showPageJumpDialog();
  // Whether the document has masks and every one is revealed.
  bool allMasksRevealed() const;
  // The last message the page showed the user (tests read it).
  const QString& lastMessage() const { return messages_.last(); }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openDocumentSession();
  // The frame's close: the page goes, or the continuous reader takes its place.
  void closed();
  void applyTheme();

  Deps d_;
  PdfPageMessages messages_;
  std::unique_ptr<PdfPageEditorDocument> doc_;
  std::unique_ptr<PdfTileRenderer> tiles_;
  std::shared_ptr<PdfPageEditorAnnotationStore> store_;
  PdfPageEditorCanvas* canvas_ = nullptr;
  PdfPageEditorLoading* loading_ = nullptr;
  PdfPageEditorTools* tools_ = nullptr;
  PdfPageEditorActions* actions_ = nullptr;
  PdfPageEditorImages* images_ = nullptr;
  PdfExportModule* export_ = nullptr;
  PdfPageEditorBar* bar_ = nullptr;
  PdfPageEditorRibbon* ribbon_ = nullptr;
};

}  // namespace hz::pdf
