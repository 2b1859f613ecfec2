// The question bank as one snapshot object, and the merge of another device's snapshot row
// by row: the later change wins and tombstones remove older rows.
#include "quiz/core/quiz_database.h"

#include "base/json.h"
#include "base/log.h"
#include "base/time.h"
#include "review/core/snapshot_json.h"
#include "review/core/snapshot_reader.h"

#include <QHash>

#include <sqlite3.h>

#include <array>
#include <map>
#include <memory>

namespace hz::quiz {

using review::SnapshotCell;
using review::SqlTransaction;

namespace {

enum QuizSection { kSetsSection, kQuestionsSection, kRecordsSection, kDeletionsSection };

const std::vector<std::string> kQuizSections = {"ai_collections", "questions", "user_records", "quiz_deletions"};
// What a tombstone of each table is called.
const std::array<QString, 3> kQuizKinds = {QStringLiteral("collection"), QStringLiteral("question"), QStringLiteral("record")};
// The columns a merged row may set, per table: never names taken from the snapshot.
const std::array<std::vector<std::string>, 3> kMergeColumns = {
    std::vector<std::string>{"id", "type", "name", "bookTitle", "chapterTitle", "nodeTitle", "customPrompt", "count",
                             "createdAt", "changedAt"},
    std::vector<std::string>{"id", "bookTitle", "chapterTitle", "nodeTitle", "questionText", "options", "correctAnswer",
                             "aiExplanation", "collectionId", "createdAt", "changedAt"},
    std::vector<std::string>{"id", "questionId", "selectedAnswer", "isCorrect", "isFavorited", "status", "updatedAt"},
};
// The column that holds a row's change time.
const std::array<const char*, 3> kStampColumn = {"changedAt", "changedAt", "updatedAt"};

// A tombstone kept no longer than this: by then every device has merged it.
constexpr qint64 kQuizTombstoneLifeMs = 90LL * 24 * 3600 * 1000;

class QuizSnapshotMerge : public review::SnapshotRowSink {
 public:
  QuizSnapshotMerge(sqlite3* db, qint64 now) : db_(db), now_(now) { readLocal(); }

  // The stamps stored now; read again before applying a merge whose rows were read meanwhile.
  void readLocal(sqlite3* db = nullptr) {
    if (db) db_ = db;
    for (auto& l : local_) l.clear();
    tombs_.clear();
    answers_.clear();
    const char* const reads[3] = {"SELECT id, changedAt FROM ai_collections", "SELECT id, changedAt FROM questions",
                                  "SELECT id, updatedAt FROM user_records"};
    for (int t = 0; t < 3; ++t) {
      SqlStatement st(db_, reads[t]);
      while (st.step()) local_[static_cast<size_t>(t)].insert(st.text(0), st.integer(1));
    }
    {
      SqlStatement records(db_, "SELECT id, questionId, updatedAt FROM user_records");
      while (records.step()) keepNewest(answers_, records.text(1), {records.integer(2), records.text(0)});
    }
    SqlStatement st(db_, "SELECT kind, id, deletedAt FROM quiz_deletions");
    while (st.step()) tombs_.insert(st.text(0) + u':' + st.text(1), st.integer(2));
  }

  void row(int section, const std::vector<SnapshotCell>& cells, size_t n) override {
    if (section == kDeletionsSection) return deletion(cells, n);
    const auto t = static_cast<size_t>(section);
    const SnapshotCell* id = find(cells, n, "id");
    if (!id || id->kind != SnapshotCell::text || id->value.empty()) return;
    const QString key = id->textValue();
    const qint64 stamp = stampOf(cells, n, t);
    // The local row is at least as new: it stays.
    if (auto l = local_[t].constFind(key); l != local_[t].constEnd() && *l >= stamp) return;
    if (t == kRecordsSection) {
      // Two computers answering the same question make two records of it: the newest stays.
      const SnapshotCell* question = find(cells, n, "questionId");
      if (question && question->kind == SnapshotCell::text) {
        const auto newest = answers_.constFind(question->textValue());
        if (newest != answers_.constEnd() && newest->second != key && *newest > Stamp{stamp, key}) return;
      }
    }
    PendingRow pending{t, key, stamp, {}, {}};
    for (const std::string& col : kMergeColumns[t]) {
      const bool isStamp = col == kStampColumn[t];
      const SnapshotCell* cell = find(cells, n, col.c_str());
      if (!cell && !isStamp) continue;
      pending.columns << QString::fromStdString(col);
      pending.values.push_back(isStamp ? SqlValue(stamp) : cell->sqlValue());
    }
    pending_.push_back(std::move(pending));
  }

  bool finish() {
    bool changed = false;
    SqlTransaction tx(db_);
    for (const auto& d : deletions_) {
      const QString key = kQuizKinds[d.table] + u':' + d.id;
      if (tombs_.value(key, -1) < d.at) {
        SqlStatement(db_, "INSERT OR REPLACE INTO quiz_deletions (id, kind, deletedAt) VALUES (?,?,?)")
            .bind(1, d.id).bind(2, kQuizKinds[d.table]).bind(3, d.at).run();
        tombs_.insert(key, d.at);
      }
      auto& rows = local_[d.table];
      if (auto it = rows.find(d.id); it != rows.end() && *it < d.at) {
        static const char* const deletes[3] = {"DELETE FROM ai_collections WHERE id = ?", "DELETE FROM questions WHERE id = ?",
                                               "DELETE FROM user_records WHERE id = ?"};
        SqlStatement(db_, deletes[d.table]).bind(1, d.id).run();
        rows.erase(it);
        changed = true;
      }
    }
    static const char* const tables[3] = {"ai_collections", "questions", "user_records"};
    std::map<QString, std::unique_ptr<SqlStatement>> inserts;
    for (const auto& r : pending_) {
      if (auto t = tombs_.constFind(kQuizKinds[r.table] + u':' + r.id); t != tombs_.constEnd() && *t >= r.stamp) continue;
      const QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                              .arg(QLatin1String(tables[r.table]), r.columns.join(u','), review::placeholders(r.values.size()));
      auto& st = inserts[sql];
      try {
        if (!st) st = std::make_unique<SqlStatement>(db_, sql);
        st->reset();
        st->bindAll(r.values).run();
        local_[r.table].insert(r.id, r.stamp);
        changed = true;
      } catch (const review::StudyDbError& e) {
        // A row the bank cannot hold (a required column missing) is left out; the next upload
        // replaces it with the local state.
        if (st) st->reset();
        base::logLine(QStringLiteral("[QuizDb] 跳过无法合并的%1记录 %2: %3")
                          .arg(QLatin1String(tables[r.table]), r.id, QString::fromUtf8(e.what())));
      }
    }
    inserts.clear();
    // Of several records of one question only the newest is kept (the id decides a tie).
    SqlStatement(db_, "DELETE FROM user_records WHERE EXISTS (SELECT 1 FROM user_records o WHERE o.questionId = "
                      "user_records.questionId AND (o.updatedAt > user_records.updatedAt OR (o.updatedAt = "
                      "user_records.updatedAt AND o.id > user_records.id)))")
        .run();
    if (sqlite3_changes(db_) > 0) changed = true;
    // Change times from the future already stored (an older merge, another clock) come back to now.
    for (const char* sql : {"UPDATE ai_collections SET changedAt = ? WHERE changedAt > ?",
                            "UPDATE questions SET changedAt = ? WHERE changedAt > ?",
                            "UPDATE user_records SET updatedAt = ? WHERE updatedAt > ?",
                            "UPDATE quiz_deletions SET deletedAt = ? WHERE deletedAt > ?"})
      SqlStatement(db_, sql).bind(1, now_).bind(2, now_).run();
    SqlStatement(db_, "DELETE FROM quiz_deletions WHERE deletedAt < ?").bind(1, now_ - kQuizTombstoneLifeMs).run();
    tx.commit();
    return changed;
  }

 private:
  struct PendingRow {
    size_t table;
    QString id;
    qint64 stamp;
    QStringList columns;
    std::vector<SqlValue> values;
  };
  // A record's change time with its id, ordered as the merge orders records of one question.
  using Stamp = std::pair<qint64, QString>;
  static void keepNewest(QHash<QString, Stamp>& newest, const QString& questionId, const Stamp& stamp) {
    if (auto it = newest.find(questionId); it == newest.end() || *it < stamp) newest.insert(questionId, stamp);
  }

  struct Deletion {
    size_t table;
    QString id;
    qint64 at;
  };

  static const SnapshotCell* find(const std::vector<SnapshotCell>& cells, size_t n, const char* key) {
    const SnapshotCell* found = nullptr;
    for (size_t i = 0; i < n; ++i)
      if (cells[i].key == key) found = &cells[i];  // the last of repeated keys
    return found;
  }

  // A time no later than now: a faulty clock or a hostile object cannot make a row or a
  // deletion win over every later change.
  qint64 clamp(qint64 t) const { return std::min(t, now_); }

  static std::optional<qint64> integerOf(const SnapshotCell* c) {
    if (!c) return std::nullopt;
    if (c->kind == SnapshotCell::integer) return c->number;
    if (c->kind == SnapshotCell::real) return static_cast<qint64>(c->realNumber);
    return std::nullopt;
  }

  // Rows written before change times were kept count as changed when they were created.
  qint64 stampOf(const std::vector<SnapshotCell>& cells, size_t n, size_t table) const {
    auto t = integerOf(find(cells, n, kStampColumn[table]));
    if (!t && table != kRecordsSection) t = integerOf(find(cells, n, "createdAt"));
    return clamp(t.value_or(0));
  }

  void deletion(const std::vector<SnapshotCell>& cells, size_t n) {
    const SnapshotCell* id = find(cells, n, "id");
    const SnapshotCell* kind = find(cells, n, "kind");
    const auto at = integerOf(find(cells, n, "deletedAt"));
    if (!id || !kind || !at || id->kind != SnapshotCell::text || id->value.empty()) return;
    for (size_t t = 0; t < kQuizKinds.size(); ++t)
      if (kind->textValue() == kQuizKinds[t]) deletions_.push_back({t, id->textValue(), clamp(*at)});
  }

  sqlite3* db_;
  qint64 now_;
  std::array<QHash<QString, qint64>, 3> local_;
  QHash<QString, qint64> tombs_;
  QHash<QString, Stamp> answers_;  // question id → its newest local record
  std::vector<PendingRow> pending_;
  std::vector<Deletion> deletions_;
};

}  // namespace

QByteArray QuizDatabase::exportBytes() {
  sqlite3* db = handle();
  QByteArray out;
  out.reserve(std::max<qsizetype>(1 << 20, lastExportSize_ + lastExportSize_ / 8));
  out.append("{\"ai_collections\":");
  review::appendRows(out, db, "SELECT * FROM ai_collections");
  out.append(",\"questions\":");
  review::appendRows(out, db, "SELECT * FROM questions");
  out.append(",\"user_records\":");
  review::appendRows(out, db, "SELECT * FROM user_records");
  out.append(",\"quiz_deletions\":");
  review::appendRows(out, db, "SELECT id, kind, deletedAt FROM quiz_deletions");
  out.append(",\"updatedAt\":");
  review::appendJsonString(out, base::Timestamp::fromMillis(now()).toLocalIso8601());
  out.append('}');
  lastExportSize_ = out.size();
  return out;
}

std::unique_ptr<review::SnapshotMergeJob> QuizDatabase::beginSnapshotMerge() {
  return std::make_unique<review::StoreMergeJob<QuizDatabase, QuizSnapshotMerge>>(
      *this, QuizSnapshotMerge(handle(), now()), kQuizSections, QStringLiteral("[QuizDb]"));
}

std::optional<bool> QuizDatabase::mergeSnapshotBytes(const QByteArray& utf8) {
  auto job = beginSnapshotMerge();
  if (!job->read(utf8)) return std::nullopt;
  return job->apply();
}

}  // namespace hz::quiz
