// The card database as one snapshot object, and the merge of another device's snapshot by
// change stamps and tombstones.
#include "flashcards/core/card_database.h"

#include "base/json.h"
#include "base/log.h"
#include "review/core/snapshot_json.h"
#include "review/core/snapshot_reader.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace hz::flashcards {

using review::appendJsonString;
using review::appendRows;
using review::SnapshotCell;

namespace {

const QStringList kCardCols = {QStringLiteral("id"), QStringLiteral("source_chunk_id"), QStringLiteral("bookTitle"),
                               QStringLiteral("nodeTitle"), QStringLiteral("path_context"), QStringLiteral("card_type"),
                               QStringLiteral("doc_id"), QStringLiteral("doc_title"), QStringLiteral("question"),
                               QStringLiteral("answer"), QStringLiteral("repetitions"), QStringLiteral("interval"),
                               QStringLiteral("easiness_factor"), QStringLiteral("next_review"), QStringLiteral("in_review"),
                               QStringLiteral("last_reviewed"), QStringLiteral("updated_at")};
const QStringList kDocCols = {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("category"),
                              QStringLiteral("content"), QStringLiteral("card_count"), QStringLiteral("created_at"),
                              QStringLiteral("updated_at")};
const QStringList kTimeCols = {QStringLiteral("next_review"), QStringLiteral("last_reviewed"), QStringLiteral("updated_at"),
                               QStringLiteral("created_at")};

// A tombstone kept no longer than this: by then every device has merged it.
constexpr std::int64_t kTombstoneLifeSeconds = 90LL * 24 * 3600;

enum class SnapshotTable { cards, docs };

// The merge of one snapshot: rows that cannot win are dropped as they are read; the rest,
// and the tombstones, are applied in one transaction at the end.
class SnapshotMerge : public review::SnapshotRowSink {
 public:
  SnapshotMerge(const CardDatabase& store, sqlite3* db, QString now, base::Timestamp nowTime)
      : store_(&store), db_(db), now_(std::move(now)), nowTime_(nowTime) {
    readLocal();
  }

  // The stamps stored now; read again before applying a merge whose rows were read meanwhile,
  // unless nothing was written since on the same connection or by another one: reading a
  // large store's stamps costs as much as a good part of the merge.
  void readLocal(sqlite3* db = nullptr) {
    if (db) db_ = db;
    const ReadStamp stamp = readStamp();
    if (read_ && *read_ == stamp) return;
    read_ = stamp;
    tombs_.clear();
    cards_.clear();
    docs_.clear();
    {
      SqlStatement st(db_, "SELECT kind, id, deleted_at FROM flashcard_deletions");
      while (st.step()) tombs_.insert(st.text(0) + u':' + st.text(1), stampOf(st.text(2)));
    }
    {
      SqlStatement st(db_, "SELECT id, updated_at FROM flashcards");
      while (st.step()) cards_.insert(st.text(0), stampOf(st.text(1)));
    }
    {
      SqlStatement st(db_, "SELECT id, updated_at FROM flashcard_docs");
      while (st.step()) docs_.insert(st.text(0), stampOf(st.text(1)));
    }
  }

  // Stamps and tombstones in the stored form, none later than now: a faulty clock or a
  // hostile object cannot make a deletion or an edit win over every later change.
  QString stampOf(const QString& text) const {
    if (text.isEmpty()) return {};
    const auto t = normalisedTime(text);
    if (!t) return {};
    return *t > now_ ? now_ : *t;
  }

  void tombstone(const QString& id, const QString& kind, const QString& rawAt) {
    const QString at = stampOf(rawAt);
    if (id.isEmpty() || (kind != u"card" && kind != u"doc") || at.isEmpty()) return;
    deletions_.push_back({id, kind, at});
  }

  void row(int section, const std::vector<SnapshotCell>& cells, size_t n) override {
    if (section == 2) {
      QString id, kind, at;
      for (size_t i = 0; i < n; ++i) {
        const SnapshotCell& c = cells[i];
        if (c.key == "id") id = c.textValue();
        else if (c.key == "kind") kind = c.textValue();
        else if (c.key == "deleted_at") at = c.textValue();
      }
      tombstone(id, kind, at);
    } else {
      tableRow(section == 0 ? SnapshotTable::cards : SnapshotTable::docs, cells, n);
    }
  }

  void tableRow(SnapshotTable table, const std::vector<SnapshotCell>& cells, size_t n) {
    QString id;
    QString stampText;
    for (size_t i = 0; i < n; ++i) {
      const SnapshotCell& c = cells[i];
      if (c.key == "id") id = c.textValue();
      else if (c.key == "updated_at") stampText = c.textValue();
    }
    if (id.isEmpty()) return;
    const QString stamp = stampOf(stampText);
    const QHash<QString, QString>& local = table == SnapshotTable::cards ? cards_ : docs_;
    // The local row is at least as new: it stays, whatever the tombstones say.
    if (auto l = local.constFind(id); l != local.constEnd() && *l >= stamp) return;
    const QStringList& columns = table == SnapshotTable::cards ? kCardCols : kDocCols;
    PendingRow pending{table, id, stamp, {}, {}};
    for (const QString& col : columns) {
      const std::string key = col.toStdString();
      const SnapshotCell* found = nullptr;
      for (size_t i = 0; i < n; ++i)
        if (cells[i].key == key) found = &cells[i];  // the last of repeated keys
      if (!found) continue;
      SqlValue v = found->sqlValue();
      if (col == u"updated_at") v = SqlValue(stamp);
      else if (kTimeCols.contains(col) && v.typeId() == QMetaType::QString)
        if (auto t = normalisedTime(v.toString())) v = SqlValue(*t);
      pending.columns.push_back(col);
      pending.values.push_back(std::move(v));
    }
    pending_.push_back(std::move(pending));
  }

  bool finish() {
    read_.reset();
    bool changed = false;
    SqlTransaction tx(db_);
    for (const auto& d : deletions_) {
      const QString key = d.kind + u':' + d.id;
      if (tombs_.value(key) < d.at) {
        SqlStatement(db_, "INSERT OR REPLACE INTO flashcard_deletions (id, kind, deleted_at) VALUES (?,?,?)")
            .bind(1, d.id).bind(2, d.kind).bind(3, d.at).run();
        tombs_.insert(key, d.at);
      }
      // A "doc" tombstone removes only the document; its cards go by their own tombstones.
      QHash<QString, QString>& rows = d.kind == u"card" ? cards_ : docs_;
      if (auto it = rows.find(d.id); it != rows.end() && *it < d.at) {
        SqlStatement(db_, d.kind == u"card" ? "DELETE FROM flashcards WHERE id = ?" : "DELETE FROM flashcard_docs WHERE id = ?")
            .bind(1, d.id)
            .run();
        rows.erase(it);
        changed = true;
      }
    }
    std::map<QString, std::unique_ptr<SqlStatement>> inserts;
    for (SnapshotTable table : {SnapshotTable::docs, SnapshotTable::cards}) {
      const bool cards = table == SnapshotTable::cards;
      const QString name = cards ? QStringLiteral("flashcards") : QStringLiteral("flashcard_docs");
      QHash<QString, QString>& local = cards ? cards_ : docs_;
      for (const auto& r : pending_) {
        if (r.table != table) continue;
        if (auto t = tombs_.constFind((cards ? u"card:" : u"doc:") + r.id); t != tombs_.constEnd() && *t >= r.stamp) continue;
        if (auto l = local.constFind(r.id); l != local.constEnd() && *l >= r.stamp) continue;
        const QString sql = QStringLiteral("INSERT OR REPLACE INTO ") + name + QStringLiteral(" (\"") +
                            r.columns.join(QStringLiteral("\",\"")) + QStringLiteral("\") VALUES (") +
                            placeholders(r.values.size()) + QLatin1Char(')');
        auto& st = inserts[sql];
        try {
          if (!st) st = std::make_unique<SqlStatement>(db_, sql);
          st->reset();
          st->bindAll(r.values).run();
          local.insert(r.id, r.stamp);
          changed = true;
        } catch (const CardDbError& e) {
          if (st) st->reset();
          base::logLine(QStringLiteral("[FlashcardDb] 跳过无法合并的") + name + QStringLiteral("记录 ") + r.id +
                        QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
      }
    }
    inserts.clear();
    // Stamps from the future already stored (an older merge, another clock) come back to now.
    SqlStatement(db_, "UPDATE flashcard_deletions SET deleted_at = ? WHERE deleted_at > ?").bind(1, now_).bind(2, now_).run();
    SqlStatement(db_, "UPDATE flashcards SET updated_at = ? WHERE updated_at > ?").bind(1, now_).bind(2, now_).run();
    SqlStatement(db_, "UPDATE flashcard_docs SET updated_at = ? WHERE updated_at > ?").bind(1, now_).bind(2, now_).run();
    const QString purgeBefore = (nowTime_ + std::chrono::seconds(-kTombstoneLifeSeconds)).toLocalIso8601();
    SqlStatement(db_, "DELETE FROM flashcard_deletions WHERE deleted_at < ?").bind(1, purgeBefore).run();
    tx.commit();
    return changed;
  }

 private:
  // What tells whether the stored stamps may have changed: the connection, and the writes
  // seen through it (its own, and those other connections committed).
  struct ReadStamp {
    sqlite3* db = nullptr;
    qint64 opens = 0;
    sqlite3_int64 ownChanges = 0;
    qint64 dataVersion = 0;
    bool operator==(const ReadStamp&) const = default;
  };
  ReadStamp readStamp() const {
    SqlStatement st(db_, "PRAGMA data_version");
    const qint64 version = st.step() ? st.integer(0) : -1;
    return ReadStamp{db_, store_->opens(), sqlite3_total_changes64(db_), version};
  }

  struct Deletion {
    QString id, kind, at;
  };
  struct PendingRow {
    SnapshotTable table;
    QString id;
    QString stamp;
    QStringList columns;
    std::vector<SqlValue> values;
  };
  const CardDatabase* store_;
  sqlite3* db_;
  std::optional<ReadStamp> read_;
  QString now_;
  base::Timestamp nowTime_;
  QHash<QString, QString> tombs_;
  QHash<QString, QString> cards_;
  QHash<QString, QString> docs_;
  std::vector<Deletion> deletions_;
  std::vector<PendingRow> pending_;
};

}  // namespace

base::Json rowObject(SqlStatement& st, const std::vector<std::string>* names) {
  base::Json row = base::Json::object();
  const int n = st.columnCount();
  row.get_ptr<base::Json::object_t*>()->reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    base::Json value;
    switch (st.columnType(i)) {
      case SQLITE_NULL: break;
      case SQLITE_INTEGER: value = static_cast<std::int64_t>(st.integer(i)); break;
      case SQLITE_FLOAT: value = st.real(i); break;
      default: value = st.utf8(i); break;
    }
    // Column names are distinct: no lookup needed.
    row.get_ptr<base::Json::object_t*>()->emplace_back(names ? (*names)[static_cast<size_t>(i)] : st.columnName(i).toStdString(),
                                                       std::move(value));
  }
  return row;
}

QByteArray CardDatabase::exportBytes() {
  sqlite3* db = handle();
  QByteArray out;
  // Room for the last export and some growth: a 40 MB text is not copied while it grows.
  out.reserve(std::max<qsizetype>(1 << 20, lastExportSize_ + lastExportSize_ / 8));
  out.append("{\"version\":").append(QByteArray::number(kSchemaVersion)).append(",\"flashcards\":");
  appendRows(out, db, "SELECT * FROM flashcards");
  out.append(",\"flashcard_docs\":");
  appendRows(out, db, "SELECT * FROM flashcard_docs");
  out.append(",\"flashcard_deletions\":");
  appendRows(out, db, "SELECT id, kind, deleted_at FROM flashcard_deletions");
  out.append(",\"updatedAt\":");
  const QByteArray now = nowText().toUtf8();
  appendJsonString(out, now.constData(), static_cast<size_t>(now.size()));
  out.append('}');
  lastExportSize_ = out.size();
  return out;
}

namespace {

const std::vector<std::string> kCardSections = {"flashcards", "flashcard_docs", "flashcard_deletions"};

}  // namespace

std::unique_ptr<review::SnapshotMergeJob> CardDatabase::beginSnapshotMerge() {
  return std::make_unique<review::StoreMergeJob<CardDatabase, SnapshotMerge>>(
      *this, SnapshotMerge(*this, handle(), nowText(), now()), kCardSections, QStringLiteral("[FlashcardDb]"));
}

base::Json CardDatabase::exportAll() { return base::parseJson(exportBytes()).value_or(base::Json::object()); }

std::optional<bool> CardDatabase::mergeSnapshotBytes(const QByteArray& utf8) {
  auto job = beginSnapshotMerge();
  if (!job->read(utf8)) return std::nullopt;
  return job->apply();
}

bool CardDatabase::mergeSnapshot(const base::Json& snapshot) {
  if (!snapshot.is_object()) return false;
  return mergeSnapshotBytes(base::dumpJson(snapshot)).value_or(false);
}

}  // namespace hz::flashcards
