/*
 * Wraps SQLite in prepared statements, connections and savepoints, and keeps the schema of the
 * database file current. Opening a connection in ReadWrite mode runs the migration steps the file
 * still lacks; the other modes leave the schema alone. Parameters travel as DbValue into a
 * Statement, which is stepped until no row is left, and columns come back as DbValue or as plain
 * types. SQLite failures surface as DbError, apart from those met while a Transaction rolls back
 * in its destructor. Statements and transactions use the connection of a Database, so they must
 * end before it does.
 */
#include "backend_db.h"

#include <sqlite3.h>

namespace hzb {

namespace {

// Schema versions; each step moves the file one version up.
const char* const kMigrations[] = {
    // 1: accounts, sessions, one-time codes, PKCE flows, profiles, storage objects.
    R"sql(
CREATE TABLE users(
  id TEXT PRIMARY KEY, email TEXT, phone TEXT, password_hash TEXT,
  email_confirmed_at TEXT, phone_confirmed_at TEXT,
  user_metadata TEXT NOT NULL DEFAULT '{}', app_metadata TEXT NOT NULL DEFAULT '{}',
  new_email TEXT, new_phone TEXT,
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL, last_sign_in_at TEXT);
CREATE UNIQUE INDEX users_email ON users(lower(email)) WHERE email IS NOT NULL AND email <> '';
CREATE UNIQUE INDEX users_phone ON users(phone) WHERE phone IS NOT NULL AND phone <> '';
CREATE TABLE identities(
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, provider TEXT NOT NULL, provider_id TEXT NOT NULL,
  identity_data TEXT NOT NULL DEFAULT '{}', created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
  UNIQUE(provider, provider_id));
CREATE TABLE sessions(id TEXT PRIMARY KEY, user_id TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE refresh_tokens(
  token_hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, user_id TEXT NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);
CREATE TABLE one_time_codes(
  destination TEXT NOT NULL, purpose TEXT NOT NULL, code_hash TEXT NOT NULL, user_id TEXT,
  expires_at INTEGER NOT NULL, PRIMARY KEY(destination, purpose));
CREATE TABLE flow_states(
  code_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, code_challenge TEXT NOT NULL,
  provider TEXT NOT NULL, expires_at INTEGER NOT NULL);
CREATE TABLE profiles(
  id TEXT PRIMARY KEY, uid INTEGER UNIQUE, email TEXT, nickname TEXT, gender TEXT,
  avatar_url TEXT, major TEXT, phone TEXT, updated_at TEXT, created_at TEXT);
CREATE TABLE objects(
  bucket TEXT NOT NULL, name TEXT NOT NULL, owner TEXT NOT NULL, blob_id TEXT NOT NULL,
  size INTEGER NOT NULL, mimetype TEXT, cache_control TEXT, etag TEXT,
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL, PRIMARY KEY(bucket, name));
)sql",
    // 2: counted code misses; every way into an account as an identity row; the stand-in
    // Apple provider's own accounts and its pending sign-in pages.
    R"sql(
ALTER TABLE one_time_codes ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0;
CREATE INDEX identities_user ON identities(user_id);
CREATE INDEX objects_owner ON objects(owner);
INSERT INTO identities(id, user_id, provider, provider_id, identity_data, created_at, updated_at)
  SELECT lower(hex(randomblob(16))), id, 'email', id, json_object('email', email, 'sub', id),
         email_confirmed_at, email_confirmed_at
  FROM users
  WHERE email IS NOT NULL AND email <> '' AND email_confirmed_at IS NOT NULL
    AND (password_hash IS NOT NULL
         OR NOT EXISTS (SELECT 1 FROM identities i WHERE i.user_id = users.id AND i.provider = 'apple'));
INSERT INTO identities(id, user_id, provider, provider_id, identity_data, created_at, updated_at)
  SELECT lower(hex(randomblob(16))), id, 'phone', id, json_object('phone', phone, 'sub', id),
         phone_confirmed_at, phone_confirmed_at
  FROM users
  WHERE phone IS NOT NULL AND phone <> '' AND phone_confirmed_at IS NOT NULL;
CREATE TABLE provider_accounts(
  id TEXT PRIMARY KEY, login TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE provider_flows(
  flow_hash TEXT PRIMARY KEY, code_challenge TEXT NOT NULL, redirect_to TEXT NOT NULL, expires_at INTEGER NOT NULL);
)sql",
    // 3: the devices' push tokens, one owner each.
    R"sql(
CREATE TABLE push_tokens(
  token TEXT PRIMARY KEY, user_id TEXT NOT NULL, platform TEXT, env TEXT, app_version TEXT, updated_at TEXT NOT NULL);
CREATE INDEX push_tokens_user ON push_tokens(user_id);
CREATE TABLE push_devices(token TEXT PRIMARY KEY, created_at TEXT NOT NULL);
CREATE TABLE broadcasts(
  id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, body TEXT NOT NULL, channel TEXT NOT NULL,
  created_at TEXT NOT NULL);
)sql",
    // 4: one feed subscription per device, found again by the device's own key.
    R"sql(
ALTER TABLE push_devices ADD COLUMN device TEXT;
CREATE UNIQUE INDEX push_devices_device ON push_devices(device) WHERE device IS NOT NULL;
)sql",
    // 5: study progress: the days reported, the league last answered, scripted answers of the
    // test routes, reward notices and who acknowledged them.
    R"sql(
CREATE TABLE study_days(user_id TEXT NOT NULL, day TEXT NOT NULL, minutes INTEGER NOT NULL, goal INTEGER NOT NULL,
  PRIMARY KEY(user_id, day));
CREATE TABLE study_leagues(user_id TEXT PRIMARY KEY, league TEXT NOT NULL);
CREATE TABLE study_scripts(user_id TEXT PRIMARY KEY, answer TEXT NOT NULL);
CREATE TABLE reward_notices(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id TEXT, raw_id TEXT, title TEXT,
  message TEXT NOT NULL, kind TEXT);
CREATE TABLE reward_acks(notice_id INTEGER NOT NULL, user_id TEXT NOT NULL, acked_at TEXT NOT NULL,
  PRIMARY KEY(notice_id, user_id));
)sql",
    // 6: content issue reports taken by the table insert; the sender is the caller's token,
    // never the ids the report names.
    R"sql(
CREATE TABLE feedback_reports(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id TEXT, report TEXT NOT NULL,
  created_at TEXT NOT NULL);
)sql",
};

}  // namespace

// Compiles only the first statement of the text; texts with several statements go through
// Database::exec. On failure SQLite leaves stmt_ null, so nothing is left to finalize although the
// destructor will not run.
Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
    throw DbError(std::string("prepare: ") + sqlite3_errmsg(db));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// Indexes start at 1, and an index the statement does not have makes SQLite report an error, which
// is thrown. Returning the statement itself lets calls be chained.
Statement& Statement::bind(int index, const DbValue& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::nullptr_t>(value)) rc = sqlite3_bind_null(stmt_, index);
  else if (auto* i = std::get_if<std::int64_t>(&value)) rc = sqlite3_bind_int64(stmt_, index, *i);
  else if (auto* d = std::get_if<double>(&value)) rc = sqlite3_bind_double(stmt_, index, *d);
  else {
    const std::string& s = std::get<std::string>(value);
    // SQLITE_TRANSIENT makes SQLite copy the text, so the bound value may be a temporary that is
    // gone before step runs.
    rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) throw DbError(std::string("bind: ") + sqlite3_errmsg(db_));
  return *this;
}

Statement& Statement::bindAll(const std::vector<DbValue>& values) {
  // values[0] goes to parameter 1. Parameters beyond the end of the list stay NULL, while surplus
  // values throw from bind.
  for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Anything but a row or the end throws, including a lock that stayed busy and a violated
  // constraint.
  throw DbError(std::string("step: ") + sqlite3_errmsg(db_));
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }
std::string Statement::columnName(int i) const { return sqlite3_column_name(stmt_, i); }
bool Statement::isNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
// SQLite converts what it finds: NULL reads as 0, so callers that must tell the two apart ask
// isNull first.
std::int64_t Statement::getInt(int i) const { return sqlite3_column_int64(stmt_, i); }

std::string Statement::getText(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
  // The byte count is asked after the text, since fetching the text may convert the value and
  // change its length. Using the count keeps embedded zero bytes. NULL becomes an empty string.
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
}

DbValue Statement::get(int i) const {
  // The type is read before any getter, because a converting getter can change what SQLite reports
  // for the column. Blobs take the default branch and come back as strings.
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL: return nullptr;
    case SQLITE_INTEGER: return getInt(i);
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, i);
    default: return getText(i);
  }
}

// SQLite accepts this setting only while the library is uninitialised, and opening a connection
// initialises it.
void Database::prepareLibrary() { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); }

namespace {

// Tries again after a millisecond, for up to ten seconds.
int waitBriefly(void*, int tries) {
  // Returning 0 makes SQLite give up, and the waiting call then fails with a busy error that ends
  // in a DbError. Returning 1 tries the lock again.
  if (tries >= 10000) return 0;
  sqlite3_sleep(1);
  return 1;
}

}  // namespace

Database::Database(const std::string& path, Mode mode) {
  // SQLITE_OPEN_NOMUTEX leaves out the connection's own lock, which is why two threads must not
  // use one connection at the same time.
  const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. It carries the message, so the
    // text is copied first, and it must be closed here because the destructor does not run after a
    // throwing constructor.
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError("open " + path + ": " + msg);
  }
  if (mode == Mode::Writer) {
    sqlite3_busy_handler(db_, waitBriefly, nullptr);
    // Foreign key enforcement belongs to the connection, not the file, so each writing connection
    // turns it on. WAL mode is stored in the file and needs no repeating here.
    exec("PRAGMA foreign_keys=ON;");
    return;
  }
  // Set before the statements below, so that switching the journal mode and migrating wait up to
  // five seconds for another connection's lock.
  sqlite3_busy_timeout(db_, 5000);
  if (mode == Mode::ReadOnly) return;
  exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
  migrate();
}

// sqlite3_close refuses while prepared statements are alive, so each Statement must be destroyed
// before its Database.
Database::~Database() { sqlite3_close(db_); }

// Runs each statement in the text in turn and stops at the first failure. Those before it keep
// their effect unless a surrounding transaction is rolled back.
void Database::exec(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown";
    sqlite3_free(err);
    throw DbError(msg);
  }
}

int Database::run(const std::string& sql, const std::vector<DbValue>& params) {
  Statement st(db_, sql);
  st.bindAll(params);
  while (st.step()) {
  }
  // SQLite counts the rows of the latest INSERT, UPDATE or DELETE; other statements leave the
  // earlier count standing.
  return sqlite3_changes(db_);
}

// No row gives nullopt, while a row whose first column is NULL gives a DbValue holding nullptr.
std::optional<DbValue> Database::scalar(const std::string& sql, const std::vector<DbValue>& params) {
  Statement st(db_, sql);
  st.bindAll(params);
  if (!st.step()) return std::nullopt;
  return st.get(0);
}

// Outside a transaction the savepoint starts one. Nested ones share the name tx, and SQLite picks
// the most recent, so they must end in reverse order of their creation.
Transaction::Transaction(Database& db) : db_(db) { db_.exec("SAVEPOINT tx"); }

Transaction::~Transaction() {
  if (!open_) return;
  try {
    // ROLLBACK TO undoes the changes but keeps the savepoint open; RELEASE then removes it.
    // Exceptions are swallowed because this may run while another one unwinds, and a second would
    // end the program.
    db_.exec("ROLLBACK TO tx");
    db_.exec("RELEASE tx");
  } catch (...) {
  }
}

void Transaction::commit() {
  db_.exec("RELEASE tx");
  // Cleared only after RELEASE succeeded, so that a failed commit is still rolled back by the
  // destructor.
  open_ = false;
}

// user_version counts the steps already applied. A new file starts at 0 and runs all of them; a
// file at 4 runs kMigrations[4] and [5] and ends at 6. Steps already applied do not run again, so
// a schema change belongs in a new entry at the end.
void Database::migrate() {
  const auto version = std::get<std::int64_t>(*scalar("PRAGMA user_version"));
  const auto target = static_cast<std::int64_t>(std::size(kMigrations));
  for (std::int64_t v = version; v < target; ++v) {
    exec("BEGIN");
    try {
      exec(kMigrations[v]);
      exec("PRAGMA user_version=" + std::to_string(v + 1));
      exec("COMMIT");
    } catch (...) {
      exec("ROLLBACK");
      throw;
    }
  }
}

}  // namespace hzb
