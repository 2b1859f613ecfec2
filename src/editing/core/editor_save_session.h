#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "editing/core/document_kind.h"
#include "editing/core/editor_clock.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace hz::editing {

// The opener's save: answers an error text, or nothing when the document was stored (the
// same shape as the editor parameters' save callback).
using EditorSaveCallback = std::function<base::Task<std::optional<QString>>(QString json)>;

// Opens when the awaited work is done or its time is up, whichever comes first.
class EditorWaitGate : public QObject {
  Q_OBJECT
 public:
  bool isOpen() const { return open_; }
  // The wait for it ran out of time once; later saves do not wait again.
  bool timedOut = false;
  void open() {
    if (open_) return;
    open_ = true;
    Q_EMIT opened();
  }
 Q_SIGNALS:
  void opened();

 private:
  bool open_ = false;
};

// What the save session needs of the editor page. The page wires these to its document
// state and chrome; members marked optional may stay empty.
struct EditorSaveHost {
  // The document JSON now.
  std::function<QString()> currentText;
  // The document differs from what was last stored.
  std::function<bool()> isModified;
  // The store now holds `savedText`; the document stays modified when it differs from it
  // (edits made while the save ran).
  std::function<void(const QString& savedText)> markSaved;
  // Opened read-only, lease pending or refused.
  std::function<bool()> isReadOnly;
  // The page is still shown; continuations after a wait do nothing otherwise.
  std::function<bool()> isShown;
  // Optional: an input-method composition is open in one of the page's text fields.
  std::function<bool()> isComposing;
  // Optional: brings text still in an editor into the document. An autosave keeps the
  // editor open (`finishEditing` false); a manual save ends the editing first.
  std::function<void(bool finishEditing)> flushPendingText;
  // Optional: the connectivity service's online value (false when absent).
  std::function<bool()> isOnline;
  // Optional: uploads the topic images that are still only local; answers how many.
  std::function<base::Task<int>()> uploadPendingImages;
  // The current account scope.
  std::function<QString()> accountScope;
  // Optional: the recovery draft is out of date / no longer needed.
  std::function<void()> markDraftDirty;
  std::function<void()> clearDraft;
  // Optional: shows a toast on the page.
  std::function<void(const QString& message, kit::ToastKind kind)> toast;
};

// How one save request ended. Only `Saved` means the store holds the document.
enum class SaveOutcome {
  Saved,
  ReadOnly,         // a read-only page stores nothing
  NoSaveTarget,     // no save callback: nothing would store it
  PreviewGuard,     // an unsaved AI preview is not autosaved
  Busy,             // another save is running
  AccountSwitched,  // the page belongs to the account it was opened under
  Failed,           // the save callback answered an error or threw
  PageGone,         // the page closed while the save ran
};

// The fixed parts of a page's save session.
struct EditorSaveOptions {
  DocumentKind kind;
  EditorSaveCallback onSave;
  bool isLocalFile = false;
  bool isNewGeneratedPreview = false;
  // The page was opened with content (the chip starts as saved).
  bool openedWithContent = false;
  // The opening document JSON (the last-saved content until the first save).
  QString openedText;
  // The account scope the page was opened under.
  QString backupScope;
};

// Saving, autosave and the save status of one editor page: the save by hand with its
// guards, the periodic autosave that waits while the user types or composes, and the
// values the save chip shows. UI-free; the page owns one and wires it:
//  - the host to its document state (text, modified, markSaved), its read-only state
//    (EditorSession::isReadOnly), the in-node editor's composition and pending text, the
//    image service's upload, the account scope, the draft (EditorSession::markDirty and
//    clearDraft) and its toasts;
//  - setAutoSaveInterval to the autosave-interval setting and its change signal, once the
//    page is writable;
//  - recordTypingActivity to every change of the title, in-node and annotation editors,
//    recordHistorySave to every commit of the document history;
//  - statusChanged to the chip (saveStatusInputs in save_status_rules.h).
class EditorSaveSession : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDeferMs = 1800;             // autosave retry while typing
  static constexpr int kTypingQuietMs = 2200;       // a keystroke younger than this defers
  static constexpr int kCompositionHoldMs = 10000;  // an idle composition defers no longer
  static constexpr int kImageUploadLimitMs = 30000; // longest wait for image uploads

  EditorSaveSession(EditorSaveHost host, EditorSaveOptions options, EditorClock& clock = EditorClock::system(),
                    QObject* parent = nullptr);
  ~EditorSaveSession() override;

  // The save. `showToast` governs only the success toast; failures of a manual save are
  // always shown, failures of an autosave only logged.
  base::Task<SaveOutcome> save(bool isAutoSave = false, bool showToast = true);
  // The save as a flag (the recovery service's save operation). A document equal to what
  // was last stored is not stored again: every quit or trip to the background would store
  // and upload an unchanged note anew.
  base::Task<bool> saveAsAutosave();

  // (Re)starts the periodic autosave with `seconds`; 0 or less turns it off. A read-only
  // page never starts it.
  void setAutoSaveInterval(int seconds);
  int autoSaveInterval() const { return intervalSeconds_; }
  bool autoSaveRunning() const { return autoSaveTimer_ != nullptr; }
  // One autosave tick (also run by the timer).
  void triggerSmartAutoSave();

  // The user typed, moved the caret or changed a composition.
  void recordTypingActivity();
  // An undo-history save happened (counts as activity without touching the typing time).
  void recordHistorySave();
  // A recovery snapshot covering the activity up to `revision` was written.
  void snapshotWritten(int revision);

  // The AI preview was kept (the chrome's keep action).
  void keepPreview();
  // A save-as elsewhere succeeded: counts as saved in this session.
  void noteSavedElsewhere();
  // The store now holds `text` without this page having saved it (a newer cloud version
  // was applied to the note and loaded): later comparisons are against it.
  void adoptStoredVersion(const QString& text);
  // Leaving stops the timers.
  void stop();

  // Values of the save chip and the leave logic.
  bool isSaving() const { return isSaving_; }
  bool isSavedFlag() const { return saved_; }
  bool lastSaveWasAuto() const { return lastSaveWasAuto_; }
  bool hasSavedThisSession() const { return hasSavedThisSession_; }
  const QString& lastSavedContent() const { return lastSavedContent_; }
  int saveCounter() const { return saveCounter_; }
  int editRevision() const { return editRevision_; }
  bool isLocalFile() const { return options_.isLocalFile; }
  const QString& backupScope() const { return options_.backupScope; }
  // The last sync event of this note concerns the chip (set by the cloud side).
  enum class SyncState { None, Syncing, Failed, Succeeded };
  SyncState syncState() const { return syncState_; }
  bool cloudSynced() const { return cloudSynced_; }
  void setSyncState(SyncState state);
  void setCloudSynced(bool synced);

  // Texts of the refusals the user sees.
  static QString accountSwitchedMessage(const DocumentKind& kind);
  static QString noSaveTargetMessage(const DocumentKind& kind);
  static QString readOnlyMessage();

 Q_SIGNALS:
  // Any value of the chip changed.
  void statusChanged();
  // A save stored the document (after the bookkeeping).
  void saved(bool isAutoSave);
  // An autosave tick was deferred because the user is typing.
  void autoSaveDeferred();

 private:
  base::Task<SaveOutcome> runSave(bool isAutoSave, bool showToast);
  base::Task<> waitForImageUploads();
  bool shown() const;
  bool readOnly() const;
  bool accountSwitched() const;
  bool previewBlocksAutosave() const;
  void toast(const QString& text, kit::ToastKind kind) const;
  void deferAutoSave();

  EditorSaveHost host_;
  EditorSaveOptions options_;
  EditorClock& clock_;
  int intervalSeconds_ = 0;
  std::unique_ptr<EditorClock::Timer> autoSaveTimer_;
  std::unique_ptr<EditorClock::Timer> retryTimer_;
  std::int64_t lastTypingAtMs_;
  bool isSaving_ = false;
  bool saved_ = false;
  bool lastSaveWasAuto_ = false;
  bool hasSavedThisSession_ = false;
  bool previewPending_ = false;
  QString lastSavedContent_;
  int saveCounter_ = 0;
  int editRevision_ = 0;
  int snapshotRevision_ = 0;
  SyncState syncState_ = SyncState::None;
  bool cloudSynced_ = false;
  std::shared_ptr<EditorWaitGate> uploads_;  // image uploads still running
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  base::AsyncScope work_;  // last: image uploads still running end first
};

// The app bar's bookmark button: the new state with its toast, or nothing when the opener's
// callback refused (then nothing changes and nothing is shown). Without a callback the page
// only toggles its own flag.
struct FavoriteToggle {
  bool isFavorite;
  QString toast;
};
base::Task<std::optional<FavoriteToggle>> toggleFavorite(bool current,
                                                         std::function<base::Task<bool>(bool)> onToggleFavorite);

}  // namespace hz::editing
