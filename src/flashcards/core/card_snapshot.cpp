// The card database as one snapshot object, and the merge of another device's snapshot by
// change stamps and tombstones.
#include "flashcards/core/card_database.h"

#include "base/json.h"
#include "base/log.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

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

// JSON text of a UTF-8 string, quoted; runs that need no escape are copied whole.
void appendJsonString(QByteArray& out, const char* p, size_t n) {
  static const char* const kHex = "0123456789abcdef";
  out.append('"');
  size_t run = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(p + run, static_cast<qsizetype>(i - run));
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\"", 2); break;
      case '\\': out.append("\\\\", 2); break;
      case '\n': out.append("\\n", 2); break;
      case '\r': out.append("\\r", 2); break;
      case '\t': out.append("\\t", 2); break;
      default: {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(esc, 6);
      }
    }
  }
  out.append(p + run, static_cast<qsizetype>(n - run));
  out.append('"');
}

// The rows of one query as a JSON array of objects keyed by column names, written straight
// from the statement: a snapshot of 100,000 cards never exists as a document tree.
void appendRows(QByteArray& out, sqlite3* db, const char* sql) {
  SqlStatement st(db, sql);
  std::vector<QByteArray> keys;
  for (int i = 0; i < st.columnCount(); ++i) {
    QByteArray k;
    const QByteArray name = st.columnName(i).toUtf8();
    appendJsonString(k, name.constData(), static_cast<size_t>(name.size()));
    k.append(':');
    keys.push_back(std::move(k));
  }
  out.append('[');
  bool firstRow = true;
  char number[32];
  while (st.step()) {
    if (!firstRow) out.append(',');
    firstRow = false;
    out.append('{');
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
      if (i) out.append(',');
      out.append(keys[static_cast<size_t>(i)]);
      switch (st.columnType(i)) {
        case SQLITE_NULL: out.append("null", 4); break;
        case SQLITE_INTEGER: {
          const auto r = std::to_chars(number, number + sizeof number, st.integer(i));
          out.append(number, static_cast<qsizetype>(r.ptr - number));
          break;
        }
        case SQLITE_FLOAT: {
          const double v = st.real(i);
          if (!std::isfinite(v)) {
            out.append("null", 4);
            break;
          }
          const auto r = std::to_chars(number, number + sizeof number, v);
          const std::string_view text(number, static_cast<size_t>(r.ptr - number));
          out.append(text.data(), static_cast<qsizetype>(text.size()));
          // A real stays a real when read back.
          if (text.find_first_of(".e") == std::string_view::npos) out.append(".0", 2);
          break;
        }
        default: {
          const std::string_view text = st.utf8View(i);
          appendJsonString(out, text.data(), text.size());
        }
      }
    }
    out.append('}');
  }
  out.append(']');
}

// One member of a snapshot row, kept in a buffer reused from row to row.
struct SnapshotCell {
  std::string key;
  enum Kind { null, integer, real, text } kind = null;
  std::string value;  // text, or a nested value as JSON text
  qint64 number = 0;
  double realNumber = 0;
};

enum class SnapshotTable { cards, docs };

// The merge of one snapshot: rows that cannot win are dropped as they are read; the rest,
// and the tombstones, are applied in one transaction at the end.
class SnapshotMerge {
 public:
  SnapshotMerge(sqlite3* db, QString now, base::Timestamp nowTime) : db_(db), now_(std::move(now)), nowTime_(nowTime) {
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

  void row(SnapshotTable table, const std::vector<SnapshotCell>& cells, size_t n) {
    QString id;
    QString stampText;
    for (size_t i = 0; i < n; ++i) {
      const SnapshotCell& c = cells[i];
      if (c.key == "id") id = textOf(c);
      else if (c.key == "updated_at") stampText = textOf(c);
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
      SqlValue v = valueOf(*found);
      if (col == u"updated_at") v = SqlValue(stamp);
      else if (kTimeCols.contains(col) && v.typeId() == QMetaType::QString)
        if (auto t = normalisedTime(v.toString())) v = SqlValue(*t);
      pending.columns.push_back(col);
      pending.values.push_back(std::move(v));
    }
    pending_.push_back(std::move(pending));
  }

  bool finish() {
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

  static QString textOf(const SnapshotCell& c) {
    switch (c.kind) {
      case SnapshotCell::null: return {};
      case SnapshotCell::integer: return QString::number(c.number);
      case SnapshotCell::real: return base::toQt(base::Json(c.realNumber).dump());
      default: return QString::fromUtf8(c.value.data(), static_cast<qsizetype>(c.value.size()));
    }
  }
  static SqlValue valueOf(const SnapshotCell& c) {
    switch (c.kind) {
      case SnapshotCell::null: return {};
      case SnapshotCell::integer: return SqlValue(static_cast<qlonglong>(c.number));
      case SnapshotCell::real: return SqlValue(c.realNumber);
      default: return SqlValue(textOf(c));
    }
  }

 private:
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
  sqlite3* db_;
  QString now_;
  base::Timestamp nowTime_;
  QHash<QString, QString> tombs_;
  QHash<QString, QString> cards_;
  QHash<QString, QString> docs_;
  std::vector<Deletion> deletions_;
  std::vector<PendingRow> pending_;
};

// Reads a snapshot's text straight into the merge: no document tree of the whole snapshot.
class SnapshotReader {
 public:
  using string_t = std::string;
  using binary_t = base::Json::binary_t;
  explicit SnapshotReader(SnapshotMerge& merge) : merge_(merge) {}

  bool notAnObject = false;

  bool null() { return scalar(SnapshotCell::null, {}, 0, 0); }
  bool boolean(bool v) { return scalar(SnapshotCell::integer, {}, v ? 1 : 0, 0); }
  bool number_integer(std::int64_t v) { return scalar(SnapshotCell::integer, {}, v, 0); }
  bool number_unsigned(std::uint64_t v) {
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return scalar(SnapshotCell::real, {}, 0, static_cast<double>(v));
    return scalar(SnapshotCell::integer, {}, static_cast<std::int64_t>(v), 0);
  }
  bool number_float(double v, const string_t&) { return scalar(SnapshotCell::real, {}, 0, v); }
  bool string(string_t& v) { return scalar(SnapshotCell::text, v, 0, 0); }
  bool binary(binary_t&) { return scalar(SnapshotCell::null, {}, 0, 0); }

  bool start_object(std::size_t) {
    if (depth_ == 0) {
      ++depth_;
      return true;
    }
    if (inRow()) return startNested('{');
    if (depth_ == 2 && section_ != Section::none) rowCells_ = 0;
    ++depth_;
    return true;
  }
  bool key(string_t& k) {
    if (depth_ == 1) {
      section_ = k == "flashcards" ? Section::cards
                 : k == "flashcard_docs" ? Section::docs
                 : k == "flashcard_deletions" ? Section::deletions
                                              : Section::none;
      return true;
    }
    if (nested_.size() > 0) return nestedKey(k);
    if (depth_ == 3 && section_ != Section::none && sectionIsArray_) {
      if (rowCells_ == cells_.size()) cells_.emplace_back();
      SnapshotCell& c = cells_[rowCells_++];
      c.key.assign(k);
      c.kind = SnapshotCell::null;
    }
    return true;
  }
  bool end_object() {
    if (!nested_.empty()) return endNested();
    --depth_;
    if (depth_ == 2 && section_ != Section::none && sectionIsArray_) finishRow();
    return true;
  }
  bool start_array(std::size_t) {
    if (depth_ == 0) {
      notAnObject = true;
      return false;
    }
    if (inRow()) return startNested('[');
    if (depth_ == 1) sectionIsArray_ = section_ != Section::none;
    ++depth_;
    return true;
  }
  bool end_array() {
    if (!nested_.empty()) return endNested();
    --depth_;
    if (depth_ == 1) sectionIsArray_ = false;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  enum class Section { none, cards, docs, deletions };

  bool inRow() const { return depth_ == 3 && section_ != Section::none && sectionIsArray_ && rowCells_ > 0; }

  bool scalar(SnapshotCell::Kind kind, const std::string& text, std::int64_t number, double real) {
    if (depth_ == 0) {
      notAnObject = true;
      return false;
    }
    if (!nested_.empty()) {
      base::Json v = kind == SnapshotCell::null      ? base::Json()
                     : kind == SnapshotCell::integer ? base::Json(number)
                     : kind == SnapshotCell::real    ? base::Json(real)
                                                     : base::Json(text);
      return placeNested(std::move(v));
    }
    if (depth_ != 3 || section_ == Section::none || !sectionIsArray_ || rowCells_ == 0) return true;
    SnapshotCell& c = cells_[rowCells_ - 1];
    c.kind = kind;
    c.value.assign(text);
    c.number = number;
    c.realNumber = real;
    return true;
  }

  // A value nested inside a row member is kept as its JSON text.
  bool startNested(char open) {
    base::Json v = open == '{' ? base::Json::object() : base::Json::array();
    if (nested_.empty()) {
      nestedRoot_ = std::move(v);
      nested_.push_back(&nestedRoot_);
    } else {
      base::Json* at = placeInto(std::move(v));
      nested_.push_back(at);
    }
    return true;
  }
  bool nestedKey(const std::string& k) {
    nestedKey_ = k;
    return true;
  }
  base::Json* placeInto(base::Json&& v) {
    base::Json* top = nested_.back();
    if (top->is_array()) {
      top->push_back(std::move(v));
      return &top->back();
    }
    (*top)[nestedKey_] = std::move(v);
    return &(*top)[nestedKey_];
  }
  bool placeNested(base::Json&& v) {
    placeInto(std::move(v));
    return true;
  }
  bool endNested() {
    nested_.pop_back();
    if (nested_.empty()) {
      SnapshotCell& c = cells_[rowCells_ - 1];
      c.kind = SnapshotCell::text;
      c.value = nestedRoot_.dump();
    }
    return true;
  }

  void finishRow() {
    if (section_ == Section::deletions) {
      QString id, kind, at;
      for (size_t i = 0; i < rowCells_; ++i) {
        const SnapshotCell& c = cells_[i];
        if (c.key == "id") id = SnapshotMerge::textOf(c);
        else if (c.key == "kind") kind = SnapshotMerge::textOf(c);
        else if (c.key == "deleted_at") at = SnapshotMerge::textOf(c);
      }
      merge_.tombstone(id, kind, at);
    } else {
      merge_.row(section_ == Section::cards ? SnapshotTable::cards : SnapshotTable::docs, cells_, rowCells_);
    }
    rowCells_ = 0;
  }

  SnapshotMerge& merge_;
  int depth_ = 0;
  Section section_ = Section::none;
  bool sectionIsArray_ = false;
  std::vector<SnapshotCell> cells_;
  size_t rowCells_ = 0;
  std::vector<base::Json*> nested_;
  base::Json nestedRoot_;
  std::string nestedKey_;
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

base::Json CardDatabase::exportAll() { return base::parseJson(exportBytes()).value_or(base::Json::object()); }

std::optional<bool> CardDatabase::mergeSnapshotBytes(const QByteArray& utf8) {
  SnapshotMerge merge(handle(), nowText(), now());
  SnapshotReader reader(merge);
  if (!base::Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &reader)) {
    if (reader.notAnObject) return std::nullopt;
    throw CardDbError("the snapshot is not UTF-8 JSON");
  }
  return merge.finish();
}

bool CardDatabase::mergeSnapshot(const base::Json& snapshot) {
  if (!snapshot.is_object()) return false;
  return mergeSnapshotBytes(base::dumpJson(snapshot)).value_or(false);
}

}  // namespace hz::flashcards
