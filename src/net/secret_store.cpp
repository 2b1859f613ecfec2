#include "net/secret_store.h"

#include "base/await.h"
#include "base/log.h"

#include <qt6keychain/keychain.h>

#include <atomic>
#include <mutex>

namespace hz::net {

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

// The process's own copy of the secrets once the system store failed.
struct ProcessSecrets {
  std::mutex mutex;
  QHash<QString, QByteArray> values;
  std::atomic<bool> active{false};
};

ProcessSecrets& processSecrets() {
  static ProcessSecrets secrets;
  return secrets;
}

void fallBack(const QString& why) {
  if (!processSecrets().active.exchange(true))
    base::logLine(QStringLiteral("[SecretStore] 系统密钥服务不可用，登录状态只保留到本次退出: ") + why);
}

// Runs a job to its end; never stores anything in clear text as a fallback. The job deletes
// itself after it finished: the store's own queue still refers to it when a waiting
// caller goes away first.
base::Task<> runJob(QKeychain::Job* job) {
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  // A job that fails at once may finish inside start().
  auto done = std::make_shared<bool>(false);
  QObject::connect(job, &QKeychain::Job::finished, job, [done]() { *done = true; });
  job->start();
  if (!*done) co_await base::nextSignal(job, &QKeychain::Job::finished);
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : service_(std::move(service)) {}

bool KeychainSecretStore::usingProcessMemory() { return processSecrets().active.load(); }

base::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key) {
  if (!usingProcessMemory()) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    co_await runJob(job);
    if (job->error() == QKeychain::NoError) co_return job->binaryData();
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    fallBack(job->errorString());
  }
  auto& p = processSecrets();
  std::lock_guard<std::mutex> lock(p.mutex);
  auto it = p.values.constFind(service_ + QLatin1Char('/') + key);
  if (it == p.values.constEnd()) co_return std::nullopt;
  co_return *it;
}

base::Task<> KeychainSecretStore::write(QString key, QByteArray value) {
  if (!usingProcessMemory()) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setBinaryData(value);
    co_await runJob(job);
    if (job->error() == QKeychain::NoError) co_return;
    fallBack(job->errorString());
  }
  auto& p = processSecrets();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.values.insert(service_ + QLatin1Char('/') + key, value);
}

base::Task<> KeychainSecretStore::remove(QString key) {
  if (!usingProcessMemory()) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    co_await runJob(job);
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) co_return;
    fallBack(job->errorString());
  }
  auto& p = processSecrets();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.values.remove(service_ + QLatin1Char('/') + key);
}

}  // namespace hz::net
