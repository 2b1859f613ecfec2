#pragma once

// Opening the file of a per-account study database (cards, quizzes).
#include <QString>

#include <functional>

struct sqlite3;

namespace hz::accounts { class AccountScopedDb; }

namespace hz::review {

// Opens or creates the file, owner-only from its first byte, in WAL mode. Throws
// StudyDbError; nothing stays open then.
sqlite3* openStudyDbFile(const QString& path);
// The file's schema version (PRAGMA user_version).
int studyDbVersion(sqlite3* db);
void setStudyDbVersion(sqlite3* db, int version);

// The connection to the current account's file of one study database: opened on first use
// and again after an account change, its schema made or upgraded in one transaction.
class StudyDbHandle {
 public:
  // Run on the connection being opened, which `connection` already holds.
  struct Schema {
    int version = 1;
    std::function<void()> create;
    std::function<void(int from)> upgrade;
    std::function<void()> prepare;  // after every open (indexes)
  };
  // `fileName` is the per-account base name: "<scope>_<fileName>". `connection` always holds
  // the open connection, or null.
  StudyDbHandle(accounts::AccountScopedDb& scope, QString fileName, Schema schema, sqlite3*& connection);
  ~StudyDbHandle();
  StudyDbHandle(const StudyDbHandle&) = delete;
  StudyDbHandle& operator=(const StudyDbHandle&) = delete;

  sqlite3* get();
  void close();
  QString pathFor(const QString& scope) const;
  // The file of the open connection's account.
  QString openPath() const { return pathFor(openScope_); }
  // How many connections were opened so far: a connection is the same one while this stays.
  qint64 opens() const { return opens_; }

 private:
  accounts::AccountScopedDb& scope_;
  QString fileName_;
  Schema schema_;
  sqlite3*& db_;
  QString openScope_;
  qint64 opens_ = 0;
};

}  // namespace hz::review
