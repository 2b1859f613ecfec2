#pragma once

#include "base/json_fwd.h"
#include "base/task.h"

#include <QString>

#include <functional>
#include <optional>

namespace hz::editing {

class EditorSaveSession;

// The answers of the "是否保存更改？" dialog.
enum class LeaveChoice { Cancel, Discard, Save };

// What leaving needs of the page.
struct EditorLeaveHost {
  std::function<bool()> isShown;
  std::function<bool()> isReadOnly;
  std::function<bool()> hasUnsavedChanges;
  // The document JSON now; and the same with text still open in an editor written in.
  std::function<QString()> currentText;
  std::function<QString()> snapshotContent;
  // The name the dialog shows: the app-bar title, else the root topic's text.
  std::function<QString()> dialogName;
  // The save-or-discard dialog (a tap outside does not close it); nothing when it closed
  // without an answer.
  std::function<base::Task<std::optional<LeaveChoice>>(QString name)> askSave;
  // Closes the page, handing the opener the saved document JSON or nothing.
  std::function<void(std::optional<QString> result)> closePage;
  // Deletes the recovery draft.
  std::function<void()> clearDraft;
  // Starts the versioned backup of `content` after the page has gone (captures titles and
  // account scope itself; must not touch the page).
  std::function<void(QString content)> startBackup;
  // The opener's after-exit callback (optional).
  std::function<void()> afterExit;
};

enum class LeaveOutcome { Stayed, ClosedAfterSave, ClosedDiscarding, Closed };

// Whether the page changed anything since it opened: any activity, a save, unsaved
// changes, or a document that differs from the one opened.
struct SessionModificationFacts {
  int editRevision = 0;
  bool hasSavedThisSession = false;
  bool hasUnsavedChanges = false;
  std::optional<QString> sessionBaseline;
  QString currentText;
};
bool hasAnySessionModification(const SessionModificationFacts& facts);

// Leaving the editor page: the only way it closes by itself. Asks to save, discard or stay
// when there are unsaved changes, and writes a backup version of a changed map after the
// page has gone; the opener's after-exit work runs when the map was also saved.
class EditorLeaveFlow {
 public:
  EditorLeaveFlow(EditorLeaveHost host, EditorSaveSession& save, std::optional<QString> sessionBaseline);

  base::Task<LeaveOutcome> handleExitAttempt();
  // The page is disposed without the exit route (window closed, page replaced).
  void onDispose();
  // After a kept AI preview was saved and is about to close.
  void notifyExitAfterSaveIfNeeded();

  bool hasAnySessionModification() const;
  bool exitInProgress() const { return exitInProgress_; }
  bool exitDiscarded() const { return exitDiscarded_; }

 private:
  void schedulePostExit(bool backup, bool afterExit);
  bool readOnly() const { return host_.isReadOnly && host_.isReadOnly(); }

  EditorLeaveHost host_;
  EditorSaveSession& save_;
  std::optional<QString> baseline_;
  bool exitInProgress_ = false;
  bool exitDiscarded_ = false;
};

// The backup record of a map left at `content`: the stored note record's entries first
// (when it could be read), then the editor's own six keys.
base::Json leaveBackupRecord(const std::optional<base::Json>& stored, const QString& book, const QString& chapter,
                             const QString& nodeTitle, const QString& content);

// What a backup written after leaving needs, captured while the page is still there.
struct LeaveBackupRequest {
  QString book;
  QString chapter;
  QString nodeTitle;
  QString content;
  QString scope;
};

// The stores a detached backup uses; it runs after the page may be gone.
struct LeaveBackupStores {
  // Prefixes the log line of a failed backup ("[MindMapEditor] ").
  QString logTag;
  std::function<QString()> currentScope;
  std::function<base::Task<std::optional<base::Json>>(QString book, QString chapter, QString node)> loadRecord;
  std::function<base::Task<>(base::Json record, QString scope)> saveBackup;
};
// Writes one backup version; the stored record is copied only while the account is still
// the one the page was opened under. Failures are logged.
base::Task<> saveLocalBackupDetached(LeaveBackupStores stores, QString book, QString chapter, QString content,
                                     QString scope, QString nodeTitle);

}  // namespace hz::editing
