/*
 * Stores flashcards in an SQLite file chosen by account scope, along with a table of documents and
 * one of deletions. file_ opens the file and is given the callbacks that create, upgrade and index
 * it; the methods get the connection through handle(). Cards are read by column position, so
 * cardColumns() and cardFromRow() have to agree. Deleting a note's cards leaves a deletion record
 * for each, and inserting a card again removes its record. updated_at marks the changes that count
 * as edits, so not every write sets it.
 */
#include "flashcards/core/card_database.h"

#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "review/core/study_db_file.h"

#include <QDir>

#include <sqlite3.h>

namespace hz::flashcards {

namespace {

// The table as a new file gets it. A column added here also needs a step in upgrade(), or older
// files will lack it.
const char* const kCreateCards =
    "CREATE TABLE flashcards (id TEXT PRIMARY KEY, source_chunk_id TEXT, bookTitle TEXT, nodeTitle TEXT, "
    "path_context TEXT, card_type TEXT, doc_id TEXT, doc_title TEXT, question TEXT NOT NULL, answer TEXT NOT NULL, "
    "repetitions INTEGER NOT NULL, interval INTEGER NOT NULL, easiness_factor REAL NOT NULL, "
    "next_review TEXT NOT NULL, in_review INTEGER NOT NULL DEFAULT 0, last_reviewed TEXT, updated_at TEXT)";
// Run for new files and by an upgrade step. The key is the pair of id and kind, so a card and
// something of another kind may share an id.
const char* const kCreateDeletions =
    "CREATE TABLE IF NOT EXISTS flashcard_deletions (id TEXT NOT NULL, kind TEXT NOT NULL, deleted_at TEXT NOT NULL, "
    "PRIMARY KEY (id, kind))";
// Shared by createSchema() and upgrade(), so that new and upgraded files get the same document
// table.
const char* const kDocColumns =
    "(id TEXT PRIMARY KEY, title TEXT NOT NULL, category TEXT NOT NULL, content TEXT NOT NULL, "
    "card_count INTEGER NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)";

// Accepts ASCII digits alone; QChar::isDigit() would also take the digits of other scripts. The
// index must lie inside the string.
bool isDigitAt(const QString& s, qsizetype i) { return s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); }

// Already in the stored form: "YYYY-MM-DDTHH:MM:SS.mmm" with three more digits when not zero.
bool isCanonicalTime(const QString& s) {
  // 23 characters is the form with milliseconds, 26 the one with microseconds.
  if (s.size() != 23 && s.size() != 26) return false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    // Gives the character expected at each position, with '0' meaning any digit. In
    // 2024-05-01T08:30:00.120 the dashes are at 4 and 7, the T at 10, the colons at 13 and 16 and
    // the point at 19.
    const char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : i == 19 ? '.' : '0';
    if (want == '0' ? !isDigitAt(s, i) : s[i] != QLatin1Char(want)) return false;
  }
  // A long form ending in 000 has a shorter spelling, so .120000 is refused here and gets
  // rewritten, while .120001 stays.
  return s.size() == 23 || s.right(3) != QLatin1String("000");
}

}  // namespace

// Text already in the stored form is returned without parsing; anything else is parsed and written
// as local time, and nullopt means it could not be read. One fixed form matters because times are
// TEXT columns: their text order, which the indexes use, is then their time order.
std::optional<QString> normalisedTime(const QString& text) {
  if (isCanonicalTime(text)) return text;
  const auto t = base::Timestamp::parse(text);
  if (!t) return std::nullopt;
  return t->toLocalIso8601();
}

// The callbacks capture this and work on db_ directly, so the connection must be in db_ before
// file_ runs them.
CardDatabase::CardDatabase(accounts::AccountScopedDb& scope, Clock clock, QString fileName)
    : clock_(std::move(clock)),
      file_(scope, std::move(fileName),
            {kSchemaVersion, [this] { createSchema(); }, [this](int from) { upgrade(from); }, [this] { createIndexes(); }}, db_) {}

CardDatabase::~CardDatabase() = default;

// Uses the clock handed in when there is one, so the times written through this object can be
// controlled from outside.
base::Timestamp CardDatabase::now() const { return clock_ ? clock_() : base::Timestamp::now(); }
QString CardDatabase::nowText() const { return now().toLocalIso8601(); }

QString CardDatabase::pathFor(const QString& scope) const { return file_.pathFor(scope); }

void CardDatabase::close() { file_.close(); }

// handle() comes first so that the file is open before its path is asked for.
QString CardDatabase::openFile() {
  handle();
  return file_.openPath();
}

sqlite3* CardDatabase::handle() { return file_.get(); }

void CardDatabase::createSchema() {
  execSql(db_, kCreateCards);
  execSql(db_, kCreateDeletions);
  execSql(db_, (QByteArray("CREATE TABLE flashcard_docs ") + kDocColumns));
}

// The steps add up: a file at version 3 skips the first two and runs those for 4, 5 and 6. Their
// order matters, as the enrolment in step 5 reads doc_id, which step 4 adds.
void CardDatabase::upgrade(int from) {
  auto add = [this](const char* column) {
    execSql(db_, (QByteArray("ALTER TABLE flashcards ADD COLUMN ") + column));
  };
  if (from < 2) {
    add("bookTitle TEXT");
    add("nodeTitle TEXT");
  }
  if (from < 3) add("path_context TEXT");
  if (from < 4) {
    add("card_type TEXT");
    add("doc_id TEXT");
    add("doc_title TEXT");
    execSql(db_, (QByteArray("CREATE TABLE IF NOT EXISTS flashcard_docs ") + kDocColumns));
  }
  if (from < 5) {
    // SQLite accepts a new NOT NULL column only with a default that is not null; existing rows
    // start as 0, and the update below then enrols some of them.
    add("in_review INTEGER NOT NULL DEFAULT 0");
    add("last_reviewed TEXT");
    // Cards already being studied join the plan: document cards (not the shipped deck) and
    // every card with history.
    SqlStatement enrol(db_, "UPDATE flashcards SET in_review = 1 WHERE (doc_id IS NOT NULL AND doc_id != '' AND "
                            "doc_id NOT IN (?)) OR repetitions > 0 OR interval > 0");
    // A card without a document, with 0 repetitions and interval 0, stays out; with interval 3 it
    // joins. A card of the excluded document also joins once it has history.
    enrol.bind(1, kMedicalEnglishDocId).run();
  }
  if (from < 6) {
    add("updated_at TEXT");
    execSql(db_, kCreateDeletions);
  }
}

// Kept apart from the tables because the indexes use columns that older files gain only in
// upgrade(), so it has to run after that. Running it again does no harm.
void CardDatabase::createIndexes() {
  execSql(db_,
          "CREATE INDEX IF NOT EXISTS flashcards_due ON flashcards(in_review, next_review);"
          "CREATE INDEX IF NOT EXISTS flashcards_reviewed ON flashcards(in_review, last_reviewed);"
          "CREATE INDEX IF NOT EXISTS flashcards_doc ON flashcards(doc_id, in_review);"
          "CREATE INDEX IF NOT EXISTS flashcards_node ON flashcards(bookTitle, nodeTitle);");
}

// The order is a contract with cardFromRow(), which reads by offset: a new column goes at the same
// place in both. last_reviewed and updated_at are not read into a RecallItem.
const char* CardDatabase::cardColumns() {
  return "id, source_chunk_id, bookTitle, nodeTitle, path_context, card_type, doc_id, doc_title, question, answer, "
         "repetitions, interval, easiness_factor, next_review, in_review";
}

// f is the position of the card's first column, so a query may select other columns ahead of the
// card's.
RecallItem CardDatabase::cardFromRow(SqlStatement& st, int f) {
  RecallItem c;
  c.id = st.text(f);
  c.sourceChunkId = st.text(f + 1);
  c.bookTitle = st.text(f + 2);
  c.nodeTitle = st.text(f + 3);
  c.pathContext = st.text(f + 4);
  // Rows from before this column existed hold null here and count as basic cards.
  c.cardType = st.isNull(f + 5) ? QStringLiteral("basic") : st.text(f + 5);
  c.docId = st.text(f + 6);
  c.docTitle = st.text(f + 7);
  c.question = st.text(f + 8);
  c.answer = st.text(f + 9);
  c.repetitions = static_cast<int>(st.integer(f + 10));
  c.interval = static_cast<int>(st.integer(f + 11));
  c.easinessFactor = st.isNull(f + 12) ? 2.5 : st.real(f + 12);
  // A null or unreadable time leaves nextReview at the value a new RecallItem has.
  if (!st.isNull(f + 13))
    if (auto t = base::Timestamp::parse(st.text(f + 13))) c.nextReview = *t;
  c.inReview = !st.isNull(f + 14) && st.real(f + 14) == 1.0;
  return c;
}

// Replaces the whole row when the id exists, so all 17 columns are given; one left out would fall
// back to its default. The stamp and the last review time come separately because they are not
// taken from the card. It writes through db_, so the caller must have opened the file.
void CardDatabase::insertCardRow(const RecallItem& c, const SqlValue& stamp, const SqlValue& lastReviewed) {
  SqlStatement st(db_,
                  "INSERT OR REPLACE INTO flashcards (id, source_chunk_id, bookTitle, nodeTitle, path_context, card_type, "
                  "doc_id, doc_title, question, answer, repetitions, interval, easiness_factor, next_review, in_review, "
                  "last_reviewed, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  st.bind(1, c.id).bind(2, c.sourceChunkId).bind(3, c.bookTitle).bind(4, c.nodeTitle).bind(5, c.pathContext);
  st.bind(6, c.cardType).bind(7, c.docId).bind(8, c.docTitle).bind(9, c.question).bind(10, c.answer);
  st.bind(11, qint64(c.repetitions)).bind(12, qint64(c.interval)).bindValue(13, c.easinessFactor);
  st.bind(14, c.nextReview.toLocalIso8601()).bind(15, qint64(c.inReview ? 1 : 0));
  st.bindValue(16, lastReviewed).bindValue(17, stamp);
  st.run();
}

// Recording the same id and kind again just moves the time. It uses db_, so it joins the
// transaction the caller has open there.
void CardDatabase::recordDeletion(const QString& id, const QString& kind, const QString& at) {
  SqlStatement st(db_, "INSERT OR REPLACE INTO flashcard_deletions (id, kind, deleted_at) VALUES (?,?,?)");
  st.bind(1, id).bind(2, kind).bind(3, at).run();
}

QSet<QString> CardDatabase::deletedCardIds(const std::vector<QString>& ids) {
  QSet<QString> out;
  sqlite3* db = handle();
  // SQLite limits the bound parameters of a statement, so ids are asked for in blocks: 1200 ids
  // make queries of 500, 500 and 200.
  for (size_t from = 0; from < ids.size(); from += 500) {
    const size_t n = std::min<size_t>(500, ids.size() - from);
    SqlStatement st(db, QStringLiteral("SELECT id FROM flashcard_deletions WHERE kind = 'card' AND id IN (") +
                            placeholders(n) + QLatin1Char(')'));
    for (size_t i = 0; i < n; ++i) st.bind(static_cast<int>(i + 1), ids[from + i]);
    while (st.step()) out.insert(st.text(0));
  }
  return out;
}

// Adds new cards and refreshes known ones. A known card keeps its repetitions, interval, easiness
// factor and next review, so importing again does not reset progress. False means the list was
// empty.
bool CardDatabase::insertCards(const std::vector<RecallItem>& cards, bool addToReview) {
  if (cards.empty()) return false;
  sqlite3* db = handle();
  struct Stored {
    QString question, answer, path;
    bool inReview;
  };
  QHash<QString, Stored> stored;
  std::vector<QString> ids;
  ids.reserve(cards.size());
  for (const auto& c : cards) ids.push_back(c.id);
  for (size_t from = 0; from < ids.size(); from += 500) {
    const size_t n = std::min<size_t>(500, ids.size() - from);
    SqlStatement st(db, QStringLiteral("SELECT id, question, answer, path_context, in_review FROM flashcards WHERE id IN (") +
                            placeholders(n) + QLatin1Char(')'));
    for (size_t i = 0; i < n; ++i) st.bind(static_cast<int>(i + 1), ids[from + i]);
    while (st.step()) stored.insert(st.text(0), {st.text(1), st.text(2), st.text(3), st.integer(4) == 1});
  }
  // Read before the loop, as a card found here was deleted earlier and its insertion counts as a
  // revival.
  const QSet<QString> tombstoned = deletedCardIds(ids);
  const QString now = nowText();
  SqlTransaction tx(db);
  for (const auto& card : cards) {
    auto it = stored.constFind(card.id);
    if (it == stored.constEnd()) {
      RecallItem c = card;
      if (addToReview) c.inReview = true;
      const bool revived = tombstoned.contains(card.id);
      // The record has to go in the same transaction as the insert, or the card would exist and be
      // listed as deleted at once.
      if (revived) SqlStatement(db, "DELETE FROM flashcard_deletions WHERE id = ? AND kind = 'card'").bind(1, card.id).run();
      // A plain new card is stored without an update time; one that is revived or put into review
      // is stamped as a change.
      insertCardRow(c, (addToReview || revived) ? SqlValue(now) : SqlValue(QString()));
      // Noted so that a second card with the same id in this list takes the update path instead of
      // replacing the row.
      stored.insert(card.id, {card.question, card.answer, card.pathContext, c.inReview});
      continue;
    }
    const bool changed = it->question != card.question || it->answer != card.answer || it->path != card.pathContext;
    // Changed titles or document fields are written but do not stamp. With the same text and
    // addToReview set, a card outside the review is stamped, one already in it is not.
    const bool stamp = changed || (addToReview && !it->inReview);
    SqlStatement st(db, QStringLiteral("UPDATE flashcards SET source_chunk_id = ?, bookTitle = ?, nodeTitle = ?, "
                                       "path_context = ?, card_type = ?, doc_id = ?, doc_title = ?, question = ?, answer = ?") +
                            (addToReview ? QStringLiteral(", in_review = 1") : QString()) +
                            (stamp ? QStringLiteral(", updated_at = ?") : QString()) + QStringLiteral(" WHERE id = ?"));
    st.bind(1, card.sourceChunkId).bind(2, card.bookTitle).bind(3, card.nodeTitle).bind(4, card.pathContext);
    st.bind(5, card.cardType).bind(6, card.docId).bind(7, card.docTitle).bind(8, card.question).bind(9, card.answer);
    // The nine fixed values take 1 to 9. With a stamp the time is 10 and the id 11; without it the
    // id is 10.
    int i = 10;
    if (stamp) st.bind(i++, now);
    st.bind(i, card.id).run();
  }
  tx.commit();
  return true;
}

namespace {
// Writes the scheduling fields and leaves text and in_review alone; the review time and the update
// time are the same moment. An unknown id changes no row.
void writeCardState(sqlite3* db, const RecallItem& card, const QString& now) {
  SqlStatement st(db, "UPDATE flashcards SET repetitions = ?, interval = ?, easiness_factor = ?, next_review = ?, "
                      "last_reviewed = ?, updated_at = ? WHERE id = ?");
  st.bind(1, qint64(card.repetitions)).bind(2, qint64(card.interval)).bindValue(3, card.easinessFactor);
  st.bind(4, card.nextReview.toLocalIso8601()).bind(5, now).bind(6, now).bind(7, card.id).run();
}
}  // namespace

void CardDatabase::updateCardState(const RecallItem& card) { writeCardState(handle(), card, nowText()); }

// Works on a connection of its own, with the path and time given by the caller, and touches
// neither db_ nor the clock. The connection is closed on both ways out, and an error is passed on
// after that.
void CardDatabase::updateCardStateAt(const QString& path, const RecallItem& card, const QString& now) {
  sqlite3* db = review::openStudyDbFile(path);
  try {
    writeCardState(db, card, now);
  } catch (...) {
    sqlite3_close_v2(db);
    throw;
  }
  sqlite3_close_v2(db);
}

void CardDatabase::deleteMapCards(const QString& bookTitle, const QString& nodeTitle) {
  sqlite3* db = handle();
  // Limits the deletion to cards without a document; both statements use this same text, so the
  // cards recorded are chosen by the same rule as those removed.
  const char* cond = " WHERE bookTitle = ? AND nodeTitle = ? AND (doc_id IS NULL OR doc_id = '')";
  std::vector<QString> ids;
  {
    SqlStatement st(db, QByteArray("SELECT id FROM flashcards").append(cond).constData());
    st.bind(1, bookTitle).bind(2, nodeTitle);
    while (st.step()) ids.push_back(st.text(0));
  }
  const QString now = nowText();
  SqlTransaction tx(db);
  // The ids were collected beforehand because the rows are gone after the delete; records and
  // delete are committed together.
  for (const auto& id : ids) recordDeletion(id, QStringLiteral("card"), now);
  SqlStatement(db, QByteArray("DELETE FROM flashcards").append(cond).constData()).bind(1, bookTitle).bind(2, nodeTitle).run();
  tx.commit();
}

// The new title comes before the old one in the parameters. Unlike deleteMapCards(), this also
// reaches cards that belong to a document.
void CardDatabase::renameNodeTitle(const QString& bookTitle, const QString& newNodeTitle, const QString& oldNodeTitle) {
  sqlite3* db = handle();
  SqlStatement st(db, "UPDATE flashcards SET nodeTitle = ?, updated_at = ? WHERE bookTitle = ? AND nodeTitle = ?");
  st.bind(1, newNodeTitle).bind(2, nowText()).bind(3, bookTitle).bind(4, oldNodeTitle).run();
}

std::vector<RecallItem> CardDatabase::getCardsByIds(const std::vector<QString>& ids) {
  if (ids.empty()) return {};
  sqlite3* db = handle();
  QHash<QString, RecallItem> found;
  for (size_t from = 0; from < ids.size(); from += 500) {
    const size_t n = std::min<size_t>(500, ids.size() - from);
    SqlStatement st(db, QStringLiteral("SELECT ") + QLatin1String(cardColumns()) +
                            QStringLiteral(" FROM flashcards WHERE id IN (") + placeholders(n) + QLatin1Char(')'));
    for (size_t i = 0; i < n; ++i) st.bind(static_cast<int>(i + 1), ids[from + i]);
    while (st.step()) {
      RecallItem c = cardFromRow(st);
      found.insert(c.id, std::move(c));
    }
  }
  std::vector<RecallItem> out;
  // Follows the order of the request, since SQL returns rows in its own. Unknown ids are left out
  // and repeated ones repeat: asking for b, a, b when only b exists gives b twice.
  for (const auto& id : ids)
    if (auto it = found.constFind(id); it != found.constEnd()) out.push_back(*it);
  return out;
}

int CardDatabase::countOf(const QString& sql, const std::vector<SqlValue>& args) {
  SqlStatement st(handle(), sql);
  st.bindAll(args);
  return st.step() ? static_cast<int>(st.integer(0)) : 0;
}

int CardDatabase::getTotalCardsCount() { return countOf(QStringLiteral("SELECT COUNT(*) FROM flashcards"), {}); }

// The condition is put into the statement as it stands and its question marks are filled from args
// in order; it may go on with ORDER BY or LIMIT.
std::vector<RecallItem> CardDatabase::cardsWhere(const QString& condition, const std::vector<SqlValue>& args) {
  SqlStatement st(handle(), QStringLiteral("SELECT ") + QLatin1String(cardColumns()) +
                                QStringLiteral(" FROM flashcards WHERE ") + condition);
  st.bindAll(args);
  std::vector<RecallItem> out;
  while (st.step()) out.push_back(cardFromRow(st));
  return out;
}

// Selects every column, so the rows also carry the review and update times that a RecallItem
// lacks. Cards come in rowid order, and one written again by INSERT OR REPLACE gets a new rowid.
base::Json CardDatabase::noteCardRows(const QString& bookTitle, const QString& nodeTitle) {
  SqlStatement st(handle(), "SELECT * FROM flashcards WHERE bookTitle = ? AND nodeTitle = ? ORDER BY rowid");
  st.bind(1, bookTitle).bind(2, nodeTitle);
  base::Json rows = base::Json::array();
  while (st.step()) {
    base::Json row = rowObject(st);
    // The note's card-list merge reads the factor under this key.
    if (row.contains("easiness_factor")) row["easeFactor"] = row["easiness_factor"];
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace hz::flashcards
