// The card database as one snapshot object, and the merge of another device's snapshot by
// change stamps and tombstones.
#include "flashcards/core/card_database.h"

#include "base/json.h"
#include "base/log.h"

#include <sqlite3.h>

#include <memory>

namespace hz::flashcards {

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

QString jsonText(const base::Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  return it->is_string() ? base::toQt(it->get<std::string>()) : base::toQt(it->dump());
}

SqlValue sqlValueOf(const base::Json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return SqlValue(base::toQt(v.get<std::string>()));
  if (v.is_boolean()) return SqlValue(qint64(v.get<bool>() ? 1 : 0));
  if (v.is_number_integer()) return SqlValue(static_cast<qlonglong>(v.get<std::int64_t>()));
  if (v.is_number()) return SqlValue(v.get<double>());
  return SqlValue(base::toQt(v.dump()));
}

base::Json tableRows(sqlite3* db, const char* sql) {
  SqlStatement st(db, sql);
  base::Json rows = base::Json::array();
  while (st.step()) rows.push_back(rowObject(st));
  return rows;
}

}  // namespace

base::Json rowObject(SqlStatement& st) {
  base::Json row = base::Json::object();
  for (int i = 0; i < st.columnCount(); ++i) {
    const SqlValue v = st.value(i);
    const std::string key = base::toStd(st.columnName(i));
    if (!v.isValid()) row[key] = nullptr;
    else if (v.typeId() == QMetaType::LongLong) row[key] = v.toLongLong();
    else if (v.typeId() == QMetaType::Double) row[key] = v.toDouble();
    else row[key] = base::toStd(v.toString());
  }
  return row;
}

base::Json CardDatabase::exportAll() {
  sqlite3* db = handle();
  base::Json out = base::Json::object();
  out["version"] = kSchemaVersion;
  out["flashcards"] = tableRows(db, "SELECT * FROM flashcards");
  out["flashcard_docs"] = tableRows(db, "SELECT * FROM flashcard_docs");
  out["flashcard_deletions"] = tableRows(db, "SELECT id, kind, deleted_at FROM flashcard_deletions");
  out["updatedAt"] = base::toStd(nowText());
  return out;
}

bool CardDatabase::mergeSnapshot(const base::Json& snapshot) {
  if (!snapshot.is_object()) return false;
  sqlite3* db = handle();
  const QString now = nowText();
  // Stamps and tombstones in the stored form, none later than now: a faulty clock or a
  // hostile object cannot make a deletion or an edit win over every later change.
  auto stampOf = [&now](const QString& text) -> QString {
    if (text.isEmpty()) return {};
    const auto t = normalisedTime(text);
    if (!t) return {};
    return *t > now ? now : *t;
  };

  QHash<QString, QString> tombs;
  QHash<QString, QString> cards;
  QHash<QString, QString> docs;
  {
    SqlStatement st(db, "SELECT kind, id, deleted_at FROM flashcard_deletions");
    while (st.step()) tombs.insert(st.text(0) + u':' + st.text(1), stampOf(st.text(2)));
  }
  {
    SqlStatement st(db, "SELECT id, updated_at FROM flashcards");
    while (st.step()) cards.insert(st.text(0), stampOf(st.text(1)));
  }
  {
    SqlStatement st(db, "SELECT id, updated_at FROM flashcard_docs");
    while (st.step()) docs.insert(st.text(0), stampOf(st.text(1)));
  }

  bool changed = false;
  SqlTransaction tx(db);
  auto arrayOf = [&snapshot](const char* key) -> const base::Json* {
    auto it = snapshot.find(key);
    return it != snapshot.end() && it->is_array() ? &*it : nullptr;
  };

  if (const base::Json* deletions = arrayOf("flashcard_deletions")) {
    for (const auto& e : *deletions) {
      if (!e.is_object()) continue;
      const QString id = jsonText(e, "id");
      const QString kind = jsonText(e, "kind");
      const QString at = stampOf(jsonText(e, "deleted_at"));
      if (id.isEmpty() || (kind != u"card" && kind != u"doc") || at.isEmpty()) continue;
      const QString key = kind + u':' + id;
      if (tombs.value(key) < at) {
        recordDeletion(id, kind, at);
        tombs.insert(key, at);
      }
      QHash<QString, QString>& rows = kind == u"card" ? cards : docs;
      if (auto it = rows.find(id); it != rows.end() && *it < at) {
        SqlStatement(db, kind == u"card" ? "DELETE FROM flashcards WHERE id = ?" : "DELETE FROM flashcard_docs WHERE id = ?")
            .bind(1, id)
            .run();
        rows.erase(it);
        changed = true;
      }
    }
  }

  std::map<QString, std::unique_ptr<SqlStatement>> inserts;
  auto mergeRows = [&](const char* arrayKey, const QString& table, const QStringList& columns, const QString& kind,
                       QHash<QString, QString>& local) {
    const base::Json* rows = arrayOf(arrayKey);
    if (!rows) return;
    for (const auto& r : *rows) {
      if (!r.is_object()) continue;
      const QString id = jsonText(r, "id");
      if (id.isEmpty()) continue;
      const QString stamp = stampOf(jsonText(r, "updated_at"));
      if (auto t = tombs.constFind(kind + u':' + id); t != tombs.constEnd() && *t >= stamp) continue;
      if (auto l = local.constFind(id); l != local.constEnd() && *l >= stamp) continue;
      QStringList names;
      std::vector<SqlValue> values;
      for (const QString& col : columns) {
        auto it = r.find(base::toStd(col));
        if (it == r.end()) continue;
        SqlValue v = sqlValueOf(*it);
        if (col == u"updated_at") v = SqlValue(stamp);
        else if (kTimeCols.contains(col) && v.typeId() == QMetaType::QString)
          if (auto t = normalisedTime(v.toString())) v = SqlValue(*t);
        names.push_back(col);
        values.push_back(std::move(v));
      }
      const QString sql = QStringLiteral("INSERT OR REPLACE INTO ") + table + QStringLiteral(" (\"") +
                          names.join(QStringLiteral("\",\"")) + QStringLiteral("\") VALUES (") +
                          placeholders(values.size()) + QLatin1Char(')');
      try {
        auto& st = inserts[sql];
        if (!st) st = std::make_unique<SqlStatement>(db, sql);
        st->reset();
        st->bindAll(values).run();
        local.insert(id, stamp);
        changed = true;
      } catch (const CardDbError& e) {
        if (auto& st = inserts[sql]) st->reset();
        base::logLine(QStringLiteral("[FlashcardDb] 跳过无法合并的") + table + QStringLiteral("记录 ") + id +
                      QStringLiteral(": ") + QString::fromUtf8(e.what()));
      }
    }
  };
  mergeRows("flashcard_docs", QStringLiteral("flashcard_docs"), kDocCols, QStringLiteral("doc"), docs);
  mergeRows("flashcards", QStringLiteral("flashcards"), kCardCols, QStringLiteral("card"), cards);
  inserts.clear();

  // Stamps from the future already stored (an older merge, another clock) come back to now.
  SqlStatement(db, "UPDATE flashcard_deletions SET deleted_at = ? WHERE deleted_at > ?").bind(1, now).bind(2, now).run();
  SqlStatement(db, "UPDATE flashcards SET updated_at = ? WHERE updated_at > ?").bind(1, now).bind(2, now).run();
  SqlStatement(db, "UPDATE flashcard_docs SET updated_at = ? WHERE updated_at > ?").bind(1, now).bind(2, now).run();
  const QString purgeBefore = (this->now() + std::chrono::seconds(-kTombstoneLifeSeconds)).toLocalIso8601();
  SqlStatement(db, "DELETE FROM flashcard_deletions WHERE deleted_at < ?").bind(1, purgeBefore).run();
  tx.commit();
  return changed;
}

}  // namespace hz::flashcards
