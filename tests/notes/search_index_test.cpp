// The note store's search index: which queries it answers itself, chunks cut at field
// boundaries and rewritten only where the text changed, and older files brought up to it.
#include "base/await.h"
#include "notes/core/note_database.h"
#include "notes/core/note_search_text.h"
#include "notes/core/search_index.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>

using namespace hz::notes;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// Reads the row ids of a note's chunks over a separate read-only connection, so it sees only what
// the store has committed. A rewritten chunk shows up as a changed id, which is how the tests
// measure how much an edit touched. Notes are matched by title alone, whatever their book, and an
// unknown title gives an empty set.
std::set<qint64> chunkIds(const QString& path, const QString& node) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT c.id FROM note_chunks c JOIN notes n ON n.id = c.note_id WHERE n.node = ?1", -1, &st,
                     nullptr);
  const QByteArray n = node.toUtf8();
  sqlite3_bind_text(st, 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
  std::set<qint64> ids;
  while (sqlite3_step(st) == SQLITE_ROW) ids.insert(sqlite3_column_int64(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return ids;
}

// A map of `count` topics "主题<i>词<i>" under one root.
NoteContent bigMap(int count, int changed = -1) {
  // The default `changed` of -1 equals no index, so all topics keep the regular text.
  Json kids = Json::array();
  for (int i = 0; i < count; ++i) {
    // arg() fills both places with the same number: i = 19 gives "主题19词19".
    QString text = QStringLiteral("主题%1词%1").arg(i);
    if (i == changed) text = QStringLiteral("新写的冠脉粥样");
    kids.push_back(Json{{"id", "t" + std::to_string(i)}, {"text", text.toStdString()}});
  }
  NoteContent c;
  c.ravel = Json{{"rootNode", Json{{"id", "root"}, {"text", "根"}, {"children", kids}}}}.dump();
  c.hasRavel = true;
  return c;
}

// Folds the query before searching, as the candidates search is given folded text. Titles come
// back in the order found, and callers compare whole vectors, so order and repeats count.
std::vector<QString> nodesFound(StorageService& store, const QString& query) {
  std::vector<QString> out;
  for (const StoredNote& n : NoteDatabase::searchCandidates(store.database().openFile(), searchFold(query)))
    out.push_back(n.address.nodeTitle);
  return out;
}

}  // namespace

TEST(SearchIndex, WhichQueriesTheIndexAnswers) {
  const struct {
    const char* query;
    bool indexed;
  } cases[] = {
      {"粥", true}, {"粥样", true}, {"ab", false}, {"a", false}, {"a粥", false}, {"abc", true}, {"冠a样", true}, {"", false},
  };
  // The table shows the rule: CJK text is answered from one character on, while a query containing
  // ASCII needs three. So "a粥" is refused and "冠a样" accepted.
  for (const auto& c : cases) EXPECT_EQ(indexAnswers(QString::fromUtf8(c.query)), c.indexed) << c.query;
}

TEST(SearchIndex, ChunksEndOnlyWhereAFieldEnds) {
  QStringList fields;
  // Each field has a line break of its own, so a cut made at line ends instead of field ends would
  // show up below.
  for (int i = 0; i < 400; ++i) fields << QStringLiteral("字段%1\n第二行%1").arg(i);
  const auto chunks = searchChunks(fields);
  // With only a few chunks the checks on boundaries and on the single changed chunk would prove
  // little.
  EXPECT_GT(chunks.size(), 5u);
  QByteArray joined;
  for (const SearchChunk& c : chunks) {
    EXPECT_TRUE(c.text.endsWith(kFieldEnd));
    joined += c.text;
  }
  // Every field, its own line break included, lies whole inside one chunk, in order.
  EXPECT_EQ(joined, (fields.join(QLatin1Char(kFieldEnd)) + QLatin1Char(kFieldEnd)).toUtf8());
  // An edited field changes its own chunk only.
  QStringList edited = fields;
  // The new text is shorter than the old. For one hash alone to be new, the cuts after this field
  // must still fall at the same fields; cuts made purely by running length could shift and change
  // later chunks too.
  edited[200] = QStringLiteral("改过的字段");
  const auto after = searchChunks(edited);
  std::set<qint64> before;
  for (const SearchChunk& c : chunks) before.insert(c.hash);
  int fresh = 0;
  // Counts the chunks whose hash did not exist before the edit; their position plays no part.
  for (const SearchChunk& c : after) fresh += before.count(c.hash) ? 0 : 1;
  EXPECT_EQ(fresh, 1);
}

TEST(SearchIndex, AnEditRewritesOnlyItsChunkAndShortQueriesFindIt) {
  hz::test::NotesFixture f;
  StorageService& store = f.store();
  awaitTask(store.saveContent("内科", "", "大图", bigMap(300)));
  // Shares topics 0 to 19 with the large map, so some queries below must find both notes and
  // others only one.
  awaitTask(store.saveContent("内科", "", "别的", bigMap(20)));
  const QString path = store.database().openFile();
  const auto before = chunkIds(path, "大图");
  ASSERT_GT(before.size(), 5u);

  awaitTask(store.saveContent("内科", "", "大图", bigMap(300, 150)));
  const auto after = chunkIds(path, "大图");
  std::vector<qint64> kept;
  // set_intersection needs sorted input, which std::set provides by iterating in order.
  std::set_intersection(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(kept));
  // At most one old id may be lost: of 8 chunks, at least 7 must keep their rows.
  EXPECT_GE(kept.size() + 1, before.size()) << "more than the edited chunk was rewritten";

  // Long, one- and two-character CJK queries through the index, ASCII ones by reading it.
  const struct {
    const char* query;
    std::vector<QString> nodes;
  } cases[] = {
      {"冠脉粥样", {"大图"}}, {"粥样", {"大图"}}, {"粥", {"大图"}}, {"主题150词", {}},
      {"主题19词19", {"大图", "别的"}}, {"主题299", {"大图"}}, {"根", {"大图", "别的"}},
  };
  // "主题150词" must find nothing, because topic 150 was replaced and its old text may not linger in
  // the index. Where both notes match, "大图" is expected first.
  for (const auto& c : cases) EXPECT_EQ(nodesFound(store, QString::fromUtf8(c.query)), c.nodes) << c.query;

  // A deleted note leaves the index.
  awaitTask(store.deleteContent("内科", "", "大图"));
  EXPECT_TRUE(chunkIds(path, "大图").empty());
  // "粥" stood only in the edited topic of the deleted note, so any hit would come from leftover
  // index text.
  EXPECT_TRUE(nodesFound(store, "粥").empty());
}

// Files written by earlier versions: the index is built anew from their records.
TEST(SearchIndex, OlderFilesAreIndexedWhenOpened) {
  const char* const notesV1 =
      "CREATE TABLE notes(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, book TEXT NOT NULL, chapter TEXT NOT NULL,"
      " node TEXT NOT NULL, updated_at TEXT, is_deleted INTEGER NOT NULL DEFAULT 0, is_pinned INTEGER NOT NULL DEFAULT 0,"
      " is_local INTEGER NOT NULL DEFAULT 0, has_ravel INTEGER NOT NULL DEFAULT 0, valid_map INTEGER NOT NULL DEFAULT 0,"
      " favorite INTEGER NOT NULL DEFAULT 0, card_data INTEGER NOT NULL DEFAULT 0, quiz_data INTEGER NOT NULL DEFAULT 0,"
      " sync_status INTEGER NOT NULL DEFAULT 0, etag TEXT, fingerprint TEXT NOT NULL, size INTEGER NOT NULL,"
      " record TEXT NOT NULL)";
  // Each version starts from its own fixture, so the second upgrade can't profit from the first.
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    hz::test::NotesFixture f;
    StorageService& store = f.store();
    NoteDatabase& db = store.database();
    const QString path = db.openFile();
    // The store must let go of the file before it is replaced. The -wal and -shm files go too,
    // since SQLite could otherwise apply the old log to the new database.
    db.close();
    QFile::remove(path);
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    std::string sql = std::string(notesV1) + ";";
    // Version 2 has a column and a full-text table that version 1 lacks, so the upgrade is tried
    // from two different schemas.
    if (version == 2) {
      sql += "ALTER TABLE notes ADD COLUMN order_index INTEGER;"
             "CREATE VIRTUAL TABLE note_fts USING fts5(text, tokenize='trigram case_sensitive 1');";
    }
    const Json record = {{"bookTitle", "内科"}, {"chapterTitle", ""}, {"nodeTitle", "旧笔记"},
                         {"ravel", R"({"rootNode":{"id":"r","text":"心肌梗死"}})"}, {"orderIndex", 4}};
    const std::string text = record.dump();
    // The record goes straight into the SQL text. SQLite gives backslashes in a literal no
    // meaning, so the JSON escapes survive, but an apostrophe in the record would end the literal.
    // The size is in UTF-8 bytes.
    sql += "INSERT INTO notes(key, book, chapter, node, fingerprint, size, record) VALUES('k1', '内科', '', '旧笔记', 'f', " +
           std::to_string(text.size()) + ", '" + text + "');";
    sql += "PRAGMA user_version = " + std::to_string(version) + ";";
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);

    // The first search reopens the file through openFile(), which is when the upgrade has to
    // happen. The text sits in the map, a JSON string nested inside the record, so it must be
    // unpacked to be found.
    EXPECT_EQ(nodesFound(store, "心肌梗死"), std::vector<QString>{"旧笔记"});
    EXPECT_EQ(nodesFound(store, "梗"), std::vector<QString>{"旧笔记"});
    EXPECT_EQ(db.getMeta("k1").value().address.nodeTitle, "旧笔记");
    EXPECT_EQ(db.integrityCheck(), "ok");
  }
}

// An index of the layout before the parts' marks (version 3: each field a plain line) is
// written anew when the file opens, so that the hits read from the index alone are found.
TEST(SearchIndex, AnIndexWithoutThePartsMarksIsWrittenAnew) {
  hz::test::NotesFixture f;
  StorageService& store = f.store();
  NoteContent c;
  c.ravel = R"({"rootNode":{"id":"r","text":"心肌梗死"}})";
  c.kivrel = R"([{"question":"梗死的部位"}])";
  awaitTask(store.saveContent("内科", "", "旧笔记", c));
  NoteDatabase& db = store.database();
  const QString path = db.openFile();
  db.close();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
  // A custom tokenizer is known only to the connection it was registered on, so this raw one needs
  // it before any statement reaches the index.
  ASSERT_TRUE(registerSearchTokenizer(raw));
  // Puts title, map and question text into plain lines with nothing to tell them apart, makes the
  // stored hashes useless for recognising unchanged chunks, and sets the version that marks the
  // file as old.
  const char* old =
      "UPDATE note_text SET text = '内科\n旧笔记\n心肌梗死\n梗死的部位  \n'; UPDATE note_chunks SET hash = 1;"
      "PRAGMA user_version = 3;";
  ASSERT_EQ(sqlite3_exec(raw, old, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  sqlite3_close(raw);

  std::vector<IndexHit> hits;
  // Capturing by reference works here because awaitTask finishes the coroutine within this same
  // statement, while the closure and `hits` still exist.
  awaitTask([&]() -> hz::base::Task<> {
    co_await hz::base::waitFor(db.read([&](NoteReader& r) { hits = r.findHits(searchFold("梗死")); }));
  }());
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].address.nodeTitle, "旧笔记");
  EXPECT_TRUE(hits[0].map);
  // Questions are reported by their index in the list, so the only one is 0. The title "旧笔记"
  // doesn't contain "梗死", so no title hit may appear.
  EXPECT_EQ(hits[0].questions, std::vector<int>{0});
  EXPECT_FALSE(hits[0].title || hits[0].card);
  EXPECT_EQ(db.integrityCheck(), "ok");
}
