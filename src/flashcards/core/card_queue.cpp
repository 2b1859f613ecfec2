// The review plan of the card database: which cards are studied, what is due, and today's
// queue under the daily limit.
#include "flashcards/core/card_database.h"

#include <sqlite3.h>

namespace hz::flashcards {

// Callers compare this text with last_reviewed inside SQL, so the day boundary holds only while
// both are in the same local ISO form.
QString CardDatabase::todayStartText() const { return now().localMidnight().toLocalIso8601(); }

// Returns a condition and its arguments in placeholder order. A card belongs to the node by its
// own book and node titles, by the id of a document with that title, or by the document title
// stored on it. Two matching documents give the arguments book, node, id1, id2, node. The outer
// parentheses let callers append AND without changing what the ORs cover.
std::pair<QString, std::vector<SqlValue>> CardDatabase::nodeCondition(const QString& bookTitle, const QString& nodeTitle) {
  std::vector<QString> docIds;
  try {
    SqlStatement st(handle(), "SELECT id FROM flashcard_docs WHERE title = ?");
    st.bind(1, nodeTitle);
    while (st.step()) docIds.push_back(st.text(0));
  } catch (const CardDbError&) {
    // If the document lookup fails, the match narrows to the card's own titles instead of failing
    // the whole call.
    return {QStringLiteral("(bookTitle = ? AND nodeTitle = ?)"), {bookTitle, nodeTitle}};
  }
  if (docIds.empty())
    return {QStringLiteral("((bookTitle = ? AND nodeTitle = ?) OR doc_title = ?)"), {bookTitle, nodeTitle, nodeTitle}};
  std::vector<SqlValue> args{bookTitle, nodeTitle};
  for (const auto& id : docIds) args.emplace_back(id);
  args.emplace_back(nodeTitle);
  return {QStringLiteral("((bookTitle = ? AND nodeTitle = ?) OR doc_id IN (") + placeholders(docIds.size()) +
              QStringLiteral(") OR doc_title = ?)"),
          args};
}

// A docId takes precedence over the titles; without it both titles are needed, else the result is
// nullopt. The number returned is how many of the target's cards are now in the requested state,
// including those that already were, not how many changed.
std::optional<int> CardDatabase::setInReview(bool state, const QString& docId, const QString& bookTitle,
                                             const QString& nodeTitle) {
  const qint64 v = state ? 1 : 0;
  const QString now = nowText();
  if (!docId.isEmpty()) {
    // Cards already in the state are skipped so that their updated_at stays put; the snapshot
    // merge lets the newer stamp win, and a needless new one would beat real edits from another
    // device.
    SqlStatement(handle(), "UPDATE flashcards SET in_review = ?, updated_at = ? WHERE doc_id = ? AND in_review != ?")
        .bind(1, v).bind(2, now).bind(3, docId).bind(4, v).run();
    return countOf(QStringLiteral("SELECT COUNT(*) FROM flashcards WHERE doc_id = ? AND in_review = ?"), {docId, v});
  }
  if (bookTitle.isEmpty() || nodeTitle.isEmpty()) return std::nullopt;
  auto [cond, args] = nodeCondition(bookTitle, nodeTitle);
  // The order follows the placeholders of the statement: new state, stamp, the node's arguments,
  // then the state again for the last test.
  std::vector<SqlValue> updateArgs{v, now};
  updateArgs.insert(updateArgs.end(), args.begin(), args.end());
  updateArgs.emplace_back(v);
  SqlStatement(handle(), QStringLiteral("UPDATE flashcards SET in_review = ?, updated_at = ? WHERE ") + cond +
                             QStringLiteral(" AND in_review != ?"))
      .bindAll(updateArgs)
      .run();
  args.emplace_back(v);
  return countOf(QStringLiteral("SELECT COUNT(*) FROM flashcards WHERE ") + cond + QStringLiteral(" AND in_review = ?"), args);
}

// An empty title means no filter on that column. Titles are matched only against the card's own
// columns, not through documents as in nodeCondition.
std::vector<RecallItem> CardDatabase::getDueCards(base::Timestamp at, const QString& bookTitle, const QString& nodeTitle,
                                                  bool onlyInReview) {
  QString cond = QStringLiteral("next_review <= ?");
  std::vector<SqlValue> args{at.toLocalIso8601()};
  if (onlyInReview) cond += QStringLiteral(" AND in_review = 1");
  if (!bookTitle.isEmpty()) {
    cond += QStringLiteral(" AND bookTitle = ?");
    args.emplace_back(bookTitle);
  }
  if (!nodeTitle.isEmpty()) {
    cond += QStringLiteral(" AND nodeTitle = ?");
    args.emplace_back(nodeTitle);
  }
  return cardsWhere(cond + QStringLiteral(" ORDER BY next_review ASC"), args);
}

int CardDatabase::getDueCardsCount() {
  return countOf(QStringLiteral("SELECT COUNT(*) FROM flashcards WHERE in_review = 1 AND next_review <= ?"), {nowText()});
}

// Looks at the latest rating only, so a card rated twice today counts once, and one taken out of
// the plan no longer counts.
int CardDatabase::getReviewedTodayCount() {
  return countOf(QStringLiteral("SELECT COUNT(*) FROM flashcards WHERE in_review = 1 AND last_reviewed >= ?"),
                 {todayStartText()});
}

QSet<QString> CardDatabase::reviewedTodayIds() {
  SqlStatement st(handle(), "SELECT id FROM flashcards WHERE in_review = 1 AND last_reviewed >= ?");
  st.bind(1, todayStartText());
  QSet<QString> out;
  while (st.step()) out.insert(st.text(0));
  return out;
}

// The due cards rated today come first and are never capped; the cap applies to the rest.
// Both halves are asked of an index directly, so a large plan costs only what is shown: the
// first along the reviewed index (the unary + keeps the planner off the due index, which
// would visit every due card), the second along the due index up to the cap.
std::vector<RecallItem> CardDatabase::getTodayQueue(std::optional<int> quota) {
  // Both halves share one reading of the clock. The first takes last_reviewed >= today and the
  // second the complement, so no due card is listed twice or lost between them.
  const QString now = nowText();
  const QString today = todayStartText();
  std::vector<RecallItem> queue = cardsWhere(
      QStringLiteral("in_review = 1 AND +next_review <= ? AND last_reviewed >= ? ORDER BY next_review ASC"), {now, today});
  // The early return also keeps a negative quota from reaching LIMIT, which SQLite would read as
  // no limit.
  if (quota && *quota <= 0) return queue;
  // NULL needs its own test: a comparison with NULL is never true, so cards not yet rated would
  // otherwise drop out.
  QString rest = QStringLiteral(
      "in_review = 1 AND next_review <= ? AND (last_reviewed IS NULL OR last_reviewed < ?) ORDER BY next_review ASC");
  std::vector<SqlValue> args{now, today};
  if (quota) {
    rest += QStringLiteral(" LIMIT ?");
    args.emplace_back(qint64(*quota));
  }
  // With a quota of 20, 3 due cards already rated today and 50 others due, the queue holds 23.
  // Each half is sorted by next_review, but the joined list is not.
  for (auto& c : cardsWhere(rest, args)) queue.push_back(std::move(c));
  return queue;
}

// Gives the size of getTodayQueue without loading the cards; the conditions and the quota rule
// must change in both together.
int CardDatabase::getTodayQueueCount(std::optional<int> quota) {
  const QString now = nowText();
  const QString today = todayStartText();
  const int seen = countOf(QStringLiteral("SELECT COUNT(*) FROM flashcards WHERE in_review = 1 AND +next_review <= ? AND "
                                          "last_reviewed >= ?"),
                           {now, today});
  if (quota && *quota <= 0) return seen;
  // The cap has to sit inside the subquery, where it limits the rows being counted; on a plain
  // COUNT(*) it would only limit the single result row. The parenthesis opened here is closed
  // after the optional LIMIT.
  QString rest = QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM flashcards WHERE in_review = 1 AND next_review <= ? "
                                "AND (last_reviewed IS NULL OR last_reviewed < ?)");
  std::vector<SqlValue> args{now, today};
  if (quota) {
    rest += QStringLiteral(" LIMIT ?");
    args.emplace_back(qint64(*quota));
  }
  return seen + countOf(rest + QLatin1Char(')'), args);
}

std::vector<RecallItem> CardDatabase::getUpcomingCards(std::optional<int> limit) {
  // The strict comparison complements the <= of the due queries: a card due exactly now is due,
  // not upcoming.
  QString cond = QStringLiteral("in_review = 1 AND next_review > ? ORDER BY next_review ASC");
  std::vector<SqlValue> args{nowText()};
  if (limit) {
    cond += QStringLiteral(" LIMIT ?");
    args.emplace_back(qint64(*limit));
  }
  return cardsWhere(cond, args);
}

int CardDatabase::getInReviewCardsCount() {
  return countOf(QStringLiteral("SELECT COUNT(*) FROM flashcards WHERE in_review = 1"), {});
}

InReviewStats CardDatabase::getInReviewStats(const QString& bookTitle, const QString& nodeTitle, const QString& docId) {
  QString cond;
  std::vector<SqlValue> args;
  if (!docId.isEmpty()) {
    cond = QStringLiteral("doc_id = ?");
    args = {docId};
  } else if (bookTitle.isEmpty() || nodeTitle.isEmpty()) {
    return {};
  } else {
    std::tie(cond, args) = nodeCondition(bookTitle, nodeTitle);
  }
  // Summing the 0 or 1 in in_review counts the enrolled cards. SUM over no rows is NULL, so
  // COALESCE turns an empty target into 0.
  SqlStatement st(handle(), QStringLiteral("SELECT COUNT(*) AS total, COALESCE(SUM(in_review), 0) AS enrolled FROM "
                                           "flashcards WHERE ") + cond);
  st.bindAll(args);
  if (!st.step()) return {};
  return {static_cast<int>(st.integer(1)), static_cast<int>(st.integer(0))};
}

// Documents with no card in the plan are absent from the map rather than present with 0.
std::map<QString, int> CardDatabase::getDocInReviewCounts() {
  // Read along the document index (a text above '' is neither NULL nor empty); the plan index
  // would need a sort of every card in the plan.
  SqlStatement st(handle(), "SELECT doc_id, COUNT(*) AS n FROM flashcards WHERE +in_review = 1 AND doc_id > '' "
                            "GROUP BY doc_id");
  std::map<QString, int> out;
  while (st.step()) out[st.text(0)] = static_cast<int>(st.integer(1));
  return out;
}

std::map<QString, int> CardDatabase::getNodeInReviewCounts(const QString& subject) {
  std::map<QString, int> out;
  {
    SqlStatement st(handle(), "SELECT nodeTitle, COUNT(*) AS n FROM flashcards WHERE in_review = 1 AND bookTitle = ? "
                              "GROUP BY nodeTitle");
    st.bind(1, subject);
    while (st.step())
      if (const QString t = st.text(0); !t.isEmpty()) out[t] = static_cast<int>(st.integer(1));
  }
  // A failure in this second count leaves the counts gathered so far in place.
  try {
    // Adds cards by the title of their document, on top of any count already under that title. For
    // the subject '闪卡笔记' the category test always holds, so documents of every category are
    // included.
    SqlStatement st(handle(), "SELECT d.title, COUNT(f.id) AS n FROM flashcard_docs d JOIN flashcards f ON f.doc_id = d.id "
                              "WHERE f.in_review = 1 AND (d.category = ? OR ? = '闪卡笔记') GROUP BY d.title");
    st.bind(1, subject).bind(2, subject);
    while (st.step())
      if (const QString t = st.text(0); !t.isEmpty()) out[t] += static_cast<int>(st.integer(1));
  } catch (const CardDbError&) {
  }
  return out;
}

}  // namespace hz::flashcards
