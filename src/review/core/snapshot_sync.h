#pragma once

// The cloud snapshot of a per-account study store: one object in the user's "user_data"
// folder, brought in sync by passes of download, merge and upload of the whole store. Writes
// ask for a pass after a quiet time, so a burst of them uploads once; passes never overlap,
// so an older export can never overwrite a newer one.
#include "base/async_scope.h"
#include "base/task.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace hz::net { class BackendClient; }

namespace hz::base { class Lane; }

namespace hz::review {

class SnapshotMergeJob;

class SnapshotSync : public QObject {
  Q_OBJECT
 public:
  struct Store {
    // A merge of the object's bytes into the local store's open file: its reading runs on a
    // worker, its apply back here.
    std::function<std::unique_ptr<SnapshotMergeJob>()> beginMerge;
    std::function<QByteArray()> exportBytes;
    // The account scope whose file the store reads and writes now; none: the user alone decides.
    std::function<QString()> scope;
    // Where the bytes are read; on this thread without.
    base::Lane* lane = nullptr;
  };
  // `objectName` is the path below the user's folder ("quiz/quiz_backup.json"); `logTag`
  // starts every log line ("[QuizDb]"). `client` may be null: no snapshot then.
  SnapshotSync(net::BackendClient* client, QString objectName, QString logTag, Store store,
               std::chrono::milliseconds pushDelay);
  ~SnapshotSync() override;

  // Asks for a pass after the quiet time (nothing while signed out).
  void schedule();
  bool pending() const { return timer_.isActive(); }
  void cancel() { timer_.stop(); }
  // One pass, after the one running; true when it completed.
  base::Task<bool> run();
  int revision() const { return revision_; }

  // The object's path for a user id; nothing for an id that could leave its folder.
  static std::optional<QString> pathFor(const QString& userId, const QString& objectName);

 Q_SIGNALS:
  // A pass changed local rows.
  void revisionChanged(int revision);
  void passEnded();

 private:
  base::Task<bool> runOnce();
  QString currentUserId() const;
  QString currentScope() const;

  net::BackendClient* client_;
  QString objectName_;
  QString logTag_;
  Store store_;
  QTimer timer_;
  bool running_ = false;
  int revision_ = 0;
  base::AsyncScope tasks_;
};

}  // namespace hz::review
