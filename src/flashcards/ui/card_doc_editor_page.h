#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "editing/core/document_session.h"
#include "editing/core/edited_document.h"
#include "editing/core/snapshot_history.h"
#include "flashcards/core/card_doc_editing.h"
#include "flashcards/core/flashcard_doc.h"
#include "kit/core/toast_kind.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTimer;
class QToolButton;

namespace hz::engine {
class CommandRegistry;
class CommandScope;
}  // namespace hz::engine
namespace hz::editing { class DraftKeeper; }
namespace hz::platform { class PreferenceStore; }

namespace hz::flashcards {

class FlashcardService;

// What the page opens: a document (stored or not yet), or a new one in a category.
struct CardDocEditorParams {
  std::optional<FlashcardDoc> doc;
  QString category = kUncategorised;
};

// The review of the open document's cards, as the page asks for it.
struct CardDocReviewRequest {
  QString bookTitle;
  QString chapterTitle;
  QString nodeTitle;
  QString docId;
};

// What the page uses of its window; each may be missing (a missing store saves nothing).
struct CardDocEditorServices {
  FlashcardService* cards = nullptr;
  platform::PreferenceStore* prefs = nullptr;
  // The window's commands (required): the page's commands live in a scope of them.
  engine::CommandRegistry* commands = nullptr;
  editing::DraftKeeper* recovery = nullptr;
  editing::EditLeaseClient* lease = nullptr;
  std::function<QString()> accountScope;
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  // Opens the review page; answers it (the page reparses when it goes), or nothing.
  std::function<QWidget*(const CardDocReviewRequest& request)> openReview;
  // Removes the page from its navigator.
  std::function<void(QWidget* page)> close;
  // The timers of the session and of the reparse; the system clock when none.
  editing::EditorClock* clock = nullptr;
  // Where the cards are parsed (the reparse and the save); the window's thread without.
  base::Lane* lane = nullptr;
  // Whether the page asks the recovery service about a draft once it is first shown.
  bool checkDraftOnShow = true;
};

// The editor of one card document: its title and its text in the card syntax, with the card
// count and a live preview of the cards parsed from it. It stands on the editing frame's
// document session (autosave while the user pauses, crash drafts, the edit lease, leaving)
// and keeps its own history of the two fields; every action is a command of its scope in
// the window's registry.
class CardDocEditorPage : public QWidget, public editing::EditedDocument {
  Q_OBJECT
 public:
  static constexpr int kTypingStepMs = 800;  // typing this long apart makes separate undo steps
  static constexpr int kHistoryLimit = 200;

  CardDocEditorPage(CardDocEditorParams params, CardDocEditorServices services, QWidget* parent = nullptr);
  ~CardDocEditorPage() override;

  // --- actions (each is also a command)
  // An explicit save ("保存"): stores the document even when unchanged; the toast when asked.
  base::Task<editing::SaveOutcome> save(bool showToast = true);
  // Leaving: unsaved work is saved first (a failed save keeps the page); an untouched
  // document is left without storing anything.
  base::Task<editing::LeaveOutcome> handleExit();
  void insertSyntax(const CardSyntaxTool& tool);
  void undo();
  void redo();
  void setPreviewShown(bool shown);
  void showSyntaxHelp();
  base::Task<> startReview();

  // --- state
  const QString& docId() const { return docId_; }
  const QString& category() const { return category_; }
  bool isReadOnly() const;
  bool hasLeft() const { return left_; }
  bool previewShown() const { return previewShown_; }
  CardDocStatus status() const;
  QString statusText() const { return cardDocStatusText(status()); }
  const std::vector<RecallItem>& cards() const;
  bool canUndo() const;
  bool canRedo() const;

  // --- parts (tests, the window's wiring)
  QLineEdit* titleField() const { return title_; }
  QPlainTextEdit* contentField() const { return content_; }
  QLabel* statusLabel() const { return statusLabel_; }
  QLabel* countLabel() const { return countLabel_; }
  QListWidget* previewList() const { return previewList_; }
  QWidget* previewDrawer() const { return drawer_; }
  editing::DocumentSession& session() { return *session_; }
  CardDocReparser& reparser() { return *reparser_; }
  engine::CommandScope& commands() const { return *commands_; }
  static QString commandIdSave() { return QStringLiteral("save_file"); }
  static QString commandIdUndo() { return QStringLiteral("undo"); }
  static QString commandIdRedo() { return QStringLiteral("redo"); }
  static QString commandIdBack() { return QStringLiteral("flashcard_doc_back"); }
  static QString commandIdHelp() { return QStringLiteral("flashcard_doc_syntax_help"); }
  static QString commandIdPreview() { return QStringLiteral("flashcard_doc_toggle_preview"); }
  static QString commandIdReview() { return QStringLiteral("flashcard_doc_start_review"); }

  // --- EditedDocument
  QString recordedText() override;
  QString liveText() override;
  bool isModified() const override;
  void markSaved(const QString& savedText) override;
  void flushPendingText(bool finishEditing) override;
  bool isEditingText() const override { return typingPending_; }
  void loadText(const QString& text, editing::LoadedAs as) override;
  QString title() const override;
  void setTitle(const QString& title) override;
  QString displayName() const override;
  QString identity() const override { return docId_; }

 Q_SIGNALS:
  // The page has closed its session and asked to be removed.
  void left();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using State = std::shared_ptr<const CardDocState>;

  void buildUi();
  QWidget* buildAppBar();
  QWidget* buildToolbar();
  QWidget* buildDrawer();
  void buildSession(const QString& openedText);
  // The buttons' tooltips name the keys their commands are bound to now.
  void showKeyHints();
  void buildCommands();
  void addCommand(QString id, QString label, QList<QKeySequence> keys, std::function<void()> run,
                  std::function<bool()> enabled = {}, std::function<bool()> checked = {});

  // The one edit entry: `next` becomes the fields' content and a step of the history.
  void applyEdit(const CardDocState& next);
  void showState(const CardDocState& state);
  CardDocState stateOfFields() const;
  QString draftTextOf(const CardDocState& state) const;
  void onFieldEdited();
  void commitTyping();
  void afterHistoryMove();
  void scheduleReparse();
  CardDocParseInput parseInput() const;
  void refreshCards();
  void refreshStatus();
  void applyReadOnly();
  void leave();
  void toast(const QString& text, kit::ToastKind kind = kit::ToastKind::Normal);

  CardDocEditorServices services_;
  QString docId_;
  QString category_;
  base::Timestamp createdAt_;
  bool storedAtOpening_ = false;

  editing::SnapshotHistory<CardDocState> history_{kHistoryLimit};
  // The draft text of the state last read whole from the fields (for markSaved).
  State liveState_;
  QString liveStateText_;
  bool typingPending_ = false;
  bool applying_ = false;
  bool caretPlaced_ = false;
  friend class CardDocStore;
  bool leavingSave_ = false;
  bool left_ = false;
  bool previewShown_ = false;
  bool draftChecked_ = false;

  QLineEdit* title_ = nullptr;
  QPlainTextEdit* content_ = nullptr;
  QLabel* categoryLabel_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QToolButton* previewButton_ = nullptr;
  QList<QToolButton*> toolButtons_;
  QToolButton* saveButton_ = nullptr;
  QToolButton* reviewButton_ = nullptr;
  QWidget* drawer_ = nullptr;
  QListWidget* previewList_ = nullptr;
  QWidget* previewEmpty_ = nullptr;
  QTimer* typingTimer_ = nullptr;

  std::unique_ptr<CardDocReparser> reparser_;
  std::unique_ptr<editing::DocumentSession> session_;
  std::unique_ptr<engine::CommandScope> commands_;
  quint64 hintListener_ = 0;
  base::AsyncScope scope_;  // last: its tasks end before the rest goes
};

}  // namespace hz::flashcards
