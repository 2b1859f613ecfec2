#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace hz::net {

// A store for secrets (the signed-in session). Reads of a missing key answer nullopt.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
  virtual QCoro::Task<> write(QString key, QByteArray value) = 0;
  virtual QCoro::Task<> remove(QString key) = 0;
};

// Secrets in memory; tests share one between two clients to stand for the system store.
class MemorySecretStore : public SecretStore {
 public:
  QCoro::Task<std::optional<QByteArray>> read(QString key) override;
  QCoro::Task<> write(QString key, QByteArray value) override;
  QCoro::Task<> remove(QString key) override;
  const QHash<QString, QByteArray>& values() const { return values_; }

 private:
  QHash<QString, QByteArray> values_;
};

// The system's secret service through qtkeychain. Where none runs, secrets are kept in
// this process's memory only (shared by its windows) and that is logged once.
class KeychainSecretStore : public SecretStore {
 public:
  explicit KeychainSecretStore(QString service = QStringLiteral("hengzhice"));
  QCoro::Task<std::optional<QByteArray>> read(QString key) override;
  QCoro::Task<> write(QString key, QByteArray value) override;
  QCoro::Task<> remove(QString key) override;

  // True once the process has fallen back to memory.
  static bool usingProcessMemory();

 private:
  QString service_;
};

}  // namespace hz::net
