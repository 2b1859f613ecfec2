/*
 * Keeps typed values in one SQLite table, with a layer in memory for strings whose write is put
 * off. read and typeOf look into deferred_ before the table, so a deferred value is seen at once;
 * write and remove drop the key's deferred entry, so that a later flush does not bring the old
 * text back. flushDeferred moves the memory layer into the table in one transaction. deferredLock_
 * guards the map alone and is not held during database work; SQLite's own mutex (FULLMUTEX)
 * serializes use of the connection.
 */
#include "platform/preference_store.h"

#include "platform/private_files.h"

#include "base/json.h"
#include "base/log.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace hz::platform {

namespace {

// Owns one prepared statement and finalizes it at the end of the scope. A failed prepare leaves
// stmt null, so callers check ok() before they bind or step.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  bool ok() const { return stmt != nullptr; }
  void bindText(int i, const QString& s) {
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because `u` is gone when this method returns,
    // before the statement runs.
    sqlite3_bind_text(stmt, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  }
};

QString columnText(sqlite3_stmt* stmt, int col) {
  // The text is fetched before its length, since fetching it may convert the value and change the
  // byte count.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  return QString::fromUtf8(p, sqlite3_column_bytes(stmt, col));
}

}  // namespace

PreferenceStore::PreferenceStore(const QString& path, QObject* parent) : QObject(parent), path_(path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  ensurePrivateFile(path);
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    base::logLine(QStringLiteral("PreferenceStore"), QStringLiteral("无法打开偏好存储: ") + path);
    // SQLite can hand out a handle even when opening fails, and it must still be closed. The null
    // db_ is what isOpen() and the other methods test.
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  // Waits up to five seconds for a lock held by another connection instead of failing at once.
  sqlite3_busy_timeout(db_, 5000);
  // In WAL mode only FULL syncs the log at each commit; with NORMAL a power cut could lose a write
  // that already returned.
  sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  sqlite3_exec(db_,
               "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
               nullptr, nullptr, nullptr);
}

PreferenceStore::~PreferenceStore() {
  // Must come before the close: the flush needs the open database.
  flushDeferred();
  if (db_) sqlite3_close(db_);
}

std::optional<PreferenceStore::Row> PreferenceStore::read(const QString& key) const {
  {
    const std::lock_guard lock(deferredLock_);
    if (auto it = deferred_.constFind(key); it != deferred_.cend()) return Row{Type::String, *it};
  }
  if (!db_) return std::nullopt;
  Statement st(db_, "SELECT type, value FROM prefs WHERE key = ?1");
  if (!st.ok()) return std::nullopt;
  st.bindText(1, key);
  if (sqlite3_step(st.stmt) != SQLITE_ROW) return std::nullopt;
  const auto type = static_cast<Type>(sqlite3_column_int(st.stmt, 0));
  Row row{type, {}};
  switch (type) {
    case Type::Bool: row.value = sqlite3_column_int(st.stmt, 1) != 0; break;
    case Type::Int: row.value = static_cast<qint64>(sqlite3_column_int64(st.stmt, 1)); break;
    case Type::Double: row.value = sqlite3_column_double(st.stmt, 1); break;
    case Type::String: row.value = columnText(st.stmt, 1); break;
    case Type::StringList: {
      QStringList list;
      // Text that is not a JSON array reads as an empty list, not as a missing value.
      if (auto json = base::parseJson(columnText(st.stmt, 1)); json && json->is_array()) {
        for (const auto& item : *json) list << base::jsonValueText(item);
      }
      row.value = list;
      break;
    }
    // An unknown type number counts as a missing value, as it does in typeOf.
    default: return std::nullopt;
  }
  return row;
}

bool PreferenceStore::write(const QString& key, Type type, const QVariant& value) {
  if (!db_) return false;
  {
    // Without this, read would keep answering the deferred text instead of the value written
    // below.
    const std::lock_guard lock(deferredLock_);
    deferred_.remove(key);
  }
  // The type is replaced along with the value, so a key may change its type; the getter of the old
  // type then answers nothing.
  Statement st(db_, "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
  if (!st.ok()) return false;
  st.bindText(1, key);
  sqlite3_bind_int(st.stmt, 2, static_cast<int>(type));
  switch (type) {
    case Type::Bool: sqlite3_bind_int(st.stmt, 3, value.toBool() ? 1 : 0); break;
    case Type::Int: sqlite3_bind_int64(st.stmt, 3, value.toLongLong()); break;
    case Type::Double: sqlite3_bind_double(st.stmt, 3, value.toDouble()); break;
    case Type::String: st.bindText(3, value.toString()); break;
    case Type::StringList: {
      base::Json arr = base::Json::array();
      // A list is stored as JSON text: the entries a and b become ["a","b"].
      for (const QString& s : value.toStringList()) arr.push_back(s.toStdString());
      st.bindText(3, base::dumpJsonText(arr));
      break;
    }
  }
  if (sqlite3_step(st.stmt) != SQLITE_DONE) return false;
  // Sent once the row is stored, also when the value is the same as before. deferredLock_ is free
  // here, so a slot may read the store.
  Q_EMIT changed(key);
  return true;
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
  auto r = read(key);
  // Types are not converted, here or in the other getters: an Int 1 is not a Bool true.
  if (!r || r->type != Type::Bool) return std::nullopt;
  return r->value.toBool();
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const {
  auto r = read(key);
  if (!r || r->type != Type::Int) return std::nullopt;
  return r->value.toLongLong();
}

std::optional<double> PreferenceStore::getDouble(const QString& key) const {
  auto r = read(key);
  if (!r || r->type != Type::Double) return std::nullopt;
  return r->value.toDouble();
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
  auto r = read(key);
  if (!r || r->type != Type::String) return std::nullopt;
  return r->value.toString();
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const {
  auto r = read(key);
  if (!r || r->type != Type::StringList) return std::nullopt;
  return r->value.toStringList();
}

std::optional<PreferenceStore::Type> PreferenceStore::typeOf(const QString& key) const {
  {
    const std::lock_guard lock(deferredLock_);
    if (deferred_.contains(key)) return Type::String;
  }
  // Only the type column: a value may be megabytes long.
  if (!db_) return std::nullopt;
  Statement st(db_, "SELECT type FROM prefs WHERE key = ?1");
  if (!st.ok()) return std::nullopt;
  st.bindText(1, key);
  if (sqlite3_step(st.stmt) != SQLITE_ROW) return std::nullopt;
  const int type = sqlite3_column_int(st.stmt, 0);
  if (type < static_cast<int>(Type::Bool) || type > static_cast<int>(Type::StringList)) return std::nullopt;
  return static_cast<Type>(type);
}

bool PreferenceStore::containsKey(const QString& key) const { return typeOf(key).has_value(); }

QStringList PreferenceStore::keys() const {
  QStringList out;
  if (!db_) return out;
  Statement st(db_, "SELECT key FROM prefs ORDER BY key");
  while (st.ok() && sqlite3_step(st.stmt) == SQLITE_ROW) out << columnText(st.stmt, 0);
  const std::lock_guard lock(deferredLock_);
  if (!deferred_.isEmpty()) {
    out += deferred_.keys();
    // A key can be in both the table and the map, and std::unique drops only neighbours. Table a,
    // c with deferred b, c gives a, c, b, c, then a, b, c, c, then a, b, c.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  return out;
}

bool PreferenceStore::setBool(const QString& key, bool value) { return write(key, Type::Bool, value); }
bool PreferenceStore::setInt(const QString& key, qint64 value) { return write(key, Type::Int, value); }
bool PreferenceStore::setDouble(const QString& key, double value) { return write(key, Type::Double, value); }
bool PreferenceStore::setString(const QString& key, const QString& value) { return write(key, Type::String, value); }
bool PreferenceStore::setStringList(const QString& key, const QStringList& value) {
  return write(key, Type::StringList, value);
}

bool PreferenceStore::remove(const QString& key) {
  if (!db_) return false;
  {
    const std::lock_guard lock(deferredLock_);
    deferred_.remove(key);
  }
  Statement st(db_, "DELETE FROM prefs WHERE key = ?1");
  if (!st.ok()) return false;
  st.bindText(1, key);
  // Deleting a key that is not there also ends in SQLITE_DONE, so it answers true and sends
  // changed.
  if (sqlite3_step(st.stmt) != SQLITE_DONE) return false;
  Q_EMIT changed(key);
  return true;
}

bool PreferenceStore::setStringDeferred(const QString& key, const QString& value) {
  if (!db_) return false;
  {
    const std::lock_guard lock(deferredLock_);
    deferred_.insert(key, value);
  }
  // The timer is a child of the store and runs in its thread, so this method must be called there.
  if (!deferredTimer_) {
    deferredTimer_ = new QTimer(this);
    deferredTimer_->setSingleShot(true);
    deferredTimer_->setInterval(kDeferredWriteMs);
    connect(deferredTimer_, &QTimer::timeout, this, &PreferenceStore::flushDeferred);
  }
  // A running timer is not restarted: with a change every minute, the first at 0:00, the flush
  // still comes at 5:00. Restarting would put it off for as long as the changes go on.
  if (!deferredTimer_->isActive()) deferredTimer_->start();
  Q_EMIT changed(key);
  return true;
}

void PreferenceStore::flushDeferred() {
  if (deferredTimer_) deferredTimer_->stop();
  if (!db_) return;
  // Still read from memory until written; one transaction: one wait for the disk.
  QMap<QString, QString> pending;
  {
    const std::lock_guard lock(deferredLock_);
    pending = deferred_;
  }
  if (pending.isEmpty()) return;
  // Takes the write lock at the start, so waiting for another writer happens here and not in the
  // middle of the rows.
  sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  bool ok = true;
  for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
    Statement st(db_, "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                      "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
    if (!st.ok()) {
      ok = false;
      break;
    }
    st.bindText(1, it.key());
    sqlite3_bind_int(st.stmt, 2, static_cast<int>(Type::String));
    st.bindText(3, it.value());
    if (sqlite3_step(st.stmt) != SQLITE_DONE) {
      ok = false;
      break;
    }
  }
  if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
    // What was deferred again meanwhile stays for the next flush.
    const std::lock_guard lock(deferredLock_);
    // Only an entry that still holds the written text is dropped. If "x" was copied and "y" was
    // deferred during the write, "y" stays. No changed is sent, as setStringDeferred already did
    // so.
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
      if (auto d = deferred_.find(it.key()); d != deferred_.end() && *d == it.value()) deferred_.erase(d);
    return;
  }
  // Takes back the rows already inserted. deferred_ was not touched, so readers still get the
  // values.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  base::logLine(QStringLiteral("PreferenceStore"), QStringLiteral("延后的偏好写入失败: ") + QString::fromUtf8(sqlite3_errmsg(db_)));
  if (deferredTimer_) deferredTimer_->start();  // kept for the next try
}

}  // namespace hz::platform

#include "moc_preference_store.cpp"
