/*
 * Stores notes as rows of one SQLite file per account scope and keeps a chunked full-text index in
 * step with them. Calls on the owning object go through handle(), which opens or switches the
 * file, and statement(), which caches prepared statements on that connection. A record becomes a
 * PreparedRow, is written by an upsert and is then compared with the chunks already indexed.
 * Searches and compare-and-write jobs use connections of their own, either one opened for the job
 * or a long-lived NoteReader whose jobs run on a strand. These connections expect a file that the
 * owning one has already created and migrated, which is why openFile() comes first.
 */
#include "notes/core/note_database.h"

#include "accounts/core/account_scope.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/json_depth.h"
#include "base/log.h"
#include "notes/core/note_search_text.h"
#include "notes/core/search_index.h"

#include <QDir>
#include <QFile>

#include <string.h>  // memmem
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace hz::notes {

namespace {

// Slots of the statement cache. Each id must stay paired with one SQL text, because statement()
// prepares a slot once and from then on ignores the text it is given. New ids go before
// kStatementCount, which sizes the cache.
enum StatementId {
  kGet,
  kPut,
  kRemove,
  kKeys,
  kKeysWithPrefix,
  kListMeta,
  kListAll,
  kListPending,
  kCountPending,
  kListBook,
  kDataVersion,
  kGetMeta,
  kNoteId,
  kChunkList,
  kChunkDelete,
  kChunkTextDelete,
  kChunkInsert,
  kChunkTextInsert,
  kIndexRemove,
  kChunkRemove,
  kListBookMeta,
  kStatementCount
};

// The flag and date columns repeat facts held inside the record's JSON, so that lists and filters
// need not parse it. The unique key is what the upsert's ON CONFLICT relies on. The partial index
// serves only queries that carry the same condition, sync_status = 1.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS notes(
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  book TEXT NOT NULL,
  chapter TEXT NOT NULL,
  node TEXT NOT NULL,
  updated_at TEXT,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  is_pinned INTEGER NOT NULL DEFAULT 0,
  is_local INTEGER NOT NULL DEFAULT 0,
  has_ravel INTEGER NOT NULL DEFAULT 0,
  valid_map INTEGER NOT NULL DEFAULT 0,
  favorite INTEGER NOT NULL DEFAULT 0,
  card_data INTEGER NOT NULL DEFAULT 0,
  quiz_data INTEGER NOT NULL DEFAULT 0,
  sync_status INTEGER NOT NULL DEFAULT 0,
  etag TEXT,
  fingerprint TEXT NOT NULL,
  size INTEGER NOT NULL,
  record TEXT NOT NULL,
  order_index INTEGER);
CREATE INDEX IF NOT EXISTS notes_book ON notes(book);
CREATE INDEX IF NOT EXISTS notes_pending ON notes(sync_status) WHERE sync_status = 1;
CREATE INDEX IF NOT EXISTS notes_titles ON notes(id, key, book, chapter, node, is_deleted);
)sql";

// The search index: the searched text of every live note in chunks (note_chunks), each
// chunk's text in the full-text table under the chunk's id. A save rewrites only the chunks
// whose text changed.
const char* const kSearchSchema = R"sql(
CREATE TABLE IF NOT EXISTS note_chunks(id INTEGER PRIMARY KEY, note_id INTEGER NOT NULL, hash INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS note_chunks_note ON note_chunks(note_id);
CREATE VIRTUAL TABLE IF NOT EXISTS note_text USING fts5(text, tokenize='hz_gram');
)sql";

// The index statements are shared texts because writeSearchEntry runs them on different
// connections, through whatever prepare function it is handed.
const char* const kNoteIdSql = "SELECT id FROM notes WHERE key = ?1";
const char* const kChunkListSql = "SELECT id, hash FROM note_chunks WHERE note_id = ?1";
const char* const kChunkDeleteSql = "DELETE FROM note_chunks WHERE id = ?1";
const char* const kChunkTextDeleteSql = "DELETE FROM note_text WHERE rowid = ?1";
const char* const kChunkInsertSql = "INSERT INTO note_chunks(note_id, hash) VALUES(?1, ?2)";
const char* const kChunkTextInsertSql = "INSERT INTO note_text(rowid, text) VALUES(?1, ?2)";
// Finds its rows through note_chunks and notes, so it has to run while both still hold the note's
// entries.
const char* const kIndexRemoveSql =
    "DELETE FROM note_text WHERE rowid IN (SELECT c.id FROM note_chunks c JOIN notes n ON n.id = c.note_id "
    "WHERE n.key = ?1)";
// Runs after the text delete, which needs these rows, and before the note's own row goes, since
// the note's id is looked up by key.
const char* const kChunkRemoveSql = "DELETE FROM note_chunks WHERE note_id = (SELECT id FROM notes WHERE key = ?1)";

// Books of other features ("_settings", "/…") hold no notes to search.
bool unsearchedBook(const QString& book) {
  // A title such as "_settings" is skipped, while "My_settings" is searched: only the first
  // character counts.
  return book.startsWith(QLatin1Char('/')) || book.startsWith(QLatin1Char('_'));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes at once; the UTF-8 buffer is gone when this
// returns, well before the statement is stepped.
void bindText(sqlite3_stmt* st, int i, const QString& s) {
  const QByteArray u = s.toUtf8();
  sqlite3_bind_text(st, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
}

// The text is asked for before its length, so that the length is that of the UTF-8 form. Both
// belong to the current row and are copied here, before the next step or reset invalidates them.
QString columnText(sqlite3_stmt* st, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return QString::fromUtf8(p, sqlite3_column_bytes(st, col));
}

// Keeps NULL apart from an empty text, which columnText alone would not make clear to the caller.
std::optional<QString> columnOptText(sqlite3_stmt* st, int col) {
  if (sqlite3_column_type(st, col) == SQLITE_NULL) return std::nullopt;
  return columnText(st, col);
}

// Keeps the record as the stored UTF-8 bytes, without a round trip through QString: the parser
// reads bytes, and putIfUnchanged compares them exactly.
QByteArray columnBytes(sqlite3_stmt* st, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return QByteArray(p, sqlite3_column_bytes(st, col));
}

// True only for a JSON boolean true. A missing member, a number 1 or the text "true" all count as
// false.
bool flag(const Json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

// Resets a cached statement when the scope ends.
struct Reset {
  sqlite3_stmt* st;
  ~Reset() {
    sqlite3_reset(st);
    // Clearing matters as much as resetting: optional columns are simply left unbound, and a value
    // from the previous use would otherwise be written into the next row.
    sqlite3_clear_bindings(st);
  }
};

// The column order is the one readStored reads by position; change both together.
const char* const kGetSql = "SELECT key, book, chapter, node, record FROM notes WHERE key = ?1";
// An upsert, not a replace: an existing row keeps its id. The chunks refer to notes by that id,
// and the lists sort by it, so a replace would orphan the former and move the note to the end of
// the latter.
const char* const kPutSql =
    "INSERT INTO notes(key, book, chapter, node, updated_at, is_deleted, is_pinned, is_local, has_ravel, valid_map, "
    "favorite, card_data, quiz_data, sync_status, etag, fingerprint, size, record, order_index) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19) "
    "ON CONFLICT(key) DO UPDATE SET book = excluded.book, chapter = excluded.chapter, node = excluded.node, "
    "updated_at = excluded.updated_at, is_deleted = excluded.is_deleted, is_pinned = excluded.is_pinned, "
    "is_local = excluded.is_local, has_ravel = excluded.has_ravel, valid_map = excluded.valid_map, "
    "favorite = excluded.favorite, card_data = excluded.card_data, quiz_data = excluded.quiz_data, "
    "sync_status = excluded.sync_status, etag = excluded.etag, "
    "fingerprint = excluded.fingerprint, size = excluded.size, record = excluded.record, "
    "order_index = excluded.order_index";

// Binds the parameters of kPutSql by number. The row must outlive the step, because its record
// text is bound without a copy, and the caller's Reset drops the binding afterwards.
void bindRow(sqlite3_stmt* st, const QString& key, const NoteAddress& address, const PreparedRow& row) {
  bindText(st, 1, key);
  bindText(st, 2, address.bookTitle);
  bindText(st, 3, address.chapterTitle);
  bindText(st, 4, address.nodeTitle);
  // Left unbound, a parameter is NULL, which is how a missing date, etag or order index reaches
  // the table.
  if (row.updatedAt) bindText(st, 5, *row.updatedAt);
  sqlite3_bind_int(st, 6, row.isDeleted);
  sqlite3_bind_int(st, 7, row.isPinned);
  sqlite3_bind_int(st, 8, row.isLocal);
  sqlite3_bind_int(st, 9, row.hasRavel);
  sqlite3_bind_int(st, 10, row.validMap);
  sqlite3_bind_int(st, 11, row.favorite);
  sqlite3_bind_int(st, 12, row.cardData);
  sqlite3_bind_int(st, 13, row.quizData);
  // Pending is stored as 1 in sync_status, the value the pending queries and their partial index
  // test for.
  sqlite3_bind_int(st, 14, row.pending);
  if (row.etag) bindText(st, 15, *row.etag);
  bindText(st, 16, row.fingerprint);
  sqlite3_bind_int64(st, 17, row.text.size());
  // The text outlives the step: no copy of a large record.
  sqlite3_bind_text(st, 18, row.text.constData(), static_cast<int>(row.text.size()), SQLITE_STATIC);
  if (row.orderIndex) sqlite3_bind_int64(st, 19, *row.orderIndex);
}

// Brings the note's chunks in the search index up to the row; `prepare` gives the statements
// of the connection that wrote the row.
template <class Prepare>
void writeSearchEntry(Prepare&& prepare, const QString& key, const NoteAddress& address, const PreparedRow& row,
                      const std::function<void(const char*)>& onError) {
  // The id is looked up by key because the last inserted rowid says nothing when the upsert
  // updated an existing row.
  sqlite3_stmt* idSt = prepare(kNoteId, kNoteIdSql);
  Reset resetId{idSt};
  bindText(idSt, 1, key);
  // The note's row must already have been written on this connection; finding none is an error,
  // not an empty result.
  if (sqlite3_step(idSt) != SQLITE_ROW) onError("index");
  const sqlite3_int64 noteId = sqlite3_column_int64(idSt, 0);

  std::vector<SearchChunk> chunks;
  // A deleted note or one of an unsearched book wants no chunks, so everything indexed for it
  // earlier turns stale below and is removed.
  if (!row.isDeleted && !unsearchedBook(address.bookTitle)) chunks = searchChunks(titleFields(address) + row.searchFields);
  // Chunks are matched by hash. With 10, 20 and 30 wanted and 10 and 25 stored, the loop below
  // strikes 10 off the wanted set and marks 25 stale; 25 is then deleted, and 20 and 30 are
  // inserted.
  std::unordered_map<qint64, const SearchChunk*> wanted;
  for (const SearchChunk& c : chunks) wanted.emplace(c.hash, &c);

  // Ids are gathered first and deleted later, so that note_chunks is not changed while the list
  // statement is still walking through it.
  std::vector<sqlite3_int64> stale;
  {
    sqlite3_stmt* list = prepare(kChunkList, kChunkListSql);
    Reset resetList{list};
    sqlite3_bind_int64(list, 1, noteId);
    int rc;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
      // A chunk still wanted stays; its text is already indexed.
      if (wanted.erase(sqlite3_column_int64(list, 1)) == 0) stale.push_back(sqlite3_column_int64(list, 0));
    }
    // Leaving the loop with anything but SQLITE_DONE means the list is incomplete, and chunks
    // already indexed would be taken for missing ones.
    if (rc != SQLITE_DONE) onError("index");
  }
  // Runs a one-parameter delete. The reset at the end of each call lets the same cached statement
  // run again for the next chunk.
  auto stepById = [&](int id, const char* sql, sqlite3_int64 value) {
    sqlite3_stmt* st = prepare(id, sql);
    Reset reset{st};
    sqlite3_bind_int64(st, 1, value);
    if (sqlite3_step(st) != SQLITE_DONE) onError("index");
  };
  for (const sqlite3_int64 chunkId : stale) {
    // The full-text row and the chunk row share one id, so both deletes take the same value.
    stepById(kChunkTextDelete, kChunkTextDeleteSql, chunkId);
    stepById(kChunkDelete, kChunkDeleteSql, chunkId);
  }
  // Walks the chunk list rather than the wanted set, whose order is arbitrary, so new chunks are
  // inserted in the order of the note's text.
  for (const SearchChunk& c : chunks) {
    if (!wanted.contains(c.hash)) continue;
    sqlite3_stmt* ins = prepare(kChunkInsert, kChunkInsertSql);
    Reset resetIns{ins};
    sqlite3_bind_int64(ins, 1, noteId);
    sqlite3_bind_int64(ins, 2, c.hash);
    if (sqlite3_step(ins) != SQLITE_DONE) onError("index");
    // Read before the text insert, which is itself an insert on this connection and changes the
    // last rowid. The value ties the full-text row to its chunk.
    const sqlite3_int64 chunkId = sqlite3_last_insert_rowid(sqlite3_db_handle(ins));
    sqlite3_stmt* text = prepare(kChunkTextInsert, kChunkTextInsertSql);
    Reset resetText{text};
    sqlite3_bind_int64(text, 1, chunkId);
    // Bound without a copy: the chunk list holds the text until this step is over and the
    // statement is reset.
    sqlite3_bind_text(text, 2, c.text.constData(), static_cast<int>(c.text.size()), SQLITE_STATIC);
    if (sqlite3_step(text) != SQLITE_DONE) onError("index");
  }
}

// All columns but the record, so that listing notes does not load their content. The order must
// match the positions in readMeta; callers append their own FROM clause.
const char* const kMetaColumns =
    "SELECT key, book, chapter, node, updated_at, is_deleted, is_pinned, is_local, has_ravel, valid_map, favorite, "
    "card_data, quiz_data, sync_status, etag, fingerprint, size, order_index";

// Reads a row of kMetaColumns by position. Date, etag and order index stay unset when the column
// is NULL; the other columns are taken as they are.
NoteMeta readMeta(sqlite3_stmt* st) {
  NoteMeta m;
  m.key = columnText(st, 0);
  m.address = NoteAddress{columnText(st, 1), columnText(st, 2), columnText(st, 3)};
  m.updatedAt = columnOptText(st, 4);
  m.isDeleted = sqlite3_column_int(st, 5) != 0;
  m.isPinned = sqlite3_column_int(st, 6) != 0;
  m.isLocal = sqlite3_column_int(st, 7) != 0;
  m.hasRavel = sqlite3_column_int(st, 8) != 0;
  m.validMap = sqlite3_column_int(st, 9) != 0;
  m.favorite = sqlite3_column_int(st, 10) != 0;
  m.cardData = sqlite3_column_int(st, 11) != 0;
  m.quizData = sqlite3_column_int(st, 12) != 0;
  m.pending = sqlite3_column_int(st, 13) == 1;
  m.etag = columnOptText(st, 14);
  m.fingerprint = columnText(st, 15);
  m.size = sqlite3_column_int64(st, 16);
  if (sqlite3_column_type(st, 17) != SQLITE_NULL) m.orderIndex = sqlite3_column_int64(st, 17);
  return m;
}

StoredNote readStored(sqlite3_stmt* st) {
  // Columns: key, book, chapter, node, record.
  return StoredNote{columnText(st, 0), NoteAddress{columnText(st, 1), columnText(st, 2), columnText(st, 3)},
                    columnBytes(st, 4)};
}

// One note by key through a statement of kGetSql; `onError` throws.
template <class OnError>
std::optional<StoredNote> getWith(sqlite3_stmt* st, const QString& key, OnError&& onError) {
  // The result is copied out before this guard resets the statement, so the returned note does not
  // depend on SQLite's buffers. No row gives nullopt; any other result goes to onError, with the
  // error still unreset.
  Reset reset{st};
  bindText(st, 1, key);
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) return readStored(st);
  if (rc != SQLITE_DONE) onError();
  return std::nullopt;
}

// Reads rows until the statement is done and reports a result cut short by an error instead of
// returning part of it. It does not reset the statement: that is left to the caller's guard or
// finalize.
std::vector<StoredNote> collect(sqlite3_stmt* st, const std::function<void()>& onError) {
  std::vector<StoredNote> out;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back(readStored(st));
  if (rc != SQLITE_DONE) onError();
  return out;
}

}  // namespace

// Parses the stored text anew on each call. Text that does not parse, or parses to something other
// than an object, gives nullopt, so callers need a fallback.
std::optional<Json> StoredNote::record() const {
  // Read as the documents it carries are, quickly: a search reads every hit's record.
  std::optional<Json> value =
      base::parseDocumentJson(std::string_view(recordText.constData(), static_cast<size_t>(recordText.size())));
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

// The reading connection is opened without SQLite's own mutex: the strand's jobs use it one
// at a time, whichever worker of the lane runs them.
NoteDatabase::NoteDatabase(base::Lane& lane, accounts::AccountScopedDb& scope, QString fileName)
    : scope_(scope), fileName_(std::move(fileName)), statements_(kStatementCount, nullptr), readWorker_(lane) {}

// close() waits for the reading jobs, which hold a pointer to this object.
NoteDatabase::~NoteDatabase() { close(); }

QString NoteDatabase::scope() const { return scope_.currentScope(); }

// The scope is part of the file name: scope "u1" with file name "notes.db" gives "u1_notes.db" in
// the databases folder, so each account has a file of its own.
QString NoteDatabase::pathFor(const QString& scope) const {
  return QDir(scope_.getSafeDatabasesPath()).filePath(scope + QLatin1Char('_') + fileName_);
}

// Brings the object back to its unopened state, from which handle() can open again. The order
// matters: the reader goes first, then the cached statements, then the connection, because
// sqlite3_close refuses a connection that still has statements.
void NoteDatabase::close() {
  // Set by read() on the caller's side, so a database that never used its reader does not queue a
  // job just to close nothing.
  if (readerUsed_) {
    // The reading connection closes on its own thread, after any job still running.
    QFuture<void> closing = readWorker_.run([this] { reader_.reset(); });
    try {
      // Waiting here also keeps the jobs' captured pointer valid, since nothing after this point
      // runs on the strand for the old reader.
      closing.waitForFinished();
    } catch (const base::LaneStopped&) {
      readWorker_.drain();  // no job of the strand runs any more: closed here
      reader_.reset();
    }
    readerUsed_ = false;
  }
  for (auto& st : statements_) {
    sqlite3_finalize(st);
    // The slots stay in place as null, so statement() prepares them afresh on the next connection.
    st = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  openScope_.clear();
  transactionDepth_ = 0;
}

// Takes the message from the connection, so call it right after the failing step: the next SQLite
// call on the connection replaces the text.
void NoteDatabase::fail(const char* what) {
  const QString error = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("not open");
  throw NoteDbError(std::string(what) + ": " + error.toStdString());
}

// Returns the connection for the current scope, opening, creating and migrating the file when
// needed. Every call compares the scope, so an account switch takes effect on the next use;
// pointers to statements obtained before the switch are then finalized.
sqlite3* NoteDatabase::handle() {
  const QString scope = scope_.currentScope();
  if (db_ && openScope_ == scope) return db_;
  // Switching here would close the connection and lose the open transaction, and its remaining
  // writes would land in another account's file. The exception makes transaction() roll back
  // instead.
  if (transactionDepth_ > 0) throw NoteDbError("account changed during a transaction");
  close();
  const QString dir = scope_.getSafeDatabasesPath();
  ::chmod(QFile::encodeName(dir).constData(), 0700);
  const QString path = pathFor(scope);
  const QByteArray native = QFile::encodeName(path);
  // Owner-only from the first byte; SQLite gives its side files the same mode.
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // The descriptor served only to create the file with its mode. A failure is not reported here,
  // as SQLite's own open below gives the error.
  if (fd >= 0) ::close(fd);
  if (sqlite3_open_v2(native.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails; it carries the message and still
    // has to be closed. It is null only when memory for it ran out.
    const QString error = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
    sqlite3_close(db_);
    db_ = nullptr;
    throw NoteDbError("open " + path.toStdString() + ": " + error.toStdString());
  }
  // Other connections, such as those of putIfUnchanged, write to the same file; a locked database
  // is retried for up to 5000 ms before it becomes an error.
  sqlite3_busy_timeout(db_, 5000);
  try {
    // The tokenizer belongs to the connection, not the file. It has to be registered before
    // anything touches note_text, whose definition names hz_gram.
    if (!registerSearchTokenizer(db_)) fail("search index");
    // WAL with full sync: a commit is on disk when it returns.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    sqlite3_stmt* st = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    // Steps by stored version: 0 gets the tables only; 1 gains the order column and is indexed; 2
    // loses its old index and is indexed; 3 is only indexed again. All of it is one transaction
    // together with the new version number, so a failure leaves the file at its old version and
    // the next opening starts over.
    if (version < kSchemaVersion) {
      exec("BEGIN IMMEDIATE");
      try {
        // Needed because CREATE TABLE IF NOT EXISTS leaves an existing table as it is and would
        // not add the column.
        if (version == 1) exec("ALTER TABLE notes ADD COLUMN order_index INTEGER");
        exec(kSchema);
        // The whole-note trigram index of version 2 gives way to the chunked one.
        if (version == 2) exec("DROP TABLE IF EXISTS note_fts");
        exec(kSearchSchema);
        // Version 4 marks each indexed field with the part of the note it comes from.
        if (version >= 1) reindexAll();
        exec("PRAGMA user_version = 4");
        exec("COMMIT");
      } catch (...) {
        // Called directly and not through exec(), so that a failing rollback cannot replace the
        // exception being passed on.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    }
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
  // Set only after the migration has succeeded. Until then handle() must not be called from the
  // code above, because it would see a foreign scope and close the connection in use.
  openScope_ = scope;
  // Counts openings, so that the reader and the change stamps can tell this connection from an
  // earlier one to the same path.
  ++opens_;
  return db_;
}

// Works on db_ directly instead of through statement(), which would call handle() while the
// connection is still being set up. The caller's transaction covers all the writes.
void NoteDatabase::reindexAll() {
  // Notes written before the index: their order column and their search entries.
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, book, chapter, node, record FROM notes", -1, &st, nullptr) != SQLITE_OK)
    fail("prepare");
  // All notes are read into memory and the statement finalized before the first write, so the
  // table is not changed under a running select.
  std::vector<StoredNote> notes = collect(st, [this] { fail("list"); });
  sqlite3_finalize(st);
  // Ignores the id and prepares a new statement each time, appended behind the cache's fixed
  // slots; the loop finalizes these after each note and shrinks the list back.
  auto prepare = [this](int, const char* sql) {
    sqlite3_stmt* p = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &p, nullptr) != SQLITE_OK) fail("prepare");
    statements_.push_back(p);
    return p;
  };
  const std::size_t cached = statements_.size();
  for (const StoredNote& note : notes) {
    const auto record = note.record();
    // A record that cannot be read is handled as an empty object, so one bad row does not stop the
    // migration; its stored text is left untouched.
    PreparedRow row = PreparedRow::from(record.value_or(Json::object()));
    sqlite3_stmt* up = prepare(0, "UPDATE notes SET order_index = ?1 WHERE key = ?2");
    // Unbound, the parameter is NULL and the note simply has no order index.
    if (row.orderIndex) sqlite3_bind_int64(up, 1, *row.orderIndex);
    bindText(up, 2, note.key);
    if (sqlite3_step(up) != SQLITE_DONE) fail("write");
    writeSearchEntry(prepare, note.key, note.address, row, [this](const char* what) { fail(what); });
    for (std::size_t i = cached; i < statements_.size(); ++i) sqlite3_finalize(statements_[i]);
    statements_.resize(cached);
  }
}

// For statements without results. The message is copied before SQLite's buffer is freed, because
// the exception outlives it.
void NoteDatabase::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    const std::string msg = err ? err : "unknown";
    sqlite3_free(err);
    throw NoteDbError(msg);
  }
}

// handle() must come first: it may switch accounts, which empties the cache, and only then is the
// slot's state meaningful. The pointer belongs to the cache, so callers reset it and never
// finalize it.
sqlite3_stmt* NoteDatabase::statement(int id, const char* sql) {
  sqlite3* db = handle();
  if (!statements_[id] &&
      sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statements_[id], nullptr) != SQLITE_OK)
    fail("prepare");
  return statements_[id];
}

std::optional<StoredNote> NoteDatabase::get(const QString& key) {
  return getWith(statement(kGet, kGetSql), key, [this] { fail("read"); });
}

// Derives the columns from the record alone, so they can be rebuilt from the stored text at any
// time. Members of an unexpected type count as absent.
NoteColumns NoteColumns::from(const Json& record) {
  NoteColumns row;
  auto updated = record.find("updated_at");
  if (updated != record.end() && updated->is_string()) row.updatedAt = base::toQt(updated->get<std::string>());
  row.isDeleted = isTombstone(record);
  row.isPinned = flag(record, "is_pinned");
  // Two member names mean the same thing; either one being true makes the note local.
  row.isLocal = flag(record, "is_local") || flag(record, "isLocalDiskFile");
  row.hasRavel = flag(record, "hasRavel");
  row.validMap = hasValidMindMap(record);
  auto favorites = record.find("favorites");
  row.favorite = favorites != record.end() && favorites->is_object() && flag(*favorites, "ravel");
  row.cardData = hasFlashcardOrMindMapData(record);
  row.quizData = hasQuizData(record);
  row.pending = isPending(record);
  row.etag = memberText(record, "cloud_etag");
  // The fingerprint's hash: the fingerprint itself holds the whole content.
  row.fingerprint = base::sha256Hex(userContentFingerprintUtf8(record));
  auto order = record.find("orderIndex");
  // Only whole JSON numbers count: 3 is stored as 3, while 2.5 or the text "3" leaves the column
  // NULL.
  if (order != record.end() && order->is_number_integer()) row.orderIndex = order->get<qint64>();
  return row;
}

// Does the costly part of a write, hashing, serializing and extracting text, without touching a
// database, so a row can be prepared apart from the connection that stores it. A deleted note gets
// no search fields.
PreparedRow PreparedRow::from(const Json& record) {
  PreparedRow row;
  static_cast<NoteColumns&>(row) = NoteColumns::from(record);
  row.text = base::dumpJson(record);
  if (!row.isDeleted) row.searchFields = searchableFields(record);
  return row;
}

void NoteDatabase::put(const QString& key, const NoteAddress& address, const Json& record) {
  putPrepared(key, address, PreparedRow::from(record));
}

// Writes the row first, because the index step looks up its id. No transaction is opened here:
// within transaction() the row and its chunks are committed or undone together.
void NoteDatabase::putPrepared(const QString& key, const NoteAddress& address, const PreparedRow& row) {
  sqlite3_stmt* st = statement(kPut, kPutSql);
  Reset reset{st};
  bindRow(st, key, address, row);
  if (sqlite3_step(st) != SQLITE_DONE) fail("write");
  writeSearchEntry([this](int id, const char* sql) { return statement(id, sql); }, key, address, row,
                   [this](const char* what) { fail(what); });
  // The connection's data_version does not move for its own writes, so changeStamp() needs this
  // count. A write that is rolled back later still counts, which at worst makes an unchanged
  // database look changed.
  ++ownWrites_;
}

// Deletes from the inside out: full-text rows, then chunks, then the note, as each step finds its
// rows through those removed after it. Returns whether a note with the key existed.
bool NoteDatabase::remove(const QString& key) {
  {
    sqlite3_stmt* index = statement(kIndexRemove, kIndexRemoveSql);
    Reset resetIndex{index};
    bindText(index, 1, key);
    if (sqlite3_step(index) != SQLITE_DONE) fail("delete");
    sqlite3_stmt* chunks = statement(kChunkRemove, kChunkRemoveSql);
    Reset resetChunks{chunks};
    bindText(chunks, 1, key);
    if (sqlite3_step(chunks) != SQLITE_DONE) fail("delete");
  }
  sqlite3_stmt* st = statement(kRemove, "DELETE FROM notes WHERE key = ?1");
  Reset reset{st};
  bindText(st, 1, key);
  if (sqlite3_step(st) != SQLITE_DONE) fail("delete");
  ++ownWrites_;
  // Refers to the most recent delete, the one on notes, so no other statement may run in between.
  return sqlite3_changes(db_) > 0;
}

// Ids grow with each new note and survive updates, so this is the order in which the notes were
// first stored.
std::vector<QString> NoteDatabase::keys() {
  sqlite3_stmt* st = statement(kKeys, "SELECT key FROM notes ORDER BY id");
  Reset reset{st};
  std::vector<QString> out;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back(columnText(st, 0));
  if (rc != SQLITE_DONE) fail("list");
  return out;
}

// Compares the leading characters instead of using LIKE, in which "_" and "%" are wildcards: the
// prefix "a_" finds "a_1" but not "ab1".
std::vector<QString> NoteDatabase::keysWithPrefix(const QString& prefix) {
  sqlite3_stmt* st =
      statement(kKeysWithPrefix, "SELECT key FROM notes WHERE substr(key, 1, length(?1)) = ?1 ORDER BY id");
  Reset reset{st};
  bindText(st, 1, prefix);
  std::vector<QString> out;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back(columnText(st, 0));
  if (rc != SQLITE_DONE) fail("list");
  return out;
}

std::optional<NoteMeta> NoteDatabase::getMeta(const QString& key) {
  // The joined SQL is a temporary that lives until the call returns. That is enough, as SQLite
  // keeps its own copy for a persistent statement; the later calls find the slot filled.
  sqlite3_stmt* st = statement(kGetMeta, (std::string(kMetaColumns) + " FROM notes WHERE key = ?1").c_str());
  Reset reset{st};
  bindText(st, 1, key);
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) return readMeta(st);
  if (rc != SQLITE_DONE) fail("read");
  return std::nullopt;
}

std::vector<NoteMeta> NoteDatabase::listMeta() {
  sqlite3_stmt* st = statement(kListMeta, (std::string(kMetaColumns) + " FROM notes ORDER BY id").c_str());
  Reset reset{st};
  std::vector<NoteMeta> out;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back(readMeta(st));
  if (rc != SQLITE_DONE) fail("list");
  return out;
}

std::vector<NoteMeta> NoteDatabase::listBookMeta(const QString& book) {
  sqlite3_stmt* st =
      statement(kListBookMeta, (std::string(kMetaColumns) + " FROM notes WHERE book = ?1 ORDER BY id").c_str());
  Reset reset{st};
  bindText(st, 1, book);
  std::vector<NoteMeta> out;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back(readMeta(st));
  if (rc != SQLITE_DONE) fail("list");
  return out;
}


std::vector<StoredNote> NoteDatabase::listAll() {
  sqlite3_stmt* st = statement(kListAll, "SELECT key, book, chapter, node, record FROM notes ORDER BY id");
  Reset reset{st};
  return collect(st, [this] { fail("list"); });
}

// The condition is written out as the literal 1 so that the partial index notes_pending can serve
// it.
std::vector<StoredNote> NoteDatabase::listPending() {
  sqlite3_stmt* st = statement(
      kListPending, "SELECT key, book, chapter, node, record FROM notes WHERE sync_status = 1 ORDER BY id");
  Reset reset{st};
  return collect(st, [this] { fail("list"); });
}

int NoteDatabase::countPending() {
  sqlite3_stmt* st = statement(kCountPending, "SELECT count(*) FROM notes WHERE sync_status = 1");
  Reset reset{st};
  // An aggregate query yields one row even for an empty table, so anything else is a failure.
  if (sqlite3_step(st) != SQLITE_ROW) fail("count");
  return sqlite3_column_int(st, 0);
}

std::vector<StoredNote> NoteDatabase::listBook(const QString& book) {
  sqlite3_stmt* st =
      statement(kListBook, "SELECT key, book, chapter, node, record FROM notes WHERE book = ?1 ORDER BY id");
  Reset reset{st};
  bindText(st, 1, book);
  return collect(st, [this] { fail("list"); });
}

// Runs fn in a transaction and rolls back if it throws. With durable false a commit may be lost in
// a power cut, though WAL keeps the file consistent; the gain is fewer syncs to disk.
void NoteDatabase::transaction(const std::function<void()>& fn, bool durable) {
  // Opens or switches the file before the transaction starts; from then on handle() refuses a
  // change of account.
  handle();
  // A nested call joins the outer transaction and its durable argument has no effect. An exception
  // must travel out to the outermost call: if fn of the outer call swallows it, the inner writes
  // are committed with the rest.
  if (transactionDepth_ > 0) {
    fn();
    return;
  }
  // Has to come before BEGIN, as SQLite does not change the sync level inside a transaction.
  if (!durable) exec("PRAGMA synchronous=NORMAL");
  struct Restore {
    NoteDatabase* db;
    bool relaxed;
    ~Restore() {
      // Runs on every way out, after the commit or rollback, so the next transaction is durable
      // again. The connection may be gone by then, hence the check.
      if (relaxed && db->db_) sqlite3_exec(db->db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
  } restore{this, !durable};
  // Takes the write lock at once, so waiting for another writer happens here and not halfway
  // through fn.
  exec("BEGIN IMMEDIATE");
  ++transactionDepth_;
  try {
    fn();
  } catch (...) {
    --transactionDepth_;
    char* err = nullptr;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, &err);
    sqlite3_free(err);
    throw;
  }
  --transactionDepth_;
  try {
    exec("COMMIT");
  } catch (...) {
    // A commit that fails, for instance on a busy database, can leave the transaction open, and
    // the next BEGIN would then fail; so it is rolled back.
    char* err = nullptr;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, &err);
    sqlite3_free(err);
    throw;
  }
}

// Opens the file first, so the returned path leads to a database with its current tables; job
// connections neither create nor migrate one.
QString NoteDatabase::openFile() {
  handle();
  return pathFor(openScope_);
}

namespace {

// A connection of a worker job: opened on the job's thread, closed before it returns.
class JobConnection {
 public:
  // A destructor does not run for an object whose constructor threw, so the connection is closed
  // here on failure.
  explicit JobConnection(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    try {
      if (sqlite3_open_v2(native.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        fail("open");
      sqlite3_busy_timeout(db_, 5000);
      if (!registerSearchTokenizer(db_)) fail("search index");
      // The sync level belongs to each connection and must be set again; WAL mode is recorded in
      // the file and needs no repeating.
      exec("PRAGMA synchronous=FULL");
    } catch (...) {
      sqlite3_close(db_);
      throw;
    }
  }
  ~JobConnection() {
    // Statements are collected by prepare() and finalized together, ahead of the close. Guards on
    // them must therefore end before the connection does.
    for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  JobConnection(const JobConnection&) = delete;
  JobConnection& operator=(const JobConnection&) = delete;

  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) fail("prepare");
    statements_.push_back(st);
    return st;
  }
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
  }
  std::optional<StoredNote> get(const QString& key) {
    return getWith(prepare(kGetSql), key, [this] { fail("read"); });
  }
  void rollback() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
  [[noreturn]] void fail(const char* what) {
    const std::string error = db_ ? sqlite3_errmsg(db_) : "out of memory";
    throw NoteDbError(std::string(what) + ": " + error);
  }
  sqlite3* db() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

}  // namespace

// Opens and closes a connection for a single read and touches no member, so it does not involve
// the cached statements.
std::optional<StoredNote> NoteDatabase::readOnce(const QString& path, const QString& key) {
  JobConnection c(path);
  return c.get(key);
}

bool NoteDatabase::putIfUnchanged(const QString& path, const QString& key, const NoteAddress& address,
                                  const PreparedRow& row, const std::optional<QByteArray>& expected) {
  JobConnection c(path);
  // Taking the write lock before the read is what makes the comparison hold: no other connection
  // can change the note between the check and the write.
  c.exec("BEGIN IMMEDIATE");
  try {
    const auto now = c.get(key);
    // An expected value of nullopt means that no note may exist yet. So nullopt against an
    // existing row, or bytes that differ in any way from the stored text, returns false with
    // nothing written.
    if (now.has_value() != expected.has_value() || (now && now->recordText != *expected)) {
      c.rollback();
      return false;
    }
    sqlite3_stmt* st = c.prepare(kPutSql);
    Reset reset{st};
    bindRow(st, key, address, row);
    if (sqlite3_step(st) != SQLITE_DONE) c.fail("write");
    writeSearchEntry([&c](int, const char* sql) { return c.prepare(sql); }, key, address, row,
                     [&c](const char* what) { c.fail(what); });
    c.exec("COMMIT");
  } catch (...) {
    // The guard inside the try block has already reset the put statement when this runs, and the
    // message was taken when the exception was made, so the rollback does not disturb it.
    c.rollback();
    throw;
  }
  return true;
}

namespace {

// The index finds most queries itself; short ones of ASCII characters read the indexed text,
// which is still far less than the records.
const char* const kSearchIndexedSql =
    "SELECT n.key, n.book, n.chapter, n.node, n.record FROM notes n WHERE n.id IN "
    "(SELECT c.note_id FROM note_text f JOIN note_chunks c ON c.id = f.rowid "
    "WHERE note_text MATCH ?1) AND n.is_deleted = 0 ORDER BY n.id";
// Compares text exactly, which is why the query must be folded in the same way as the indexed
// text. The IN clause yields a note once, however many of its chunks match.
const char* const kSearchScannedSql =
    "SELECT n.key, n.book, n.chapter, n.node, n.record FROM notes n WHERE n.id IN "
    "(SELECT c.note_id FROM note_text f JOIN note_chunks c ON c.id = f.rowid "
    "WHERE instr(f.text, ?1) > 0) AND n.is_deleted = 0 ORDER BY n.id";

// The chunks that hold a query with their notes' keys and titles, for the hits found from
// the index's text alone.
// The notes' keys and titles come from their covering index: the rows themselves, each a page
// or more with its record, are not read.
const char* const kHitsIndexedSql =
    "SELECT n.id, f.text, n.key, n.book, n.chapter, n.node FROM note_text f JOIN note_chunks c ON c.id = f.rowid "
    "JOIN notes n INDEXED BY notes_titles ON n.id = c.note_id WHERE note_text MATCH ?1 AND n.is_deleted = 0";
// Gives one row per matching chunk and in no set order; findHits merges the rows of a note and
// sorts. INDEXED BY makes preparation fail if notes_titles is absent.
const char* const kHitsScannedSql =
    "SELECT n.id, f.text, n.key, n.book, n.chapter, n.node FROM note_text f JOIN note_chunks c ON c.id = f.rowid "
    "JOIN notes n INDEXED BY notes_titles ON n.id = c.note_id WHERE instr(f.text, ?1) > 0 AND n.is_deleted = 0";

// Called by SQLite in the middle of a query; a result other than zero ends it with
// SQLITE_INTERRUPT.
int stopWhenCancelled(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

// `prepare` gives the statement of a query's kind; it is reset when this returns.
template <class Prepare>
std::vector<StoredNote> runSearch(sqlite3* db, Prepare prepare, const QString& foldedQuery,
                                  const std::atomic<bool>* cancelled, const std::function<void()>& onError) {
  if (foldedQuery.isEmpty()) return {};
  // Checks the flag about every 1000 steps of SQLite's virtual machine, so even a search that
  // finds nothing can be stopped. Without a flag the handler is null, which turns it off.
  sqlite3_progress_handler(db, 1000, cancelled ? stopWhenCancelled : nullptr, const_cast<std::atomic<bool>*>(cancelled));
  const bool indexed = indexAnswers(foldedQuery);
  sqlite3_stmt* st = prepare(indexed);
  Reset reset{st};
  // The index takes a phrase in its own query syntax, the scan the plain text; the binding has to
  // match the statement chosen above.
  bindText(st, 1, indexed ? indexPhrase(foldedQuery) : foldedQuery);
  std::vector<StoredNote> out;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back(readStored(st));
  // Removed before returning, because a reader's connection lives on and the flag belongs to the
  // caller.
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  // A cancelled search returns the notes found so far and is no error, so the caller must check
  // its flag before taking the list as complete.
  if (rc == SQLITE_INTERRUPT || (cancelled && cancelled->load())) return out;
  if (rc != SQLITE_DONE) onError();
  return out;
}

}  // namespace

std::vector<StoredNote> NoteDatabase::searchCandidates(const QString& path, const QString& foldedQuery,
                                                       const std::atomic<bool>* cancelled) {
  // Checked here as well, so an empty query does not cost a connection.
  if (foldedQuery.isEmpty()) return {};
  JobConnection c(path);
  return runSearch(
      c.db(), [&c](bool indexed) { return c.prepare(indexed ? kSearchIndexedSql : kSearchScannedSql); }, foldedQuery,
      cancelled, [&c] { c.fail("search"); });
}

// Remembers the path and the opening count it was made for; read() compares them to decide whether
// the reader still fits. It opens read-only and without a mutex, so only one thread may use it at
// a time.
NoteReader::NoteReader(const QString& path, quint64 opens) : path_(path), opens_(opens) {
  const QByteArray native = QFile::encodeName(path);
  try {
    if (sqlite3_open_v2(native.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      fail("open");
    sqlite3_busy_timeout(db_, 5000);
    if (!registerSearchTokenizer(db_)) fail("search index");
    // A search reads pages all over the file: mapped, they are not copied in one read each.
    // Not the whole file: a first search then faults in far more of it than it reads, and is
    // slower, and what it maps shows in the program's memory.
    sqlite3_exec(db_, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
}

NoteReader::~NoteReader() {
  // Statements are prepared on first use; those never needed are null, which finalize accepts.
  // They must go before the connection.
  sqlite3_finalize(indexed_);
  sqlite3_finalize(scanned_);
  sqlite3_finalize(hitsIndexed_);
  sqlite3_finalize(hitsScanned_);
  sqlite3_finalize(get_);
  sqlite3_close(db_);
}

void NoteReader::fail(const char* what) {
  const std::string error = db_ ? sqlite3_errmsg(db_) : "out of memory";
  throw NoteDbError(std::string(what) + ": " + error);
}

std::vector<StoredNote> NoteReader::searchCandidates(const QString& foldedQuery, const std::atomic<bool>* cancelled) {
  auto prepare = [this](bool indexed) {
    // A reference to the member, so that the prepared statement stays cached for the next search
    // of the same kind.
    sqlite3_stmt*& st = indexed ? indexed_ : scanned_;
    if (!st && sqlite3_prepare_v3(db_, indexed ? kSearchIndexedSql : kSearchScannedSql, -1, SQLITE_PREPARE_PERSISTENT,
                                  &st, nullptr) != SQLITE_OK)
      fail("prepare");
    return st;
  };
  return runSearch(db_, prepare, foldedQuery, cancelled, [this] { fail("search"); });
}

// Finds which parts of which notes hold the query, from the index text alone. SQL picks the
// chunks; the code then looks into their marked fields, since a chunk can match without any usable
// field doing so, and merges the chunks of a note into one hit.
std::vector<IndexHit> NoteReader::findHits(const QString& foldedQuery, const std::atomic<bool>* cancelled) {
  if (foldedQuery.isEmpty()) return {};
  const bool indexed = indexAnswers(foldedQuery);
  sqlite3_stmt*& st = indexed ? hitsIndexed_ : hitsScanned_;
  if (!st && sqlite3_prepare_v3(db_, indexed ? kHitsIndexedSql : kHitsScannedSql, -1, SQLITE_PREPARE_PERSISTENT, &st,
                                nullptr) != SQLITE_OK)
    fail("prepare");
  sqlite3_progress_handler(db_, 1000, cancelled ? stopWhenCancelled : nullptr, const_cast<std::atomic<bool>*>(cancelled));
  Reset reset{st};
  bindText(st, 1, indexed ? indexPhrase(foldedQuery) : foldedQuery);
  // Searched as UTF-8 bytes, the form of the chunk text. The view points into q, which therefore
  // has to live until the end.
  const QByteArray q = foldedQuery.toUtf8();
  const std::string_view query(q.constData(), static_cast<std::size_t>(q.size()));
  // memmem: far quicker than a Horspool search over UTF-8, whose bytes repeat a few leads.
  auto firstIn = [&](std::string_view text) -> std::size_t {
    const void* at = memmem(text.data(), text.size(), query.data(), query.size());
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : std::string_view::npos;
  };
  auto holds = [&](std::string_view text) { return firstIn(text) != std::string_view::npos; };
  // A query without the marks' characters cannot run across a field's end: the chunk is
  // searched whole, and only the fields a match falls in are read (a common word's chunks
  // hold few of their fields' matches).
  const bool plain = std::none_of(query.begin(), query.end(), [](char c) {
    // These bytes structure the chunk. A query containing one could match across a border, so it
    // takes the slower walk over every field.
    return (c >= kFieldTitle && c <= kFieldLooseMap) || c == kFieldEnd || c == kFieldIndexEnd;
  });
  auto forEachFieldHolding = [&](std::string_view chunk, auto&& fn) {
    if (!plain || query.empty()) {
      forEachMarkedField(chunk, [&](const MarkedField& f) {
        if (holds(f.text)) fn(f);
      });
      return;
    }
    // Jumps from match to match and cuts out the field around each. Writing ; for the field end
    // and x for a mark, "sky" in "xred;xblue sky;" is found at 11; the end before it is at 4 and
    // the one after at 14, so the field is "xblue sky" and the search goes on at 15, the chunk's
    // end.
    std::size_t from = 0;
    while (from < chunk.size()) {
      const std::size_t found = firstIn(chunk.substr(from));
      if (found == std::string_view::npos) return;
      const std::size_t pos = from + found;
      const std::size_t before = chunk.rfind(kFieldEnd, pos);
      const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
      const std::size_t end = chunk.find(kFieldEnd, pos);
      const std::string_view field = chunk.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      // Moves past the whole field, so several matches in one field report it once, and the loop
      // always advances.
      from = end == std::string_view::npos ? chunk.size() : end + 1;
      // The one field, read as the walk over every field reads it; a match in a question's
      // position is none, so its text is searched again.
      forEachMarkedField(field, [&](const MarkedField& f) {
        // The field's text is a view into the chunk, so the difference of the pointers is its
        // offset there and can be compared with pos.
        const auto textAt = static_cast<std::size_t>(f.text.data() - chunk.data());
        if (pos >= textAt || holds(f.text)) fn(f);
      });
    }
  };
  // Maps a note's id to its place in the result. The places hold because the result only grows
  // until the loop is over; sorting comes after.
  std::unordered_map<qint64, std::size_t> at;
  std::vector<IndexHit> out;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* chunk = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const std::string_view text(chunk ? chunk : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
    IndexHit found;
    bool any = false;
    forEachFieldHolding(text, [&](const MarkedField& f) {
      switch (f.mark) {
        case kFieldTitle: found.title = true; break;
        case kFieldMap: found.map = true; break;
        case kFieldLooseMap: found.looseMap = true; break;
        case kFieldCard: found.card = true; break;
        case kFieldQuestion: found.questions.push_back(f.question); break;
        // An unknown mark leaves the hit unset, so a chunk matching only there is dropped below.
        default: return;
      }
      any = true;
    });
    if (!any) continue;
    const qint64 id = sqlite3_column_int64(st, 0);
    // The place is stored only if the id is new; otherwise the earlier entry comes back and this
    // chunk is merged into it. Key and titles are thus read once per note.
    auto [it, fresh] = at.emplace(id, out.size());
    if (fresh) {
      found.id = id;
      found.key = columnText(st, 2);
      found.address = NoteAddress{columnText(st, 3), columnText(st, 4), columnText(st, 5)};
      out.push_back(std::move(found));
      continue;
    }
    IndexHit& h = out[it->second];
    h.title |= found.title;
    h.map |= found.map;
    h.looseMap |= found.looseMap;
    h.card |= found.card;
    h.questions.insert(h.questions.end(), found.questions.begin(), found.questions.end());
  }
  sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  // An interrupted or cancelled search keeps the hits found so far; any other early end is an
  // error.
  if (rc != SQLITE_DONE && rc != SQLITE_INTERRUPT && !(cancelled && cancelled->load())) fail("search");
  // By id, the same order in which searchCandidates returns notes.
  std::sort(out.begin(), out.end(), [](const IndexHit& a, const IndexHit& b) { return a.id < b.id; });
  for (IndexHit& h : out) {
    // Sorted first because unique only removes equal neighbours: questions 7, 2, 7 become 2, 7.
    std::sort(h.questions.begin(), h.questions.end());
    h.questions.erase(std::unique(h.questions.begin(), h.questions.end()), h.questions.end());
  }
  return out;
}

std::optional<StoredNote> NoteReader::get(const QString& key) {
  if (!get_ && sqlite3_prepare_v3(db_, kGetSql, -1, SQLITE_PREPARE_PERSISTENT, &get_, nullptr) != SQLITE_OK) fail("prepare");
  return getWith(get_, key, [this] { fail("read"); });
}

// Queues a job for the reading connection. The file is opened on the calling side; the job gets
// path and opening count by value, as the account may have changed by the time it runs. The reader
// passed in is valid only during the job.
QFuture<void> NoteDatabase::read(std::function<void(NoteReader&)> job) {
  const QString path = openFile();
  const quint64 opens = opens_;
  readerUsed_ = true;
  return readWorker_.run([this, path, opens, job = std::move(job)] {
    // The count catches a file that was closed and opened again under the same path, for example
    // after switching accounts and back.
    if (!reader_ || reader_->path() != path || reader_->opens() != opens) {
      // Dropped before the new one is built, so if opening fails no outdated reader remains and
      // the next job tries again.
      reader_.reset();
      reader_ = std::make_unique<NoteReader>(path, opens);
    }
    job(*reader_);
  });
}

// Two equal stamps mean no committed change in between. data_version moves when another connection
// commits, ownWrites_ covers this one, and opens_ is needed because data_version values compare
// only within a single connection.
NoteDatabase::ChangeStamp NoteDatabase::changeStamp() {
  sqlite3_stmt* st = statement(kDataVersion, "PRAGMA data_version");
  Reset reset{st};
  if (sqlite3_step(st) != SQLITE_ROW) fail("data version");
  return ChangeStamp{sqlite3_column_int64(st, 0), ownWrites_, opens_};
}

// Returns SQLite's findings one per line; for a sound file that is the single line "ok", not an
// empty text.
QString NoteDatabase::integrityCheck() {
  sqlite3* db = handle();
  sqlite3_stmt* st = nullptr;
  QStringList lines;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) fail("check");
  while (sqlite3_step(st) == SQLITE_ROW) lines << columnText(st, 0);
  sqlite3_finalize(st);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace hz::notes
