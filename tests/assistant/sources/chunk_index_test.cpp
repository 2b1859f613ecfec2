// The local chunk index: how a source's text is cut into chunks, the keyword match and its
// ranking (checked against a plain scan of every chunk), the stored file and its cache, and
// the notebook passages of a turn (backend first, local extras after).
#include "assistant/sources/chunk_index.h"
#include "assistant/sources/notebook_chunk_retrieval.h"
#include "base/json.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace hz::assistant {
namespace {

using hz::test::awaitTask;

// One expected chunk. The length counts QChar units, and the Chinese characters used here take one
// each, so the ten numerals of page 1 give 10.
struct Expect {
  int page;
  qsizetype length;
  QString extra;
};

// Runs each text through chunkExtractedText and checks the chunk count, then page, length and
// label chunk by chunk. Text with page or slide marks is numbered by its marks, so a deck may
// start at 3; text without marks is numbered by section from 1. Shortness only matters inside a
// long page: the 2-character paragraph at the end of page 2 is dropped, while the 6 characters
// that make up all of slide 3 stay.
TEST(Chunking, PagesSectionsAndTheirNumbers) {
  const QString p300a(300, u'甲'), p300b(300, u'乙'), p300c(300, u'丙');
  struct Case {
    const char* name;
    QString text;
    std::vector<Expect> chunks;
  };
  // The 401 in the sections case is 200 + 1 + 200: two paragraphs joined by one newline. Adding
  // the third would make 602, over the limit of 500, so it opens section 2. The limit is tested
  // only between paragraphs, which is why 1200 characters without a break stay whole.
  const Case cases[] = {
      {"page marks; a long page by paragraphs, short ones dropped",
       QStringLiteral("--- Page 1 ---\n一二三四五六七八九十\n--- Page 2 ---\n") + p300a + QStringLiteral("\n\n") + p300b +
           QStringLiteral("\r\n\r\n") + p300c + QStringLiteral("\n\n\n短句"),
       {{1, 10, QStringLiteral("第 1 页")},
        {2, 300, QStringLiteral("第 2 页")},
        {2, 300, QStringLiteral("第 2 页")},
        {2, 300, QStringLiteral("第 2 页")}}},
      {"text before the first mark and empty pages give nothing; a lower-case slide mark counts",
       QStringLiteral("封面文字不算\n---  slide 3 ---\n第三张幻灯片\n--- Page 4 ---\n   \n"),
       {{3, 6, QStringLiteral("第 3 页")}}},
      {"sections of at most 500 characters of paragraphs",
       QString(200, u'a') + QStringLiteral("\n\n") + QString(200, u'b') + QStringLiteral("\n\n") + QString(200, u'c'),
       {{1, 401, QStringLiteral("第 1 节")}, {2, 200, QStringLiteral("第 2 节")}}},
      {"a long paragraph is a section of its own, not cut",
       QString(1200, u'x'), {{1, 1200, QStringLiteral("第 1 节")}}},
      {"blank text", QStringLiteral(" \n\n \t"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SourceChunks chunks = chunkExtractedText(QStringLiteral("nb1"), QStringLiteral("讲义.pdf"), c.text);
    // This has to be an ASSERT: the loop below indexes c.chunks by the position in chunks, so a
    // surplus chunk would read past the end of the expected list.
    ASSERT_EQ(chunks.size(), c.chunks.size());
    QSet<QString> ids;
    for (size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].pageOrSlide, c.chunks[i].page) << i;
      EXPECT_EQ(chunks[i].text.size(), c.chunks[i].length) << i;
      EXPECT_EQ(chunks[i].sourceExtra, c.chunks[i].extra) << i;
      EXPECT_EQ(chunks[i].sourceId, QStringLiteral("notebook::nb1::讲义.pdf"));
      EXPECT_EQ(chunks[i].sourceTitle, QStringLiteral("讲义.pdf"));
      EXPECT_EQ(chunks[i].sourceType, QStringLiteral("user_material"));
      EXPECT_FALSE(chunks[i].headingPath);
      // This also proves that the id parses, since a string that is no UUID gives a null QUuid,
      // whose version is not Random.
      EXPECT_EQ(QUuid(chunks[i].id).version(), QUuid::Random);
      ids.insert(chunks[i].id);
    }
    // The set drops repeated ids, so equal sizes mean that no two chunks of one text share an id.
    EXPECT_EQ(ids.size(), static_cast<qsizetype>(chunks.size()));
  }
  // The first section keeps its paragraphs apart.
  const SourceChunks sections = chunkExtractedText(QStringLiteral("nb1"), QStringLiteral("t"), cases[2].text);
  // The blank line between paragraphs comes back as a single newline, which is the 1 in the length
  // of 401.
  EXPECT_EQ(sections[0].text, QString(200, u'a') + u'\n' + QString(200, u'b'));
}

// A query is lower-cased and cut at spaces and punctuation, full-width marks included. Each token
// of two or more characters gives itself and its 2- and 3-character pieces. Four characters give 1
// + 3 + 2 = 6 terms; three give 3, because the only 3-character piece is the token itself. A
// single character gives no term, and a repeated token counts once.
TEST(Chunking, QueryTerms) {
  struct Case {
    QString query;
    QStringList terms;
  };
  const Case cases[] = {
      {QStringLiteral("心力衰竭"),
       {QStringLiteral("心力衰竭"), QStringLiteral("心力"), QStringLiteral("力衰"), QStringLiteral("衰竭"),
        QStringLiteral("心力衰"), QStringLiteral("力衰竭")}},
      {QStringLiteral("心衰竭"), {QStringLiteral("心衰竭"), QStringLiteral("心衰"), QStringLiteral("衰竭")}},
      {QStringLiteral("肝 脾，肾"), {}},
      {QStringLiteral("ECG（心电图）-QT"),
       {QStringLiteral("ecg"), QStringLiteral("ec"), QStringLiteral("cg"), QStringLiteral("心电图"), QStringLiteral("心电"),
        QStringLiteral("电图"), QStringLiteral("qt")}},
      {QStringLiteral("心衰 心衰"), {QStringLiteral("心衰")}},
  };
  for (const Case& c : cases) {
    QStringList got = localMatchTerms(c.query), want = c.terms;
    // Both lists are sorted because the order of terms is not part of the contract. Comparing
    // lists and not sets still catches a term returned twice.
    got.sort();
    want.sort();
    EXPECT_EQ(got, want) << c.query.toStdString();
  }
}

// Builds a titled chunk of notebook nb1. Tests pass a fixed id when they compare results by id;
// otherwise it gets a random one. The page is left at its default, which the stored-file test
// expects to read back as 0.
SourceChunk chunk(const QString& title, const QString& text, const QString& id = {}) {
  SourceChunk c;
  c.id = id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : id;
  c.sourceId = sourceKey(QStringLiteral("nb1"), title);
  c.text = text;
  c.sourceType = QStringLiteral("user_material");
  c.sourceTitle = title;
  c.sourceExtra = QStringLiteral("第 1 节");
  return c;
}

QStringList ids(const SourceChunks& chunks) {
  QStringList out;
  for (const SourceChunk& c : chunks) out << c.id;
  return out;
}

// Gives each test its own temporary folder and an index on it. The order of the members matters:
// index is built from folder, and folder uses root when called, so root and folder must be
// declared first.
class IndexFixture : public ::testing::Test {
 protected:
  QTemporaryDir root;
  // Maps a notebook id to its folder and creates the folder on first use. An id with a slash or a
  // dot throws before any path is made, and the tests expect that exception to come out of
  // ChunkIndex unchanged.
  ChunkIndex::FolderFn folder = [this](const QString& id) {
    if (id.contains(u'/') || id.contains(u'.')) throw std::invalid_argument("not a notebook id");
    const QString path = root.filePath(QStringLiteral("notebook_temp/") + id);
    QDir().mkpath(path);
    return path;
  };
  ChunkIndex index{folder};

  // Matches in nb1 with a title filter. An empty allowed set means no restriction, not that
  // nothing is allowed, and a chunk without a title passes any filter.
  SourceChunks match(const QString& query, bool fallback = false, QSet<QString> allowed = {}) {
    return index.match(QStringLiteral("nb1"), query, fallback, [&](const std::optional<QString>& t) {
      return allowed.isEmpty() || !t || allowed.contains(*t);
    });
  }
};

// A term weighs 4 for two characters, 8 for three and 15 from four up. It adds three times its
// weight if the title holds it, and its weight plus 2 per occurrence if the text does. For c1 that
// is 8 + 2 for the whole word and 4 + 2 for each of its two pieces, 22 in all. The fallback
// returns the allowed chunks in index order when nothing scores, so it still obeys the title
// filter.
TEST_F(IndexFixture, RankingFollowsTheScoringRules) {
  index.saveAll(QStringLiteral("nb1"),
                {chunk(QStringLiteral("肝硬化讲义"), QStringLiteral("肝硬化的病因。肝硬化常见。"), QStringLiteral("c0")),
                 chunk(QStringLiteral("内科学"), QStringLiteral("门脉高压与肝硬化"), QStringLiteral("c1")),
                 chunk(QStringLiteral("内科学"), QStringLiteral("硬化症，动脉硬化"), QStringLiteral("c2")),
                 chunk(QStringLiteral("外科学"), QStringLiteral("阑尾炎手术"), QStringLiteral("c3")),
                 chunk(QStringLiteral("外科学"), QStringLiteral("aaaa"), QStringLiteral("c4")),
                 chunk(QStringLiteral("外科学"), QStringLiteral("aaa aaa"), QStringLiteral("c5")),
                 chunk(QStringLiteral("内科学"), QStringLiteral("心力衰 力衰竭 心力衰"), QStringLiteral("c6")),
                 chunk(QStringLiteral("内科学"), QStringLiteral("心力衰竭"), QStringLiteral("c7"))});
  struct Case {
    const char* name;
    QString query;
    bool fallback;
    QSet<QString> allowed;
    QStringList want;
  };
  const Case cases[] = {
      // c0: title holds every term (24 + 12 + 12), text twice each (12 + 8 + 8) = 76; c1: 22; c2: 8.
      {"title and text", QStringLiteral("肝硬化"), false, {}, {"c0", "c1", "c2"}},
      {"only allowed titles", QStringLiteral("肝硬化"), false, {QStringLiteral("内科学")}, {"c1", "c2"}},
      // Non-overlapping counts: "aaa" is once in "aaaa" (10 + aa twice 8 = 18) and twice in
      // "aaa aaa" (12 + aa twice 8 = 20).
      {"non-overlapping occurrences", QStringLiteral("aaa"), false, {}, {"c5", "c4"}},
      // c7 holds the whole 4-character token (15 + 2), c6 only its pieces, more often.
      // c6: 心力 ×2 8, 力衰 ×3 10, 衰竭 6, 心力衰 ×2 12, 力衰竭 10 = 46;
      // c7: 17 + 6 + 6 + 6 + 10 + 10 = 55.
      {"a long token", QStringLiteral("心力衰竭"), false, {}, {"c7", "c6"}},
      {"one-character words without fallback", QStringLiteral("肝 脾"), false, {}, {}},
      {"one-character words with fallback", QStringLiteral("肝"), true, {QStringLiteral("内科学")}, {"c1", "c2", "c6", "c7"}},
      {"nothing scores, fallback", QStringLiteral("胰腺炎"), true, {QStringLiteral("外科学")}, {"c3", "c4", "c5"}},
      {"nothing scores", QStringLiteral("胰腺炎"), false, {}, {}},
      {"nothing allowed", QStringLiteral("肝硬化"), true, {QStringLiteral("儿科学")}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(match(c.query, c.fallback, c.allowed)), c.want) << c.name;
  }
}

TEST_F(IndexFixture, TiesKeepIndexOrderAndAtMostSixComeBack) {
  SourceChunks chunks;
  // Each of these nine scores 4 + 2 = 6. The chunk added last holds the term twice, scores 4 + 4 =
  // 8 and so has to overtake all of them.
  for (int i = 0; i < 9; ++i) chunks.push_back(chunk(QStringLiteral("讲义"), QStringLiteral("心衰第%1段").arg(i), QString::number(i)));
  chunks.push_back(chunk(QStringLiteral("讲义"), QStringLiteral("心衰 心衰"), QStringLiteral("best")));
  index.saveAll(QStringLiteral("nb1"), chunks);
  EXPECT_EQ(ids(match(QStringLiteral("心衰"))), (QStringList{"best", "0", "1", "2", "3", "4"}));
  // A lone question mark gives no terms, so the fallback answers with the first six chunks in
  // index order, under the same limit as a scored match.
  EXPECT_EQ(ids(match(QStringLiteral("?"), true)), (QStringList{"0", "1", "2", "3", "4", "5"}));
}

// The Part's rules applied to every chunk, with no index at all.
int plainScore(const SourceChunk& c, const QStringList& terms) {
  // The terms arrive in lower case, so text and title must be lowered too or Latin letters would
  // not match.
  const QString text = c.text.toLower(), title = c.sourceTitle.value_or(QString()).toLower();
  int score = 0;
  for (const QString& t : terms) {
    const int w = t.size() >= 4 ? 15 : t.size() == 3 ? 8 : 4;
    // The title bonus is given once per term, however often the title repeats it.
    if (c.sourceTitle && title.contains(t)) score += 3 * w;
    if (text.contains(t)) {
      int n = 0;
      // Stepping by the length of the term keeps occurrences from overlapping: "aa" is found at 0
      // and 2 in "aaaa", so n is 2, not 3. The term must not be empty, or the position would never
      // move on.
      for (qsizetype at = text.indexOf(t); at >= 0; at = text.indexOf(t, at + t.size())) ++n;
      score += w + 2 * n;
    }
  }
  return score;
}

TEST_F(IndexFixture, IndexedMatchEqualsAPlainScanOnRandomText) {
  // A small alphabet makes repeats, overlaps and ties common.
  const QString alphabet = QStringLiteral("心肝脾肺肾衰竭炎aAbB");
  // The fixed seed yields the same number sequence on each run, so a mismatch can be reproduced.
  QRandomGenerator gen(7);
  const auto randomText = [&](int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += alphabet[static_cast<qsizetype>(gen.bounded(alphabet.size()))];
    return s;
  };
  // The titles share characters with the alphabet, so title bonuses occur as well, and the mixed
  // case of the second one exercises lower-casing.
  const QStringList titles{QStringLiteral("心内科"), QStringLiteral("aB讲义"), QStringLiteral("肾")};
  SourceChunks chunks;
  // The id is the position in the index. The expected list below is built from positions and
  // relies on this.
  for (int i = 0; i < 300; ++i)
    chunks.push_back(chunk(titles[i % 3], randomText(static_cast<int>(gen.bounded(5, 60))), QString::number(i)));
  index.saveAll(QStringLiteral("nb1"), chunks);
  for (int q = 0; q < 200; ++q) {
    // The parts have 1 to 6 and 1 to 4 characters, as the upper bound is exclusive. That covers
    // single characters, which give no terms, and tokens long enough for the weight of 15. The two
    // separators alternate, and both end a token.
    const QString query = randomText(static_cast<int>(gen.bounded(1, 7))) + (q % 2 ? QStringLiteral("，") : QStringLiteral(" ")) +
                          randomText(static_cast<int>(gen.bounded(1, 5)));
    const QSet<QString> allowed = q % 3 ? QSet<QString>{} : QSet<QString>{titles[0], titles[1]};
    const QStringList terms = localMatchTerms(query);
    // Negating the score lets the plain ascending sort put high scores first and, among equal
    // scores, the lower position first, which is the tie rule of the index. For example (-22, 5)
    // comes before (-8, 1), and (-8, 1) before (-8, 4).
    std::vector<std::pair<int, int>> ranked;  // (-score, position)
    for (int i = 0; i < static_cast<int>(chunks.size()); ++i) {
      if (!allowed.isEmpty() && !allowed.contains(*chunks[i].sourceTitle)) continue;
      const int s = plainScore(chunks[i], terms);
      // A chunk with score 0 is no match; the query below runs without fallback, so it must not
      // appear there either.
      if (s > 0) ranked.push_back({-s, i});
    }
    std::sort(ranked.begin(), ranked.end());
    QStringList want;
    for (size_t i = 0; i < ranked.size() && i < 6; ++i) want << QString::number(ranked[i].second);
    ASSERT_EQ(ids(match(query, false, allowed)), want) << query.toStdString();
  }
}

TEST_F(IndexFixture, StoredFileIsReadOnceAndFollowedWhenAnotherWindowRewritesIt) {
  index.saveAll(QStringLiteral("nb1"), {chunk(QStringLiteral("讲义"), QStringLiteral("心衰的治疗原则"), QStringLiteral("a"))});
  const QString path = index.filePath(QStringLiteral("nb1"));
  ASSERT_EQ(path, root.filePath(QStringLiteral("notebook_temp/nb1/chunks_index.json")));
  // The stored form: an array of chunk objects.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::optional<base::Json> json = base::parseJson(file.readAll());
  file.close();
  ASSERT_TRUE(json && json->is_array() && json->size() == 1);
  EXPECT_EQ((*json)[0]["source_title"], "讲义");
  EXPECT_EQ((*json)[0]["page_or_slide"], 0);

  // A second index on the same folder stands for another window. It shares only the file with the
  // first, so whatever it learns of later changes comes from disk.
  ChunkIndex reader(folder);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ids(reader.match(QStringLiteral("nb1"), QStringLiteral("心衰"), false, [](auto&) { return true; })), (QStringList{"a"}));
  // Twenty queries cost one read; the other nineteen are answered from memory.
  EXPECT_EQ(reader.diskReads(), 1);

  // The other owner writes; the next query sees it without a restart.
  index.replaceSources(QStringLiteral("nb1"), {QStringLiteral("讲义")},
                       {chunk(QStringLiteral("讲义"), QStringLiteral("心衰新版本"), QStringLiteral("b"))});
  EXPECT_EQ(ids(reader.match(QStringLiteral("nb1"), QStringLiteral("心衰"), false, [](auto&) { return true; })), (QStringList{"b"}));
  // Exactly one more read: the rewritten file is loaded again once, and the cached chunks are
  // replaced.
  EXPECT_EQ(reader.diskReads(), 2);

  // Broken, empty or missing files read as empty.
  for (const QByteArray& content : {QByteArray("{not json"), QByteArray(), QByteArray("[1, 2]"), QByteArray("{}")}) {
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // A new index for each content, so that no chunks cached from an earlier one can answer.
    ChunkIndex fresh(folder);
    EXPECT_TRUE(fresh.chunks(QStringLiteral("nb1")).empty()) << content.toStdString();
  }
  QFile::remove(path);
  EXPECT_TRUE(ChunkIndex(folder).chunks(QStringLiteral("nb1")).empty());
}

// Replacing removes all chunks of the named titles, wherever they stand, and appends the new ones
// at the end. Here a1 and a2 go from both sides of b1, and the order becomes b1, a3.
TEST_F(IndexFixture, ReplacingASourceKeepsTheOthersAndAFailedWriteChangesNothing) {
  index.saveAll(QStringLiteral("nb1"), {chunk(QStringLiteral("A"), QStringLiteral("甲一"), QStringLiteral("a1")),
                                        chunk(QStringLiteral("B"), QStringLiteral("乙一"), QStringLiteral("b1")),
                                        chunk(QStringLiteral("A"), QStringLiteral("甲二"), QStringLiteral("a2"))});
  index.replaceSources(QStringLiteral("nb1"), {QStringLiteral("A")}, {chunk(QStringLiteral("A"), QStringLiteral("甲三"), QStringLiteral("a3"))});
  EXPECT_EQ(ids(index.chunks(QStringLiteral("nb1"))), (QStringList{"b1", "a3"}));
  // A new index has to read the file, so this checks that the change was written and not only made
  // in memory.
  EXPECT_EQ(ids(ChunkIndex(folder).chunks(QStringLiteral("nb1"))), (QStringList{"b1", "a3"}));
  EXPECT_EQ(ids(index.chunksOf(QStringLiteral("nb1"), QStringLiteral("A"))), (QStringList{"a3"}));

  // The postings follow every change once a query has built them: appends and removals.
  EXPECT_EQ(ids(match(QStringLiteral("乙一"))), (QStringList{"b1"}));
  // C has no chunks yet, so nothing is removed and this is a plain append. Its text also contains
  // the term, ties with b1 at 6 points and comes after it.
  index.replaceSources(QStringLiteral("nb1"), {QStringLiteral("C")}, {chunk(QStringLiteral("C"), QStringLiteral("丙乙一"), QStringLiteral("c1"))});
  EXPECT_EQ(ids(match(QStringLiteral("乙一"))), (QStringList{"b1", "c1"}));
  // An empty replacement list deletes the source. The chunks behind it move up one place, so the
  // postings must follow; the next query finds both a3 and c1 only if they do.
  index.replaceSources(QStringLiteral("nb1"), {QStringLiteral("B")}, {});
  EXPECT_EQ(ids(match(QStringLiteral("乙一 甲三"))), (QStringList{"a3", "c1"}));
  // The titles to remove and the titles of the new chunks are independent: this removes C and adds
  // a chunk of B.
  index.replaceSources(QStringLiteral("nb1"), {QStringLiteral("C")}, {chunk(QStringLiteral("B"), QStringLiteral("乙一"), QStringLiteral("b1"))});
  EXPECT_EQ(ids(index.chunks(QStringLiteral("nb1"))), (QStringList{"a3", "b1"}));

  // A folder where the temporary file goes: the write fails, is reported, and memory keeps
  // the file's state.
  const QString blocker = index.filePath(QStringLiteral("nb1")) + QStringLiteral(".tmp");
  // A directory already holding the temporary file's name keeps that file from being opened for
  // writing.
  ASSERT_TRUE(QDir().mkpath(blocker));
  EXPECT_THROW(index.replaceSources(QStringLiteral("nb1"), {QStringLiteral("B")}, {}), std::runtime_error);
  QDir(blocker).removeRecursively();
  EXPECT_EQ(ids(index.chunks(QStringLiteral("nb1"))), (QStringList{"a3", "b1"}));
  // The postings must be untouched too: b1 is still found after its removal failed.
  EXPECT_EQ(ids(match(QStringLiteral("乙一"))), (QStringList{"b1"}));
  // An id that would leave the notebooks' folder never names a file.
  EXPECT_THROW(index.chunks(QStringLiteral("../x")), std::invalid_argument);
}

// Adds a scripted backend to the index. Tests change backend and backendThrows between queries,
// and the lambda reads them through this at each call, so a change applies from the next query on.
class RetrievalFixture : public IndexFixture {
 protected:
  SourceChunks backend;
  bool backendThrows = false;
  QStringList calls;
  NotebookChunkRetrieval retrieval{{&index, [this](QString q, QStringList types, int topK, QString nb) -> base::Task<SourceChunks> {
                                      // The call is logged before the throw, so a failing request
                                      // is recorded as well.
                                      calls << QStringLiteral("%1|%2|%3|%4").arg(q, types.join(u','), QString::number(topK), nb);
                                      if (backendThrows) throw std::runtime_error("offline");
                                      co_return backend;
                                    }}};

  // Runs the retrieval to its end and returns only the ids, in order. As in match, an empty
  // allowed set means that all sources are selected.
  QStringList query(const QString& q, QSet<QString> allowed = {}) {
    return ids(awaitTask(retrieval.queryNotebookChunks(q, QStringLiteral("nb1"), std::move(allowed))));
  }
};

// Local extras come from the six best local matches, without the sources the backend already
// covered, and at most three are added. In the query with b0 to b3, each chunk of B scores 6 + 6 =
// 12 against 6 for those of A, so all four B chunks lead the local list and the limit drops lb3.
TEST_F(RetrievalFixture, BackendPassagesFirstThenLocalOnesOfOtherSources) {
  SourceChunks local;
  for (int i = 0; i < 4; ++i) local.push_back(chunk(QStringLiteral("A"), QStringLiteral("心衰 A%1").arg(i), QStringLiteral("la%1").arg(i)));
  for (int i = 0; i < 4; ++i) local.push_back(chunk(QStringLiteral("B"), QStringLiteral("心衰 B%1").arg(i), QStringLiteral("lb%1").arg(i)));
  local.push_back(chunk(QStringLiteral("C"), QStringLiteral("无关"), QStringLiteral("lc0")));
  index.saveAll(QStringLiteral("nb1"), local);
  const auto remote = [](const QString& title, const QString& id) {
    SourceChunk c = chunk(title, QStringLiteral("云端"), id);
    return c;
  };

  // Backend chunks of A: of the local result (6: la0-la3, lb0, lb1), only B's are added.
  backend = {remote(QStringLiteral("A"), QStringLiteral("ra0")), remote(QStringLiteral("A"), QStringLiteral("ra1"))};
  EXPECT_EQ(query(QStringLiteral("心衰")), (QStringList{"ra0", "ra1", "lb0", "lb1"}));
  // At most 3 of them.
  EXPECT_EQ(query(QStringLiteral("心衰 b0 b1 b2 b3"), {QStringLiteral("A"), QStringLiteral("B")}),
            (QStringList{"ra0", "ra1", "lb0", "lb1", "lb2"}));
  // The query goes out unchanged, for user material only, asking for 12 passages although at most
  // 6 of the answer are kept.
  EXPECT_EQ(calls.first(), QStringLiteral("心衰|user_material|12|nb1"));

  // Only unselected sources in the backend's answer: as if it gave nothing, so the local
  // match runs with its fallback.
  backend = {remote(QStringLiteral("Z"), QStringLiteral("rz0"))};
  // The single character gives no terms, so lc0 can only come from the fallback, and the fallback
  // stays within the selected source C.
  EXPECT_EQ(query(QStringLiteral("肝"), {QStringLiteral("C")}), (QStringList{"lc0"}));
  // Four local passages come back here: the limit of three holds for extras beside a backend
  // answer, not when the local match is the whole answer.
  EXPECT_EQ(query(QStringLiteral("心衰"), {QStringLiteral("B")}), (QStringList{"lb0", "lb1", "lb2", "lb3"}));

  // One-character words with a backend answer: no local extras.
  backend = {remote(QStringLiteral("A"), QStringLiteral("ra0"))};
  // With a usable backend answer the local match runs without fallback, so a query without terms
  // adds nothing.
  EXPECT_EQ(query(QStringLiteral("肝")), (QStringList{"ra0"}));

  // At most 6 of the backend, untitled ones always pass.
  backend.clear();
  for (int i = 0; i < 8; ++i) backend.push_back(remote(QStringLiteral("A"), QStringLiteral("r%1").arg(i)));
  // Without a title r1 belongs to neither selected source, yet it keeps its place among the first
  // six.
  backend[1].sourceTitle.reset();
  EXPECT_EQ(query(QStringLiteral("心衰"), {QStringLiteral("A"), QStringLiteral("B")}),
            (QStringList{"r0", "r1", "r2", "r3", "r4", "r5", "lb0", "lb1"}));

  // A failing backend counts as no answer.
  backendThrows = true;
  // The exception does not reach the caller, and the local match answers alone. The query is
  // lowered to "b2", which only the text of lb2 contains.
  EXPECT_EQ(query(QStringLiteral("B2")), (QStringList{"lb2"}));
}

}  // namespace
}  // namespace hz::assistant
