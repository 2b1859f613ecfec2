#pragma once

#include "base/task.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace hz::accounts {

class AccountScopedDb;

// One per-account SQLite database, opened lazily for the scope in force at each call: when
// the account has changed, the previous account's file is closed before the new one opens.
class ScopedDatabase {
 public:
  using OnCreate = std::function<base::Task<>(QSqlDatabase db, int version)>;
  using OnUpgrade = std::function<base::Task<>(QSqlDatabase db, int oldVersion, int newVersion)>;

  ScopedDatabase(AccountScopedDb& scope, QString fileName, int version, OnCreate onCreate, OnUpgrade onUpgrade,
                 QString legacyFileName);
  ~ScopedDatabase();
  ScopedDatabase(const ScopedDatabase&) = delete;
  ScopedDatabase& operator=(const ScopedDatabase&) = delete;

  // The open database of the current scope; opening errors (and errors of the callbacks)
  // are thrown and leave nothing open.
  base::Task<QSqlDatabase> database();
  // Closes the open handle, if any. Never fails.
  base::Task<> close();
  // The scope of the open handle, if one is open.
  const std::optional<QString>& openScope() const { return scope_; }

 private:
  void closeNow(const QString& failurePrefix);

  AccountScopedDb& accountScope_;
  QString fileName_;
  int version_;
  OnCreate onCreate_;
  OnUpgrade onUpgrade_;
  QString legacyFileName_;
  QString connection_;
  std::optional<QString> scope_;
};

}  // namespace hz::accounts
