#pragma once

#include "base/lanes.h"

// The per-account SQLite database of note records: one row per note with the record's JSON
// text and the metadata columns that listings read, so a listing never parses a record.
#include "notes/core/note_record.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace hz::accounts { class AccountScopedDb; }

namespace hz::notes {

// A failed open, read or write of the note database.
class NoteDbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One stored note: its key, the titles it was stored under, and the record.
struct StoredNote {
  QString key;
  NoteAddress address;
  QByteArray recordText;
  // The record decoded; nothing when the text is not a JSON object.
  std::optional<Json> record() const;
};

// The metadata columns of a note's row, taken from its record when it is stored; listings
// read these and never the record.
struct NoteColumns {
  std::optional<QString> updatedAt;
  bool isDeleted = false;
  bool isPinned = false;
  bool isLocal = false;
  bool hasRavel = false;
  bool validMap = false;
  bool favorite = false;
  bool cardData = false;
  bool quizData = false;
  bool pending = false;
  std::optional<QString> etag;
  QString fingerprint;  // SHA-256 of the user-content fingerprint
  std::optional<qint64> orderIndex;  // the record's whole-number `orderIndex`

  static NoteColumns from(const Json& record);
};

// The metadata of one note, read without its record.
struct NoteMeta : NoteColumns {
  QString key;
  NoteAddress address;
  qint64 size = 0;
};

// A record made ready for its row: its text and the columns read from it. Building one
// touches no connection, so it may run on any thread.
struct PreparedRow : NoteColumns {
  QByteArray text;
  // What the search index holds besides the titles; empty for a deleted note.
  QStringList searchFields;

  static PreparedRow from(const Json& record);
};

// A live note whose searched fields hold a query, as the index alone tells: which of its
// parts hold it, without its record.
struct IndexHit {
  qint64 id = 0;
  QString key;
  NoteAddress address;
  bool title = false;
  bool map = false;        // a topic of a map the search reads
  bool looseMap = false;   // a topic of a record without a map part
  bool card = false;
  std::vector<int> questions;  // positions in the question list, ascending
};

// A read-only connection of the store's reading worker, used by one of its jobs at a time.
class NoteReader {
 public:
  NoteReader(const QString& path, quint64 opens);
  ~NoteReader();
  NoteReader(const NoteReader&) = delete;
  NoteReader& operator=(const NoteReader&) = delete;

  const QString& path() const { return path_; }
  quint64 opens() const { return opens_; }
  // As `NoteDatabase::searchCandidates`, over this connection.
  std::vector<StoredNote> searchCandidates(const QString& foldedQuery, const std::atomic<bool>* cancelled = nullptr);
  // The live notes whose searched fields hold `foldedQuery`, in store order, read from the
  // index's text alone: exactly those the records would give. Stops early, with what it
  // has, once `cancelled` is set.
  std::vector<IndexHit> findHits(const QString& foldedQuery, const std::atomic<bool>* cancelled = nullptr);
  // One note by key, over this connection.
  std::optional<StoredNote> get(const QString& key);

 private:
  [[noreturn]] void fail(const char* what);
  QString path_;
  quint64 opens_ = 0;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* indexed_ = nullptr;
  sqlite3_stmt* scanned_ = nullptr;
  sqlite3_stmt* hitsIndexed_ = nullptr;
  sqlite3_stmt* hitsScanned_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
};

class NoteDatabase {
 public:
  static constexpr int kSchemaVersion = 4;

  // `fileName` is the per-account base name ("notes.db": "<scope>_notes.db").
  // `lane`: where the reading worker's jobs run, one at a time.
  NoteDatabase(base::Lane& lane, accounts::AccountScopedDb& scope, QString fileName = QStringLiteral("notes.db"));
  ~NoteDatabase();
  NoteDatabase(const NoteDatabase&) = delete;
  NoteDatabase& operator=(const NoteDatabase&) = delete;

  // The account scope of the current sign-in (the file every call below works on).
  QString scope() const;
  // The file of a scope.
  QString pathFor(const QString& scope) const;

  std::optional<StoredNote> get(const QString& key);
  // The metadata of one note, without reading its record.
  std::optional<NoteMeta> getMeta(const QString& key);
  // Stores the record under `key` (keeping its place in the key order when it exists).
  void put(const QString& key, const NoteAddress& address, const Json& record);
  void putPrepared(const QString& key, const NoteAddress& address, const PreparedRow& row);
  bool remove(const QString& key);

  // Every key in key order (the order of first storage).
  std::vector<QString> keys();
  // Keys that begin with `prefix` (plain text comparison, no pattern).
  std::vector<QString> keysWithPrefix(const QString& prefix);
  std::vector<NoteMeta> listMeta();
  // The metadata of the notes whose stored book title is exactly `book`, in key order.
  std::vector<NoteMeta> listBookMeta(const QString& book);
  std::vector<StoredNote> listAll();
  // Notes waiting for upload, in key order.
  std::vector<StoredNote> listPending();
  int countPending();
  // Notes whose stored book title is exactly `book`.
  std::vector<StoredNote> listBook(const QString& book);

  // Runs `fn` in one write transaction (BEGIN IMMEDIATE … COMMIT); rolls back when it throws.
  // A durable transaction is on disk when it returns. A relaxed one (for what the cloud also
  // holds) is safe from a crash of the process but reaches the disk with the next durable
  // commit or checkpoint.
  void transaction(const std::function<void()>& fn, bool durable = true);

  // Changes whenever the file may have changed since it was last asked: a write by another
  // connection, a write through this one, or the file closed and opened again.
  struct ChangeStamp {
    qint64 dataVersion = 0;
    quint64 ownWrites = 0;
    quint64 opens = 0;
    friend bool operator==(const ChangeStamp&, const ChangeStamp&) = default;
  };
  ChangeStamp changeStamp();

  // The file of the current scope, opened (and made) when it is not open yet.
  QString openFile();

  // One-result jobs on a worker thread reach the file through a connection of their own,
  // opened and closed inside the job: the store's connection never leaves its thread. The
  // file must exist (`openFile`).
  static std::optional<StoredNote> readOnce(const QString& path, const QString& key);
  // Writes the row only when the key still holds `expected` (absent: no row), in one
  // durable transaction; false when another write landed meanwhile.
  static bool putIfUnchanged(const QString& path, const QString& key, const NoteAddress& address,
                             const PreparedRow& row, const std::optional<QByteArray>& expected);

  // Notes that may hold `foldedQuery` (lower-cased as the search folds) in a searched field:
  // every live note that does, and perhaps a few that do not. Runs on any thread over a
  // connection of its own; stops early, with what it has, once `cancelled` is set.
  static std::vector<StoredNote> searchCandidates(const QString& path, const QString& foldedQuery,
                                                  const std::atomic<bool>* cancelled = nullptr);

  // Runs `job` on the store's reading worker with that worker's connection to the open file:
  // jobs one at a time, on the lane's workers, that keep the connection (and its cache) from
  // one job to the next. The connection is opened there, opened again once the file has been closed, and
  // closed there when the store closes the file.
  QFuture<void> read(std::function<void(NoteReader&)> job);

  // Closes the open file, if any; the next call opens the file of the scope then in force.
  void close();
  // The scope whose file is open, or empty.
  QString openScope() const { return openScope_; }
  // PRAGMA integrity_check of the open file: "ok" when sound.
  QString integrityCheck();

 private:
  sqlite3* handle();
  sqlite3_stmt* statement(int id, const char* sql);
  void exec(const char* sql);
  void reindexAll();
  [[noreturn]] void fail(const char* what);

  accounts::AccountScopedDb& scope_;
  QString fileName_;
  sqlite3* db_ = nullptr;
  QString openScope_;
  std::vector<sqlite3_stmt*> statements_;
  int transactionDepth_ = 0;
  quint64 ownWrites_ = 0;
  quint64 opens_ = 0;
  // Touched only by jobs of `readWorker_`.
  std::unique_ptr<NoteReader> reader_;
  bool readerUsed_ = false;
  base::Strand readWorker_;  // last: waited for before the rest goes
};

}  // namespace hz::notes
