#pragma once

#include "document/core/docx_open_documents.h"
#include "base/async_scope.h"
#include "base/task.h"
#include "document/core/docx_document.h"
#include "document/core/docx_document_store.h"
#include "document/core/docx_inserted_pictures.h"
#include "document/core/paragraph_rules.h"
#include "editing/core/document_session.h"
#include "editing/core/edited_document.h"
#include "editing/core/snapshot_history.h"
#include "editing/ui/editor_page_frame.h"
#include "document/ui/docx_file_module.h"
#include "document/ui/docx_text_module.h"
#include "document/ui/docx_ribbon_module.h"
#include "document/ui/docx_insert_module.h"
#include "document/ui/docx_cards_module.h"
#include "document/ui/docx_ink_module.h"
#include "ink/core/drawing_stroke.h"
#include "kit/core/toast_kind.h"
#include "notes/core/note_record.h"
#include "review/core/recall_item.h"
#include "richtext/core/char_style.h"
#include "richtext/core/rich_text_target.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <utility>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class QTextCursor;
class QTextDocument;
class QTextEdit;
class QToolButton;
class QListWidget;

namespace hz::richtext {
class FormulaRenderer;
class FloatingTextToolbar;
struct FloatingTextToolbarParams;
}  // namespace hz::richtext

namespace hz::engine {
class CommandRegistry;
class CommandScope;
}  // namespace hz::engine
namespace hz::ink { class DrawingToolbar; }
namespace hz::editing { class EditLeaseClient; }
namespace hz::editing { class DraftKeeper; }
namespace hz::platform { class PreferenceStore; }
namespace hz::seams {
class NoteStoreSeam;
class RecentFilesSeam;
}  // namespace hz::seams
namespace hz::flashcards { class FlashcardService; }
namespace hz::notes {
class NoteDocuments;
class NoteDocumentStore;
}  // namespace hz::notes

namespace hz::document {

class DocxPageEditing;
class DocxPageStoredParts;
class DocxFindModule;
class DocxOutlineModule;

// The tables of the text's lines: the first and last line of each (a header row, its
// separator row and the rows under it).
std::vector<std::pair<int, int>> tableRunsOf(const QStringList& lines);
// A table of the rows' cells at the cursor (the separator row gives none; the first is bold).
void insertTableOfRows(QTextCursor& cursor, const QStringList& rows, const QColor& border);

// The book Word notes are stored under, with an empty chapter.
using notes::kWordNotesBook;

// Where the opened document came from; it decides whether its path may be written.
enum class DocxOrigin {
  LocalFile,  // a file this device opened or created (its path is a save target)
  CloudNote,  // a note of the store: a path inside it came from elsewhere and is not trusted
};

struct DocxEditorParams {
  DocxDocument document = DocxDocument::empty(QString());
  DocxOrigin origin = DocxOrigin::LocalFile;
  bool promptSaveAsOnOpen = false;
  // The note's content did not read as a document: it opened as its raw text and is stored
  // again only after the user edits it.
  bool undecodable = false;
  // A stored Word note: where it is, and its document part as stored (the freshness check
  // compares the stored copy with it).
  std::optional<notes::NoteAddress> note;
  QString storedText;
};

// One step of the edit history: what the user sees.
struct DocxSnapshot {
  QString title;
  QString markup;
  std::vector<ink::DrawingStroke> strokes;
  QString fontFamily;
  double fontSize = 15;
  double lineHeight = 1.6;
  bool sameAs(const DocxSnapshot& o) const {
    return markup == o.markup && title == o.title && strokes.size() == o.strokes.size() && fontFamily == o.fontFamily &&
           fontSize == o.fontSize && lineHeight == o.lineHeight;
  }
};

// What the page uses of its window; each may be missing.
struct DocxEditorServices {
  // The stores of Word notes: a save follows a rename of the title, and the page hears of a
  // newer version saved elsewhere. Without them nothing is stored as a note.
  notes::NoteDocuments* documents = nullptr;
  seams::RecentFilesSeam* recent = nullptr;
  flashcards::FlashcardService* cards = nullptr;
  platform::PreferenceStore* prefs = nullptr;
  engine::CommandRegistry* commands = nullptr;
  editing::DraftKeeper* recovery = nullptr;
  // The window's edit leases: a document is edited in one window, the others show it read-only.
  editing::EditLeaseClient* lease = nullptr;
  std::function<QString()> accountScope;
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  std::function<void(QWidget* page)> close;
  // The file panels (title, suggested name or folder, filter); an empty answer cancels.
  std::function<QString(QWidget* parent, const QString& title, const QString& suggested, const QString& filter)> savePath;
  std::function<QString(QWidget* parent, const QString& title, const QString& filter)> openPath;
  // Switches the window's theme (light when dark is on).
  std::function<void()> toggleTheme;
  // Opens the review of the cards stored under a card document id.
  std::function<void(const QString& title, const QString& docId)> openCardReview;
  // Starts question generation from the document's text with the chosen type.
  std::function<void(QWidget* page, const QString& title, const QString& text)> generateQuiz;
  // The formula dialog: the formula confirmed, or nothing.
  std::function<base::Task<std::optional<QString>>(QWidget* page)> askFormula;
  // The hyperlink dialog with the display text it starts with: (display, address), or nothing.
  std::function<base::Task<std::optional<std::pair<QString, QString>>>(QWidget* page, QString display)> askLink;
  // Typesets the formulas of the text; without it a formula shows as its TeX.
  richtext::FormulaRenderer* formulas = nullptr;
  // Asked before the page closes with ink on it (ink is kept only while the page is open):
  // true lets it close. Without it the page closes without asking.
  std::function<base::Task<bool>(QWidget* page, int strokes)> confirmInkLoss;
  editing::EditorClock* clock = nullptr;
  bool checkDraftOnShow = true;
  // The window's table of open Word documents, which its document operations edit.
  DocxOpenDocuments* open = nullptr;
};

// The Word-style document editor: the document as one continuous styled text on a paper
// sheet, with the ribbon, the outline, find and replace, and in-text cards. It stands on the
// editing frame's document session (autosave while the user pauses, crash drafts, leaving);
// every button, key and menu entry is a command of its scope in the window's registry.
class DocxInkOverlay;
class DocxHighlighter;
class DocxTextTarget;
class DocxTextOwner;

class DocxEditorPage : public editing::EditorPageFrame,
                       public editing::EditedDocument,
                       public DocxFileActions {
  Q_OBJECT
 public:
  static constexpr int kHistoryLimit = 40;
  static constexpr int kHistoryPauseMs = 400;
  static constexpr int kCardParsePauseMs = DocxCardsModule::kParsePauseMs;
  static constexpr int kPaperWidth = DocxTextModule::kPaperWidth;
  // The largest picture file copied into a note.
  static constexpr qint64 kLargestPicture = DocxInsertModule::kLargestPicture;

  DocxEditorPage(DocxEditorParams params, DocxEditorServices services, QWidget* parent = nullptr);
  ~DocxEditorPage() override;

  // --- commands (each is also a registered command)
  base::Task<editing::SaveOutcome> save(bool showToast = true) override;
  // The back command's road: ink on the page is asked about first, then the frame's leave flow.
  base::Task<editing::LeaveOutcome> handleExit();
  base::Task<> newDocument() override;
  base::Task<> openLocalFile() override;
  base::Task<> saveAs() override;
  void exportAs(const QString& format) override;

  // The document as it is shown, for print and PDF: headings without their marks, tables as
  // tables, dividers as rules, pictures drawn and formulas typeset.
  std::unique_ptr<QTextDocument> printableDocument() const override;
  void undo();
  void redo();
  void setCardDrawerShown(bool shown) { cardsPart_->setDrawerShown(shown); }
  void toggleSaveToCloud();

  // --- state
  const DocxDocument& document() const { return document_; }
  bool hasUnsavedChanges() const { return isModified(); }
  bool saveToCloud() const { return store_->toCloud(); }
  // Where the page's Word note is stored now; none before its first save, or for a file.
  std::optional<notes::NoteAddress> storedNote() const;
  // The path a save writes to (this device's file), if any.
  const std::optional<QString>& writablePath() const { return store_->path(); }
  // The cards written in the text (see DocxCardsModule).
  QString cardDocId() const { return cardsPart_->cardDocId(); }
  const std::vector<review::RecallItem>& docCards() const { return cardsPart_->cards(); }
  QString markup() const;
  QString plainText() const;
  static constexpr int kNarrowWidth = DocxRibbonModule::kNarrowWidth;

  // --- parts (tests, the window's wiring)
  QTextEdit* editor() const { return editor_; }
  QLineEdit* titleField() const { return title_; }
  QLabel* lossyBanner() const { return lossy_; }
  // The page's modules: its ribbon, its text and its insertions; the find and replace bar,
  // and the outline drawer.
  DocxRibbonModule& ribbon() const { return *ribbon_; }
  DocxTextModule& textModule() const { return *text_; }
  DocxInsertModule& inserts() const { return *inserts_; }
  DocxFindModule& find() const { return *find_; }
  DocxOutlineModule& outline() const { return *outline_; }

  // --- EditedDocument
  QString recordedText() override;
  QString liveText() override;
  bool isModified() const override;
  void markSaved(const QString& savedText) override;
  void flushPendingText(bool finishEditing) override;
  bool isEditingText() const override { return false; }
  void loadText(const QString& text, editing::LoadedAs as) override;
  QString title() const override;
  void setTitle(const QString& title) override;
  QString displayName() const override;
  QString identity() const override { return identity_; }

  // --- the ink over the paper (see DocxInkModule)
  ink::InkController& ink() { return inkPart_->ink(); }
  void clearAllStrokes() { inkPart_->clearAllStrokes(); }
  int strokeCount() const { return inkPart_->strokeCount(); }
  DocxInkOverlay* inkOverlay() const { return inkPart_->overlay(); }
  richtext::FloatingTextToolbar* floatingToolbar() const { return text_->floatingToolbar(); }

 Q_SIGNALS:
  // The card list was parsed again.
  void cardsChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  using Snapshot = std::shared_ptr<const DocxSnapshot>;

  void buildUi();
  // The session of the document the page holds now (again after 新建, 打开 and 另存为).
  void openDocumentSession();
  void buildCommands();
  void applyTheme();

  // The text changed (not a caret move): the pauses start, the session hears of it.
  void onContentsChange(int position, int removed, int added);
  void markChanged();
  void recordSnapshot(bool initial = false);
  DocxSnapshot snapshotNow() const;
  void restoreSnapshot(const DocxSnapshot& s);
  void historyPause();
  void replaceDocument(DocxDocument doc, bool asMarkup);
  void refreshChrome();
  void refreshLossyBanner();
  friend class DocxPageEditing;
  friend class DocxPageStoredParts;
  QString jsonOfCurrent();
  // Ink is not stored: the user is asked before it goes with the page (once per closing).

  DocxEditorServices services_;
  DocxDocument document_;
  DocxOrigin origin_;
  QString identity_;
  bool undecodable_ = false;
  // Where the document is stored (its Word note, this device's file) and what a save takes
  // of the page; the document part as it was opened ("" when none).
  std::unique_ptr<DocxPageStoredParts> storedParts_;
  std::shared_ptr<DocxDocumentStore> store_;
  QString openedStored_;
  LossyParts lossy_parts_;

  // The content's revision: every change of text, styles, title or switch counts one.
  int revision_ = 0;
  int savedRevision_ = 0;
  int liveRevision_ = -1;
  QString liveJson_;
  QString liveMarkup_;
  std::vector<QString> blockIds_;
  bool restoring_ = false;
  // The text is shown line for line as the editor wrote it (a stored note, a draft), not in
  // the Markdown form of a file read by the Word reader.
  bool editorLines_ = false;
  bool focusedOnce_ = false;
  bool historyPending_ = false;

  editing::SnapshotHistory<DocxSnapshot> history_{kHistoryLimit};
  std::unique_ptr<editing::EditorClock::Timer> historyTimer_;


  QLineEdit* title_ = nullptr;
  DocxRibbonModule* ribbon_ = nullptr;
  DocxInsertModule* inserts_ = nullptr;
  QLabel* lossy_ = nullptr;
  DocxCardsModule* cardsPart_ = nullptr;
  DocxTextModule* text_ = nullptr;
  QTextEdit* editor_ = nullptr;
  DocxInkModule* inkPart_ = nullptr;
  ink::InkController* ink_ = nullptr;
  std::unique_ptr<DocxPageEditing> editing_;
  DocxFindModule* find_ = nullptr;
  DocxOutlineModule* outline_ = nullptr;
};

}  // namespace hz::document
