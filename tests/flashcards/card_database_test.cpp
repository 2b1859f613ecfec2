/*
 * Drives the card database through its own calls and then reads single columns back to see what
 * really reached the file. The fixture's clock supplies the time of each write, so the tests move
 * it forward before a write and can tell from updated_at which write touched a row. The first
 * tests cover single cards, the next build files of schema versions 1 to 5 and open them for
 * upgrading, and the last save documents whose parsed lines become cards. Stamps and tombstones
 * run through them all: a row is stamped only for a real change, and a removed card leaves its id
 * behind.
 */
#include "base/json.h"
#include "flashcards/card_db_fixture.h"
#include "flashcards/core/card_syntax.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace hz;
using namespace hz::flashcards;
using test::at;

namespace {

// GoogleTest makes a new object for each test, so each one starts with its own fixture and
// database.
class CardDb : public ::testing::Test, public test::CardDbFixture {};

TEST_F(CardDb, InsertingKeepsTheReviewStateAndStampsOnlyRealChanges) {
  RecallItem c = mapCard(QStringLiteral("c1"));
  ASSERT_TRUE(db->insertCards({c}));
  EXPECT_EQ(column(QStringLiteral("c1"), "updated_at").toString(), QString());  // a brand-new card loses to the cloud

  // Only the named fields change in the copy; c itself stays unrated and is inserted again below.
  RecallItem rated = c.copyWith({.repetitions = 2, .interval = 6, .easinessFactor = 2.6, .nextReview = at(7, 9)});
  clock = at(1, 10);
  db->updateCardState(rated);
  EXPECT_EQ(column(QStringLiteral("c1"), "last_reviewed").toString(), at(1, 10).toLocalIso8601());
  EXPECT_EQ(column(QStringLiteral("c1"), "updated_at").toString(), at(1, 10).toLocalIso8601());
  EXPECT_EQ(column(QStringLiteral("c1"), "in_review").toInt(), 0);

  struct Step {
    RecallItem card;
    bool addToReview;
    QString wantStamp;
    int wantInReview;
  };
  // Covers a card whose path is null, which must not look like a change of text against the stored
  // row.
  RecallItem pathNull = c;
  pathNull.pathContext.clear();
  RecallItem edited = c;
  edited.answer = QStringLiteral("changed");
  const std::vector<Step> steps = {
      {c, false, at(1, 10).toLocalIso8601(), 0},         // same texts: nothing stamped
      {pathNull, false, at(1, 10).toLocalIso8601(), 0},  // empty path equals a NULL one
      {c, true, at(1, 13).toLocalIso8601(), 1},          // joins the plan: stamped
      {c, true, at(1, 13).toLocalIso8601(), 1},          // already in the plan: not again
      {edited, false, at(1, 15).toLocalIso8601(), 1},    // changed text: stamped, plan kept
  };
  // The steps run at 11, 12, 13, 14 and 15 o'clock, so a stamp names the step that set it: 13 is
  // the joining of the plan, 15 the changed answer. The number in a failure message is one hour
  // later, as the counter has already moved on.
  int hour = 11;
  for (const auto& s : steps) {
    clock = at(1, hour++);
    db->insertCards({s.card}, s.addToReview);
    EXPECT_EQ(column(QStringLiteral("c1"), "updated_at").toString(), s.wantStamp) << hour;
    EXPECT_EQ(column(QStringLiteral("c1"), "in_review").toInt(), s.wantInReview) << hour;
  }
  const auto stored = db->getCardsByIds({QStringLiteral("c1")});
  // Each insert above carried the unrated card, yet the rating of 10 o'clock is still there:
  // inserting over an existing id updates the texts and leaves the review state alone.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].repetitions, 2);
  EXPECT_EQ(stored[0].interval, 6);
  EXPECT_DOUBLE_EQ(stored[0].easinessFactor, 2.6);
  EXPECT_EQ(stored[0].nextReview, at(7, 9));
  EXPECT_EQ(stored[0].answer, QStringLiteral("changed"));
  EXPECT_FALSE(db->insertCards({}));
}

TEST_F(CardDb, ARevivedCardLosesItsTombstoneAndIsStamped) {
  db->insertCards({mapCard(QStringLiteral("c1")), mapCard(QStringLiteral("doc"))});
  // Both cards have the same book and note titles; only the document id now tells them apart, and
  // it keeps this one out of the deletion.
  exec(QStringLiteral("UPDATE flashcards SET doc_id = 'd1' WHERE id = 'doc'"));
  clock = at(1, 10);
  db->deleteMapCards(QStringLiteral("内科"), QStringLiteral("心衰"));
  EXPECT_EQ(db->getTotalCardsCount(), 1);  // the document card of the same titles stays
  EXPECT_EQ(db->deletedCardIds({QStringLiteral("c1"), QStringLiteral("doc")}), QSet<QString>{QStringLiteral("c1")});
  clock = at(1, 11);
  db->insertCards({mapCard(QStringLiteral("c1"))});
  EXPECT_TRUE(db->deletedCardIds({QStringLiteral("c1")}).isEmpty());
  // Unlike a brand-new card, which has no stamp, a revived one is stamped: deleted at 10, back at
  // 11.
  EXPECT_EQ(column(QStringLiteral("c1"), "updated_at").toString(), at(1, 11).toLocalIso8601());
}

TEST_F(CardDb, RowsReadBackWithTheirDefaults) {
  db->insertCards({mapCard(QStringLiteral("a")), mapCard(QStringLiteral("b"))});
  // Written with plain SQL to get values into the row that a card object would not normally give
  // it.
  exec(QStringLiteral("UPDATE flashcards SET in_review = 2, card_type = NULL, easiness_factor = 2.5, next_review = "
                      "'soon', source_chunk_id = NULL WHERE id = 'a'"));
  exec(QStringLiteral("UPDATE flashcards SET in_review = 1, repetitions = 3.9 WHERE id = 'b'"));
  // Taken before the read, so a due time that falls back to the present cannot be earlier.
  const base::Timestamp before = base::Timestamp::now();
  const auto cards = db->getCardsByIds({QStringLiteral("b"), QStringLiteral("missing"), QStringLiteral("a"), QStringLiteral("b")});
  ASSERT_EQ(cards.size(), 3u);  // input order, a repeated id twice, a missing one skipped
  EXPECT_EQ(cards[0].id, QStringLiteral("b"));
  EXPECT_TRUE(cards[0].inReview);
  // SQLite keeps 3.9 as a real number even in an integer column, and reading it as a whole number
  // cuts it to 3.
  EXPECT_EQ(cards[0].repetitions, 3);
  EXPECT_EQ(cards[1].id, QStringLiteral("a"));
  // Only the value 1 means that a card is in the plan; the 2 written above reads as not in it.
  EXPECT_FALSE(cards[1].inReview);
  EXPECT_EQ(cards[1].cardType, QStringLiteral("basic"));
  EXPECT_GE(cards[1].nextReview, before);  // unreadable due time: due now
  EXPECT_EQ(cards[2].id, QStringLiteral("b"));
}

TEST_F(CardDb, RenamingANoteMovesItsCards) {
  // Both cards belong to a note of the same title but to different books, so the rename must look
  // at the book as well.
  db->insertCards({mapCard(QStringLiteral("a")), mapCard(QStringLiteral("b"), QStringLiteral("外科"))});
  clock = at(2, 8);
  // The new title comes before the old one.
  db->renameNodeTitle(QStringLiteral("内科"), QStringLiteral("心力衰竭"), QStringLiteral("心衰"));
  EXPECT_EQ(column(QStringLiteral("a"), "nodeTitle").toString(), QStringLiteral("心力衰竭"));
  EXPECT_EQ(column(QStringLiteral("a"), "updated_at").toString(), at(2, 8).toLocalIso8601());
  EXPECT_EQ(column(QStringLiteral("b"), "nodeTitle").toString(), QStringLiteral("心衰"));
}

TEST_F(CardDb, TheNoteCardListCarriesTheFactorUnderTheMergeKey) {
  RecallItem c = mapCard(QStringLiteral("a"));
  c.easinessFactor = 2.18;
  db->insertCards({c, mapCard(QStringLiteral("b"), QStringLiteral("内科"), QStringLiteral("别的"))});
  const base::Json rows = db->noteCardRows(QStringLiteral("内科"), QStringLiteral("心衰"));
  // The second card is in the same book under another note and is left out.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["question"], "Q a");
  EXPECT_DOUBLE_EQ(rows[0]["easeFactor"].get<double>(), 2.18);
  EXPECT_DOUBLE_EQ(rows[0]["easiness_factor"].get<double>(), 2.18);
}

// ---- Upgrades: each older schema, built from its own SQL ----

struct OldSchema {
  // Written to the file's user_version, from which the upgrade can tell how old the file is.
  int version;
  const char* sql;
};

// Each schema extends the one before: 2 adds the titles, 3 the path, 4 the card type and
// documents, 5 the plan and the last review. None has updated_at on the cards or a table of
// deletions, both of which the current schema has.
const std::vector<OldSchema> kOldSchemas = {
    {1, "CREATE TABLE flashcards (id TEXT PRIMARY KEY, source_chunk_id TEXT, question TEXT NOT NULL, answer TEXT NOT NULL, "
        "repetitions INTEGER NOT NULL, interval INTEGER NOT NULL, easiness_factor REAL NOT NULL, next_review TEXT NOT NULL)"},
    {2, "CREATE TABLE flashcards (id TEXT PRIMARY KEY, source_chunk_id TEXT, question TEXT NOT NULL, answer TEXT NOT NULL, "
        "repetitions INTEGER NOT NULL, interval INTEGER NOT NULL, easiness_factor REAL NOT NULL, next_review TEXT NOT NULL, "
        "bookTitle TEXT, nodeTitle TEXT)"},
    {3, "CREATE TABLE flashcards (id TEXT PRIMARY KEY, source_chunk_id TEXT, question TEXT NOT NULL, answer TEXT NOT NULL, "
        "repetitions INTEGER NOT NULL, interval INTEGER NOT NULL, easiness_factor REAL NOT NULL, next_review TEXT NOT NULL, "
        "bookTitle TEXT, nodeTitle TEXT, path_context TEXT)"},
    {4, "CREATE TABLE flashcards (id TEXT PRIMARY KEY, source_chunk_id TEXT, question TEXT NOT NULL, answer TEXT NOT NULL, "
        "repetitions INTEGER NOT NULL, interval INTEGER NOT NULL, easiness_factor REAL NOT NULL, next_review TEXT NOT NULL, "
        "bookTitle TEXT, nodeTitle TEXT, path_context TEXT, card_type TEXT, doc_id TEXT, doc_title TEXT);"
        "CREATE TABLE flashcard_docs (id TEXT PRIMARY KEY, title TEXT NOT NULL, category TEXT NOT NULL, content TEXT NOT NULL, "
        "card_count INTEGER NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)"},
    {5, "CREATE TABLE flashcards (id TEXT PRIMARY KEY, source_chunk_id TEXT, question TEXT NOT NULL, answer TEXT NOT NULL, "
        "repetitions INTEGER NOT NULL, interval INTEGER NOT NULL, easiness_factor REAL NOT NULL, next_review TEXT NOT NULL, "
        "bookTitle TEXT, nodeTitle TEXT, path_context TEXT, card_type TEXT, doc_id TEXT, doc_title TEXT, "
        "in_review INTEGER NOT NULL DEFAULT 0, last_reviewed TEXT);"
        "CREATE TABLE flashcard_docs (id TEXT PRIMARY KEY, title TEXT NOT NULL, category TEXT NOT NULL, content TEXT NOT NULL, "
        "card_count INTEGER NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)"},
};

class CardDbUpgrade : public ::testing::TestWithParam<OldSchema> {};

// Runs once for each old schema. The old file is written with SQLite directly, closed, and only
// then opened by the database, because the upgrade happens on opening.
TEST_P(CardDbUpgrade, KeepsTheCardsAndReachesTheCurrentSchema) {
  const OldSchema& old = GetParam();
  test::CardDbFixture f;
  // The older file, as that version left it, in the account's databases folder.
  const QString path = f.db->pathFor(f.scope.currentScope());
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    execSql(raw, old.sql);
    // A fresh card, a card with history, and (from version 4) document cards of a user
    // document and of the shipped deck.
    execSql(raw, "INSERT INTO flashcards (id, question, answer, repetitions, interval, easiness_factor, next_review) "
                 "VALUES ('new', 'q', 'a', 0, 0, 2.5, '2024-05-01T09:00:00.000'),"
                 "('seen', 'q2', 'a2', 2, 6, 2.6, '2024-05-03T09:00:00.000')");
    // Earlier versions have no doc_id column, so these rows cannot be inserted there. "deckSeen"
    // has no repetitions but an interval of 1, which is enough to count as studied.
    if (old.version >= 4) {
      execSql(raw, "INSERT INTO flashcards (id, question, answer, repetitions, interval, easiness_factor, next_review, doc_id) "
                   "VALUES ('mine', 'q3', 'a3', 0, 0, 2.5, '2024-05-01T09:00:00.000', 'doc_1'),"
                   "('deck', 'q4', 'a4', 0, 0, 2.5, '2024-05-01T09:00:00.000', 'doc_medical_terms_en_zh'),"
                   "('deckSeen', 'q5', 'a5', 0, 1, 2.5, '2024-05-01T09:00:00.000', 'doc_medical_terms_en_zh')");
    }
    execSql(raw, QByteArray("PRAGMA user_version = ") + QByteArray::number(old.version));
    sqlite3_close(raw);
  }
  f.db->openFile();
  SqlStatement v(f.db->handle(), "PRAGMA user_version");
  ASSERT_TRUE(v.step());
  EXPECT_EQ(v.integer(0), 6);
  // Every column of the current schema is there and writable.
  RecallItem c = test::CardDbFixture::mapCard(QStringLiteral("added"));
  c.docId = QStringLiteral("doc_x");
  ASSERT_TRUE(f.db->insertCards({c}, true));
  f.db->updateCardState(c);
  // Two cards from the old file and the one just added make 3; the three document cards make 6
  // from version 4 on.
  EXPECT_EQ(f.db->getTotalCardsCount(), old.version >= 4 ? 6 : 3);
  EXPECT_TRUE(f.db->getAllCategories().contains(kUncategorised));
  EXPECT_TRUE(f.db->deletedCardIds({QStringLiteral("new")}).isEmpty());
  // Older than 5: the cards being studied joined the plan.
  std::map<QString, int> want = {{QStringLiteral("new"), 0}, {QStringLiteral("seen"), 1}};
  // A card of the user's own document joins the plan even without history ("mine"), while a card
  // of the shipped deck joins only if it has been studied ("deckSeen", not "deck").
  if (old.version == 4) {
    want[QStringLiteral("mine")] = 1;
    want[QStringLiteral("deck")] = 0;
    want[QStringLiteral("deckSeen")] = 1;
  }
  // Version 5 already had in_review, here 0 by default, so "seen" stays out despite its history.
  if (old.version == 5) want = {{QStringLiteral("new"), 0}, {QStringLiteral("seen"), 0}};  // its plan stays as it was
  for (const auto& [id, inReview] : want) EXPECT_EQ(f.column(id, "in_review").toInt(), inReview) << id.toStdString();
  EXPECT_EQ(f.column(QStringLiteral("seen"), "repetitions").toInt(), 2);
}

// Names the runs v1 to v5; GoogleTest needs names that are unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(FromEachVersion, CardDbUpgrade, ::testing::ValuesIn(kOldSchemas),
                         [](const auto& info) { return "v" + std::to_string(info.param.version); });

// ---- Documents ----

FlashcardDoc docOf(const QString& id, const QString& title, const QString& category, const QString& content) {
  // The card count is not set, and the recalibration test depends on that: its document is stored
  // with a count that does not match its text.
  FlashcardDoc d;
  d.id = id;
  d.title = title;
  d.category = category;
  d.content = content;
  return d;
}

TEST_F(CardDb, DocumentCardsCarryTheirHistoryOverByText) {
  const QString doc = QStringLiteral("doc_1");
  // Reads the clock when it is called, so each parse uses the time set just before it.
  auto parseText = [&](const QString& text) { return parseDocument(text, QStringLiteral("内科"), doc, QStringLiteral("心"), clock); };
  db->syncDocCards(doc, parseText(QStringLiteral("a == 1\nb == 2\nc == 3")));
  // The first save of a document puts its cards in the plan.
  for (const auto& card : db->getCardsByDocId(doc)) EXPECT_TRUE(card.inReview) << card.id.toStdString();
  // Reads the database on each call, so it finds a card by its text even after its id has changed.
  // A question that is not there gives a blank card.
  auto byQuestion = [&](const QString& q) {
    for (const auto& card : db->getCardsByDocId(doc))
      if (card.question == q) return card;
    return RecallItem{};
  };
  RecallItem b = byQuestion(QStringLiteral("b"));
  clock = at(1, 10);
  db->updateCardState(b.copyWith({.repetitions = 3, .interval = 15, .nextReview = at(16, 9)}));
  // The ids are kept now, because after the next sync they can no longer be found by text.
  const QString bId = b.id;
  const QString aId = byQuestion(QStringLiteral("a")).id;

  // A line above shifts every id: history, plan and last review follow the text.
  clock = at(1, 11);
  db->syncDocCards(doc, parseText(QStringLiteral("new == 0\na == 1\nb == 2\nc == 3")));
  b = byQuestion(QStringLiteral("b"));
  EXPECT_NE(b.id, bId);
  EXPECT_EQ(b.repetitions, 3);
  EXPECT_EQ(b.nextReview, at(16, 9));
  EXPECT_TRUE(b.inReview);
  // The review time moves over unchanged (10 o'clock), while the row that now carries it is
  // stamped with the time of the sync (11).
  EXPECT_EQ(column(b.id, "last_reviewed").toString(), at(1, 10).toLocalIso8601());
  EXPECT_EQ(column(b.id, "updated_at").toString(), at(1, 11).toLocalIso8601());
  EXPECT_TRUE(byQuestion(QStringLiteral("new")).inReview);  // joins a document being studied
  // This line has no history to carry over, so its card stays unstamped like any brand-new one.
  EXPECT_EQ(column(byQuestion(QStringLiteral("new")).id, "updated_at").toString(), QString());
  // The cards live on under new ids, and the ids they had before are recorded as deleted.
  EXPECT_EQ(db->deletedCardIds({bId, aId}).size(), 2);

  // Flipped keeps the history; an edited side starts afresh.
  db->syncDocCards(doc, parseText(QStringLiteral("new == 0\na == 1\n2 == b\nc == 3 changed")));
  // "b == 2" became "2 == b": the same two sides swapped, so its 3 repetitions stay. The answer of
  // c is a different text, so that card begins at 0.
  EXPECT_EQ(byQuestion(QStringLiteral("2")).repetitions, 3);
  EXPECT_EQ(byQuestion(QStringLiteral("c")).repetitions, 0);
  // Nothing left: every card goes, with tombstones.
  const auto last = db->getCardsByDocId(doc);
  db->syncDocCards(doc, {});
  EXPECT_TRUE(db->getCardsByDocId(doc).empty());
  std::vector<QString> ids;
  for (const auto& card : last) ids.push_back(card.id);
  // Every card the document still had must have left a tombstone, so the two counts are equal.
  EXPECT_EQ(db->deletedCardIds(ids).size(), static_cast<qsizetype>(ids.size()));
}

TEST_F(CardDb, TheShippedDeckAndAnUnstudiedDocumentStayOutOfThePlan) {
  db->syncDocCards(kMedicalEnglishDocId,
                   parseDocument(QStringLiteral("heart == 心脏"), QStringLiteral("医学专业英语"), kMedicalEnglishDocId, {}, clock));
  // The first save would put an ordinary document's cards in the plan; the shipped deck is the
  // exception.
  EXPECT_FALSE(db->getCardsByDocId(kMedicalEnglishDocId).at(0).inReview);
  const QString doc = QStringLiteral("doc_2");
  db->syncDocCards(doc, parseDocument(QStringLiteral("a == 1"), {}, doc, {}, clock));
  // Takes the whole document out of the plan. The line added next then finds no studied card
  // beside it and stays out as well.
  db->setInReview(false, doc, {}, {});
  db->syncDocCards(doc, parseDocument(QStringLiteral("a == 1\nb == 2"), {}, doc, {}, clock));
  for (const auto& c : db->getCardsByDocId(doc)) EXPECT_FALSE(c.inReview) << c.question.toStdString();
}

TEST_F(CardDb, DocumentsListDeleteAndRecalibrate) {
  // The uncategorised entry is offered even when there are no documents, and it comes last once
  // there are others.
  EXPECT_EQ(db->getAllCategories(), QStringList{kUncategorised});
  clock = at(1, 9);
  db->saveDoc(docOf(QStringLiteral("d1"), QStringLiteral("心"), QStringLiteral("内科"), QStringLiteral("a <=> 1")));
  clock = at(1, 10);
  db->saveDoc(docOf(QStringLiteral("d2"), QStringLiteral("肺"), QStringLiteral("外科"), QStringLiteral("b == 2")));
  const auto all = db->getAllDocs(kAllCategories);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].id, QStringLiteral("d2"));  // newest change first
  // No argument means the same as asking for all categories.
  EXPECT_EQ(db->getAllDocs().size(), 2u);
  EXPECT_EQ(db->getAllDocs(QStringLiteral("内科")).size(), 1u);
  EXPECT_EQ(db->getAllCategories(), (QStringList{QStringLiteral("内科"), QStringLiteral("外科"), kUncategorised}));

  // The two-way document's stored count (0) does not match its one card: re-parsed, its
  // count set without a new change stamp.
  db->recalibrateDocCardsIfNeeded();
  // Saving a document stores only its text, so this card comes from the recalibration.
  EXPECT_EQ(db->getCardsByDocId(QStringLiteral("d1")).size(), 1u);
  EXPECT_EQ(db->getDocById(QStringLiteral("d1"))->cardCount, 1);
  // The clock already stands at 10, so a new stamp would show here; a corrected count is not a
  // change by the user.
  EXPECT_EQ(db->getDocById(QStringLiteral("d1"))->updatedAt, at(1, 9));
  EXPECT_TRUE(db->getCardsByDocId(QStringLiteral("d2")).empty());  // no two-way separator: left alone

  // Read before the deletion, since the card cannot be looked up through its document afterwards.
  const QString cardId = db->getCardsByDocId(QStringLiteral("d1")).at(0).id;
  db->deleteDoc(QStringLiteral("d1"));
  EXPECT_FALSE(db->getDocById(QStringLiteral("d1")));
  EXPECT_TRUE(db->getCardsByDocId(QStringLiteral("d1")).empty());
  EXPECT_EQ(db->deletedCardIds({cardId}).size(), 1);
  // The document leaves a tombstone of its own besides that of its card, told apart by kind.
  SqlStatement st(db->handle(), "SELECT COUNT(*) FROM flashcard_deletions WHERE kind = 'doc' AND id = 'd1'");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.integer(0), 1);
}

}  // namespace
