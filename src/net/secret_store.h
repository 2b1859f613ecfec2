#pragma once

#include "base/task.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

namespace hz::net {

// A secret store that cannot answer now: locked, its unlock prompt cancelled or left open,
// or no secret service running. It is never the same as an empty store: what it holds is
// still there and may be read later.
class SecretStoreUnavailable : public std::runtime_error {
 public:
  enum class Reason { Locked, Cancelled, TimedOut, NoService, Failed };
  SecretStoreUnavailable(Reason reason, QString detail);
  Reason reason() const { return reason_; }
  const QString& detail() const { return detail_; }

  // What this process wrote under the key while the store could not take it (none: the
  // process has nothing of its own; an empty inner value: it removed the key). Other windows
  // of the process share it; it is never a substitute for the store's own content.
  std::optional<std::optional<QByteArray>> unsaved;

 private:
  Reason reason_;
  QString detail_;
};

// A store for secrets (the signed-in session). Reads of a missing key answer nullopt; a
// store that cannot be reached throws SecretStoreUnavailable, also from write and remove
// (the value was not saved, or not removed). Every call answers within a bounded time.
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

// The system's secret service through qtkeychain. Nothing is ever kept in clear text: when
// the service cannot take a value the call throws, and the value is only remembered in this
// process's memory (see SecretStoreUnavailable::unsaved) until a later write succeeds.
class KeychainSecretStore : public SecretStore {
 public:
  // `answerTimeoutMs`: how long a call waits for the service (an unlock prompt included)
  // before it counts as unavailable; the prompt itself stays open.
  explicit KeychainSecretStore(QString service = QStringLiteral("hengzhice"), int answerTimeoutMs = 20000);
  base::Task<std::optional<QByteArray>> read(QString key) override;
  base::Task<> write(QString key, QByteArray value) override;
  base::Task<> remove(QString key) override;

 private:
  QString service_;
  int timeoutMs_;
};

}  // namespace hz::net
