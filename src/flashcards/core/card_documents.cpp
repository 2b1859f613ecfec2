// The document operations of the card database: documents, and the replacement of a
// document's cards that carries review history over by text.
#include "flashcards/core/card_database.h"

#include "base/log.h"
#include "flashcards/core/card_syntax.h"

#include <sqlite3.h>

namespace hz::flashcards {

namespace {

// Reads columns by position, so the order must match kDocSelect. A time that does not parse leaves
// the field at its default.
FlashcardDoc docFromRow(SqlStatement& st) {
  FlashcardDoc d;
  d.id = st.text(0);
  d.title = st.text(1);
  d.category = st.text(2);
  d.content = st.text(3);
  d.cardCount = static_cast<int>(st.integer(4));
  if (auto t = base::Timestamp::parse(st.text(5))) d.createdAt = *t;
  if (auto t = base::Timestamp::parse(st.text(6))) d.updatedAt = *t;
  return d;
}

const char* const kDocSelect = "SELECT id, title, category, content, card_count, created_at, updated_at FROM flashcard_docs";

}  // namespace

// The whole row is replaced, so every column has to be bound here. The change stamp is the current
// time, whatever doc.updatedAt holds; the document's cards are not touched.
void CardDatabase::saveDoc(const FlashcardDoc& doc) {
  SqlStatement st(handle(), "INSERT OR REPLACE INTO flashcard_docs (id, title, category, content, card_count, "
                            "created_at, updated_at) VALUES (?,?,?,?,?,?,?)");
  st.bind(1, doc.id).bind(2, doc.title).bind(3, doc.category).bind(4, doc.content).bind(5, qint64(doc.cardCount));
  st.bind(6, doc.createdAt.toLocalIso8601()).bind(7, nowText()).run();
}

std::vector<FlashcardDoc> CardDatabase::getAllDocs(const QString& category) {
  const bool filtered = !category.isEmpty() && category != kAllCategories;
  SqlStatement st(handle(), QByteArray(kDocSelect)
                                .append(filtered ? " WHERE category = ?" : "")
                                .append(" ORDER BY updated_at DESC")
                                .constData());
  if (filtered) st.bind(1, category);
  std::vector<FlashcardDoc> out;
  while (st.step()) out.push_back(docFromRow(st));
  return out;
}

std::optional<FlashcardDoc> CardDatabase::getDocById(const QString& id) {
  SqlStatement st(handle(), QByteArray(kDocSelect).append(" WHERE id = ? LIMIT 1").constData());
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return docFromRow(st);
}

// The card ids are collected first, since they can't be looked up once the rows are gone.
// Tombstones and deletions share one transaction and one time, so a merge sees the document and
// its cards deleted together.
void CardDatabase::deleteDoc(const QString& id) {
  sqlite3* db = handle();
  std::vector<QString> cardIds;
  {
    SqlStatement st(db, "SELECT id FROM flashcards WHERE doc_id = ?");
    st.bind(1, id);
    while (st.step()) cardIds.push_back(st.text(0));
  }
  const QString now = nowText();
  SqlTransaction tx(db);
  recordDeletion(id, QStringLiteral("doc"), now);
  for (const auto& c : cardIds) recordDeletion(c, QStringLiteral("card"), now);
  SqlStatement(db, "DELETE FROM flashcard_docs WHERE id = ?").bind(1, id).run();
  SqlStatement(db, "DELETE FROM flashcards WHERE doc_id = ?").bind(1, id).run();
  tx.commit();
}

QStringList CardDatabase::getAllCategories() {
  SqlStatement st(handle(), "SELECT DISTINCT category FROM flashcard_docs ORDER BY category ASC");
  QStringList out;
  while (st.step())
    if (const QString c = st.text(0); !c.isEmpty()) out.push_back(c);
  // The default category is offered even when no document uses it, and then stands last, outside
  // the alphabetical order.
  if (!out.contains(kUncategorised)) out.push_back(kUncategorised);
  return out;
}

std::vector<RecallItem> CardDatabase::getCardsByDocId(const QString& docId) {
  return cardsWhere(QStringLiteral("doc_id = ? ORDER BY next_review ASC"), {docId});
}

void CardDatabase::setDocCardCount(const QString& docId, int count) {
  SqlStatement(handle(), "UPDATE flashcard_docs SET card_count = ? WHERE id = ?").bind(1, qint64(count)).bind(2, docId).run();
}

// Deletes all rows of the document and inserts the given cards anew, so whatever must survive is
// read beforehand. Review history is matched by question and answer text rather than by id, so a
// card whose id changed keeps its schedule.
void CardDatabase::syncDocCards(const QString& docId, const std::vector<RecallItem>& cards) {
  sqlite3* db = handle();
  const std::vector<RecallItem> stored = getCardsByDocId(docId);
  // The pointers lead into `stored`, which must stay unchanged while they are used. Of two stored
  // cards with the same text the later one wins, which is the one due later, as the list is
  // ordered by next review.
  QHash<QString, const RecallItem*> byText;
  for (const auto& c : stored) byText.insert(c.question + u":::" + c.answer, &c);
  struct RowInfo {
    SqlValue lastReviewed;
    SqlValue updatedAt;
  };
  QHash<QString, RowInfo> rows;
  {
    SqlStatement st(db, "SELECT id, last_reviewed, updated_at FROM flashcards WHERE doc_id = ?");
    st.bind(1, docId);
    while (st.step()) rows.insert(st.text(0), {st.value(1), st.value(2)});
  }
  // Decides whether cards without history start in review: yes if any stored card is in review, or
  // if the document had no cards and is not kMedicalEnglishDocId.
  bool freshState = false;
  if (stored.empty()) freshState = docId != kMedicalEnglishDocId;
  else
    for (const auto& c : stored) freshState = freshState || c.inReview;

  std::vector<QString> newIds;
  QSet<QString> newIdSet;
  for (const auto& c : cards) {
    newIds.push_back(c.id);
    newIdSet.insert(c.id);
  }
  const QSet<QString> tombstoned = deletedCardIds(newIds);
  const QString now = nowText();

  SqlTransaction tx(db);
  SqlStatement(db, "DELETE FROM flashcards WHERE doc_id = ?").bind(1, docId).run();
  // A card that lives on under a new id still leaves a tombstone for its old one.
  for (const auto& c : stored)
    if (!newIdSet.contains(c.id)) recordDeletion(c.id, QStringLiteral("card"), now);
  for (const auto& card : cards) {
    const RecallItem* twin = byText.value(card.question + u":::" + card.answer, nullptr);
    // Tried with the sides swapped, so a card turned round from "A / B" to "B / A" inherits the
    // schedule too.
    if (!twin) twin = byText.value(card.answer + u":::" + card.question, nullptr);
    RecallItem row = card;
    SqlValue stamp;
    SqlValue lastReviewed;
    if (twin) {
      // Only the review state comes from the twin; id, type and text are those of the new card.
      row = card.copyWith({.inReview = twin->inReview,
                           .repetitions = twin->repetitions,
                           .interval = twin->interval,
                           .easinessFactor = twin->easinessFactor,
                           .nextReview = twin->nextReview});
      const RowInfo info = rows.value(twin->id);
      // With the same id and type the old stamp stays, so saving again without changes doesn't
      // make the card look newer in a merge. Otherwise it counts as changed now.
      stamp = twin->id == card.id && twin->cardType == card.cardType ? info.updatedAt : SqlValue(now);
      lastReviewed = info.lastReviewed;
    } else {
      row.inReview = freshState;
      // An empty stamp sorts before any time, so a new card doesn't outrank a dated row. A card
      // that returns after deletion is stamped now instead, to be dated after its tombstone.
      stamp = tombstoned.contains(card.id) ? SqlValue(now) : SqlValue(QString());
    }
    if (tombstoned.contains(card.id))
      SqlStatement(db, "DELETE FROM flashcard_deletions WHERE id = ? AND kind = 'card'").bind(1, card.id).run();
    insertCardRow(row, stamp, lastReviewed);
  }
  tx.commit();
}

void CardDatabase::recalibrateDocCardsIfNeeded() {
  // An exception ends the whole pass; documents already handled keep their new cards.
  try {
    for (const FlashcardDoc& doc : getAllDocs()) {
      // Documents without a two-way sign are skipped before the costly parse.
      if (!doc.content.contains(u"<=>") && !doc.content.contains(u"<->") && !doc.content.contains(u"<>")) continue;
      const auto cards = parseDocument(doc.content, doc.category, doc.id, doc.title, now());
      if (doc.cardCount == static_cast<int>(cards.size())) continue;
      // The count is written last: if this stops in between, it still differs and the next call
      // tries the document again.
      syncDocCards(doc.id, cards);
      setDocCardCount(doc.id, static_cast<int>(cards.size()));
    }
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[FlashcardDb] recalibrate stopped: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace hz::flashcards
