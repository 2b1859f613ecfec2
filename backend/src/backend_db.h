#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace hzb {

// A value bound to or read from a statement.
using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One prepared statement; steps row by row.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, const DbValue& value);
  Statement& bindAll(const std::vector<DbValue>& values);
  // True while a row is available.
  bool step();
  int columnCount() const;
  std::string columnName(int i) const;
  bool isNull(int i) const;
  std::int64_t getInt(int i) const;
  std::string getText(int i) const;
  DbValue get(int i) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// A connection to the stand-in's SQLite file, used by one thread at a time.
class Database {
 public:
  // Writer: a further writing connection to a file ReadWrite made; it waits for the lock
  // in steps of a millisecond, so that it takes the lock as soon as a write ends.
  enum class Mode { ReadWrite, ReadOnly, Writer };
  // Call once before the first connection: turns off SQLite's global allocation counters,
  // whose shared lock every allocation of every connection would otherwise take.
  static void prepareLibrary();
  // ReadWrite creates and migrates the file; ReadOnly opens an existing one for reading.
  explicit Database(const std::string& path, Mode mode = Mode::ReadWrite);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void exec(const std::string& sql);
  // Runs a statement without result rows; returns the number of changed rows.
  int run(const std::string& sql, const std::vector<DbValue>& params = {});
  // The first column of the first row, if any.
  std::optional<DbValue> scalar(const std::string& sql, const std::vector<DbValue>& params = {});
  sqlite3* handle() { return db_; }

 private:
  void migrate();
  sqlite3* db_ = nullptr;
};

// A savepoint: rolled back unless committed; nests inside an open transaction.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace hzb
