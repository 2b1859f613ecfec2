#pragma once

#include "base/task.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace hz::net {

// A store for secrets (the signed-in session). Reads of a missing key answer nullopt.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual base::Task<std::optional<QByteArray>> read(QString key) = 0;
  virtual base::Task<> write(QString key, QByteArray value) = 0;
  virtual base::Task<> remove(QString key) = 0;
};

// Secrets in memory; tests share one between two clients to stand for the system store.
class MemorySecretStore : public SecretStore {
 public:
  base::Task<std::optional<QByteArray>> read(QString key) override;
  base::Task<> write(QString key, QByteArray value) override;
  base::Task<> remove(QString key) override;
  const QHash<QString, QByteArray>& values() const { return values_; }

 private:
  QHash<QString, QByteArray> values_;
};

// The system's secret service through qtkeychain. Where none runs, secrets are kept in
// this process's memory only (shared by its windows) and that is logged once.
class KeychainSecretStore : public SecretStore {
 public:
  explicit KeychainSecretStore(QString service = QStringLiteral("hengzhice"));
  base::Task<std::optional<QByteArray>> read(QString key) override;
  base::Task<> write(QString key, QByteArray value) override;
  base::Task<> remove(QString key) override;

  // True once the process has fallen back to memory.
  static bool usingProcessMemory();

 private:
  QString service_;
};

}  // namespace hz::net
