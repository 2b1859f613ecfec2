/*
 * Checks how a cloud snapshot is merged into the local card database and how the database is
 * exported again. A merge compares change stamps row by row, applies the deletion records called
 * tombstones, and reports whether anything changed. The tests feed it JSON objects, raw bytes or a
 * two-step job that reads first and applies later, then look at single columns through SQL. Stamps
 * are relative to the fixture's clock, since one that lies ahead of it is cut back to now.
 */
#include "base/json.h"
#include "flashcards/card_db_fixture.h"
#include "review/core/snapshot_reader.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace hz;
using namespace hz::flashcards;
using base::Json;
using test::at;

namespace {

QString iso(base::Timestamp t) { return t.toLocalIso8601(); }
std::string isoStd(base::Timestamp t) { return base::toStd(t.toLocalIso8601()); }

class CardSnapshot : public ::testing::Test, public test::CardDbFixture {
 protected:
  // Most stamps in these tests lie on the 9th or on the morning of the 10th, so noon on the 10th
  // keeps them in the past and out of the clamping.
  CardSnapshot() { clock = at(10, 12); }
  // A cloud card row with the given stamp (null: no stamp).
  static Json cloudCard(const char* id, Json stamp, const char* answer = "cloud") {
    // Sets 11 of the 17 columns an export writes. The other six, such as the document and the last
    // review, are left out, and a merge must accept the row without them.
    Json r = Json::object();
    r["id"] = id;
    r["question"] = std::string("Q ") + id;
    r["answer"] = answer;
    r["bookTitle"] = "内科";
    r["nodeTitle"] = "心衰";
    r["repetitions"] = 4;
    r["interval"] = 10;
    r["easiness_factor"] = 2.4;
    r["next_review"] = "2024-05-20T09:00:00.000";
    r["in_review"] = 1;
    r["updated_at"] = stamp;
    return r;
  }
  static Json snapshot(Json cards, Json deletions = Json::array(), Json docs = Json::array()) {
    return Json{{"version", 6}, {"flashcards", cards}, {"flashcard_docs", docs}, {"flashcard_deletions", deletions},
                {"updatedAt", "2024-05-10T12:00:00.000"}};
  }
  void localCard(const QString& id, const QString& stamp) {
    // The insert supplies a complete row, and the update then forces the chosen stamp and an
    // answer that tells local from cloud. A null stamp ends up as empty text in the column, not as
    // NULL. Calling this again for the same id acts as a later local edit.
    db->insertCards({mapCard(id)});
    exec(QStringLiteral("UPDATE flashcards SET updated_at = '%1', answer = 'local' WHERE id = '%2'").arg(stamp, id));
  }
  QString answerOf(const QString& id) { return column(id, "answer").toString(); }
  bool tombstoned(const QString& id) { return !db->deletedCardIds({id}).isEmpty(); }
};

TEST_F(CardSnapshot, RowsWinByNewerStampsAndTiesKeepTheLocalRow) {
  struct Case {
    const char* id;
    QString localStamp;  // "-": no local row
    Json cloudStamp;
    const char* wantAnswer;
  };
  // Stamps have to be compared as moments, not as text. Eight hours east of UTC, 10:00 local is
  // written as 02:00, which sorts before 09:00 as text although it is the newer one.
  const std::vector<Case> cases = {
      {"newerCloud", iso(at(9, 8)), isoStd(at(9, 9)), "cloud"},
      {"olderCloud", iso(at(9, 9)), isoStd(at(9, 8)), "local"},
      {"tie", iso(at(9, 9)), isoStd(at(9, 9)), "local"},
      {"emptyLocal", QString(), isoStd(at(9, 8)), "cloud"},  // a generator's card loses to any stamped copy
      {"emptyCloud", QString(), "", "local"},                 // an unstamped cloud row never replaces one
      {"nullCloud", QString(), nullptr, "local"},
      {"missing", QStringLiteral("-"), "", "cloud"},          // but fills a gap
      // The same instant written with its zone is no newer.
      {"zoned", iso(at(9, 9)), base::toStd(at(9, 9).toUtcIso8601()), "local"},
      {"zonedNewer", iso(at(9, 9)), base::toStd(at(9, 10).toUtcIso8601()), "cloud"},
  };
  Json cards = Json::array();
  for (const auto& c : cases) {
    // All the rows go into one snapshot, so the cases also show that one row's outcome does not
    // affect the next.
    if (c.localStamp != u"-") localCard(QString::fromUtf8(c.id), c.localStamp);
    cards.push_back(cloudCard(c.id, c.cloudStamp));
  }
  EXPECT_TRUE(db->mergeSnapshot(snapshot(cards)));
  for (const auto& c : cases) EXPECT_EQ(answerOf(QString::fromUtf8(c.id)), QString::fromUtf8(c.wantAnswer)) << c.id;
  // A merged zoned stamp is stored in the one local form.
  EXPECT_EQ(column(QStringLiteral("zonedNewer"), "updated_at").toString(), iso(at(9, 10)));
  // The winning row comes over whole, its repetition count as well as its answer.
  EXPECT_EQ(db->getCardsByIds({QStringLiteral("newerCloud")}).at(0).repetitions, 4);
  // Merging the same snapshot again changes nothing.
  EXPECT_FALSE(db->mergeSnapshot(snapshot(cards)));
}

TEST_F(CardSnapshot, TombstonesDeleteOlderRowsAndNewerRowsSurviveThem) {
  // The deletions below are dated 10:00, between these two stamps: the row of 08:00 goes and the
  // row of 11:00 stays.
  localCard(QStringLiteral("old"), iso(at(9, 8)));
  localCard(QStringLiteral("rated"), iso(at(9, 11)));
  // Three usable entries, then four that must be passed over without stopping the merge: an
  // unknown kind, an empty id, a missing date and an element that is no object.
  const Json deletions = Json::array({Json{{"id", "old"}, {"kind", "card"}, {"deleted_at", isoStd(at(9, 10))}},
                                      Json{{"id", "rated"}, {"kind", "card"}, {"deleted_at", isoStd(at(9, 10))}},
                                      Json{{"id", "gone"}, {"kind", "card"}, {"deleted_at", isoStd(at(9, 10))}},
                                      Json{{"id", "bad"}, {"kind", "note"}, {"deleted_at", isoStd(at(9, 10))}},
                                      Json{{"id", ""}, {"kind", "card"}, {"deleted_at", isoStd(at(9, 10))}},
                                      Json{{"id", "undated"}, {"kind", "card"}}, Json("not an object")});
  // The cloud still has an older copy of the deleted card: the tombstone keeps it out.
  const Json cards = Json::array({cloudCard("gone", isoStd(at(9, 9))), cloudCard("gone2", isoStd(at(9, 11)))});
  EXPECT_TRUE(db->mergeSnapshot(snapshot(cards, deletions)));
  // The helper gives a null value when no row matches, so a null id means the card is gone.
  EXPECT_TRUE(column(QStringLiteral("old"), "id").isNull());
  EXPECT_EQ(answerOf(QStringLiteral("rated")), QStringLiteral("local"));  // rated after the deletion: it stays
  EXPECT_TRUE(tombstoned(QStringLiteral("rated")));                       // and so does its tombstone
  EXPECT_TRUE(column(QStringLiteral("gone"), "id").isNull());
  EXPECT_EQ(answerOf(QStringLiteral("gone2")), QStringLiteral("cloud"));
  EXPECT_FALSE(tombstoned(QStringLiteral("bad")));
  EXPECT_FALSE(tombstoned(QStringLiteral("undated")));
}

TEST_F(CardSnapshot, StampsFromTheFutureCountAsNow) {
  // Stamped an hour before now, so a deletion clamped to 12:00 still beats it. Unclamped, the date
  // in 2025 would also beat every edit the user makes until then.
  localCard(QStringLiteral("mine"), iso(at(10, 11)));
  // A tombstone and a row dated next year, from a wrong clock or a hostile object.
  const Json deletions = Json::array({Json{{"id", "mine"}, {"kind", "card"}, {"deleted_at", "2025-05-01T00:00:00.000"}}});
  const Json cards = Json::array({cloudCard("far", "2025-05-01T00:00:00.000")});
  EXPECT_TRUE(db->mergeSnapshot(snapshot(cards, deletions)));
  EXPECT_TRUE(column(QStringLiteral("mine"), "id").isNull());  // clamped to now, still newer than the row
  EXPECT_EQ(column(QStringLiteral("far"), "updated_at").toString(), iso(at(10, 12)));
  SqlStatement st(db->handle(), "SELECT deleted_at FROM flashcard_deletions WHERE id = 'mine'");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(0), iso(at(10, 12)));
  // A later edit now beats that deletion.
  clock = at(10, 13);
  db->insertCards({mapCard(QStringLiteral("mine"))}, true);
  EXPECT_TRUE(column(QStringLiteral("mine"), "id").isValid());
  // The same deletion arrives again, its date still ahead of the clock. The card written at 13:00
  // must survive it, and the merge must report no change.
  EXPECT_FALSE(db->mergeSnapshot(snapshot(Json::array(), deletions)));
  EXPECT_TRUE(column(QStringLiteral("mine"), "id").isValid());
}

TEST_F(CardSnapshot, TombstonesOlderThanNinetyDaysArePurged) {
  // From 1 June to 1 September is 92 days, from 10 June 83, so the two deletions fall on either
  // side of the limit.
  clock = base::Timestamp::fromLocal(2024, 9, 1, 12, 0, 0);
  const Json deletions = Json::array(
      {Json{{"id", "ancient"}, {"kind", "card"}, {"deleted_at", base::toStd(base::Timestamp::fromLocal(2024, 6, 1, 12, 0, 0).toLocalIso8601())}},
       Json{{"id", "recent"}, {"kind", "card"}, {"deleted_at", base::toStd(base::Timestamp::fromLocal(2024, 6, 10, 12, 0, 0).toLocalIso8601())}}});
  db->mergeSnapshot(snapshot(Json::array(), deletions));
  EXPECT_FALSE(tombstoned(QStringLiteral("ancient")));
  EXPECT_TRUE(tombstoned(QStringLiteral("recent")));
  // The purged record is gone from the export too, so it is not uploaded again.
  EXPECT_EQ(db->exportAll()["flashcard_deletions"].size(), 1u);
}

TEST_F(CardSnapshot, ARowThatCannotBeStoredIsSkippedAndKeysAreOnlyColumns) {
  Json broken = cloudCard("broken", isoStd(at(9, 9)));
  // The database refuses a row without a question. That must cost this row only: the card after it
  // and the document still merge, and the result is still true.
  broken.erase("question");  // required
  Json injected = cloudCard("injected", isoStd(at(9, 9)));
  // Pasted into an INSERT as a column name, this key would close the column list and start a
  // second statement. Keys are matched against the known columns, so this one and the plain
  // unknown one are dropped while the card itself is stored.
  injected["id\") VALUES ('x'); DROP TABLE flashcards; --"] = "x";
  injected["unknown"] = 1;
  const Json docs = Json::array({Json{{"id", "d1"}, {"title", "心"}, {"category", "内科"}, {"content", "a == 1"},
                                      {"card_count", 1}, {"created_at", isoStd(at(9, 8))}, {"updated_at", isoStd(at(9, 8))}}});
  EXPECT_TRUE(db->mergeSnapshot(snapshot(Json::array({broken, injected}), Json::array(), docs)));
  EXPECT_TRUE(column(QStringLiteral("broken"), "id").isNull());
  EXPECT_EQ(answerOf(QStringLiteral("injected")), QStringLiteral("cloud"));
  ASSERT_TRUE(db->getDocById(QStringLiteral("d1")));
  EXPECT_EQ(db->getDocById(QStringLiteral("d1"))->title, QStringLiteral("心"));
}

TEST_F(CardSnapshot, TheExportHoldsEveryTableAndMergesIntoAnEmptyDatabase) {
  localCard(QStringLiteral("a"), iso(at(9, 8)));
  // Nothing matches yet, so this deletion must leave no tombstone. The second call, after the
  // insert, removes card b and leaves the single one counted below.
  db->deleteMapCards(QStringLiteral("外科"), QStringLiteral("无"));
  db->insertCards({mapCard(QStringLiteral("b"), QStringLiteral("外科"), QStringLiteral("无"))});
  db->deleteMapCards(QStringLiteral("外科"), QStringLiteral("无"));
  const Json out = db->exportAll();
  std::vector<std::string> keys;
  for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
  // The order matters as well as the names, because the exported text is compared byte by byte
  // elsewhere.
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "flashcards", "flashcard_docs", "flashcard_deletions", "updatedAt"}));
  EXPECT_EQ(out["version"], 6);
  ASSERT_EQ(out["flashcards"].size(), 1u);
  EXPECT_EQ(out["flashcards"][0].size(), 17u);
  EXPECT_EQ(out["flashcard_deletions"].size(), 1u);

  test::CardDbFixture other;
  // A new fixture starts on 1 May. Without the same clock, the stamps of the 9th and 10th would
  // lie in its future and be cut back.
  other.clock = clock;
  // The trip through text and back shows that the export survives being written out, not just
  // being handed over in memory.
  EXPECT_TRUE(other.db->mergeSnapshot(base::parseJson(base::dumpJson(out)).value()));
  EXPECT_EQ(other.db->getCardsByIds({QStringLiteral("a")}).size(), 1u);
  EXPECT_EQ(other.db->deletedCardIds({QStringLiteral("b")}).size(), 1);
  // A JSON array is not a snapshot.
  EXPECT_FALSE(other.db->mergeSnapshot(Json::array()));
}

// The snapshot's text is what is uploaded and compared: its bytes stay as they are, and a
// merge of it into an empty store writes back the same rows.
TEST_F(CardSnapshot, TheExportedTextIsPinnedAndMergesBackToTheSameText) {
  // Written by SQL so that each column holds a known value. The first card covers NULL columns,
  // quotes, a backslash and control characters; the second fills the optional columns and has a
  // stamp with six decimals, which must not be shortened.
  exec(QStringLiteral(
      "INSERT INTO flashcards (id, source_chunk_id, bookTitle, nodeTitle, path_context, card_type, doc_id, doc_title, "
      "question, answer, repetitions, interval, easiness_factor, next_review, in_review, last_reviewed, updated_at) VALUES "
      "('c1', NULL, '内科', '心衰', NULL, NULL, NULL, NULL, 'Q \"引号\" \\ 1', 'A' || char(10) || char(9) || char(1) || '</b>', "
      "3, 12, 2.5, '2024-05-20T09:00:00.000', 1, '2024-05-09T08:00:00.000', '2024-05-09T08:00:00.000'),"
      "('c2', 'chunk', '外科', '阑尾炎', '外科 > 腹部', 'cloze', 'd1', '文档', '问', '答', "
      "0, 0, 2.0, '2024-05-21T09:00:00.000', 0, NULL, '2024-05-09T09:30:00.123456')"));
  exec(QStringLiteral("INSERT INTO flashcard_docs (id, title, category, content, card_count, created_at, updated_at) "
                      "VALUES ('d1', '文档', '外科', 'a == b', 1, '2024-05-01T10:00:00.000', '2024-05-09T10:00:00.000')"));
  exec(QStringLiteral("INSERT INTO flashcard_deletions (id, kind, deleted_at) VALUES ('gone', 'card', '2024-05-08T07:00:00.000')"));
  const QByteArray want =
      R"({"version":6,"flashcards":[)"
      R"({"id":"c1","source_chunk_id":null,"bookTitle":"内科","nodeTitle":"心衰","path_context":null,"card_type":null,)"
      R"("doc_id":null,"doc_title":null,"question":"Q \"引号\" \\ 1","answer":"A\n\t\u0001</b>","repetitions":3,)"
      R"("interval":12,"easiness_factor":2.5,"next_review":"2024-05-20T09:00:00.000","in_review":1,)"
      R"("last_reviewed":"2024-05-09T08:00:00.000","updated_at":"2024-05-09T08:00:00.000"},)"
      R"({"id":"c2","source_chunk_id":"chunk","bookTitle":"外科","nodeTitle":"阑尾炎","path_context":"外科 > 腹部",)"
      R"("card_type":"cloze","doc_id":"d1","doc_title":"文档","question":"问","answer":"答","repetitions":0,)"
      R"("interval":0,"easiness_factor":2.0,"next_review":"2024-05-21T09:00:00.000","in_review":0,)"
      R"("last_reviewed":null,"updated_at":"2024-05-09T09:30:00.123456"}],)"
      R"("flashcard_docs":[{"id":"d1","title":"文档","category":"外科","content":"a == b","card_count":1,)"
      R"("created_at":"2024-05-01T10:00:00.000","updated_at":"2024-05-09T10:00:00.000"}],)"
      R"("flashcard_deletions":[{"id":"gone","kind":"card","deleted_at":"2024-05-08T07:00:00.000"}],)"
      R"("updatedAt":")" + iso(clock).toUtf8() + R"("})";
  const QByteArray out = db->exportBytes();
  EXPECT_EQ(out, want);

  test::CardDbFixture other;
  // Needed for equal bytes: the export writes the current time, and the merge would cut back
  // stamps later than this clock.
  other.clock = clock;
  EXPECT_EQ(other.db->mergeSnapshotBytes(out), true);
  EXPECT_EQ(other.db->exportBytes(), want);
  // Merged again, nothing changes, and neither does the text.
  EXPECT_EQ(other.db->mergeSnapshotBytes(out), false);
  EXPECT_EQ(other.db->exportBytes(), want);
}

TEST_F(CardSnapshot, SnapshotTextIsReadWithoutTrustingItsShape) {
  // Not an object: ignored. Not JSON or not UTF-8: an error.
  EXPECT_EQ(db->mergeSnapshotBytes("[1,2]"), std::nullopt);
  EXPECT_EQ(db->mergeSnapshotBytes("\"text\""), std::nullopt);
  EXPECT_THROW(db->mergeSnapshotBytes(R"({"flashcards": [)"), CardDbError);
  EXPECT_THROW(db->mergeSnapshotBytes("{\"flashcards\": [{\"id\": \"\xff\xfe\"}]}"), CardDbError);
  // Members of other shapes: a nested value is stored as its JSON text, stray elements and
  // unknown members are passed over, a repeated key counts once with its last value.
  const QByteArray text = R"({"extra": {"flashcards": [{"id": "trap"}]}, "flashcards": [
      7, [ {"id": "inArray"} ],
      {"id": "n1", "question": "Q", "answer": "first", "answer": "last", "repetitions": 2, "interval": 3,
       "easiness_factor": 2, "next_review": "2024-05-20T09:00:00.000", "in_review": true,
       "source_chunk_id": {"a": [1, {"b": null}]}, "updated_at": "2024-05-09T09:00:00.000"}],
      "flashcard_deletions": {"id": "notAnArray", "kind": "card", "deleted_at": "2024-05-09T09:00:00.000"}})";
  EXPECT_EQ(db->mergeSnapshotBytes(text), true);
  // One card in total: neither the list nested under the unknown member nor the object inside an
  // inner array may be taken for a card.
  EXPECT_EQ(db->getTotalCardsCount(), 1);
  EXPECT_EQ(answerOf(QStringLiteral("n1")), QStringLiteral("last"));
  EXPECT_EQ(column(QStringLiteral("n1"), "source_chunk_id").toString(), QStringLiteral(R"({"a":[1,{"b":null}]})"));
  // A JSON true is stored as the number 1, and the whole number 2 is accepted for the easiness
  // factor.
  EXPECT_EQ(column(QStringLiteral("n1"), "in_review").toInt(), 1);
  EXPECT_DOUBLE_EQ(column(QStringLiteral("n1"), "easiness_factor").toDouble(), 2.0);
  // The object has every field of a valid deletion, but the member must be an array, so it is
  // ignored.
  EXPECT_FALSE(tombstoned(QStringLiteral("notAnArray")));
}

// A cloud row whose member nests `depth` arrays.
QByteArray nestedRow(const char* id, int depth) {
  // Apart from the nested member the row is complete and valid, so the depth alone decides whether
  // it is kept.
  QByteArray row = QByteArray(R"({"id": ")") + id + R"(", "question": "Q", "answer": "deep", "repetitions": 0,
      "interval": 0, "easiness_factor": 2.5, "next_review": "2024-05-20T09:00:00.000", "in_review": 1,
      "updated_at": "2024-05-09T09:00:00.000", "source_chunk_id": )";
  row.append(QByteArray(depth, '[')).append(QByteArray(depth, ']')).append('}');
  return row;
}

TEST_F(CardSnapshot, RowsNestingTooDeepAreLeftOutAndTheRestMerges) {
  struct Case {
    const char* id;
    int depth;
    bool kept;
  };
  // The limit lies between 64 and 65 levels. The row with 200000 levels shows that the reader does
  // not use up the call stack on deep input.
  const std::vector<Case> cases = {{"d1", 1, true}, {"d64", 64, true}, {"d65", 65, false}, {"d200k", 200000, false}};
  QByteArray text = R"({"flashcards": [)";
  for (const Case& c : cases) text.append(nestedRow(c.id, c.depth)).append(',');
  // This last row uses up the comma left by the loop. It also proves that reading goes on at the
  // right place after a row that was skipped.
  text.append(nestedRow("after", 2)).append("]}");
  EXPECT_EQ(db->mergeSnapshotBytes(text), true);
  for (const Case& c : cases)
    EXPECT_EQ(db->getCardsByIds({QString::fromLatin1(c.id)}).size(), c.kept ? 1u : 0u) << c.id;
  EXPECT_EQ(db->getCardsByIds({QStringLiteral("after")}).size(), 1u);
  // 64 opening and 64 closing brackets: the deepest row that is kept is stored in full.
  EXPECT_EQ(column(QStringLiteral("d64"), "source_chunk_id").toString().size(), 128);
}

TEST_F(CardSnapshot, AMergeReadBeforeALocalEditAppliesAgainstTheEdit) {
  localCard(QStringLiteral("c"), iso(at(9, 8)));
  // A merge job has two steps: reading takes in the snapshot, and applying writes it to the
  // database. Changes made between them must count.
  auto job = db->beginSnapshotMerge();
  ASSERT_TRUE(job->read(base::dumpJson(snapshot(Json::array({cloudCard("c", isoStd(at(9, 9)))})))));
  // The user edits the card while the snapshot is read on a worker.
  localCard(QStringLiteral("c"), iso(at(9, 10)));
  // The cloud row of 09:00 was newer than the local 08:00 when it was read, but it loses to the
  // edit of 10:00. The stamps must therefore be compared against the rows as they are when the job
  // is applied.
  EXPECT_EQ(job->apply(), false);
  EXPECT_EQ(answerOf(QStringLiteral("c")), QStringLiteral("local"));
}

TEST_F(CardSnapshot, AMergeReadBeforeAnotherConnectionsEditAppliesAgainstThatEdit) {
  localCard(QStringLiteral("c"), iso(at(9, 8)));
  auto job = db->beginSnapshotMerge();
  ASSERT_TRUE(job->read(base::dumpJson(snapshot(Json::array({cloudCard("c", isoStd(at(9, 9)))})))));
  // Another window's connection to the same file rates the card meanwhile.
  sqlite3* other = nullptr;
  // A plain SQLite connection writes without the card database knowing, so nothing it remembers
  // from reading can be relied on. The flags leave out creation, so a wrong path fails here
  // instead of making an empty file.
  ASSERT_EQ(sqlite3_open_v2(db->openFile().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  const QByteArray edit = QStringLiteral("UPDATE flashcards SET updated_at = '%1', answer = 'other' WHERE id = 'c'")
                              .arg(iso(at(9, 10)))
                              .toUtf8();
  // This connection sets no busy timeout, so the write would fail at once if the job still held a
  // lock after reading.
  EXPECT_EQ(sqlite3_exec(other, edit.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close_v2(other);
  // As with the local edit, 10:00 beats the snapshot's 09:00 and nothing is written, so the other
  // connection's answer stays.
  EXPECT_EQ(job->apply(), false);
  EXPECT_EQ(answerOf(QStringLiteral("c")), QStringLiteral("other"));
}

}  // namespace
