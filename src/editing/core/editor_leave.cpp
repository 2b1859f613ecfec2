/*
 * Decides how the editor page closes and what runs afterwards. An exit attempt asks about unsaved
 * changes, saves or discards them, closes the page through the host, then starts the backup and
 * the opener's after-exit work as the case requires. Two flags record that this route was taken,
 * so a later dispose adds no second backup. The free functions at the end build and write a backup
 * record from values passed in, without touching the flow.
 */
#include "editing/core/editor_leave.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "editing/core/editor_save_session.h"

#include <exception>

namespace hz::editing {

// Without a baseline only the first three facts can report a change. An edit undone back to the
// baseline still counts, because its revision stays above zero.
bool hasAnySessionModification(const SessionModificationFacts& f) {
  if (f.editRevision > 0 || f.hasSavedThisSession || f.hasUnsavedChanges) return true;
  if (!f.sessionBaseline) return false;
  return f.currentText != *f.sessionBaseline;
}

EditorLeaveFlow::EditorLeaveFlow(EditorLeaveHost host, EditorSaveSession& save, std::optional<QString> baseline)
    : host_(std::move(host)), save_(save), baseline_(std::move(baseline)) {}

bool EditorLeaveFlow::hasAnySessionModification() const {
  SessionModificationFacts f;
  f.editRevision = save_.editRevision();
  f.hasSavedThisSession = save_.hasSavedThisSession();
  f.hasUnsavedChanges = host_.hasUnsavedChanges();
  f.sessionBaseline = baseline_;
  if (baseline_) f.currentText = host_.currentText();
  return editing::hasAnySessionModification(f);
}

base::Task<LeaveOutcome> EditorLeaveFlow::handleExitAttempt() {
  if (!readOnly() && host_.hasUnsavedChanges()) {
    const std::optional<LeaveChoice> choice = co_await host_.askSave(host_.dialogName());
    // A dialog closed without an answer counts as Cancel. The page is checked again because it may
    // have gone while the dialog was open.
    if (!choice || *choice == LeaveChoice::Cancel || (host_.isShown && !host_.isShown()))
      co_return LeaveOutcome::Stayed;
    if (*choice == LeaveChoice::Save) {
      // A failed save (its own toast says why, an account switch included) keeps the page
      // open with its changes, so nothing is lost by leaving.
      const SaveOutcome outcome = co_await save_.save(false, false);
      if (outcome != SaveOutcome::Saved || (host_.isShown && !host_.isShown())) co_return LeaveOutcome::Stayed;
      // Set before closePage, so that a dispose triggered by the closing finds the flag and starts
      // no second backup.
      exitInProgress_ = true;
      host_.closePage(host_.currentText());
      schedulePostExit(true, static_cast<bool>(host_.afterExit));
      co_return LeaveOutcome::ClosedAfterSave;
    }
    exitDiscarded_ = true;
    if (host_.clearDraft) host_.clearDraft();
    host_.closePage(std::nullopt);
    // Discarding writes no backup, but a save made earlier in the session still owes the opener
    // its after-exit call.
    if (save_.hasSavedThisSession() && host_.afterExit) schedulePostExit(false, true);
    co_return LeaveOutcome::ClosedDiscarding;
  }
  const bool changed = !readOnly() && hasAnySessionModification();
  exitInProgress_ = true;
  host_.closePage(std::nullopt);
  // Nothing is unsaved here, yet a page autosaved earlier still gets a backup and the after-exit
  // call; an untouched or read-only page gets neither.
  if (changed) schedulePostExit(true, save_.hasSavedThisSession() && host_.afterExit);
  co_return LeaveOutcome::Closed;
}

void EditorLeaveFlow::onDispose() {
  if (readOnly() || exitInProgress_ || exitDiscarded_ || !hasAnySessionModification()) return;
  schedulePostExit(true, false);
}

void EditorLeaveFlow::notifyExitAfterSaveIfNeeded() {
  if (save_.hasSavedThisSession() && hasAnySessionModification() && host_.afterExit) host_.afterExit();
}

void EditorLeaveFlow::schedulePostExit(bool backup, bool afterExit) {
  if (!backup && !afterExit) return;
  if (backup && host_.startBackup) host_.startBackup(host_.snapshotContent ? host_.snapshotContent() : host_.currentText());
  if (afterExit && host_.afterExit) host_.afterExit();
}

base::Json leaveBackupRecord(const std::optional<base::Json>& stored, const QString& book, const QString& chapter,
                             const QString& nodeTitle, const QString& content) {
  base::Json record = base::Json::object();
  if (stored && stored->is_object())
    for (auto it = stored->begin(); it != stored->end(); ++it) record[it.key()] = it.value();
  // Written after the stored entries so that the editor's values win: a stored is_deleted of true
  // becomes false, while unrelated entries stay.
  record["bookTitle"] = base::toStd(book);
  record["chapterTitle"] = base::toStd(chapter);
  record["nodeTitle"] = base::toStd(nodeTitle);
  record["ravel"] = base::toStd(content);
  record["hasRavel"] = true;
  record["is_deleted"] = false;
  return record;
}

base::Task<> saveLocalBackupDetached(LeaveBackupStores stores, QString book, QString chapter, QString content,
                                     QString scope, QString nodeTitle) {
  try {
    std::optional<base::Json> stored;
    // An empty book skips the read. The scope is compared again after the await because the
    // account can switch meanwhile; the backup is then still written, with the editor's keys
    // alone.
    if (stores.loadRecord && stores.currentScope() == scope && !book.isEmpty()) {
      stored = co_await stores.loadRecord(book, chapter, nodeTitle);
      // Another account's record is never copied into this account's backup.
      if (stores.currentScope() != scope) stored.reset();
    }
    co_await stores.saveBackup(leaveBackupRecord(stored, book, chapter, nodeTitle, content), scope);
  } catch (...) {
    base::logLine(stores.logTag + QStringLiteral("退出后异步备份失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")));
  }
}

}  // namespace hz::editing
