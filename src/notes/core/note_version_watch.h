#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "editing/core/document_store.h"
#include "kit/core/toast_kind.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace hz::editing { class EditorSaveSession; }

namespace hz::notes {

class CloudStorageService;
class NoteAliasService;
class StorageService;
class SyncService;
class SyncStatusService;
struct SyncEvent;

// The services a note's watch talks to; `status` and `aliases` may be null.
struct NoteWatchServices {
  StorageService* store = nullptr;
  CloudStorageService* cloud = nullptr;
  SyncService* sync = nullptr;
  SyncStatusService* status = nullptr;
  NoteAliasService* aliases = nullptr;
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
class NoteVersionWatch : public QObject, public editing::DocumentWatch {
  Q_OBJECT
 public:
  static constexpr int kIndexLimitMs = 3000;
  static constexpr int kContentLimitMs = 5000;

  NoteVersionWatch(editing::DocumentWatchParams params, editing::DocumentWatchHost host, editing::EditorSaveSession& save,
                   NoteWatchServices services, QObject* parent = nullptr);
  ~NoteVersionWatch() override;

  // The session starts: the chip learns whether the stored note reached the cloud.
  void opened() override;

  // A writable page starts watching: marks the note open in an editor, listens for remote
  // updates and sync-status changes of it, and checks once.
  void start() override;
  bool started() const { return openKey_.has_value(); }
  // The note was renamed by a save of this page: the watch follows it to its new name.
  void moveTo(const QString& bookTitle, const QString& chapterTitle, const QString& nodeTitle);
  const std::optional<QString>& openInEditorKey() const { return openKey_; }

  base::Task<CloudCheckOutcome> checkCloudVersion(bool fromRemoteNotice = false);
  // Whether the stored note equals what the editor holds and is synchronised.
  base::Task<> restoreCloudSaveStatus();

  QStringList cloudStatusTitles() const;
  bool isOwnCloudStatusKey(const QString& key) const;
  void onSyncEvent(const SyncEvent& event);

 Q_SIGNALS:
  // A check ended (tests and the page's own bookkeeping).
  void checkFinished(hz::notes::CloudCheckOutcome outcome);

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

  editing::DocumentWatchParams params_;
  editing::DocumentWatchHost host_;
  editing::EditorSaveSession& save_;
  NoteWatchServices services_;
  std::optional<QString> openKey_;
  bool checkRunning_ = false;
  int statusRequestId_ = 0;
  QList<QMetaObject::Connection> connections_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  base::AsyncScope work_;  // last
};

}  // namespace hz::notes
