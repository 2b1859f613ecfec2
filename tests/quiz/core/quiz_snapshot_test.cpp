/*
 * Tests how a bank merges snapshots and exports its own: the choice per row by change time,
 * tombstones, clamping of future times, filtering of malformed input, and a full copy to a second
 * bank. Snapshots are built from the row helpers, written as raw text or taken from exportBytes,
 * and then merged. Stems, records, raw columns and the merge's own result show the outcome.
 */
#include "base/json.h"
#include "quiz/core/quiz_db_fixture.h"
#include "review/core/snapshot_reader.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;
using test::Ids;
using base::Json;

namespace {

class QuizSnapshot : public ::testing::Test, public test::QuizDbFixture {
 protected:
  // A second device's bank on its own clock.
  test::QuizDbFixture other;

  static Json snapshot(Json sets, Json questions, Json records, Json deletions = Json::array()) {
    Json s = Json::object();
    s["ai_collections"] = std::move(sets);
    s["questions"] = std::move(questions);
    s["user_records"] = std::move(records);
    s["quiz_deletions"] = std::move(deletions);
    return s;
  }
  // Adds the change time that the merge compares; a record row needs no such key, as its updatedAt
  // serves.
  static Json questionRow(const char* id, const char* text, qint64 changedAt) {
    Json row = question(QString::fromLatin1(id)).toMap();
    row["questionText"] = text;
    row["changedAt"] = changedAt;
    return row;
  }
  static Json recordRow(const char* id, bool correct, qint64 at) {
    return answer(QString::fromLatin1(id), QStringLiteral("q1"), correct, at).toMap();
  }
  static Json tomb(const char* id, const char* kind, qint64 at) { return Json{{"id", id}, {"kind", kind}, {"deletedAt", at}}; }
  QString stem(const char* id) {
    const auto q = db->getQuestion(QString::fromLatin1(id));
    return q ? q->questionText : QStringLiteral("<none>");
  }
};

TEST_F(QuizSnapshot, LaterChangeWinsPerRow) {
  // Both local rows are stamped 1000. The clock then moves to 5000 so that the times in the table,
  // at most 3100, are not in the future and are compared unclamped.
  clock = 1000;
  db->insertQuestion(question(QStringLiteral("q1")));  // changed at 1000
  db->insertUserRecord(answer(QStringLiteral("r1"), QStringLiteral("q1"), true, 1000));
  clock = 5000;

  struct Case {
    const char* what;
    Json snapshot;
    bool changed;
    const char* stem;
    std::optional<bool> recordCorrect;  // nothing: no record
  };
  // Each case starts from what the last one left, so their order matters. The row q1 starts at
  // 1000: 900 and an equal 1000 lose, 2000 wins, a tombstone at 1500 loses to that, and one at
  // 2500 removes the row. After that 2400 is too old to bring it back and 2600 is not. The record
  // is judged by its own times and stays readable while q1 is gone.
  const std::vector<Case> cases = {
      {"older cloud row: local stays", snapshot(Json::array(), Json::array({questionRow("q1", "旧", 900)}), Json::array()), false,
       "题干 q1", true},
      {"same time: local stays", snapshot(Json::array(), Json::array({questionRow("q1", "同时", 1000)}), Json::array()), false,
       "题干 q1", true},
      {"older cloud answer does not revert a newer local one",
       snapshot(Json::array(), Json::array(), Json::array({recordRow("r1", false, 999)})), false, "题干 q1", true},
      {"newer cloud row wins", snapshot(Json::array(), Json::array({questionRow("q1", "云端新", 2000)}), Json::array()), true,
       "云端新", true},
      {"tombstone older than the row: row stays",
       snapshot(Json::array(), Json::array(), Json::array(), Json::array({tomb("q1", "question", 1500)})), false, "云端新", true},
      {"newer tombstone removes the row",
       snapshot(Json::array(), Json::array(), Json::array(), Json::array({tomb("q1", "question", 2500)})), true, "<none>", true},
      {"a row older than its tombstone does not come back",
       snapshot(Json::array(), Json::array({questionRow("q1", "复活", 2400)}), Json::array()), false, "<none>", true},
      {"a row newer than its tombstone does",
       snapshot(Json::array(), Json::array({questionRow("q1", "重建", 2600)}), Json::array()), true, "重建", true},
      {"newer cloud answer wins", snapshot(Json::array(), Json::array(), Json::array({recordRow("r1", false, 3000)})), true,
       "重建", false},
      {"record tombstone", snapshot(Json::array(), Json::array(), Json::array(), Json::array({tomb("r1", "record", 3100)})), true,
       "重建", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(merge(c.snapshot), c.changed) << c.what;
    EXPECT_EQ(stem("q1"), QString::fromUtf8(c.stem)) << c.what;
    const auto r = db->getUserRecord(QStringLiteral("q1"));
    EXPECT_EQ(r ? std::optional<bool>(r->isCorrect) : std::nullopt, c.recordCorrect) << c.what;
  }
}

TEST_F(QuizSnapshot, FutureTimesAreClampedToNow) {
  clock = 10'000;
  db->insertQuestion(question(QStringLiteral("q1")));
  clock = 20'000;
  // A clock far ahead wins once, as of now, and then loses to the next real change.
  ASSERT_TRUE(merge(snapshot(Json::array(), Json::array({questionRow("q1", "未来", 9'000'000'000'000)}),
                                         Json::array(), Json::array({tomb("gone", "question", 9'000'000'000'000)}))));
  EXPECT_EQ(column("questions", QStringLiteral("q1"), "changedAt").toLongLong(), 20'000);
  EXPECT_EQ(exported()["quiz_deletions"][0]["deletedAt"], 20'000);
  clock = 30'000;
  QuizQuestion edited = question(QStringLiteral("q1"));
  edited.questionText = QStringLiteral("本地再改");
  db->insertQuestion(edited);
  // The future time is now clamped to 30,000, the same as the local edit's, and on a tie the local
  // row stays.
  EXPECT_FALSE(merge(snapshot(Json::array(), Json::array({questionRow("q1", "未来", 9'000'000'000'000)}), Json::array())));
  EXPECT_EQ(stem("q1"), QStringLiteral("本地再改"));
}

TEST_F(QuizSnapshot, ForeignInputIsFilteredNotTrusted) {
  clock = 5000;
  Json injected = questionRow("q2", "带多余键", 100);
  // Pasted into an INSERT as a column name, this key would end the column list and start another
  // statement. The row must still be stored, under its known columns.
  injected["questionText\") VALUES ('x');DROP TABLE questions;--"] = "x";
  injected["unknownColumn"] = 1;
  Json noStem = questionRow("q3", "x", 100);
  noStem.erase("questionText");
  Json legacySet = set(QStringLiteral("s1")).toMap();  // no change time: its creation time counts
  // The 7, the plain text and the empty array are not rows; they are passed over one at a time, so
  // the valid rows beside them still go in.
  const Json mixed = snapshot(Json::array({legacySet, 7}), Json::array({"一段文字", injected, noStem, Json::array()}),
                              Json::array({recordRow("r1", false, 100)}));
  EXPECT_TRUE(merge(mixed));
  EXPECT_EQ(stem("q2"), QStringLiteral("带多余键"));
  EXPECT_EQ(stem("q3"), QStringLiteral("<none>"));  // a row the bank cannot hold is left out
  EXPECT_TRUE(db->getCollection(QStringLiteral("s1")));
  EXPECT_EQ(db->countWrongQuestions(), 0);  // r1 answers q1, which is not here

  // Valid JSON that is not an object gives no value, and cut-off JSON throws. An object whose
  // tables have the wrong type merges as if they were empty and returns false. The last check
  // shows that the row stored earlier survives all of these.
  EXPECT_EQ(db->mergeSnapshotBytes("[1,2]"), std::nullopt);
  EXPECT_EQ(db->mergeSnapshotBytes("\"text\""), std::nullopt);
  EXPECT_THROW(db->mergeSnapshotBytes("{\"questions\": [ {"), QuizDbError);
  EXPECT_FALSE(*db->mergeSnapshotBytes("{\"questions\": null, \"user_records\": {}}"));
  EXPECT_EQ(stem("q2"), QStringLiteral("带多余键"));
}

TEST_F(QuizSnapshot, AQuestionNestingTooDeepIsLeftOutAlone) {
  Json ok = questionRow("ok", "正常题", 100);
  const std::string okText = base::dumpJson(ok).toStdString();
  std::string deep = okText;
  // The first match is the id, because the map writes that key first.
  const std::string marker = "\"ok\"";
  deep.replace(deep.find(marker), marker.size(), "\"deep\"");
  // The row's text ends in a brace, so size() - 1 puts the new key just inside it. The row already
  // has options as text, which makes this a second key of the same name, holding arrays nested
  // 200,000 deep.
  deep.insert(deep.size() - 1, ",\"options\":" + std::string(200000, '[') + std::string(200000, ']'));
  // The deep row comes first, so the other one is stored only if reading goes on past it.
  const QByteArray text = QByteArray("{\"questions\": [") + deep.c_str() + "," + okText.c_str() + "]}";
  EXPECT_EQ(db->mergeSnapshotBytes(text), true);
  EXPECT_EQ(stem("ok"), QStringLiteral("正常题"));
  EXPECT_EQ(stem("deep"), QStringLiteral("<none>"));
}

TEST_F(QuizSnapshot, ExportCarriesTheWholeBankToAnotherDevice) {
  db->insertQuestions({question(QStringLiteral("q1")), question(QStringLiteral("q2"))}, set(QStringLiteral("s1")));
  // Starred but unanswered: it must export a null selectedAnswer, and count as a favourite but not
  // as a mistake although isCorrect is false.
  db->insertUserRecord({QStringLiteral("r1"), QStringLiteral("q1"), std::nullopt, false, true, QuizRecord::kUnanswered, 7});
  db->insertUserRecord(answer(QStringLiteral("r2"), QStringLiteral("q2"), false, 8));
  db->deleteQuestion(QStringLiteral("gone"));
  const QByteArray bytes = db->exportBytes();
  // This local hides the fixture's exported(), which is still reached below through the other
  // bank.
  const Json exported = *base::parseJson(bytes);
  std::vector<std::string> keys;
  for (auto it = exported.begin(); it != exported.end(); ++it) keys.push_back(it.key());
  // Compares order as well as names, so a new or moved top-level key fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"ai_collections", "questions", "user_records", "quiz_deletions", "updatedAt"}));
  EXPECT_TRUE(exported["user_records"][0]["selectedAnswer"].is_null());
  EXPECT_TRUE(exported["questions"][0]["options"].is_string());

  // Both clocks hold the same default, so no exported time lies in the other bank's future and the
  // deletion times can arrive unchanged.
  ASSERT_TRUE(other.db->mergeSnapshotBytes(bytes).value_or(false));
  EXPECT_EQ(other.db->getQuestionsForCollection(QStringLiteral("s1")), db->getQuestionsForCollection(QStringLiteral("s1")));
  EXPECT_EQ(idsOf(other.db->getWrongQuestions()), Ids{QStringLiteral("q2")});
  EXPECT_EQ(idsOf(other.db->getFavoritedQuestions()), Ids{QStringLiteral("q1")});
  EXPECT_EQ(other.exported()["quiz_deletions"], exported["quiz_deletions"]);
  // Merging the same bank again changes nothing.
  EXPECT_FALSE(*other.db->mergeSnapshotBytes(bytes));
}

}  // namespace
