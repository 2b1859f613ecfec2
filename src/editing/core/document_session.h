#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "base/time.h"
#include "editing/core/document_kind.h"
#include "editing/core/document_store.h"
#include "editing/core/editor_leave.h"
#include "editing/core/editor_save_session.h"
#include "editing/core/editor_session.h"
#include "editing/core/save_status_rules.h"
#include "kit/core/toast_kind.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace hz::editing {

class DraftKeeper;
class EditLeaseClient;
class EditedDocument;

// What names the open document and how it was opened.
struct DocumentSessionParams : DocumentNames {
  // The lease key when the opener gives one (a file's path); else derived from the note.
  std::optional<QString> documentKey;
  // A lease the opener already holds for the page.
  std::optional<QString> leaseToken;
  // Opened read-only (asked for, or a content that does not read).
  bool readOnly = false;
  bool isLocalFile = false;
  bool isNewGeneratedPreview = false;
  // The page was opened with content, and the stored form it opened as.
  bool openedWithContent = false;
  // What the document records as the session starts (its recordedText()).
  QString openedText;
  // Its version (DraftKeeper::contentVersion) when the page took it already off
  // the window's thread; empty: taken as the session starts.
  QString openedTextVersion;
  // The content exactly as the opener gave it (the store's own text: whether the store's
  // copy has reached the cloud is decided by comparing with it).
  QString openedContent;
  // Where the document is stored; none: nothing stores it.
  std::shared_ptr<DocumentStore> store;
  // The opener's after-exit callback.
  std::function<void()> onAfterExit;
};

// What the session uses from the window; every entry may be missing.
struct DocumentSessionServices {
  // The account signed in to ("guest" when none).
  std::function<QString()> accountScope;
  // The connectivity service's online value (online when absent).
  std::function<bool()> isOnline;
  // The user's autosave interval in seconds (0 or none: no autosave).
  std::function<int()> autoSaveSeconds;
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  // Crash drafts; without it no draft is kept.
  DraftKeeper* recovery = nullptr;
  // Edit leases; without it none is asked for.
  EditLeaseClient* lease = nullptr;
  // Starts the versioned backup of a document left changed (runs on after the page).
  std::function<void(LeaveBackupRequest request)> startLeaveBackup;
  // The dialogs: restore a draft written at a time (true restores), and save-or-discard
  // on leaving. Without one, a draft of another version stays undecided and leaving asks
  // nothing.
  std::function<base::Task<std::optional<bool>>(base::Timestamp written)> askRestore;
  std::function<base::Task<std::optional<LeaveChoice>>(QString name)> askSave;
  // The timers' clock; the system one when none.
  EditorClock* clock = nullptr;
};

// The lifecycle of one open document, shared by every editor: its dirty state against the
// store, save and autosave (deferred while the user types or composes), crash drafts, the
// edit lease (refused: read-only), newer cloud versions, the leave flow, and the values of
// the save chip and the title bar. It owns its parts and wires them to each other and to
// the editor's EditedDocument; the page shows its state and forwards input.
class DocumentSession : public QObject {
  Q_OBJECT
 public:
  static constexpr int kCompositionGraceMs = 300;  // a composition's text settles this long

  DocumentSession(DocumentSessionParams params, EditedDocument& document, DocumentSessionServices services,
                  QObject* parent = nullptr);
  ~DocumentSession() override;

  // Starts the session: asks for the lease (read-only until it is granted), registers the
  // draft of a writable page and starts its autosave and cloud watching.
  void start();
  // The page's first frame is up: the check for a draft left by a run that ended unsaved.
  base::Task<RecoveryOutcome> checkDraft();

  // --- state
  bool isReadOnly() const;
  // The document (with text being typed) differs from what the store holds.
  bool hasUnsavedWork();
  SaveStatusInputs statusInputs() const;
  // The read-only chip's tooltip.
  QString readOnlyTooltip() const;
  bool hasLeft() const { return left_; }

  // --- input the page forwards
  // The user typed, moved the caret or changed text.
  void recordTyping();
  // The document history recorded a step (or changed outside it).
  void recordHistoryStep();
  // An input-method event: a composition is open (`preedit`), or text was committed.
  void inputMethodEvent(bool preedit, bool committed);
  bool isComposing() const { return composing_; }
  // The draft is out of date.
  void markDraftDirty();
  // The store holds the document as it now stands without this page saving it.
  void adoptStored();

  // --- actions
  base::Task<SaveOutcome> save(bool isAutoSave, bool showToast);
  base::Task<LeaveOutcome> handleExitAttempt();
  // The page leaves (after the leave flow, or on its own): timers stop, nothing continues.
  void leave();
  // The page goes: the lease is returned, the draft kept only for unsaved work.
  void dispose(bool hasUnsavedWork);

  // --- the parts (tests and the page's own commands)
  EditorSaveSession& saveSession() { return *save_; }
  EditorSession& editorSession() { return *session_; }
  EditorLeaveFlow& leaveFlow() { return *leave_; }
  // Null when the store watches for no newer versions.
  DocumentWatch* watch() const { return watch_.get(); }

 Q_SIGNALS:
  // A value of the save chip changed.
  void statusChanged();
  // The lease was answered; the page follows the read-only state.
  void readOnlyChanged(bool readOnly);
  // The leave flow closes the page.
  void closeRequested();

 private:
  QString scopeNow() const;
  void startWritableServices();
  void applyAutoSaveInterval();
  void startLeaveBackup(const QString& content);
  base::Task<> followRename();
  // The store's document was renamed or deleted elsewhere.
  void followStoreRename(const QString& title);
  void storeRemoved();

  DocumentSessionParams params_;
  EditedDocument& doc_;
  DocumentSessionServices services_;
  EditorClock& clock_;
  QString openedScope_;
  bool left_ = false;
  bool composing_ = false;
  // The stored document was deleted elsewhere: nothing saves it on its own any more.
  bool removed_ = false;
  std::unique_ptr<EditorClock::Timer> compositionTimer_;
  std::unique_ptr<EditorSaveSession> save_;
  std::unique_ptr<DocumentWatch> watch_;
  std::unique_ptr<EditorSession> session_;
  std::unique_ptr<EditorLeaveFlow> leave_;
  base::AsyncScope work_;  // last: its tasks end before the parts go
};

}  // namespace hz::editing
