#pragma once

#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "base/time.h"
#include "editing/core/draft_keeper.h"
#include "engine/engine.h"
#include "notes/core/task_turns.h"
#include "seams/core/document_recovery_seam.h"
#include "seams/core/mind_map_backup_seam.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace hz::notes {

// One document open for editing, as its editor registers it.
using ActiveEditingSession = editing::DraftSession;

// A draft as written to disk.
struct RecoverySnapshot {
  QString sessionId;
  QString docType;
  QString title;
  base::Timestamp updatedAt;
  QString content;
  base::Json metadata = base::Json::object();
  std::optional<QString> baseVersion;

  base::Json toJson() const;
  // Throws std::invalid_argument when a member has another JSON type.
  static RecoverySnapshot fromJson(const base::Json& json);
  bool isBasedOn(const QString& version) const { return baseVersion && *baseVersion == version; }
};

// The install of an update must wait: a draft is not on disk yet.
class DraftNotSavedError : public std::runtime_error {
 public:
  explicit DraftNotSavedError(const QString& title);
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// Crash-safe drafts of every open document: one JSON file per session, written 1.5 s after
// the last change, at once when the application loses focus, hides or quits. The files of
// each account lie in a folder of their own, so one account never sees another's drafts
// and the account's purge removes them.
class DocumentRecoveryService : public QObject, public seams::DocumentRecoverySeam, public editing::DraftKeeper {
  Q_OBJECT
 public:
  static constexpr int kDebounceMs = 1500;
  static constexpr int kFlushLimitMs = 2000;

  // `rootFolder` holds "auto_recover_snapshots"; `scope` gives the account scope now.
  DocumentRecoveryService(QString rootFolder, std::function<QString()> scope,
                          std::function<seams::MindMapBackupSeam*()> backups, QObject* parent = nullptr);
  ~DocumentRecoveryService() override;

  static QString fnv64(const QString& text);
  static QString contentVersion(const QString& content);
  // The folder of an account's drafts.
  QString folderFor(const QString& scope) const;
  QString snapshotPath(const QString& sessionId) const;

  void registerSession(ActiveEditingSession session) override;
  void unregisterSession(const QString& sessionId, bool clearSnapshot) override;
  void markDirty(const QString& sessionId) override;
  bool hasSession(const QString& sessionId) const { return sessions_.contains(sessionId); }

  base::Task<std::optional<RecoverySnapshot>> checkRecoverySnapshot(QString sessionId);
  base::Task<> clearRecoverySnapshot(QString sessionId) override;
  base::Task<std::optional<editing::KeptDraft>> keptDraft(QString sessionId) override;
  base::Task<> handleLifecycleChange(engine::AppLifecycleState state);
  base::Task<> emergencyFlushAll(bool saveDocuments = true);
  base::Task<> prepareForAppUpdate() override;

  // Writes the session's snapshot now (after any write of it in progress).
  base::Task<> writeSnapshot(QString sessionId);

  // Deletes the drafts folder of an account (the account's purge).
  bool deleteForScope(const QString& scope);

  // How long a flush waits for saves that do not end (tests shorten it).
  void setFlushLimitMs(int ms) { flushLimitMs_ = ms; }
  // How long after the last change a draft is written (tests shorten it), and how many
  // sessions wait for theirs.
  void setDebounceMs(int ms) { debounceMs_ = ms; }
  int pendingDrafts() const { return int(timers_.size()); }

 Q_SIGNALS:
  // Internal: a flush or a deletion has finished.
  void workSettled();

 private:
  struct Registered {
    std::shared_ptr<ActiveEditingSession> session;
    QString scope;
  };
  base::Task<> doWriteSnapshot(std::shared_ptr<ActiveEditingSession> session, QString scope);
  base::Task<> doClear(QString sessionId);
  base::Task<> doEmergencyFlush(bool saveDocuments);
  QString pathIn(const QString& scope, const QString& sessionId) const;
  std::optional<QString> ensureFolder(const QString& scope);

  QString root_;
  int flushLimitMs_ = kFlushLimitMs;
  int debounceMs_ = kDebounceMs;
  std::function<QString()> scope_;
  std::function<seams::MindMapBackupSeam*()> backups_;
  QHash<QString, Registered> sessions_;
  QStringList order_;  // session ids in registration order
  QHash<QString, std::shared_ptr<QTimer>> timers_;
  QHash<QString, int> clearing_;        // deletions in flight by session id
  QHash<bool, int> flushing_;           // flushes in flight by saveDocuments
  QHash<QString, bool> folderFailed_;   // scopes whose folder could not be made
  KeyedTurns writes_;
  base::AsyncScope work_;  // last: background writes end first
};

}  // namespace hz::notes
