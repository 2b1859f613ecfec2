/*
 * Checks the text and icon shown for a page's save state, from hand-set flags and from a live save
 * session. The first test feeds flag combinations straight to saveStatusLabel and saveStatusIcon.
 * The second lets a session on a fake clock open, take an edit and autosave, reading the label
 * after each step through saveStatusInputs. Its two local strings, the live and the stored text,
 * decide whether the page has unsaved changes.
 */
#include "editing/core/save_status_rules.h"

#include "editing/core/editor_save_session.h"
#include "fake_editor_clock.h"
#include "map_kind.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

using hz::editing::SaveStatusIcon;
using hz::editing::SaveStatusInputs;
using hz::editing::saveStatusIcon;
using hz::editing::saveStatusLabel;

namespace {

// Flags not listed keep the defaults of SaveStatusInputs. For example make({&S::isSaved}, false)
// is a saved page without network.
SaveStatusInputs make(std::initializer_list<bool SaveStatusInputs::*> set, bool online = true) {
  SaveStatusInputs in;
  in.isOnline = online;
  for (auto member : set) in.*member = true;
  return in;
}

using S = SaveStatusInputs;

TEST(SaveStatusChip, LabelAndIconPerState) {
  struct Case {
    SaveStatusInputs in;
    const char* label;
    SaveStatusIcon icon;
  };
  // Several rows set competing flags to pin which one wins: syncFailed together with cloudSynced
  // expects the failure text, and a local file keeps its local text even when offline.
  const Case cases[] = {
      // Saving beats everything else.
      {make({&S::isSaving, &S::isLocalFile, &S::isSaved}), "本地保存中…", SaveStatusIcon::Save},
      {make({&S::isSaving, &S::cloudSynced, &S::isSaved}), "正在保存…", SaveStatusIcon::CloudDone},
      {make({&S::isSaving}, false), "未连接网络，正在本地保存…", SaveStatusIcon::WifiOff},
      // Saved: local, offline, sync failed, synced, syncing, waiting.
      {make({&S::isSaved, &S::isLocalFile}), "本地已保存", SaveStatusIcon::Save},
      {make({&S::isSaved, &S::isLocalFile, &S::lastSaveWasAuto}, false), "本地已自动保存", SaveStatusIcon::Save},
      {make({&S::isSaved}, false), "未连接网络，本地已保存", SaveStatusIcon::WifiOff},
      {make({&S::isSaved, &S::lastSaveWasAuto, &S::syncFailed, &S::cloudSynced}), "已自动保存，云端同步失败，等待重试",
       SaveStatusIcon::CloudOff},
      {make({&S::isSaved, &S::cloudSynced}), "已同步云端", SaveStatusIcon::CloudDone},
      {make({&S::isSaved, &S::cloudSynced, &S::lastSaveWasAuto, &S::isSyncing}), "已自动保存 · 已同步云端",
       SaveStatusIcon::CloudDone},
      {make({&S::isSaved, &S::isSyncing}), "已保存，正在同步云端…", SaveStatusIcon::CloudUpload},
      {make({&S::isSaved, &S::lastSaveWasAuto}), "已自动保存，等待云端同步", SaveStatusIcon::CloudUpload},
      // Editing: unsaved changes, or not saved yet.
      {make({&S::isSaved, &S::hasUnsavedChanges, &S::cloudSynced}), "编辑中", SaveStatusIcon::CloudUpload},
      {make({}), "编辑中", SaveStatusIcon::CloudUpload},
      {make({&S::hasUnsavedChanges, &S::isLocalFile, &S::isSaved}), "本地编辑中", SaveStatusIcon::Edit},
      {make({&S::hasUnsavedChanges, &S::isLocalFile}, false), "本地编辑中", SaveStatusIcon::Edit},
      {make({&S::hasUnsavedChanges}, false), "未连接网络，本地编辑中", SaveStatusIcon::WifiOff},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(saveStatusLabel(cases[i].in), QString::fromUtf8(cases[i].label));
    EXPECT_EQ(saveStatusIcon(cases[i].in), cases[i].icon);
  }
}

// The chip as a page's save session drives it.
TEST(SaveStatusChip, FollowsTheSaveSession) {
  struct Case {
    bool localFile;
    bool failing;
    const char* afterAutosave;
  };
  const Case cases[] = {
      {true, false, "本地已自动保存"},
      {false, false, "已自动保存，等待云端同步"},
      {true, true, "本地编辑中"},
      {false, true, "编辑中"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.afterAutosave);
    hz::test::FakeEditorClock clock;
    // The host's lambdas refer to both strings, so these are declared before the session and
    // outlive it.
    QString text = QStringLiteral("a"), stored = text;
    hz::editing::EditorSaveHost host;
    host.currentText = [&] { return text; };
    host.isModified = [&] { return text != stored; };
    host.markSaved = [&](const QString& s) { stored = s; };
    host.accountScope = [] { return QStringLiteral("u"); };
    hz::editing::EditorSaveOptions o;
    o.kind = hz::test::mapKind();
    o.isLocalFile = c.localFile;
    o.openedWithContent = true;
    o.openedText = text;
    o.backupScope = QStringLiteral("u");
    const bool failing = c.failing;
    // A returned string reports a failed save and nullopt a good one. The coroutine reads its
    // capture from the closure, which must therefore live until the save has finished.
    o.onSave = [failing](QString) -> hz::base::Task<std::optional<QString>> {
      if (failing) co_return QStringLiteral("离线");
      co_return std::nullopt;
    };
    hz::editing::EditorSaveSession session(host, o, clock);
    // Computed afresh at each call, so it follows text, stored and the session. The last argument
    // stays true, and no row here expects an offline text.
    const auto label = [&] { return saveStatusLabel(hz::editing::saveStatusInputs(session, text != stored, true)); };
    EXPECT_EQ(label(), c.localFile ? QStringLiteral("本地已保存") : QStringLiteral("已保存，等待云端同步"));
    text = QStringLiteral("b");
    session.recordTypingActivity();
    EXPECT_EQ(label(), c.localFile ? QStringLiteral("本地编辑中") : QStringLiteral("编辑中"));
    // The argument true makes this an automatic save, hence the autosaved texts in the good rows.
    // In the failing rows "b" still differs from the stored "a", so the editing text must remain.
    hz::test::awaitTask(session.save(true));
    EXPECT_EQ(label(), QString::fromUtf8(c.afterAutosave));
  }
}

}  // namespace
