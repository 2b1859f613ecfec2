/*
 * Keeps question sets, questions and answer records in one SQLite file per account scope, opened
 * through handle(). Public methods call handle() first, because the row helpers below work on db_
 * directly and expect it to be open. Deleting a set, a question or a question's records leaves
 * tombstones in quiz_deletions, and storing such a row again clears its tombstone, so both steps
 * share a transaction with the row change. Reads go through fixed column lists whose order the
 * fromRow functions depend on. Search text lives in a side table that triggers on questions keep
 * up to date.
 */
#include "quiz/core/quiz_database.h"

#include "base/json.h"
#include "review/core/study_db_file.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <string_view>

#include <sqlite3.h>

namespace hz::quiz {

using review::execSql;
using review::placeholders;
using review::SqlTransaction;

namespace {

// The three row tables are created without IF NOT EXISTS: createSchema() runs on a file that lacks
// them, and upgrade() first moves an old table out of the way. The count column is a stored
// number, not derived from the questions, so deleting questions leaves it as it was until
// updateCollectionCount() is called.
const char* const kCreateCollections =
    "CREATE TABLE ai_collections (id TEXT PRIMARY KEY, type TEXT NOT NULL, name TEXT NOT NULL, "
    "bookTitle TEXT NOT NULL, chapterTitle TEXT NOT NULL, nodeTitle TEXT NOT NULL, customPrompt TEXT, "
    "count INTEGER NOT NULL, createdAt INTEGER NOT NULL, changedAt INTEGER NOT NULL DEFAULT 0)";
// SQLite acts on the cascade only when foreign keys are switched on for the connection.
// deleteCollection() therefore deletes the questions itself instead of relying on it.
const char* const kCreateQuestions =
    "CREATE TABLE questions (id TEXT PRIMARY KEY, bookTitle TEXT NOT NULL, chapterTitle TEXT NOT NULL, "
    "nodeTitle TEXT NOT NULL, questionText TEXT NOT NULL, options TEXT NOT NULL, correctAnswer TEXT NOT NULL, "
    "aiExplanation TEXT NOT NULL, collectionId TEXT NOT NULL, createdAt INTEGER NOT NULL, "
    "changedAt INTEGER NOT NULL DEFAULT 0, FOREIGN KEY (collectionId) REFERENCES ai_collections (id) ON DELETE CASCADE)";
const char* const kCreateRecords =
    "CREATE TABLE user_records (id TEXT PRIMARY KEY, questionId TEXT NOT NULL, selectedAnswer TEXT, "
    "isCorrect INTEGER NOT NULL, isFavorited INTEGER NOT NULL, status INTEGER NOT NULL, updatedAt INTEGER NOT NULL, "
    "FOREIGN KEY (questionId) REFERENCES questions (id) ON DELETE CASCADE)";
// The key is the id together with the kind ("collection", "question" or "record"), so equal ids of
// different kinds do not overwrite each other's tombstone. IF NOT EXISTS matters because upgrade()
// runs this on files that may already have the table.
const char* const kCreateDeletions =
    "CREATE TABLE IF NOT EXISTS quiz_deletions (id TEXT NOT NULL, kind TEXT NOT NULL, deletedAt INTEGER NOT NULL, "
    "PRIMARY KEY (id, kind))";

// The searchable text of a question: its stem and option texts (not the JSON around them),
// ASCII lower-cased, kept by triggers so a search reads one narrow column.
const char* const kSearchBody =
    "lower(NEW.questionText || ' ' || COALESCE((SELECT group_concat(CASE WHEN e.type = 'object' THEN "
    "json_extract(e.value, '$.text') WHEN e.type = 'text' THEN e.value END, ' ') FROM json_each(CASE WHEN "
    "json_valid(NEW.options) THEN NEW.options ELSE '[]' END) AS e), ''))";

// questionFromRow() reads these by position, 0 to 9, so a change of order or number must be made
// in both places. The prefix means a query has to name the questions table q.
// getWrongQuestionsWithTime() appends one more column and reads it as number 10.
const char* const kQuestionCols =
    "q.id, q.bookTitle, q.chapterTitle, q.nodeTitle, q.questionText, q.options, q.correctAnswer, q.aiExplanation, "
    "q.collectionId, q.createdAt";
// The order is the one collectionFromRow() reads, 0 to 8. changedAt is left out, as AiCollection
// is filled without it.
const char* const kCollectionCols = "id, type, name, bookTitle, chapterTitle, nodeTitle, customPrompt, count, createdAt";
// The order is the one recordFromRow() reads, 0 to 6.
const char* const kRecordCols = "id, questionId, selectedAnswer, isCorrect, isFavorited, status, updatedAt";

// Texts that repeat from row to row of one read (titles, set ids, option labels) are shared,
// not decoded and stored again for every row of a list of thousands.
class SharedTexts {
 public:
  // The lookup key borrows the caller's bytes, so a text already seen costs no copy of them. The
  // key that is stored must be a real copy, since the view may point at memory that is gone after
  // the call, as it does in the overload below.
  QString get(std::string_view utf8) {
    const QByteArray key = QByteArray::fromRawData(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (auto it = seen_.constFind(key); it != seen_.constEnd()) return *it;
    QString text = QString::fromUtf8(key);
    seen_.insert(QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size())), text);
    return text;
  }
  // For labels that are already decoded by the JSON parser: they go back to UTF-8 so that they
  // meet the same keys as texts taken straight from a row.
  QString get(const QString& text) {
    const QByteArray key = text.toUtf8();
    return get(std::string_view(key.constData(), static_cast<size_t>(key.size())));
  }

 private:
  QHash<QByteArray, QString> seen_;
};

// The options as this bank writes them ([{"label":"A","text":"…"},…], no escapes) are read
// straight from the text; false for any other form.
bool readWrittenOptions(std::string_view t, SharedTexts& shared, std::vector<QuizOption>& out) {
  // A backslash means an escape that would need decoding, and without one the next quote is sure
  // to end a string. The size is tested before front() and back(), which must not be called on an
  // empty view.
  if (t.find('\\') != std::string_view::npos || t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  size_t i = 1;
  // Moves i forward only on a match. A literal longer than the rest of the text simply fails to
  // match, because substr() cuts at the end.
  auto expect = [&](std::string_view lit) {
    if (t.substr(i, lit.size()) != lit) return false;
    i += lit.size();
    return true;
  };
  // Takes the bytes up to the next quote and leaves i just behind it.
  auto text = [&](std::string_view& value) {
    const size_t end = t.find('"', i);
    if (end == std::string_view::npos) return false;
    value = t.substr(i, end - i);
    i = end + 1;
    return true;
  };
  // Stops at the closing bracket. For [{"label":"A","text":"x"}], 26 bytes long, i goes 1, 11, 13,
  // 22, 24, 25 and the loop ends with one option; "[]" ends at once with none and still returns
  // true.
  while (i < t.size() - 1) {
    // An option already in the list is what calls for a comma, so the caller has to pass an empty
    // list. A trailing comma fails on the next literal.
    if (!out.empty() && !expect(",")) return false;
    std::string_view label, body;
    if (!expect("{\"label\":\"") || !text(label) || !expect(",\"text\":\"") || !text(body) || !expect("}")) return false;
    out.push_back({shared.get(label), QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()))});
  }
  return true;
}

// A row merged from an older client may hold options in another shape: what can be read is.
std::vector<QuizOption> storedOptions(std::string_view utf8, SharedTexts& shared) {
  // The fast reader is tried first; the JSON parser is needed only when it refuses the text.
  std::vector<QuizOption> options;
  if (readWrittenOptions(utf8, shared, options)) return options;
  // The fast reader may have added some options before it met a form it does not know; without
  // this they would appear twice.
  options.clear();
  const std::optional<base::Json> list = base::parseJson(QByteArray::fromRawData(utf8.data(), static_cast<qsizetype>(utf8.size())));
  // Text that is not JSON, or not an array, gives a question without options rather than an error.
  // Array elements that are not objects are skipped.
  if (!list || !list->is_array()) return options;
  for (const base::Json& v : *list)
    if (v.is_object()) options.push_back({shared.get(base::jsonString(v, "label")), base::jsonString(v, "text")});
  return options;
}

// Titles, answers and set ids repeat between rows and go through the shared texts; the id, the
// stem and the explanation are decoded per row. The values fill QuizQuestion in the order of its
// fields.
QuizQuestion questionFromRow(SqlStatement& st, SharedTexts& shared) {
  return {st.text(0),
          shared.get(st.utf8View(1)),
          shared.get(st.utf8View(2)),
          shared.get(st.utf8View(3)),
          st.text(4),
          storedOptions(st.utf8View(5), shared),
          shared.get(st.utf8View(6)),
          st.text(7),
          shared.get(st.utf8View(8)),
          st.integer(9)};
}

// A NULL prompt becomes an absent value, which stays distinct from a stored empty text.
AiCollection collectionFromRow(SqlStatement& st) {
  return {st.text(0),        st.text(1),        st.text(2),
          st.text(3),        st.text(4),        st.text(5),
          st.isNull(6) ? std::nullopt : std::optional<QString>(st.text(6)),
          static_cast<int>(st.integer(7)), st.integer(8)};
}

// A NULL answer becomes an absent value, and the two flags are true for exactly 1, not for other
// non-zero numbers.
QuizRecord recordFromRow(SqlStatement& st) {
  return {st.text(0),
          st.text(1),
          st.isNull(2) ? std::nullopt : std::optional<QString>(st.text(2)),
          st.integer(3) == 1,
          st.integer(4) == 1,
          static_cast<int>(st.integer(5)),
          st.integer(6)};
}

// The caller guarantees that from + n does not pass the end of ids; forChunks() does so by capping
// n.
std::vector<SqlValue> idArgs(const std::vector<QString>& ids, size_t from, size_t n) {
  std::vector<SqlValue> args;
  args.reserve(n);
  for (size_t i = 0; i < n; ++i) args.emplace_back(ids[from + i]);
  return args;
}

// Chunks of ids small enough for one statement's parameters.
template <class F>
void forChunks(const std::vector<QString>& ids, F&& f) {
  // With 1200 ids, f runs three times, for 500, 500 and 200 of them. With no ids it does not run
  // at all, so no statement with an empty IN list is built.
  for (size_t from = 0; from < ids.size(); from += 500) {
    const size_t n = std::min<size_t>(500, ids.size() - from);
    f(idArgs(ids, from, n), placeholders(n));
  }
}

}  // namespace

// The callbacks capture this and work on db_, the member handed to file_ as the place for its
// connection. The old version number is ignored, because upgrade() looks at the columns a file
// really has.
QuizDatabase::QuizDatabase(accounts::AccountScopedDb& scope, Clock clock, QString fileName)
    : clock_(std::move(clock)),
      file_(scope, std::move(fileName),
            {kQuizSchemaVersion, [this] { createSchema(); }, [this](int) { upgrade(); }, [this] { createIndexesAndSearch(); }},
            db_) {}

// An empty clock falls back to the system time. Set and question change stamps, tombstone times
// and the time of a reset all come from here, while the updatedAt of a stored record comes from
// the caller.
qint64 QuizDatabase::now() const { return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch(); }

QString QuizDatabase::pathFor(const QString& scope) const { return file_.pathFor(scope); }

void QuizDatabase::close() { file_.close(); }

sqlite3* QuizDatabase::handle() { return file_.get(); }

QString QuizDatabase::openFile() {
  // Called for its effect: it opens the current scope's file, so that the path read next belongs
  // to that file.
  handle();
  return file_.openPath();
}

// Runs as a callback of file_, so it uses db_ and not handle(). The search table is not made here
// but in createIndexesAndSearch().
void QuizDatabase::createSchema() {
  execSql(db_, kCreateCollections);
  execSql(db_, kCreateQuestions);
  execSql(db_, kCreateRecords);
  execSql(db_, kCreateDeletions);
}

// Older files rebuilt in the current layout, keeping every row: the columns both layouts
// have are copied, a column the old one lacks takes its default, and a row's change time
// starts as its creation time.
void QuizDatabase::upgrade() {
  struct Column {
    // The fallback is SQL text pasted into the SELECT, so a text value carries its own quotes. The
    // word createdAt is a marker that upgrade() replaces by an expression, and a null pointer
    // means the column is copied as it is.
    const char* name;
    const char* fallback;  // the value of a missing or null column
  };
  struct Table {
    const char* name;
    const char* create;
    std::vector<Column> columns;
  };
  // Sets come before questions and questions before records. Renaming a table can make SQLite
  // rewrite foreign keys that point to it, and in this order the referring table is rebuilt
  // afterwards from its own CREATE text, with the right name.
  const std::vector<Table> tables = {
      {"ai_collections", kCreateCollections,
       {{"id", nullptr}, {"type", "'quiz'"}, {"name", "''"}, {"bookTitle", "''"}, {"chapterTitle", "''"},
        {"nodeTitle", "''"}, {"customPrompt", "NULL"}, {"count", "0"}, {"createdAt", "0"}, {"changedAt", "createdAt"}}},
      {"questions", kCreateQuestions,
       {{"id", nullptr}, {"bookTitle", "''"}, {"chapterTitle", "''"}, {"nodeTitle", "''"}, {"questionText", "''"},
        {"options", "'[]'"}, {"correctAnswer", "''"}, {"aiExplanation", "''"}, {"collectionId", "''"},
        {"createdAt", "0"}, {"changedAt", "createdAt"}}},
      {"user_records", kCreateRecords,
       {{"id", nullptr}, {"questionId", "''"}, {"selectedAnswer", "NULL"}, {"isCorrect", "0"}, {"isFavorited", "0"},
        {"status", "0"}, {"updatedAt", "0"}}},
  };
  for (const auto& t : tables) {
    QSet<QString> old;
    {
      // Column 1 of table_info is the column's name. The block ends the statement before the table
      // is renamed and dropped, which an open read could prevent.
      SqlStatement info(db_, QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(t.name)));
      while (info.step()) old.insert(info.text(1));
    }
    // table_info gives no rows for a table that does not exist, so there is nothing to copy and
    // the table is simply created.
    if (old.isEmpty()) {
      execSql(db_, t.create);
      continue;
    }
    const QByteArray previous = QByteArray(t.name) + "_before_upgrade";
    // The old table gives up its name first, because the CREATE text has no IF NOT EXISTS and
    // would fail beside it.
    execSql(db_, "ALTER TABLE " + QByteArray(t.name) + " RENAME TO " + previous);
    execSql(db_, t.create);
    QStringList names, values;
    // The start value for changedAt. It has to allow for an old table without createdAt, where
    // naming that column would make the statement fail.
    const QString created = old.contains(QStringLiteral("createdAt")) ? QStringLiteral("COALESCE(createdAt, 0)")
                                                                      : QStringLiteral("0");
    for (const auto& c : t.columns) {
      const QString name = QLatin1String(c.name);
      names << name;
      // An old table with createdAt but no changedAt gets COALESCE(createdAt, 0) as its change
      // time; if it has changedAt, that expression serves just for the NULL values in it.
      const QString fallback = !c.fallback ? QStringLiteral("NULL")
                               : QByteArray(c.fallback) == "createdAt" ? created
                                                                       : QLatin1String(c.fallback);
      // Names and values must stay parallel, so each column adds exactly one entry to both lists.
      // A missing status column, for example, gives the value 0, and a present one gives
      // COALESCE(status, 0).
      if (!old.contains(name)) values << fallback;
      else values << (c.fallback ? QStringLiteral("COALESCE(%1, %2)").arg(name, fallback) : name);
    }
    // Rows without an id are left behind, since nothing could refer to them. If an id occurs
    // twice, the first row copied stays and the others are ignored.
    const QString sql = QStringLiteral("INSERT OR IGNORE INTO %1 (%2) SELECT %3 FROM %4 WHERE id IS NOT NULL")
                            .arg(QLatin1String(t.name), names.join(u','), values.join(u','), QString::fromLatin1(previous));
    execSql(db_, sql.toUtf8());
    // Dropping the old table also removes its indexes, which frees the names that
    // createIndexesAndSearch() uses.
    execSql(db_, "DROP TABLE " + previous);
  }
  // This table is not rebuilt, so tombstones already in the file are kept.
  execSql(db_, kCreateDeletions);
}

// IF NOT EXISTS lets the index part run again on a file that has the indexes.
void QuizDatabase::createIndexesAndSearch() {
  execSql(db_,
          "CREATE INDEX IF NOT EXISTS user_records_question ON user_records(questionId);"
          "CREATE INDEX IF NOT EXISTS user_records_answered ON user_records(status, isCorrect, updatedAt);"
          "CREATE INDEX IF NOT EXISTS user_records_starred ON user_records(isFavorited, updatedAt);"
          "CREATE INDEX IF NOT EXISTS questions_set ON questions(collectionId, createdAt);"
          "CREATE INDEX IF NOT EXISTS questions_node ON questions(bookTitle, nodeTitle);"
          "CREATE INDEX IF NOT EXISTS ai_collections_node ON ai_collections(bookTitle, nodeTitle);"
          "CREATE INDEX IF NOT EXISTS ai_collections_type ON ai_collections(type, createdAt);");
  SqlStatement exists(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'question_search'");
  if (exists.step()) return;
  // The table, its triggers and the first filling belong together: the check above looks just at
  // the table, so a table committed alone would keep the rest from being made later.
  SqlTransaction tx(db_);
  execSql(db_, "CREATE TABLE question_search (id TEXT PRIMARY KEY, body TEXT NOT NULL)");
  // The expression reads NEW, so it works only inside an insert or update trigger. A stem "What is
  // H2O?" with the options "Water" and "Salt" gives "what is h2o? water salt".
  const QByteArray body(kSearchBody);
  // Storing a question again replaces its row, and SQLite does not fire the delete trigger for
  // that unless recursive triggers are on. The search row may thus still exist and has to be
  // replaced.
  execSql(db_, "CREATE TRIGGER questions_search_insert AFTER INSERT ON questions BEGIN "
               "INSERT OR REPLACE INTO question_search (id, body) VALUES (NEW.id, " + body + "); END");
  // Limited to the columns that affect the search row, so renaming a book or node does not rewrite
  // it. The row is removed under the old id first, or a changed id would leave a stale one behind.
  execSql(db_, "CREATE TRIGGER questions_search_update AFTER UPDATE OF id, questionText, options ON questions BEGIN "
               "DELETE FROM question_search WHERE id = OLD.id; "
               "INSERT OR REPLACE INTO question_search (id, body) VALUES (NEW.id, " + body + "); END");
  execSql(db_, "CREATE TRIGGER questions_search_delete AFTER DELETE ON questions BEGIN "
               "DELETE FROM question_search WHERE id = OLD.id; END");
  // Questions already stored (an upgraded file) become searchable too.
  execSql(db_, "UPDATE questions SET questionText = questionText");
  tx.commit();
}

// ---- Tombstones ----

void QuizDatabase::tombstone(const char* kind, const QString& id, qint64 at) {
  // A second deletion of the same id and kind overwrites the time. Uses db_ and opens no
  // transaction, as callers write the tombstone and delete the row within theirs.
  SqlStatement(db_, "INSERT OR REPLACE INTO quiz_deletions (id, kind, deletedAt) VALUES (?,?,?)")
      .bind(1, id)
      .bind(2, QLatin1String(kind))
      .bind(3, at)
      .run();
}

// Called after a row is stored, so that a set or question that came back no longer counts as
// deleted. Without a tombstone it does nothing.
void QuizDatabase::forget(const char* kind, const QString& id) {
  SqlStatement(db_, "DELETE FROM quiz_deletions WHERE id = ? AND kind = ?").bind(1, id).bind(2, QLatin1String(kind)).run();
}

// The table and the condition become part of the SQL text; values belong in args, in the order of
// the question marks.
std::vector<QString> QuizDatabase::idsWhere(const char* table, const QString& condition, const std::vector<SqlValue>& args) {
  SqlStatement st(handle(), QStringLiteral("SELECT id FROM %1 WHERE ").arg(QLatin1String(table)) + condition);
  st.bindAll(args);
  std::vector<QString> ids;
  while (st.step()) ids.push_back(st.text(0));
  return ids;
}

// ---- Sets ----

void QuizDatabase::insertCollection(const AiCollection& c) {
  // Opens the file if needed; insertCollectionRow() below uses db_ and would not do it.
  sqlite3* db = handle();
  SqlTransaction tx(db);
  insertCollectionRow(c, now());
  tx.commit();
}

// The caller supplies the stamp, so a set and its questions can share one change time. A set with
// the same id is replaced as a whole.
void QuizDatabase::insertCollectionRow(const AiCollection& c, qint64 stamp) {
  SqlStatement st(db_, "INSERT OR REPLACE INTO ai_collections (id, type, name, bookTitle, chapterTitle, nodeTitle, "
                      "customPrompt, count, createdAt, changedAt) VALUES (?,?,?,?,?,?,?,?,?,?)");
  st.bind(1, c.id).bind(2, c.type).bind(3, c.name).bind(4, c.bookTitle).bind(5, c.chapterTitle).bind(6, c.nodeTitle);
  if (c.customPrompt) st.bind(7, *c.customPrompt);
  else st.bindNull(7);
  st.bind(8, qint64(c.count)).bind(9, c.createdAt).bind(10, stamp).run();
  forget("collection", c.id);
}

void QuizDatabase::updateCollectionCount(const QString& id, int count) {
  // The change time moves with the value, since a merge compares change times. An unknown id
  // changes no row and raises no error.
  SqlStatement(handle(), "UPDATE ai_collections SET count = ?, changedAt = ? WHERE id = ?")
      .bind(1, qint64(count)).bind(2, now()).bind(3, id).run();
}

void QuizDatabase::updateCollectionName(const QString& id, const QString& name) {
  SqlStatement(handle(), "UPDATE ai_collections SET name = ?, changedAt = ? WHERE id = ?")
      .bind(1, name).bind(2, now()).bind(3, id).run();
}

std::optional<AiCollection> QuizDatabase::getCollection(const QString& id) {
  SqlStatement st(handle(), QStringLiteral("SELECT %1 FROM ai_collections WHERE id = ?").arg(QLatin1String(kCollectionCols)));
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return collectionFromRow(st);
}

std::vector<AiCollection> QuizDatabase::getCollections(const QString& type) {
  SqlStatement st(handle(), QStringLiteral("SELECT %1 FROM ai_collections WHERE type = ? ORDER BY createdAt DESC")
                                .arg(QLatin1String(kCollectionCols)));
  st.bind(1, type);
  std::vector<AiCollection> out;
  while (st.step()) out.push_back(collectionFromRow(st));
  return out;
}

std::vector<AiCollection> QuizDatabase::getCollectionsForMap(const QString& bookTitle, const QString& chapterTitle,
                                                             const QString& nodeTitle) {
  const QString node = nodeTitle.trimmed();
  const QString book = bookTitle.trimmed();
  const QString chapter = chapterTitle.trimmed();
  // One of the two alone is too broad a match, so the clause is added only with both. The same
  // flag decides on the binds below, which must agree with the number of question marks.
  const bool byPlace = !book.isEmpty() && !chapter.isEmpty();
  SqlStatement st(handle(), QStringLiteral("SELECT %1 FROM ai_collections WHERE nodeTitle = ? OR name LIKE ? ESCAPE '\\'%2 "
                                           "ORDER BY createdAt DESC")
                                .arg(QLatin1String(kCollectionCols),
                                     byPlace ? QStringLiteral(" OR (bookTitle = ? AND chapterTitle = ?)") : QString()));
  // The title's own % and _ are letters here, not wildcards.
  QString literal = node;
  // The backslash comes first; done later, it would double the ones just added for % and _. The
  // title 50%_a becomes 50\%\_a.
  literal.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
  st.bind(1, node).bind(2, u'%' + literal + u'%');
  if (byPlace) st.bind(3, book).bind(4, chapter);
  std::vector<AiCollection> out;
  while (st.step()) out.push_back(collectionFromRow(st));
  return out;
}

void QuizDatabase::deleteCollection(const QString& id) {
  sqlite3* db = handle();
  const qint64 at = now();
  // Read before the delete, because the tombstones need the ids of rows that are about to go.
  // Answer records get no tombstone here.
  const auto questions = idsWhere("questions", QStringLiteral("collectionId = ?"), {id});
  SqlTransaction tx(db);
  for (const auto& q : questions) tombstone("question", q, at);
  tombstone("collection", id, at);
  SqlStatement(db, "DELETE FROM questions WHERE collectionId = ?").bind(1, id).run();
  SqlStatement(db, "DELETE FROM ai_collections WHERE id = ?").bind(1, id).run();
  tx.commit();
}

// ---- Questions ----

void QuizDatabase::insertQuestionRow(const QuizQuestion& q, qint64 stamp) {
  // changedAt takes the stamp of this write, while createdAt stays the caller's value, so storing
  // an old question again marks it as changed now.
  SqlStatement st(db_, "INSERT OR REPLACE INTO questions (id, bookTitle, chapterTitle, nodeTitle, questionText, options, "
                       "correctAnswer, aiExplanation, collectionId, createdAt, changedAt) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
  st.bind(1, q.id).bind(2, q.bookTitle).bind(3, q.chapterTitle).bind(4, q.nodeTitle).bind(5, q.questionText);
  st.bind(6, optionsText(q.options)).bind(7, q.correctAnswer).bind(8, q.aiExplanation).bind(9, q.collectionId);
  st.bind(10, q.createdAt).bind(11, stamp).run();
  forget("question", q.id);
}

void QuizDatabase::insertQuestion(const QuizQuestion& q) { insertQuestions({q}); }

// One stamp covers all the rows, and the set is written first because the questions refer to it.
// With no questions, just the set is stored.
void QuizDatabase::insertQuestions(const std::vector<QuizQuestion>& questions, const std::optional<AiCollection>& set) {
  sqlite3* db = handle();
  const qint64 stamp = now();
  SqlTransaction tx(db);
  if (set) insertCollectionRow(*set, stamp);
  for (const auto& q : questions) insertQuestionRow(q, stamp);
  tx.commit();
}

std::optional<QuizQuestion> QuizDatabase::getQuestion(const QString& id) {
  auto found = questionsWhere(QStringLiteral("SELECT %1 FROM questions q WHERE q.id = ?"), {id});
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

// The query must hold %1 where the columns go and must name the questions table q. The texts are
// shared within one read and let go at its end.
std::vector<QuizQuestion> QuizDatabase::questionsWhere(const QString& sql, const std::vector<SqlValue>& args) {
  SqlStatement st(handle(), sql.arg(QLatin1String(kQuestionCols)));
  st.bindAll(args);
  std::vector<QuizQuestion> out;
  SharedTexts shared;
  while (st.step()) out.push_back(questionFromRow(st, shared));
  return out;
}

std::vector<QuizQuestion> QuizDatabase::getQuestionsForCollection(const QString& setId) {
  // Questions with the same creation time, as in a batch, fall back to rowid, the order in which
  // they were inserted. Storing one again gives it a new rowid, so it may move behind the others.
  return questionsWhere(QStringLiteral("SELECT %1 FROM questions q WHERE q.collectionId = ? ORDER BY q.createdAt ASC, q.rowid ASC"),
                        {setId});
}

void QuizDatabase::deleteQuestion(const QString& id) { deleteQuestions({id}); }

bool QuizDatabase::deleteQuestions(const std::vector<QString>& ids) {
  if (ids.empty()) return false;
  sqlite3* db = handle();
  const qint64 at = now();
  SqlTransaction tx(db);
  // An id without a row here gets a tombstone too. The return value therefore says that something
  // was written, not that a question existed.
  for (const auto& id : ids) tombstone("question", id, at);
  forChunks(ids, [db](const std::vector<SqlValue>& args, const QString& marks) {
    SqlStatement(db, QStringLiteral("DELETE FROM questions WHERE id IN (%1)").arg(marks)).bindAll(args).run();
  });
  tx.commit();
  return true;
}

bool QuizDatabase::isQuestionDeleted(const QString& id) {
  SqlStatement st(handle(), "SELECT 1 FROM quiz_deletions WHERE id = ? AND kind = 'question'");
  st.bind(1, id);
  return st.step();
}

std::vector<QuizQuestion> QuizDatabase::searchQuestions(const QString& text) {
  // Folded the way SQLite's lower() folds the stored text: ASCII only.
  QString needle = text;
  // Adding 32 turns "A" (65) into "a" (97). "ÉCOLE" becomes "École": the accented letter stays,
  // just as it does in the stored text, so the two sides still compare equal.
  for (QChar& c : needle)
    if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(c.unicode() + 32);
  // instr() compares plain text, so % and _ in the search need no escaping, unlike in
  // getCollectionsForMap().
  return questionsWhere(QStringLiteral("SELECT %1 FROM question_search s JOIN questions q ON q.id = s.id "
                                       "WHERE instr(s.body, ?) > 0"),
                        {needle});
}

std::vector<QuizQuestion> QuizDatabase::getWrongQuestions() {
  // Gives one row per matching record, and the inner join leaves out records whose question is
  // gone.
  return questionsWhere(QStringLiteral("SELECT %1 FROM questions q INNER JOIN user_records r ON q.id = r.questionId "
                                       "WHERE r.isCorrect = 0 AND r.status = 2 ORDER BY r.updatedAt DESC"),
                        {});
}

std::vector<WrongQuestion> QuizDatabase::getWrongQuestionsWithTime() {
  SqlStatement st(handle(), QStringLiteral("SELECT %1, r.updatedAt FROM questions q INNER JOIN user_records r ON "
                                           "q.id = r.questionId WHERE r.isCorrect = 0 AND r.status = 2 "
                                           "ORDER BY r.updatedAt DESC")
                                .arg(QLatin1String(kQuestionCols)));
  std::vector<WrongQuestion> out;
  SharedTexts shared;
  while (st.step()) out.push_back({questionFromRow(st, shared), st.integer(10)});
  return out;
}

std::vector<QuizQuestion> QuizDatabase::getFavoritedQuestions() {
  return questionsWhere(QStringLiteral("SELECT %1 FROM questions q INNER JOIN user_records r ON q.id = r.questionId "
                                       "WHERE r.isFavorited = 1 ORDER BY r.updatedAt DESC"),
                        {});
}

int QuizDatabase::countOf(const char* sql) {
  SqlStatement st(handle(), sql);
  return st.step() ? static_cast<int>(st.integer(0)) : 0;
}

int QuizDatabase::countWrongQuestions() {
  // DISTINCT counts a question once even if several of its records match. The join is needed
  // because deleting a question here does not delete its records, and those must not be counted.
  return countOf("SELECT COUNT(DISTINCT q.id) FROM user_records r JOIN questions q ON q.id = r.questionId "
                 "WHERE r.isCorrect = 0 AND r.status = 2");
}

int QuizDatabase::countFavoritedQuestions() {
  return countOf("SELECT COUNT(DISTINCT q.id) FROM user_records r JOIN questions q ON q.id = r.questionId "
                 "WHERE r.isFavorited = 1");
}

void QuizDatabase::deleteBookTitle(const QString& bookTitle) {
  sqlite3* db = handle();
  const qint64 at = now();
  // Sets and questions are matched by their own book title, so a question is deleted by its own
  // title and not by that of its set. Both lists are read before the rows go.
  const auto sets = idsWhere("ai_collections", QStringLiteral("bookTitle = ?"), {bookTitle});
  const auto questions = idsWhere("questions", QStringLiteral("bookTitle = ?"), {bookTitle});
  SqlTransaction tx(db);
  for (const auto& id : sets) tombstone("collection", id, at);
  for (const auto& id : questions) tombstone("question", id, at);
  SqlStatement(db, "DELETE FROM ai_collections WHERE bookTitle = ?").bind(1, bookTitle).run();
  SqlStatement(db, "DELETE FROM questions WHERE bookTitle = ?").bind(1, bookTitle).run();
  tx.commit();
}

void QuizDatabase::renameBookTitle(const QString& oldTitle, const QString& newTitle) {
  sqlite3* db = handle();
  const qint64 at = now();
  SqlTransaction tx(db);
  // Both statements take the new title, the time and the old title in this order, so one chain of
  // binds serves them. Answer records hold no titles and need no change.
  for (const char* sql : {"UPDATE ai_collections SET bookTitle = ?, changedAt = ? WHERE bookTitle = ?",
                          "UPDATE questions SET bookTitle = ?, changedAt = ? WHERE bookTitle = ?"})
    SqlStatement(db, sql).bind(1, newTitle).bind(2, at).bind(3, oldTitle).run();
  tx.commit();
}

// The new title comes before the old one in the parameters, the reverse of renameBookTitle().
void QuizDatabase::renameNodeTitle(const QString& bookTitle, const QString& newTitle, const QString& oldTitle) {
  sqlite3* db = handle();
  const qint64 at = now();
  // The rows are collected and the statement is closed before the updates start, so the loop does
  // not change a table it is still reading.
  std::vector<std::pair<QString, QString>> sets;
  {
    SqlStatement st(db, "SELECT id, name FROM ai_collections WHERE bookTitle = ? AND nodeTitle = ?");
    st.bind(1, bookTitle).bind(2, oldTitle);
    while (st.step()) sets.emplace_back(st.text(0), st.text(1));
  }
  const QString namedAfter = oldTitle + QStringLiteral(" (");
  SqlTransaction tx(db);
  for (const auto& [id, name] : sets) {
    // Renaming "Atoms" to "Ions" turns "Atoms (quiz)" into "Ions (quiz)", as mid(5) keeps "
    // (quiz)". A set named "Atoms II" does not start with "Atoms (" and keeps its name, though its
    // node title changes.
    const QString renamed = name.startsWith(namedAfter) ? newTitle + name.mid(oldTitle.size()) : name;
    SqlStatement(db, "UPDATE ai_collections SET nodeTitle = ?, name = ?, changedAt = ? WHERE id = ?")
        .bind(1, newTitle).bind(2, renamed).bind(3, at).bind(4, id).run();
  }
  SqlStatement(db, "UPDATE questions SET nodeTitle = ?, changedAt = ? WHERE bookTitle = ? AND nodeTitle = ?")
      .bind(1, newTitle).bind(2, at).bind(3, bookTitle).bind(4, oldTitle).run();
  tx.commit();
}

// ---- Answer records ----

namespace {
// Takes the connection as a parameter, so the bank's own connection and the separate one in
// insertUserRecordsAt() write the same row. updatedAt is stored as given.
void writeRecordRow(sqlite3* db, const QuizRecord& r) {
  SqlStatement st(db, "INSERT OR REPLACE INTO user_records (id, questionId, selectedAnswer, isCorrect, isFavorited, "
                       "status, updatedAt) VALUES (?,?,?,?,?,?,?)");
  st.bind(1, r.id).bind(2, r.questionId);
  if (r.selectedAnswer) st.bind(3, *r.selectedAnswer);
  else st.bindNull(3);
  st.bind(4, qint64(r.isCorrect ? 1 : 0)).bind(5, qint64(r.isFavorited ? 1 : 0)).bind(6, qint64(r.status));
  st.bind(7, r.updatedAt).run();
  // Does the work of forget(), which is tied to db_ and cannot serve another connection.
  SqlStatement(db, "DELETE FROM quiz_deletions WHERE id = ? AND kind = ?").bind(1, r.id).bind(2, QLatin1String("record")).run();
}
}  // namespace

void QuizDatabase::insertRecordRow(const QuizRecord& r) { writeRecordRow(db_, r); }

void QuizDatabase::insertUserRecordsAt(const QString& path, const std::vector<QuizRecord>& records) {
  sqlite3* db = review::openStudyDbFile(path);
  // The transaction lives inside the try block, so it has ended before the connection is closed,
  // on success and on failure alike. The error still reaches the caller.
  try {
    SqlTransaction tx(db);
    for (const auto& r : records) writeRecordRow(db, r);
    tx.commit();
  } catch (...) {
    sqlite3_close_v2(db);
    throw;
  }
  sqlite3_close_v2(db);
}

void QuizDatabase::dropOtherRecords(const QString& questionId, const QString& keptId) {
  // Unlike deleteUserRecord(), this writes no tombstones for the removed rows.
  SqlStatement(handle(), "DELETE FROM user_records WHERE questionId = ? AND id != ?").bind(1, questionId).bind(2, keptId).run();
}

void QuizDatabase::insertUserRecord(const QuizRecord& r) { insertUserRecords({r}); }

void QuizDatabase::insertUserRecords(const std::vector<QuizRecord>& records) {
  // Opens the file before insertRecordRow() uses db_. If an id occurs twice in the list, the later
  // record stays.
  sqlite3* db = handle();
  SqlTransaction tx(db);
  for (const auto& r : records) insertRecordRow(r);
  tx.commit();
}

std::optional<QuizRecord> QuizDatabase::getUserRecord(const QString& questionId) {
  // A question can have several records with different ids, so the latest one is chosen by its
  // time.
  SqlStatement st(handle(), QStringLiteral("SELECT %1 FROM user_records WHERE questionId = ? ORDER BY updatedAt DESC LIMIT 1")
                                .arg(QLatin1String(kRecordCols)));
  st.bind(1, questionId);
  if (!st.step()) return std::nullopt;
  return recordFromRow(st);
}

void QuizDatabase::deleteUserRecord(const QString& questionId) {
  sqlite3* db = handle();
  const qint64 at = now();
  // The parameter is a question's id, but tombstones are kept under the ids of its records, which
  // must be read before the delete.
  const auto ids = idsWhere("user_records", QStringLiteral("questionId = ?"), {questionId});
  SqlTransaction tx(db);
  for (const auto& id : ids) tombstone("record", id, at);
  SqlStatement(db, "DELETE FROM user_records WHERE questionId = ?").bind(1, questionId).run();
  tx.commit();
}

bool QuizDatabase::resetUserRecordsForQuestions(const std::vector<QString>& questionIds) {
  if (questionIds.empty()) return false;
  sqlite3* db = handle();
  const qint64 at = now();
  SqlTransaction tx(db);
  forChunks(questionIds, [db, at](const std::vector<SqlValue>& args, const QString& marks) {
    SqlStatement st(db, QStringLiteral("UPDATE user_records SET selectedAnswer = NULL, isCorrect = 0, status = 0, "
                                       "updatedAt = ? WHERE questionId IN (%1)").arg(marks));
    // The time is parameter 1, so the ids are bound from 2 on. isFavorited is not in the update,
    // which keeps the star, but the new updatedAt moves a starred question to the front of
    // getFavoritedQuestions().
    st.bind(1, at).bindAll(args, 2).run();
  });
  tx.commit();
  return true;
}

// ---- Statistics ----

AnswerStats QuizDatabase::getAnswerStats(qint64 since) {
  // SUM over no rows is NULL, and COALESCE turns that into 0. An answer given exactly at since is
  // counted.
  SqlStatement st(handle(), "SELECT COUNT(*), COALESCE(SUM(isCorrect), 0) FROM user_records WHERE status = 2 AND updatedAt >= ?");
  st.bind(1, since);
  if (!st.step()) return {};
  return {static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1))};
}

std::vector<std::pair<QString, int>> QuizDatabase::getWrongCountByPoint(qint64 since) {
  SqlStatement st(handle(), "SELECT q.bookTitle, q.chapterTitle, q.nodeTitle FROM questions q INNER JOIN user_records r "
                            "ON q.id = r.questionId WHERE r.isCorrect = 0 AND r.status = 2 AND r.updatedAt >= ?");
  st.bind(1, since);
  std::vector<std::pair<QString, int>> out;
  // Maps a key to its index in out, not to a pointer, because out may move its elements as it
  // grows. The rows "Atoms", "Bonds", "Atoms" give Atoms 2 and Bonds 1, in that order.
  QHash<QString, size_t> at;
  while (st.step()) {
    // The node title wins, then the chapter, then the book; a row with none of them is skipped.
    // Equal titles from different books are counted together.
    const QString key = !st.text(2).isEmpty() ? st.text(2) : !st.text(1).isEmpty() ? st.text(1) : st.text(0);
    if (key.isEmpty()) continue;
    auto it = at.constFind(key);
    if (it == at.constEnd()) {
      at.insert(key, out.size());
      out.emplace_back(key, 1);
    } else {
      ++out[*it].second;
    }
  }
  return out;
}

std::optional<qint64> QuizDatabase::getLatestAnswerTime() {
  SqlStatement st(handle(), "SELECT MAX(updatedAt) FROM user_records WHERE status = 2");
  // MAX gives one row even when nothing matches, with NULL in it, so the NULL test is what tells
  // "no answers yet" from a time.
  if (!st.step() || st.isNull(0)) return std::nullopt;
  return st.integer(0);
}

}  // namespace hz::quiz
