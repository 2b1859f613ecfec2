#pragma once

// A thin layer over one SQLite connection of the study stores (cards, quizzes): prepared
// statements with text, number and null values, and errors as exceptions.
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace hz::review {

// A failed open, read or write of a study database.
class StudyDbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value bound to or read from a statement: null, integer, real or text.
using SqlValue = QVariant;

class SqlStatement {
 public:
  SqlStatement(sqlite3* db, const char* sql);
  SqlStatement(sqlite3* db, const QString& sql);
  ~SqlStatement();
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  SqlStatement& bind(int index, const QString& text);
  SqlStatement& bind(int index, qint64 number);
  SqlStatement& bindNull(int index);
  SqlStatement& bindValue(int index, const SqlValue& value);
  SqlStatement& bindAll(const std::vector<SqlValue>& values, int first = 1);

  // Steps once: true while a row is there.
  bool step();
  // Runs to the end (a write).
  void run();
  void reset();

  QString text(int col) const;  // empty when NULL
  bool isNull(int col) const;
  qint64 integer(int col) const;
  double real(int col) const;
  SqlValue value(int col) const;
  // The column's type: SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int columnType(int col) const;
  std::string utf8(int col) const;
  // The column's UTF-8 bytes, valid until the next step.
  std::string_view utf8View(int col) const;
  int columnCount() const;
  QString columnName(int col) const;

 private:
  [[noreturn]] void fail(const char* what) const;
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

void execSql(sqlite3* db, const char* sql);
inline void execSql(sqlite3* db, const QByteArray& sql) { execSql(db, sql.constData()); }
// "?,?,…" with `n` placeholders.
QString placeholders(size_t n);

// One transaction (BEGIN IMMEDIATE … COMMIT) that rolls back unless committed.
class SqlTransaction {
 public:
  explicit SqlTransaction(sqlite3* db);
  ~SqlTransaction();
  void commit();

 private:
  sqlite3* db_;
  bool done_ = false;
};

}  // namespace hz::review
