#include "review/core/study_db_file.h"

#include "review/core/study_sql.h"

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

}  // namespace hz::review
