#include "review/core/study_db_file.h"

#include "accounts/core/account_scope.h"
#include "review/core/study_sql.h"

#include <QDir>

#include <QFile>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace hz::review {

sqlite3* openStudyDbFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const std::string error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw StudyDbError("open " + path.toStdString() + ": " + error);
  }
  // A commit through a worker's connection may hold the file for a moment.
  sqlite3_busy_timeout(db, 5000);
  try {
    execSql(db, "PRAGMA journal_mode=WAL");
    // A commit survives a crash of the process; after a power loss the snapshot in the
    // cloud still holds what the last moments changed.
    execSql(db, "PRAGMA synchronous=NORMAL");
    // Whole-table reads (the snapshot) map the file instead of reading it page by page.
    execSql(db, "PRAGMA mmap_size=268435456");
  } catch (...) {
    sqlite3_close_v2(db);
    throw;
  }
  return db;
}

int studyDbVersion(sqlite3* db) {
  SqlStatement v(db, "PRAGMA user_version");
  return v.step() ? static_cast<int>(v.integer(0)) : 0;
}

void setStudyDbVersion(sqlite3* db, int version) {
  execSql(db, QByteArray("PRAGMA user_version = ") + QByteArray::number(version));
}

StudyDbHandle::StudyDbHandle(accounts::AccountScopedDb& scope, QString fileName, Schema schema, sqlite3*& connection)
    : scope_(scope), fileName_(std::move(fileName)), schema_(std::move(schema)), db_(connection) {
  db_ = nullptr;
}

StudyDbHandle::~StudyDbHandle() { close(); }

QString StudyDbHandle::pathFor(const QString& scope) const {
  return QDir(scope_.getSafeDatabasesPath()).filePath(scope + QLatin1Char('_') + fileName_);
}

void StudyDbHandle::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  openScope_.clear();
}

sqlite3* StudyDbHandle::get() {
  const QString scope = scope_.currentScope();
  if (db_ && openScope_ == scope) return db_;
  close();
  scope_.migrateLegacyIfNeeded(fileName_, fileName_);
  db_ = openStudyDbFile(pathFor(scope));
  try {
    const int version = studyDbVersion(db_);
    if (version < schema_.version) {
      SqlTransaction tx(db_);
      if (version == 0) schema_.create();
      else schema_.upgrade(version);
      setStudyDbVersion(db_, schema_.version);
      tx.commit();
    }
    if (schema_.prepare) schema_.prepare();
  } catch (...) {
    close();
    throw;
  }
  openScope_ = scope;
  ++opens_;
  return db_;
}

}  // namespace hz::review
