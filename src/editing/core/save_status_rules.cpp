/*
 * Turns the save, network and sync values of a page into the text and icon of its save chip.
 * saveStatusInputs() gathers the values, and the other two functions depend on nothing else; in
 * both the first matching test wins, so the order of the tests is their priority.
 */
#include "editing/core/save_status_rules.h"

#include "editing/core/editor_save_session.h"

namespace hz::editing {

QString saveStatusLabel(const SaveStatusInputs& in) {
  if (in.isSaving) {
    if (in.isLocalFile) return QStringLiteral("本地保存中…");
    return in.isOnline ? QStringLiteral("正在保存…") : QStringLiteral("未连接网络，正在本地保存…");
  }
  // Both are needed: an edit after a save leaves isSaved set, yet the chip must fall through to
  // the editing texts.
  if (!in.hasUnsavedChanges && in.isSaved) {
    const QString q = in.lastSaveWasAuto ? QStringLiteral("已自动保存") : QStringLiteral("已保存");
    if (in.isLocalFile) return QStringLiteral("本地") + q;
    if (!in.isOnline) return QStringLiteral("未连接网络，本地") + q;
    // A failure outranks an earlier sync, so with syncFailed and cloudSynced both set the failure
    // is shown.
    if (in.syncFailed) return q + QStringLiteral("，云端同步失败，等待重试");
    if (in.cloudSynced)
      return in.lastSaveWasAuto ? QStringLiteral("已自动保存 · 已同步云端") : QStringLiteral("已同步云端");
    if (in.isSyncing) return q + QStringLiteral("，正在同步云端…");
    return q + QStringLiteral("，等待云端同步");
  }
  if (in.isLocalFile) return QStringLiteral("本地编辑中");
  return in.isOnline ? QStringLiteral("编辑中") : QStringLiteral("未连接网络，本地编辑中");
}

SaveStatusIcon saveStatusIcon(const SaveStatusInputs& in) {
  // Local files skip the network icon, since being offline does not affect them.
  if (!in.isOnline && !in.isLocalFile) return SaveStatusIcon::WifiOff;
  if (in.isLocalFile) return in.isSaved && !in.hasUnsavedChanges ? SaveStatusIcon::Save : SaveStatusIcon::Edit;
  if (in.syncFailed) return SaveStatusIcon::CloudOff;
  // New edits bring back the upload icon even when the last save was synced.
  if (!in.cloudSynced || in.hasUnsavedChanges) return SaveStatusIcon::CloudUpload;
  return SaveStatusIcon::CloudDone;
}

SaveStatusInputs saveStatusInputs(const EditorSaveSession& session, bool hasUnsavedChanges, bool isOnline) {
  SaveStatusInputs in;
  in.isOnline = isOnline;
  in.isSaved = session.isSavedFlag();
  in.hasUnsavedChanges = hasUnsavedChanges;
  in.isSaving = session.isSaving();
  // None and Succeeded leave both sync flags false; cloudSynced then decides the text.
  in.syncFailed = session.syncState() == EditorSaveSession::SyncState::Failed;
  in.isSyncing = session.syncState() == EditorSaveSession::SyncState::Syncing;
  in.cloudSynced = session.cloudSynced();
  in.lastSaveWasAuto = session.lastSaveWasAuto();
  in.isLocalFile = session.isLocalFile();
  return in;
}

}  // namespace hz::editing
