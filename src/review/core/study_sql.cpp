/*
 * Turns failed sqlite3 prepare, step and exec calls into StudyDbError exceptions that carry
 * SQLite's own message. A statement is prepared in its constructor, takes its parameters through
 * the chainable bind calls, is stepped, and has its columns read while a row is current; reset
 * readies it for another round. Parameter indexes start at 1, column indexes at 0. The connection
 * is borrowed, so it must outlive the statements and transactions made on it.
 */
#include "review/core/study_sql.h"

#include <sqlite3.h>

namespace hz::review {

SqlStatement::SqlStatement(sqlite3* db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v2(db_, sql, -1, &st_, nullptr) != SQLITE_OK) fail("prepare");
}

// The temporary UTF-8 buffer lives until the delegated constructor has returned, which is long
// enough because SQLite keeps its own copy of the SQL.
SqlStatement::SqlStatement(sqlite3* db, const QString& sql) : SqlStatement(db, sql.toUtf8().constData()) {}

SqlStatement::~SqlStatement() { sqlite3_finalize(st_); }

void SqlStatement::fail(const char* what) const {
  throw StudyDbError(std::string(what) + ": " + sqlite3_errmsg(db_));
}

SqlStatement& SqlStatement::bind(int index, const QString& text) {
  const QByteArray u = text.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once; `u` is gone when this returns, before a
  // step reads the parameter.
  sqlite3_bind_text(st_, index, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  return *this;
}

SqlStatement& SqlStatement::bind(int index, qint64 number) {
  sqlite3_bind_int64(st_, index, number);
  return *this;
}

SqlStatement& SqlStatement::bindNull(int index) {
  sqlite3_bind_null(st_, index);
  return *this;
}

SqlStatement& SqlStatement::bindValue(int index, const SqlValue& v) {
  if (!v.isValid() || v.isNull()) return bindNull(index);
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
      return bind(index, v.toLongLong());
    case QMetaType::Double:
      sqlite3_bind_double(st_, index, v.toDouble());
      return *this;
    default:
      return bind(index, v.toString());
  }
}

SqlStatement& SqlStatement::bindAll(const std::vector<SqlValue>& values, int first) {
  for (size_t i = 0; i < values.size(); ++i) bindValue(first + static_cast<int>(i), values[i]);
  return *this;
}

bool SqlStatement::step() {
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail("step");
}

void SqlStatement::run() {
  while (step()) {
  }
}

// sqlite3_reset alone would keep the old bindings; with them cleared, a parameter that is not
// bound again is NULL in the next round.
void SqlStatement::reset() {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
}

QString SqlStatement::text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
  if (!p) return {};
  // The byte count is asked for after sqlite3_column_text, since that call may convert the column
  // to UTF-8 and change its length.
  return QString::fromUtf8(p, sqlite3_column_bytes(st_, col));
}

bool SqlStatement::isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
qint64 SqlStatement::integer(int col) const { return sqlite3_column_int64(st_, col); }
double SqlStatement::real(int col) const { return sqlite3_column_double(st_, col); }

SqlValue SqlStatement::value(int col) const {
  switch (sqlite3_column_type(st_, col)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return SqlValue(static_cast<qlonglong>(integer(col)));
    case SQLITE_FLOAT: return SqlValue(real(col));
    default: return SqlValue(text(col));
  }
}

int SqlStatement::columnType(int col) const { return sqlite3_column_type(st_, col); }

std::string SqlStatement::utf8(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st_, col))) : std::string();
}

std::string_view SqlStatement::utf8View(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
  return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(st_, col))) : std::string_view();
}

int SqlStatement::columnCount() const { return sqlite3_column_count(st_); }
QString SqlStatement::columnName(int col) const { return QString::fromUtf8(sqlite3_column_name(st_, col)); }

void execSql(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error ? error : "unknown error";
    sqlite3_free(error);
    throw StudyDbError(std::string("exec: ") + text);
  }
}

QString placeholders(size_t n) {
  QString s;
  // Two characters per placeholder are enough: n = 3 gives "?,?,?", five characters in the six
  // reserved.
  s.reserve(static_cast<qsizetype>(n * 2));
  for (size_t i = 0; i < n; ++i) s += i ? QStringLiteral(",?") : QStringLiteral("?");
  return s;
}

// When BEGIN fails the constructor throws and the destructor does not run, so no ROLLBACK reaches
// a transaction already open on this connection.
SqlTransaction::SqlTransaction(sqlite3* db) : db_(db) { execSql(db_, "BEGIN IMMEDIATE"); }

SqlTransaction::~SqlTransaction() {
  if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqlTransaction::commit() {
  execSql(db_, "COMMIT");
  // Reached only after COMMIT succeeded; if it threw, done_ is still false and the destructor
  // rolls back.
  done_ = true;
}

}  // namespace hz::review
