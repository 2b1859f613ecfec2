// The library's search: the index's answers equal a scan of every note, the hits of one
// note, snippets, and the history.
#include "library/core/library_search.h"

#include "notes/core/note_database.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <random>

using namespace hz::library;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// Few letters, so that short queries hit often; case and CJK included.
const QStringList kPieces = {"心", "脏", "肺", "炎", "a", "B", "b", "c", " ", "\"", "\n"};

// Every piece is one UTF-16 unit, so maxLen is also the greatest length of the string. Zero pieces
// is possible, which gives empty texts and empty queries.
QString randomText(std::mt19937& rng, int maxLen) {
  std::uniform_int_distribution<int> len(0, maxLen), piece(0, static_cast<int>(kPieces.size()) - 1);
  QString s;
  for (int i = len(rng); i > 0; --i) s += kPieces[piece(rng)];
  return s;
}

// Each node above depth 3 gets zero to two children, so a tree from depth 0 has at most 1 + 2 + 4
// + 8 = 15 nodes. Nodes at depth 3 have no children member at all, while higher ones may have an
// empty array. Ids can repeat within a note.
Json randomNode(std::mt19937& rng, int depth) {
  Json n = {{"id", hz::base::toStd(QStringLiteral("n%1").arg(rng() % 1000))}, {"text", hz::base::toStd(randomText(rng, 5))}};
  if (rng() % 2) n["content"] = hz::base::toStd(randomText(rng, 8));
  // The bare 7 is an annotation that is not an object. Index and scan both have to cope with it.
  if (rng() % 3 == 0) n["qeltAnnotations"] = Json::array({Json{{"content", hz::base::toStd(randomText(rng, 6))}}, 7});
  if (depth < 3) {
    Json kids = Json::array();
    for (int i = rng() % 3; i > 0; --i) kids.push_back(randomNode(rng, depth + 1));
    n["children"] = kids;
  }
  return n;
}

hz::notes::NoteContent randomNote(std::mt19937& rng) {
  hz::notes::NoteContent c;
  Json doc = {{"rootNode", randomNode(rng, 0)}};
  if (rng() % 3 == 0) doc["floatingNodes"] = Json::array({randomNode(rng, 2)});
  // A map may be stored as an object or as a string holding its JSON. Half the notes use each
  // form, so both have to be read alike.
  c.ravel = rng() % 2 ? Json(doc.dump()) : doc;
  c.hasRavel = true;
  if (rng() % 2) {
    Json qs = Json::array();
    for (int i = rng() % 4; i > 0; --i)
      qs.push_back(Json{{"question", hz::base::toStd(randomText(rng, 5))},
                        {"options", Json::array({Json{{"label", "A"}, {"text", hz::base::toStd(randomText(rng, 3))}}})},
                        {"explanation", hz::base::toStd(randomText(rng, 4))}});
    // An entry that is not an object goes last, so it does not shift the positions of the real
    // questions, which the hits report.
    qs.push_back("not a question");
    c.kivrel = qs.dump();
  }
  if (rng() % 2) {
    c.flashcards = Json::array({Json{{"front", hz::base::toStd(randomText(rng, 4))},
                                     {"back", hz::base::toStd(randomText(rng, 4))}}});
  }
  return c;
}

// The reference answer: every live record is searched directly with searchNote, without the index.
// Comparisons with it are on whole vectors, so the index must give the same hits in the same
// order.
std::vector<SearchHit> fullScan(hz::notes::StorageService& store, const QString& query) {
  std::vector<SearchHit> out;
  // Trimming serves only to recognise a blank query. Any other query keeps its spaces, and they
  // have to match.
  if (query.trimmed().isEmpty()) return out;
  for (const auto& e : awaitTask(store.getAllLocalContent())) {
    // Deleted notes can still come back from the store as tombstones, and these must give no hits.
    if (hz::notes::isTombstone(e.content)) continue;
    // searchNote is handed a query already in lower case; it is not asked to fold it.
    for (SearchHit& h : searchNote(e.address, e.content, query.toLower())) out.push_back(std::move(h));
  }
  return out;
}

}  // namespace

TEST(LibrarySearch, IndexAnswersEqualAFullScanOfRandomNotes) {
  hz::test::NotesFixture f;
  auto& store = f.store();
  // A fixed seed repeats the run within one build. The standard leaves the output of
  // uniform_int_distribution to the library and the evaluation order of call arguments open, so
  // other toolchains may produce other notes. The checks hold regardless, because the expected
  // hits are computed from the same store.
  std::mt19937 rng(20240611);
  std::vector<QString> titles;
  for (int i = 0; i < 120; ++i) {
    const QString book = QStringList{"内科", "外科", "Bc"}[i % 3];
    // The pieces contain no digits, so the number at the end makes every title distinct, even when
    // the random part is empty.
    const QString node = randomText(rng, 3) + QString::number(i);
    awaitTask(store.saveContent(book, rng() % 2 ? QString() : QStringLiteral("第一章"), node, randomNote(rng)));
    titles.push_back(node);
  }
  // Edits and deletions after the first write: the index follows them.
  for (int i = 0; i < 20; ++i) {
    awaitTask(store.saveContent(QStringList{"内科", "外科", "Bc"}[i % 3], QString(), QStringLiteral("改%1").arg(i), randomNote(rng)));
    // The title deleted is 改 with i / 2, in the book of i. At i = 5 that is 改2 in Bc, where it was
    // saved, so it goes. At i = 1 it is 改0 in 外科, where no such note exists. Both kinds of
    // deletion have to leave the index in step with the store.
    awaitTask(store.deleteContent(QStringList{"内科", "外科", "Bc"}[i % 3], QString(), QStringLiteral("改%1").arg(i / 2)));
  }
  LibrarySearch search(store);
  int withHits = 0;
  for (int i = 0; i < 150; ++i) {
    QString query = randomText(rng, 4);
    if (i % 5 == 0) query = kPieces[static_cast<int>(rng() % 4)];  // one CJK character
    // Runs after the line above and wins when both apply, as at i = 35. The first four pieces are
    // the Chinese characters, so this gives a query of exactly two.
    if (i % 7 == 0) query = kPieces[static_cast<int>(rng() % 4)] + kPieces[static_cast<int>(rng() % 4)];
    const auto hits = awaitTask(search.search(query));
    ASSERT_TRUE(hits.has_value());
    const auto expected = fullScan(store, query);
    EXPECT_EQ(*hits, expected) << "query [" << query.toStdString() << "]";
    if (!expected.empty()) ++withHits;
  }
  // Two empty answers are equal too. This bound makes sure the comparison was tested on enough
  // queries that really hit something.
  EXPECT_GT(withHits, 50);
}

// A store with one note whose map's root reads 心力衰竭.
void saveHeartFailure(hz::test::NotesFixture& f) {
  hz::notes::NoteContent c;
  c.ravel = R"({"rootNode":{"text":"心力衰竭"}})";
  awaitTask(f.store().saveContent("内科", "", "心衰", c));
}

TEST(LibrarySearch, DeletedNotesAreNoHits) {
  hz::test::NotesFixture f;
  saveHeartFailure(f);
  LibrarySearch search(f.store());
  // The title 心衰 does not contain 心力, so this one hit can only come from the map's text.
  EXPECT_EQ(awaitTask(search.search("心力")).value().size(), 1u);
  awaitTask(f.store().deleteContent("内科", "", "心衰"));
  EXPECT_TRUE(awaitTask(search.search("心力")).value().empty());
  // Asked besides the two-character query because the index answers one or two Chinese characters
  // through single-character tokens, and a longer query takes another way.
  EXPECT_TRUE(awaitTask(search.search("心力衰竭")).value().empty());
}

TEST(LibrarySearch, ANulInTheQueryIsPassedOver) {
  hz::test::NotesFixture f;
  saveHeartFailure(f);
  LibrarySearch search(f.store());
  // QStringLiteral takes its length from the literal, so the NUL stays inside the string instead
  // of ending it. With the NUL passed over, the first query reads 心力衰竭 and matches.
  for (const QString& query : {QStringLiteral("心力\u0000衰竭"), QStringLiteral("\u0000心力"), QStringLiteral("ab\u0000")}) {
    const auto hits = awaitTask(search.search(query));
    ASSERT_TRUE(hits.has_value());
    EXPECT_EQ(hits->size(), query.startsWith(u'a') ? 0u : 1u);
  }
  // Nothing is left of this query once its NUL is passed over, so the result is present but empty,
  // as for a blank query.
  EXPECT_TRUE(awaitTask(search.search(QString(QChar(u'\0')))).value().empty());
}

TEST(LibrarySearch, HitsOfOneNote) {
  const Json full = {
      {"ravel", Json{{"rootNode", {{"id", "r"}, {"text", "根"}, {"children", Json::array({Json{{"id", "t1"}, {"text", "树里的X"}}})}}},
                     {"floatingNodes", Json::array({Json{{"id", "f1"}, {"text", "浮动X"}}})}}},
      {"kivrel", Json::array({Json{{"question", "q1"}}, Json{{"question", "q2"}}}).dump()},
      {"flashcards", Json::array({Json{{"front", "F"}, {"back", "B"}}})}};
  struct Case {
    const char* what;
    hz::notes::NoteAddress address;
    Json record;
    QString query;
    std::vector<std::tuple<QString, QString, QString, std::optional<int>>> expect;  // category, snippet, node text, index
  };
  const QString line = QStringLiteral("在标题中匹配: 书Z / 章 / 题");
  // A title match gives one hit for each kind of content, and for questions it names the first,
  // index 0. A text match in the map gives one hit: the floating topic wins over the tree, which
  // also holds an X. In the last case textColor, contents and contentX hold an X but are not
  // searched. The content member is, it comes before the child, and a null text leaves the node
  // text empty.
  const std::vector<Case> cases = {
      {"title only: map, first question, card", {"书Z", "章", "题"}, full, "z",
       {{kCategoryMap, line, "题", std::nullopt}, {kCategoryQuestion, line, "q1", 0}, {kCategoryCard, line, "题", std::nullopt}}},
      {"floating topic before the tree", {"书", "章", "题"}, full, "x",
       {{kCategoryMap, "浮动X", "浮动X", std::nullopt}}},
      {"a question-and-answer note without a map", {"书Z", "章", "智能问答"}, Json::object(), "z",
       {{kCategoryQa, QStringLiteral("在标题中匹配: 书Z / 章 / 智能问答"), "智能问答", std::nullopt}}},
      {"the second question alone", {"书", "章", "题"}, full, "q2", {{kCategoryQuestion, "q2  ", "q2", 1}}},
      {"a leading space must match", {"书", "章", "题"}, full, " x", {}},
      {"a topic's own members, whatever their order and neighbours, before its children", {"书", "章", "题"},
       Json{{"ravel", Json{{"rootNode", {{"children", Json::array({Json{{"id", "c"}, {"text", "子X"}}})},
                                         {"textColor", "X"}, {"contents", "X"}, {"id", "p"}, {"text", nullptr},
                                         {"contentX", "X"}, {"content", "内容X"}}}}}},
       "x", {{kCategoryMap, "内容X", "", std::nullopt}}},
  };
  for (const Case& c : cases) {
    const auto hits = searchNote(c.address, c.record, c.query.toLower());
    // Stops the test on a different count, because the loop below indexes the expected list by the
    // number of hits found.
    ASSERT_EQ(hits.size(), c.expect.size()) << c.what;
    for (std::size_t i = 0; i < hits.size(); ++i) {
      EXPECT_EQ(hits[i].category, std::get<0>(c.expect[i])) << c.what;
      EXPECT_EQ(hits[i].snippet, std::get<1>(c.expect[i])) << c.what;
      EXPECT_EQ(hits[i].matchedNodeText, std::get<2>(c.expect[i])) << c.what;
      EXPECT_EQ(hits[i].matchedQuestionIndex, std::get<3>(c.expect[i])) << c.what;
    }
  }
}

TEST(LibrarySearch, SnippetAroundTheMatch) {
  QString text = QString(50, QLatin1Char('a')) + QStringLiteral("X\"\n") + QString(147, QLatin1Char('b'));
  // The match is looked up in the lower-case copy, but the snippet is cut from the original, so
  // the capital X survives.
  const QString s = extractSnippet(text, text.toLower(), QStringLiteral("x"));
  EXPECT_TRUE(s.startsWith("...")) << s.toStdString();
  EXPECT_TRUE(s.endsWith("...")) << s.toStdString();
  // X stands at 50. The snippet runs from 20 characters before it to 30 after it, positions 30 to
  // 80: 20 a, the X, the quote and line break each turned into a space, then 28 b. Text is left
  // out on both sides, hence dots at both ends.
  EXPECT_EQ(s, QStringLiteral("...") + QString(20, QLatin1Char('a')) + QStringLiteral("X  ") + QString(28, QLatin1Char('b')) +
                   QStringLiteral("..."));
  // Without a match a short text comes back whole and without dots.
  EXPECT_EQ(extractSnippet("short", "short", "zz"), QStringLiteral("short"));
}

TEST(LibrarySearch, HistoryKeepsTwentyNewestWithoutRepeats) {
  hz::test::NotesFixture f;
  SearchHistory h(f.prefs());
  h.add(" 心 ");
  h.add("肺");
  h.add(" 心 ");
  h.add("   ");
  // Adding a query again moves it to the front instead of repeating it. Its outer spaces are kept,
  // while a query of nothing but spaces is not recorded.
  EXPECT_EQ(h.records(), (QStringList{" 心 ", "肺"}));
  for (int i = 0; i < 21; ++i) h.add(QString::number(i));
  EXPECT_EQ(h.records().size(), SearchHistory::kLimit);
  EXPECT_EQ(h.records().front(), "20");
  // The 21 numbers join two older entries, 23 in all. The limit of 20 drops the three oldest: 0,
  // the 心 entry and 肺.
  EXPECT_FALSE(h.records().contains("肺"));
  h.remove("20");
  EXPECT_EQ(h.records().front(), "19");
  h.clear();
  EXPECT_TRUE(h.records().isEmpty());
}

// Where the index's answer could part from a scan: queries it answers with single-character
// tokens (one or two Chinese characters), queries of Latin letters it cannot answer (read
// from the indexed text), a term that would run across two fields or two chunks, a line break
// inside a field, case, and notes deleted or written again.
TEST(LibrarySearch, IndexAnswersEqualAScanWhereTheyCouldDiffer) {
  hz::test::NotesFixture f;
  auto& store = f.store();
  // Builds a note with a map alone, each string becoming one child of the root in the given order,
  // so neighbours in the list are neighbours in the indexed text.
  auto map = [](const QStringList& topics) {
    Json kids = Json::array();
    for (int i = 0; i < topics.size(); ++i)
      kids.push_back(Json{{"id", "t" + std::to_string(i)}, {"text", hz::base::toStd(topics[i])}});
    hz::notes::NoteContent c;
    c.ravel = Json{{"rootNode", Json{{"id", "r"}, {"text", "根"}, {"children", kids}}}}.dump();
    c.hasRavel = true;
    return c;
  };
  // Enough topics that the index cuts the note into several chunks; neighbours that would
  // spell 冠状动脉 or "ab" only across a field's end.
  QStringList many;
  for (int i = 0; i < 400; ++i) many << QStringLiteral("题%1").arg(i);
  many[120] = QStringLiteral("冠状");
  many[121] = QStringLiteral("动脉");
  many[300] = QStringLiteral("Xa");
  many[301] = QStringLiteral("bY");
  // The last topic shows that the end of the note is indexed. It also replaces 题399, so that query
  // must find nothing while 题398 still hits.
  many[399] = QStringLiteral("末尾粥样");
  awaitTask(store.saveContent("书", "", "长图", map(many)));
  // A break inside a field is part of its text: 状\n动 matches here and 冠状动脉 does not.
  awaitTask(store.saveContent("书", "", "断行", map({QStringLiteral("冠状\n动脉"), QStringLiteral("AB心")})));
  awaitTask(store.saveContent("书", "", "整词", map({QStringLiteral("冠状动脉粥样硬化"), QStringLiteral("ab")})));
  awaitTask(store.saveContent("书", "", "删去", map({QStringLiteral("粥样斑块"), QStringLiteral("abc")})));
  awaitTask(store.deleteContent("书", "", "删去"));
  awaitTask(store.saveContent("书", "", "重写", map({QStringLiteral("粥")})));
  awaitTask(store.deleteContent("书", "", "重写"));
  // Saved, deleted and saved again under one address: the new text 斑块 must be found, and 粥 from
  // the first version must not.
  awaitTask(store.saveContent("书", "", "重写", map({QStringLiteral("斑块")})));

  const struct {
    QString query;
    QStringList notes;  // the notes hit, in store order
  } cases[] = {
      {QStringLiteral("粥"), {"长图", "整词"}},
      {QStringLiteral("粥样"), {"长图", "整词"}},
      {QStringLiteral("斑块"), {"重写"}},
      {QStringLiteral("冠状动脉"), {"整词"}},
      {QStringLiteral("状\n动"), {"断行"}},
      {QStringLiteral("a"), {"长图", "断行", "整词"}},
      {QStringLiteral("ab"), {"断行", "整词"}},
      {QStringLiteral("AB"), {"断行", "整词"}},
      {QStringLiteral("abc"), {}},
      {QStringLiteral("b心"), {"断行"}},
      {QStringLiteral("题399"), {}},
      {QStringLiteral("题398"), {"长图"}},
      {QStringLiteral("末尾"), {"长图"}},
  };
  LibrarySearch search(store);
  for (const auto& c : cases) {
    const auto hits = awaitTask(search.search(c.query));
    ASSERT_TRUE(hits.has_value()) << c.query.toStdString();
    // The scan fixes the full hits and their order. The list of titles below is written by hand,
    // so it would also catch an error that index and scan had in common.
    EXPECT_EQ(*hits, fullScan(store, c.query)) << c.query.toStdString();
    QStringList notes;
    for (const SearchHit& h : *hits) notes << h.nodeTitle;
    EXPECT_EQ(notes, c.notes) << c.query.toStdString();
  }
}

// The index's chunk is searched whole and only the fields a match falls in are read: a note
// whose map, questions and card share one chunk gives each part that holds the query, no part
// whose neighbour holds it, and no question whose position in the list (12, say) spells the
// query while its text does not; each as the scan of the records gives it.
TEST(LibrarySearch, EveryPartAMatchFallsInAndNoOther) {
  hz::test::NotesFixture f;
  hz::notes::NoteContent c;
  c.ravel = Json{{"rootNode", Json{{"id", "r"}, {"text", "心1"}, {"children", Json::array({Json{{"id", "a"}, {"text", "肺"}}})}}}}.dump();
  c.hasRavel = true;
  Json qs = Json::array();
  // Positions 10 to 13 all contain the digit 1, but among the questions only 13 has it in its
  // text. The query 1 must therefore give question 13, plus the map for its root 心1.
  for (int i = 0; i < 14; ++i)
    qs.push_back(Json{{"question", i == 11 ? "心脏Q" : (i == 13 ? "末1" : "题")}, {"explanation", i == 12 ? "肺炎" : ""}});
  c.kivrel = qs.dump();
  c.flashcards = Json::array({Json{{"front", "炎症"}, {"back", "心"}}});
  awaitTask(f.store().saveContent("书", "", "共块", c));
  const struct {
    QString query;
    std::vector<std::pair<QString, std::optional<int>>> parts;  // category, question
  } cases[] = {
      {QStringLiteral("心"), {{kCategoryMap, std::nullopt}, {kCategoryQuestion, 11}, {kCategoryCard, std::nullopt}}},
      {QStringLiteral("1"), {{kCategoryMap, std::nullopt}, {kCategoryQuestion, 13}}},
      {QStringLiteral("肺炎"), {{kCategoryQuestion, 12}}},
      {QStringLiteral("炎"), {{kCategoryQuestion, 12}, {kCategoryCard, std::nullopt}}},
      {QStringLiteral("q"), {{kCategoryQuestion, 11}}},
      {QStringLiteral("肺题"), {}},
      {QStringLiteral("炎症 心"), {{kCategoryCard, std::nullopt}}},
  };
  LibrarySearch search(f.store());
  for (const auto& k : cases) {
    const auto hits = awaitTask(search.search(k.query));
    ASSERT_TRUE(hits.has_value()) << k.query.toStdString();
    EXPECT_EQ(*hits, fullScan(f.store(), k.query)) << k.query.toStdString();
    std::vector<std::pair<QString, std::optional<int>>> parts;
    // Category and question index are enough to name the part. Snippets and node texts are already
    // covered by the comparison with the scan.
    for (const SearchHit& h : *hits) parts.emplace_back(h.category, h.matchedQuestionIndex);
    EXPECT_EQ(parts, k.parts) << k.query.toStdString();
  }
}

// The reading connection follows the account: after a sign-in and a sign-out the search
// reads the file of the account then signed in, not the one it read before.
TEST(LibrarySearch, SearchesTheFileOfTheAccountSignedIn) {
  hz::test::NotesFixture f;
  saveHeartFailure(f);
  LibrarySearch search(f.store());
  EXPECT_EQ(awaitTask(search.search("心力")).value().size(), 1u);
  // The same LibrarySearch object is kept across the switch on purpose: a connection still open on
  // the earlier file would go on finding 心力.
  f.signIn();
  EXPECT_TRUE(awaitTask(search.search("心力")).value().empty());
  hz::notes::NoteContent c;
  c.ravel = R"({"rootNode":{"text":"肺炎"}})";
  awaitTask(f.store().saveContent("内科", "", "肺炎", c));
  EXPECT_EQ(awaitTask(search.search("肺炎")).value().size(), 1u);
  f.signOut();
  EXPECT_TRUE(awaitTask(search.search("肺炎")).value().empty());
  // The note saved before the sign-in is found again, so the switch changed which file is read and
  // left its contents alone.
  EXPECT_EQ(awaitTask(search.search("心力")).value().size(), 1u);
}
