/*
 * Keeps secrets in memory or in the system's keychain, and turns a keychain that does not answer
 * into an exception instead of an empty result. Each keychain call builds a job and hands it to
 * runJob, which waits through a JobWatch for the outcome or the time-out. Writes and removals that
 * fail are noted in a process-wide table under service and key; a later failed read attaches that
 * note to its exception, and a later successful write or removal clears it.
 */
#include "net/secret_store.h"

#include "base/await.h"
#include "base/log.h"

#include <qt6keychain/keychain.h>

#include <QObject>
#include <QTimer>

#include <memory>
#include <mutex>

namespace hz::net {

// The message copies the detail before the last initialiser moves it away: the base class is
// initialised first, then the members in the order of their declaration.
SecretStoreUnavailable::SecretStoreUnavailable(Reason reason, QString detail)
    : std::runtime_error("secret store unavailable: " + detail.toStdString()), reason_(reason),
      detail_(std::move(detail)) {}

base::Task<std::optional<QByteArray>> MemorySecretStore::read(QString key) {
  auto it = values_.constFind(key);
  if (it == values_.constEnd()) co_return std::nullopt;
  co_return *it;
}

base::Task<> MemorySecretStore::write(QString key, QByteArray value) {
  values_.insert(key, value);
  co_return;
}

base::Task<> MemorySecretStore::remove(QString key) {
  values_.remove(key);
  co_return;
}

namespace {

// What the windows of this process wrote or removed while the service could not take it.
// Only the process's own values: the service's content is never read from here.
struct UnsavedSecrets {
  std::mutex mutex;
  QHash<QString, std::optional<QByteArray>> values;
};

UnsavedSecrets& unsavedSecrets() {
  static UnsavedSecrets secrets;
  return secrets;
}

// The outer level says whether this process has a note for the id, the inner one what it is: a
// value, or nothing for a removal. Flattening the two would make "removed here" look like "never
// touched".
std::optional<std::optional<QByteArray>> unsavedFor(const QString& id) {
  auto& u = unsavedSecrets();
  std::lock_guard<std::mutex> lock(u.mutex);
  auto it = u.values.constFind(id);
  if (it == u.values.constEnd()) return std::nullopt;
  return *it;
}

void setUnsaved(const QString& id, std::optional<QByteArray> value) {
  auto& u = unsavedSecrets();
  std::lock_guard<std::mutex> lock(u.mutex);
  // Inserting replaces an earlier note, so the latest failed write or removal counts.
  u.values.insert(id, std::move(value));
}

void clearUnsaved(const QString& id) {
  auto& u = unsavedSecrets();
  std::lock_guard<std::mutex> lock(u.mutex);
  u.values.remove(id);
}

// Waits for one job: its outcome copied out when it finishes, or the time-out. The job
// deletes itself when it finishes, also after the wait gave up on it.
class JobWatch : public QObject {
  Q_OBJECT
 public:
  JobWatch(QKeychain::Job* job, int timeoutMs) {
    connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job* j) {
      // After a time-out the job may still finish while this object lives; the outcome already
      // reported must not change then.
      if (settled) return;
      error = j->error();
      errorText = j->errorString();
      // Results are copied here because the job deletes itself after finishing and cannot be asked
      // later. Only a read job carries data.
      if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j)) data = read->binaryData();
      finish();
    });
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this]() {
      timedOut = true;
      finish();
    });
    timer_.start(timeoutMs);
  }

  bool settled = false;
  bool timedOut = false;
  QKeychain::Error error = QKeychain::NoError;
  QString errorText;
  QByteArray data;

 Q_SIGNALS:
  void done();

 private:
  void finish() {
    // Both outcomes end here. The flag is set before the signal, so whoever looks afterwards sees
    // a settled watch, and the stopped timer cannot report a time-out for a finished job.
    settled = true;
    timer_.stop();
    Q_EMIT done();
  }
  QTimer timer_;
};

base::Task<std::unique_ptr<JobWatch>> runJob(QKeychain::Job* job, int timeoutMs) {
  job->setAutoDelete(true);
  // Without a secure backend the job must fail, not fall back to storing the secret in plain text.
  job->setInsecureFallback(false);
  auto watch = std::make_unique<JobWatch>(job, timeoutMs);
  JobWatch* w = watch.get();
  // A job that fails at once finishes inside start().
  job->start();
  // If the job finished inside start(), done has already been emitted and waiting for it now would
  // never end.
  if (!w->settled) co_await base::nextSignal(w, &JobWatch::done);
  co_return watch;
}

// The failure of a finished or abandoned job as the store reports it.
SecretStoreUnavailable unavailable(const JobWatch& w) {
  using R = SecretStoreUnavailable::Reason;
  // This has to come before the switch: after a time-out the error still holds its initial
  // NoError, which would be reported as Failed.
  if (w.timedOut) return SecretStoreUnavailable(R::TimedOut, QStringLiteral("no answer from the secret service"));
  switch (w.error) {
    case QKeychain::AccessDeniedByUser: return SecretStoreUnavailable(R::Cancelled, w.errorText);
    case QKeychain::AccessDenied: return SecretStoreUnavailable(R::Locked, w.errorText);
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return SecretStoreUnavailable(R::NoService, w.errorText);
    default: return SecretStoreUnavailable(R::Failed, w.errorText);
  }
}

void logUnavailable(const QString& what, const SecretStoreUnavailable& e) {
  base::logLine(QStringLiteral("[SecretStore] 系统密钥服务暂不可用（") + what + QStringLiteral("）: ") + e.detail());
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service, int answerTimeoutMs)
    : service_(std::move(service)), timeoutMs_(answerTimeoutMs) {}

base::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key) {
  // The note table is shared by the whole process, so the service name keeps equal keys of
  // different services apart.
  const QString id = service_ + QLatin1Char('/') + key;
  auto* job = new QKeychain::ReadPasswordJob(service_);
  job->setKey(key);
  const auto w = co_await runJob(job, timeoutMs_);
  // NoError alone does not prove success, because a wait that timed out leaves the same value
  // behind.
  if (!w->timedOut && w->error == QKeychain::NoError) co_return w->data;
  if (!w->timedOut && w->error == QKeychain::EntryNotFound) co_return std::nullopt;
  SecretStoreUnavailable e = unavailable(*w);
  e.unsaved = unsavedFor(id);
  logUnavailable(QStringLiteral("读取"), e);
  throw e;
}

base::Task<> KeychainSecretStore::write(QString key, QByteArray value) {
  const QString id = service_ + QLatin1Char('/') + key;
  auto* job = new QKeychain::WritePasswordJob(service_);
  job->setKey(key);
  job->setBinaryData(value);
  const auto w = co_await runJob(job, timeoutMs_);
  if (!w->timedOut && w->error == QKeychain::NoError) {
    // The keychain now holds the newer value, so an older note must not be offered by a later
    // failed read.
    clearUnsaved(id);
    co_return;
  }
  // The note is made before throwing, so the next failed read can already hand it out.
  setUnsaved(id, value);
  SecretStoreUnavailable e = unavailable(*w);
  logUnavailable(QStringLiteral("保存"), e);
  throw e;
}

base::Task<> KeychainSecretStore::remove(QString key) {
  const QString id = service_ + QLatin1Char('/') + key;
  auto* job = new QKeychain::DeletePasswordJob(service_);
  job->setKey(key);
  const auto w = co_await runJob(job, timeoutMs_);
  // An entry that was not there counts as removed, so removing twice succeeds.
  if (!w->timedOut && (w->error == QKeychain::NoError || w->error == QKeychain::EntryNotFound)) {
    clearUnsaved(id);
    co_return;
  }
  // The empty value records a removal, unlike having no note.
  setUnsaved(id, std::nullopt);
  SecretStoreUnavailable e = unavailable(*w);
  logUnavailable(QStringLiteral("删除"), e);
  throw e;
}

}  // namespace hz::net

#include "secret_store.moc"
