#pragma once

#include <QString>

#include <stdexcept>

namespace hz::net { class BackendClient; }

namespace hz::accounts {

// A file-system failure with the failed path and the system's error text.
class FileSystemError : public std::runtime_error {
 public:
  FileSystemError(QString message, QString path, QString osError);
  const QString& message() const { return message_; }
  const QString& path() const { return path_; }
  const QString& osError() const { return osError_; }

 private:
  QString message_;
  QString path_;
  QString osError_;
};

// The account scope that keeps every account's data apart, and the per-account database
// files named by it. The scope is computed afresh on every use.
class AccountScopedDb {
 public:
  // `client` may be null (no backend client yet): the scope is then "guest".
  AccountScopedDb(const net::BackendClient* client, QString databasesDir);

  // The scope of a user id: every character outside [A-Za-z0-9_-] removed; "guest" when
  // nothing is left.
  static QString scopeFromUserId(const QString& userId);
  // The folder of the per-account databases: "<application data>/databases".
  static QString defaultDatabasesDir(const QString& dataDir = {});

  // The scope of the signed-in user, or "guest". Never fails.
  QString currentScope() const;
  // "<scope>_<baseName>".
  QString fileNameFor(const QString& baseName) const;
  // The databases folder, created when missing.
  QString getSafeDatabasesPath() const;
  // Moves a database file from before the scoping to the current scope (or deletes it when
  // the scope already has its own). Errors are logged, never thrown.
  void migrateLegacyIfNeeded(const QString& legacyName, const QString& baseName) const;
  // Deletes every file directly in the databases folder whose name begins with
  // "<scope>_". Tries every file; throws FileSystemError listing the failed paths.
  void deleteDatabasesForScope(const QString& scope) const;

 private:
  const net::BackendClient* client_;
  QString dir_;
};

}  // namespace hz::accounts
