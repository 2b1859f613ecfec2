#include "review/core/snapshot_sync.h"

#include "base/await.h"
#include "base/describe_exception.h"
#include "base/lanes.h"
#include "base/log.h"
#include "net/auth_types.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "review/core/snapshot_reader.h"
#include <QPointer>


namespace hz::review {

namespace {

constexpr int kSnapshotDownloadTimeoutMs = 10000;
constexpr int kSnapshotUploadTimeoutMs = 20000;

// On a worker: reads the snapshot's rows into the job; the error's text, or nothing.
QString readSnapshot(std::shared_ptr<SnapshotMergeJob> job, QByteArray bytes) {
  try {
    job->read(bytes);
    return {};
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what()).isEmpty() ? QStringLiteral("?") : QString::fromUtf8(e.what());
  }
}

bool isMissingSnapshot(const net::ApiError& e) {
  return e.status() == 404 || e.message().toLower().contains(QStringLiteral("not found"));
}

}  // namespace

SnapshotSync::SnapshotSync(net::BackendClient* client, QString objectName, QString logTag, Store store,
                           std::chrono::milliseconds pushDelay)
    : client_(client), objectName_(std::move(objectName)), logTag_(std::move(logTag)), store_(std::move(store)),
      tasks_([tag = logTag_](std::exception_ptr e) { base::logLine(tag + u' ' + base::describeException(e)); }) {
  timer_.setSingleShot(true);
  timer_.setInterval(pushDelay);
  connect(&timer_, &QTimer::timeout, this, [this] {
    tasks_.spawn([](SnapshotSync* s) -> base::Task<> { co_await s->run(); }(this));
  });
}

SnapshotSync::~SnapshotSync() { tasks_.close(); }

std::optional<QString> SnapshotSync::pathFor(const QString& userId, const QString& objectName) {
  if (userId.isEmpty() || userId.contains(QLatin1Char('/')) || userId.contains(QStringLiteral("..")) ||
      userId.contains(QLatin1Char('\\')))
    return std::nullopt;
  return userId + u'/' + objectName;
}

QString SnapshotSync::currentUserId() const { return client_ ? client_->currentUserId() : QString(); }

QString SnapshotSync::currentScope() const { return store_.scope ? store_.scope() : QString(); }

void SnapshotSync::schedule() {
  if (currentUserId().isEmpty()) return;
  timer_.start();
}

base::Task<bool> SnapshotSync::run() {
  while (running_) co_await base::nextSignal(this, &SnapshotSync::passEnded, [this] { return !running_; });
  running_ = true;
  // A pass still suspended when its owner goes is destroyed after it: nothing to reset then.
  struct Done {
    QPointer<SnapshotSync> s;
    ~Done() {
      if (!s) return;
      s->running_ = false;
      Q_EMIT s->passEnded();
    }
  } done{this};
  co_return co_await runOnce();
}

base::Task<bool> SnapshotSync::runOnce() {
  const QString uid = currentUserId();
  const QString scope = currentScope();
  // A sign-out (or another account) while the download ran would merge this account's rows
  // into the store of whoever is signed in now.
  const auto sameAccount = [&] { return currentUserId() == uid && currentScope() == scope; };
  const auto path = pathFor(uid, objectName_);
  if (!path) {
    if (!uid.isEmpty()) base::logLine(logTag_ + QStringLiteral(" 用户标识不能作为云端路径，已跳过同步"));
    co_return false;
  }
  // Kept in the frame's own scope: GCC 12 ends the locals of a nested block that holds a
  // co_await in a declaration too early.
  std::shared_ptr<SnapshotMergeJob> job;
  QString readError;
  try {
    net::StorageBucket bucket = client_->storage(QStringLiteral("user_data"));
    QByteArray bytes;
    try {
      bytes = co_await bucket.download(*path, kSnapshotDownloadTimeoutMs);
    } catch (const net::ApiError& e) {
      if (!isMissingSnapshot(e)) throw;
    }
    if (!sameAccount()) co_return false;
    // A value that is not an object is ignored (and overwritten below).
    if (!bytes.isEmpty()) {
      job = store_.beginMerge();
      // Reading a large or hostile snapshot takes long: never on the window's thread.
      QFuture<QString> reading = base::runOn(store_.lane, [job, bytes] { return readSnapshot(job, bytes); });
      readError = co_await base::waitFor(std::move(reading));
      if (!readError.isEmpty()) throw StudyDbError(readError.toStdString());
      // Signed out or switched meanwhile: these rows belong to another account.
      if (!sameAccount()) co_return false;
      const std::optional<bool> changed = job->apply();
      if (!changed) co_return false;
      if (*changed) {
        ++revision_;
        Q_EMIT revisionChanged(revision_);
      }
    }
    if (!sameAccount()) co_return false;
    net::FileOptions options;
    options.contentType = QStringLiteral("application/json");
    options.cacheControl = QStringLiteral("3600");
    options.upsert = true;
    options.timeoutMs = kSnapshotUploadTimeoutMs;
    co_await bucket.upload(*path, store_.exportBytes(), options);
    co_return true;
  } catch (const std::exception& e) {
    base::logLine(logTag_ + QStringLiteral(" 云端快照同步未完成（离线或云端异常），本地数据不受影响: ") +
                  QString::fromUtf8(e.what()));
    co_return false;
  }
}

}  // namespace hz::review
