#pragma once

#include "base/async_scope.h"
#include "base/json_fwd.h"
#include "base/task.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace hz::net {
class BackendClient;
class NetworkConnectivityService;
class NetworkPolicyService;
}  // namespace hz::net
namespace hz::platform { class PreferenceStore; }
namespace hz::seams {
class FlashcardStoreSeam;
class QuizStoreSeam;
class StudyArchiveSeam;
}  // namespace hz::seams

namespace hz::notes {

class CloudStorageService;
class StorageService;

// The sync engine between the note store and the backend: the incremental pull driven by
// the content index (the full listing when there is none), the push of every pending note,
// and the full sync; it decides when pulls happen.
class SyncService : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDefaultMinInterval{15000};
  static constexpr int kAutoPullMs = 60000;
  static constexpr int kDownloadBatch = 4;

  struct Neighbours {
    std::function<seams::FlashcardStoreSeam*()> flashcards;
    std::function<seams::QuizStoreSeam*()> quizzes;
    std::function<seams::StudyArchiveSeam*()> archives;
    // Whether the application is in the foreground now.
    std::function<bool()> isForeground;
  };

  SyncService(StorageService& store, CloudStorageService& cloud, net::NetworkConnectivityService& connectivity,
              net::NetworkPolicyService& policy, platform::PreferenceStore& prefs, net::BackendClient& client,
              Neighbours neighbours, QObject* parent = nullptr);
  ~SyncService() override;

  base::Task<> quickPull(std::chrono::milliseconds minInterval = kDefaultMinInterval);
  // One pull at a time: callers during a pull get that pull's result.
  base::Task<int> syncCloudToLocal();
  base::Task<bool> applyCloudVersion(QString book, QString chapter, QString node, base::Json content,
                                     std::optional<QString> etag, bool allowOpenInEditor = false);
  base::Task<> syncLocalToCloud();
  base::Task<> syncSnapshotsWithCloud();
  base::Task<> fullSync();
  void startAutoPull();
  void bindNetworkRestoredListener();
  base::Task<int> getPendingSyncCount();

  bool isPulling() const { return pulling_; }
  const std::optional<QString>& lastPullError() const { return lastPullError_; }
  int cloudChangesApplied() const { return cloudChangesApplied_; }
  bool isAutoPullStarted() const { return autoPull_.isActive(); }

 Q_SIGNALS:
  void isPullingChanged(bool pulling);
  void lastPullErrorChanged();
  // Raised by one after every pull that changed at least one local note.
  void cloudChangesAppliedChanged(int count);
  // Internal: a pull has ended.
  void pullFinished();

 private:
  bool hasSession() const;
  base::Task<> runPull();
  base::Task<int> pullIncremental();
  base::Task<int> pullAllLegacy();
  void setPulling(bool pulling);
  void setLastPullError(std::optional<QString> error);
  void raiseChangesApplied();

  StorageService& store_;
  CloudStorageService& cloud_;
  net::NetworkConnectivityService& connectivity_;
  net::NetworkPolicyService& policy_;
  platform::PreferenceStore& prefs_;
  net::BackendClient& client_;
  Neighbours neighbours_;
  bool pulling_ = false;
  quint64 pullsStarted_ = 0;
  quint64 pullsFinished_ = 0;
  int lastPullApplied_ = 0;
  std::optional<std::chrono::steady_clock::time_point> lastPullAt_;
  std::optional<QString> lastPullError_;
  int cloudChangesApplied_ = 0;
  bool networkListenerBound_ = false;
  QTimer autoPull_;
  base::AsyncScope work_;  // last: ends before what it uses
};

}  // namespace hz::notes
