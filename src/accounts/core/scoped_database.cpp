/*
 * Hands out one SQLite connection that follows the current account. Each call of database compares
 * the account's scope with that of the open handle: a match reuses it, a change closes it and
 * opens the other file. Opening also moves legacy data, runs the create or upgrade callback and
 * stamps the version. connection_ and scope_ are set together at the very end and cleared together
 * on closing, so callers should ask for the database anew after an account change.
 */
#include "accounts/core/scoped_database.h"

#include "accounts/core/account_scope.h"
#include "base/log.h"
#include "platform/private_files.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <stdexcept>

namespace hz::accounts {

ScopedDatabase::ScopedDatabase(AccountScopedDb& scope, QString fileName, int version, OnCreate onCreate,
                               OnUpgrade onUpgrade, QString legacyFileName)
    : accountScope_(scope), fileName_(std::move(fileName)), version_(version), onCreate_(std::move(onCreate)),
      onUpgrade_(std::move(onUpgrade)), legacyFileName_(std::move(legacyFileName)) {}

ScopedDatabase::~ScopedDatabase() { closeNow(QStringLiteral("关闭数据库失败: ")); }

void ScopedDatabase::closeNow(const QString& failurePrefix) {
  if (connection_.isEmpty()) return;
  {
    // The false keeps Qt from opening the connection just to close it. The block ends this
    // handle's life before removeDatabase, which must not run while a handle is still in use.
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    db.close();
    if (db.lastError().isValid() && db.lastError().type() != QSqlError::NoError)
      base::logLine(failurePrefix + db.lastError().text());
  }
  QSqlDatabase::removeDatabase(connection_);
  connection_.clear();
  scope_.reset();
}

base::Task<QSqlDatabase> ScopedDatabase::database() {
  const QString scope = accountScope_.currentScope();
  if (scope_ && *scope_ != scope) closeNow(QStringLiteral("关闭上一个账号的数据库失败: "));
  if (scope_) co_return QSqlDatabase::database(connection_, false);

  // Must run before the new file is touched below, so that legacy data can take its place first.
  accountScope_.migrateLegacyIfNeeded(legacyFileName_, fileName_);
  // The scope is part of the file name: scope "u1" and file "notes.db" give "u1_notes.db".
  const QString path = QDir(accountScope_.getSafeDatabasesPath()).filePath(scope + QLatin1Char('_') + fileName_);
  // Qt keeps connection names in one registry for the process, and adding an existing name
  // replaces that connection. A fresh UUID keeps several databases apart.
  const QString name = QStringLiteral("hz_scoped_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  auto drop = [&name]() { QSqlDatabase::removeDatabase(name); };
  int current = 0;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    platform::ensurePrivateFile(path);
    if (!db.open()) {
      const QString error = db.lastError().text();
      // The error text is copied first, then the handle is emptied so that drop removes a
      // connection nobody uses.
      db = QSqlDatabase();
      drop();
      throw std::runtime_error(error.toStdString());
    }
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next()) current = q.value(0).toInt();
  }
  try {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    // SQLite reports version 0 for a new file, which selects onCreate. A file at 2 with version_ 4
    // gets onUpgrade(db, 2, 4) instead.
    if (current == 0) {
      if (onCreate_) co_await onCreate_(db, version_);
    } else if (current < version_) {
      if (onUpgrade_) co_await onUpgrade_(db, current, version_);
    }
    // Stamped only after the callback has finished: if it throws, the old number stays and the
    // next call runs the callback again.
    if (current != version_) {
      QSqlQuery q(db);
      if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version_)))
        throw std::runtime_error(q.lastError().text().toStdString());
    }
  } catch (...) {
    {
      // Unwinding has already ended the handle of the try block; this one gets its own block so
      // that it is gone before drop.
      QSqlDatabase db = QSqlDatabase::database(name, false);
      db.close();
    }
    drop();
    throw;
  }
  // Published only after everything succeeded. A throw above leaves both members empty, and the
  // next call starts afresh.
  connection_ = name;
  scope_ = scope;
  co_return QSqlDatabase::database(connection_, false);
}

base::Task<> ScopedDatabase::close() {
  closeNow(QStringLiteral("关闭数据库失败: "));
  co_return;
}

}  // namespace hz::accounts
