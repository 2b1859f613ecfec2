#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "editing/core/document_kind.h"
#include "kit/core/toast_kind.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hz::notes {
class CloudStorageService;
class NoteAliasService;
class StorageService;
class SyncService;
class SyncStatusService;
struct SyncEvent;
}  // namespace hz::notes

namespace hz::editing {

class EditorSaveSession;

// The page parameters that name the cloud note.
struct EditorCloudParams : DocumentNames {
  // The content the page was opened with.
  QString openedContent;
  bool isLocalFile = false;
  bool isNewGeneratedPreview = false;
  QString backupScope;
};

// What cloud freshness needs of the page.
struct EditorCloudHost {
  std::function<bool()> isShown;
  // The document differs from what was last stored.
  std::function<bool()> hasUnsavedChanges;
  // Optional: a topic or an annotation is being edited.
  std::function<bool()> isEditingText;
  std::function<QString()> appBarTitle;
  // Optional: renames the displayed title (a note renamed elsewhere).
  std::function<void(const QString& title)> setAppBarTitle;
  // Loads a cloud version of the map into the page (resets undo; counts as saved).
  std::function<void(const QString& map)> loadCloudVersion;
  std::function<QString()> currentScope;
  // Optional.
  std::function<void(const QString& message, kit::ToastKind kind)> toast;
};

// The services it talks to; `status` and `aliases` may be null.
struct EditorCloudServices {
  notes::StorageService* store = nullptr;
  notes::CloudStorageService* cloud = nullptr;
  notes::SyncService* sync = nullptr;
  notes::SyncStatusService* status = nullptr;
  notes::NoteAliasService* aliases = nullptr;
};

// How a version check ended.
enum class CloudCheckOutcome {
  NotRunning,    // no cloud note, a check already runs, or the page is gone
  NoRecord,      // nothing stored locally
  StaleCopy,     // the page shows another version than the stored one
  LocalPending,  // stored changes wait to be pushed
  NoIndex,       // not signed in, or the server has no index
  NoEntry,       // the note is not in the index, or carries no etag
  SameVersion,   // the etags agree
  NoContent,     // the cloud answered no map
  KeptBoth,      // local work pending: the other version will be kept separately
  Reloaded,      // the cloud version is now open
  Failed,        // an error or a time-out (logged)
};

// Newer cloud versions of the open note: the note store announces them instead of
// overwriting a note open in an editor; this compares etags with the cloud index and loads
// the newer version when nothing local is pending. Also feeds the save chip with this
// note's sync events and cloud state, and follows a rename of the note.
class EditorCloudFreshness : public QObject {
  Q_OBJECT
 public:
  static constexpr int kIndexLimitMs = 3000;
  static constexpr int kContentLimitMs = 5000;

  EditorCloudFreshness(EditorCloudParams params, EditorCloudHost host, EditorSaveSession& save,
                       EditorCloudServices services, QObject* parent = nullptr);
  ~EditorCloudFreshness() override;

  // A writable page starts watching: marks the note open in an editor, listens for remote
  // updates and sync-status changes of it, and checks once.
  void start();
  bool started() const { return openKey_.has_value(); }
  const std::optional<QString>& openInEditorKey() const { return openKey_; }

  base::Task<CloudCheckOutcome> checkCloudVersion(bool fromRemoteNotice = false);
  // Whether the stored note equals what the editor holds and is synchronised.
  base::Task<> restoreCloudSaveStatus();
  // A note renamed elsewhere shows its current name.
  base::Task<> healTitleAfterRename();

  QStringList cloudStatusTitles() const;
  bool isOwnCloudStatusKey(const QString& key) const;
  void onSyncEvent(const notes::SyncEvent& event);

 Q_SIGNALS:
  // A check ended (tests and the page's own bookkeeping).
  void checkFinished(hz::editing::CloudCheckOutcome outcome);

 private:
  base::Task<CloudCheckOutcome> runCheck(bool fromRemoteNotice);
  QString nodeTitle() const { return params_.nodeTitle ? *params_.nodeTitle : params_.title; }
  QString book() const { return params_.bookTitle.value_or(QString()); }
  // The page shows a note of the store: its book is given, the empty book included (where
  // the guide note lives); a blank name is no book.
  bool isNote() const { return params_.bookTitle && (params_.bookTitle->isEmpty() || !params_.bookTitle->trimmed().isEmpty()); }
  QString chapter() const { return params_.chapterTitle.value_or(QString()); }
  bool shown() const { return !host_.isShown || host_.isShown(); }
  void toast(const QString& text, kit::ToastKind kind) const;

  EditorCloudParams params_;
  EditorCloudHost host_;
  EditorSaveSession& save_;
  EditorCloudServices services_;
  std::optional<QString> openKey_;
  bool checkRunning_ = false;
  int statusRequestId_ = 0;
  QList<QMetaObject::Connection> connections_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  base::AsyncScope work_;  // last
};

}  // namespace hz::editing
