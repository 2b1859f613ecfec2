// Passages as JSON, citation numbers, subjects and the local textbook library.
#include "assistant/retrieval/source_chunk.h"
#include "assistant/retrieval/source_refs.h"
#include "assistant/retrieval/textbook_rag.h"
#include "base/json.h"
#include "base/lanes.h"
#include "support/await_task.h"
#include "support/held_lane.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::assistant;
using base::Json;

namespace {

// Checks the parts of retrieval that need no backend: passages to and from JSON, citation numbers,
// subject names, and the search of textbooks on disk. For the search, Library writes book folders
// into a temporary directory and TextbookLibrary reads them, splits each book into paragraphs,
// scores these by the query's tokens and picks the best. The lengths of the test texts matter,
// because they decide both how paragraphs are packed and which results survive, so most long texts
// come from the helper that makes a string of an exact length. The last tests go through
// TextbookRagService, which normalizes the subject first and runs the search on a lane.
QString repeated(const QString& unit, int chars) {
  QString out;
  while (out.size() < chars) out += unit;
  // Trims the overshoot of a longer unit: three characters repeated for a length of 10 grow to 12
  // and are cut back to 10.
  return out.left(chars);
}

// A library folder written by the test: <root>/<book>/<book>.txt.
class Library {
 public:
  Library() { EXPECT_TRUE(dir.isValid()); }
  // A folder inside the temporary directory and not the directory itself, so that a test can place
  // files beside the library and check that they are not reached.
  QString root() const { return dir.filePath(QStringLiteral("reference_library")); }
  // Another file name leaves the book folder without its <book>.txt. Writing a book again replaces
  // its text, and the file is closed on return, so a later read sees all of it.
  void write(const QString& book, const QString& text, const QString& file = {}) {
    const QString folder = root() + QLatin1Char('/') + book;
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile f(folder + QLatin1Char('/') + (file.isEmpty() ? book + QStringLiteral(".txt") : file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
  }
  QTemporaryDir dir;
};

QStringList textsOf(const SourceChunks& chunks) {
  QStringList out;
  for (const auto& c : chunks) out << c.text;
  return out;
}

QStringList titlesOf(const SourceChunks& chunks) {
  QStringList out;
  // A passage without a title becomes an empty text, so the list keeps one entry per passage.
  for (const auto& c : chunks) out << c.sourceTitle.value_or(QString());
  return out;
}

}  // namespace

TEST(SourceChunkJson, ReadsLenientlyAndWritesOptionalKeysOnlyWhenSet) {
  struct Row {
    const char* json;
    SourceChunk expected;
  };
  // Every field is set, so the comparisons below would notice one that is lost on reading or
  // writing.
  SourceChunk full{QStringLiteral("c1"), QStringLiteral("s1"), 3, QStringLiteral("一/二"), QStringLiteral("正文"),
                   QStringLiteral("e1"), QStringLiteral("user_material"), QStringLiteral("标题"), QStringLiteral("核心")};
  const Row rows[] = {
      {R"({"id":"c1","source_id":"s1","page_or_slide":3,"heading_path":"一/二","text":"正文","embedding_ref":"e1",)"
       R"("source_type":"user_material","source_title":"标题","source_extra":"核心"})",
       full},
      {"{}", SourceChunk{}},
      // Wrong types take the defaults: a real page, texts given as numbers, null optionals.
      {R"({"id":5,"source_id":null,"page_or_slide":2.5,"text":["x"],"source_title":null,"source_type":7})", SourceChunk{}},
      {R"({"page_or_slide":"4","text":"t"})", SourceChunk{{}, {}, 0, {}, QStringLiteral("t")}},
      {"[1,2]", SourceChunk{}},
  };
  for (const Row& row : rows) {
    const auto json = base::parseJson(QByteArray(row.json));
    ASSERT_TRUE(json) << row.json;
    // A page of 2.5 or "4" becomes 0, neither rounded nor converted, and a JSON list in place of
    // an object gives an empty passage rather than a failure.
    EXPECT_EQ(SourceChunk::fromJson(*json), row.expected) << row.json;
  }
  // Four keys are written even when empty: id, source_id, page_or_slide and text. The other five
  // appear only when they hold a value.
  EXPECT_EQ(base::dumpJson(SourceChunk{}.toJson()), QByteArray(R"({"id":"","source_id":"","page_or_slide":0,"text":""})"));
  // The first row's text serves a second time as the expected output, so it has to keep the key
  // order that toJson writes.
  EXPECT_EQ(base::dumpJson(full.toJson()), QByteArray(rows[0].json));
  EXPECT_EQ(SourceChunk::fromJson(full.toJson()), full);
}

TEST(SourceRefs, AssignNumbersTitlesPerKindFromTheirBase) {
  // One map per kind, filled by assign itself. A number depends on how many titles its map already
  // holds, so mixing the kinds in one map would shift the numbers.
  QHash<QString, int> notebook, textbook;
  struct Step {
    QHash<QString, int>* refs;
    const char* title;
    int base;
    int expected;
  };
  // A title seen before keeps its number, so the second 甲 is 101 again and 丙, the third new
  // notebook title, gets 103. The same 甲 as a textbook is counted apart and gets 201.
  const Step steps[] = {
      {&notebook, "甲", SourceRefs::kNotebookBase, 101}, {&notebook, "乙", SourceRefs::kNotebookBase, 102},
      {&notebook, "甲", SourceRefs::kNotebookBase, 101}, {&textbook, "甲", SourceRefs::kTextbookBase, 201},
      {&notebook, "丙", SourceRefs::kNotebookBase, 103}, {&textbook, "丁", SourceRefs::kTextbookBase, 202},
  };
  for (const Step& s : steps) EXPECT_EQ(SourceRefs::assign(*s.refs, QString::fromUtf8(s.title), s.base), s.expected) << s.title;
  // Four notebook steps but three entries: the repeated title added none.
  EXPECT_EQ(notebook.size(), 3);
}

TEST(SourceRefs, IndexOfFindsTheEntryCitedByNumber) {
  struct Row {
    const char* sources;
    int ref;
    int expected;
  };
  // An entry answers to its integer ref if it has one, and otherwise to its position counted from
  // 1. With {"ref":101} in fourth place, 101 finds index 3 and 4 finds nothing. Entries that are
  // no objects still take up a position, so 3 finds the text at index 2, and anything other than a
  // list gives -1.
  const Row rows[] = {
      {R"([{}, {}, {}])", 2, 1},
      {R"([{}, {}, {}, {"ref":101}])", 101, 3},
      {R"([{}, {}, {}, {"ref":101}])", 4, -1},  // that entry's number is its ref, not its position
      {R"([{"ref":2}, {}])", 2, 0},             // the first match wins
      {R"([{"ref":"101"}, {"ref":101.0}])", 101, -1},
      {R"([{"ref":"101"}, {"ref":101.0}])", 2, 1},  // a ref that is no integer leaves the position
      {R"([{}, 5, "x"])", 3, 2},
      {R"([])", 1, -1},
      {R"({"ref":1})", 1, -1},
  };
  for (const Row& row : rows) {
    const auto json = base::parseJson(QByteArray(row.sources));
    ASSERT_TRUE(json) << row.sources;
    EXPECT_EQ(SourceRefs::indexOf(*json, row.ref), row.expected) << row.sources << " ref " << row.ref;
  }
}

TEST(TextbookSubjects, NormalizeSubjectTable) {
  struct Row {
    std::optional<QString> in;
    std::optional<QString> out;
  };
  // The rules are tried in turn and the first that fits decides, so a new rule or keyword can
  // change rows that seem unrelated. An unknown name such as 口腔 is kept as it is. No value means
  // no limit to one subject, which is also what blank text and the words for all subjects give.
  const Row rows[] = {
      {QStringLiteral("内科"), QStringLiteral("内科学")},          // the subject contains the text
      {QStringLiteral("妇产科"), QStringLiteral("妇产科学")},
      {QStringLiteral("心内科学"), QStringLiteral("内科学")},      // the text contains the subject
      {QStringLiteral(" 生理学 "), QStringLiteral("生理学")},      // ends with 学: kept, trimmed
      {QStringLiteral("外科护理"), QStringLiteral("外科学")},      // first two characters
      {QStringLiteral("神经内科"), QStringLiteral("内科学")},      // 内科 is tried before 神经
      {QStringLiteral("儿童精神"), QStringLiteral("精神病学")},
      {QStringLiteral("药理"), QStringLiteral("药理学")},
      {QStringLiteral("核医学科"), QStringLiteral("核医学")},
      {QStringLiteral("口腔"), QStringLiteral("口腔")},
      {QStringLiteral("../内科学"), QStringLiteral("内科学")},
      {QStringLiteral("全科目"), std::nullopt},
      {QStringLiteral(" 医学综合"), std::nullopt},
      {QStringLiteral("全部"), std::nullopt},
      {QStringLiteral("   "), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Row& row : rows)
    EXPECT_EQ(TextbookRagService::normalizeSubject(row.in), row.out) << row.in.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(TextbookLibraryText, TokensSplitAtBlanksAndPunctuation) {
  struct Row {
    QString query;
    QStringList tokens;
  };
  // Pieces of a single character are dropped, so 肝 vanishes from the first row and the row of
  // three organs leaves no token at all. Latin letters come out in lower case, and the order of
  // the query is kept.
  const Row rows[] = {
      {QStringLiteral("心力衰竭, 治疗。肝"), {QStringLiteral("心力衰竭"), QStringLiteral("治疗")}},
      {QStringLiteral("ECG/Heart  Failure?"), {QStringLiteral("ecg"), QStringLiteral("heart"), QStringLiteral("failure")}},
      {QStringLiteral("心衰\u3000治疗、预后！！"), {QStringLiteral("心衰"), QStringLiteral("治疗"), QStringLiteral("预后")}},
      {QStringLiteral("肝 脾 肾"), {}},
      // Only the textbook separators split: ； stays inside a token.
      {QStringLiteral("休克；补液"), {QStringLiteral("休克；补液")}},
  };
  for (const Row& row : rows) EXPECT_EQ(TextbookLibrary::tokens(row.query), row.tokens) << row.query.toStdString();
}

TEST(TextbookLibraryText, ParagraphsSplitAtBlankLinesAndPackUpTo500) {
  // Two of these fit together and a third does not: the first two with their breaks make 402
  // characters, and 402 + 200 is over 500.
  const QString a = repeated(QStringLiteral("甲"), 200), b = repeated(QStringLiteral("乙"), 200),
                c = repeated(QStringLiteral("丙"), 200);
  const QString p249 = repeated(QStringLiteral("丁"), 249), p250 = repeated(QStringLiteral("戊"), 250),
                p251 = repeated(QStringLiteral("己"), 251), p600 = repeated(QStringLiteral("庚"), 600);
  const QString nl = QStringLiteral("\n");
  struct Row {
    QString text;
    QStringList paragraphs;
  };
  // Pieces are joined by a single line break whatever stood between them, and blanks around a
  // piece are trimmed. A break inside a piece is kept as written, even \r\n.
  const Row rows[] = {
      {a + "\n\n" + b + "\n\n" + c, {a + nl + b, c}},
      {a + "\r\n\r\n" + b + "\r\n\r\n" + c, {a + nl + b, c}},
      {a + "\n\n\n\n  " + b + "  \r\n\r\n\r\n" + c + "\n", {a + nl + b, c}},
      // One line break is no paragraph break.
      {QStringLiteral("第一行\n第二行\r\n第三行"), {QStringLiteral("第一行\n第二行\r\n第三行")}},
      // The length check counts the paragraph so far with its leading break: 1 + 249 + 250 = 500 fits.
      {p249 + "\n\n" + p250, {p249 + nl + p250}},
      {p249 + "\n\n" + p251, {p249, p251}},
      {p600 + "\n\n" + a, {p600, a}},
      {QStringLiteral("\n\n \n\n"), {}},
  };
  for (const Row& row : rows) EXPECT_EQ(TextbookLibrary::paragraphs(row.text), row.paragraphs) << row.text.left(40).toStdString();
}

TEST(TextbookLibrarySearch, ScoresTokensByNonOverlappingOccurrences) {
  Library lib;
  // Equal lengths, one paragraph each: the per-book score order shows in the result.
  const QString filler = QStringLiteral("的");
  // 260 characters each is more than half the limit, so no two of them are packed together: 1 +
  // 260 + 260 = 521.
  auto para = [&](const QString& core) -> QString { return core + repeated(filler, 260 - static_cast<int>(core.size())); };
  const QString once = para(QStringLiteral("心衰")), thrice = para(QStringLiteral("心衰心衰心衰")),
                overlap = para(QStringLiteral("衰衰衰衰衰")), two = para(QStringLiteral("心衰衰衰")), none = para(QStringLiteral("其他"));
  lib.write(QStringLiteral("内科学"), QStringList{once, thrice, overlap, two, none}.join(QStringLiteral("\n\n")));
  TextbookLibrary library(lib.root());
  // "衰衰" occurs twice without overlap in 衰衰衰衰衰 (21; counted with overlaps it would be 27 and
  // come first), once in 心衰衰衰 (18, plus 18 for 心衰).
  const SourceChunks chunks = library.search(false, QStringLiteral("心衰 衰衰"), QStringLiteral("内科学"));
  // The scores fit 15 for a token that occurs plus 3 for each occurrence: 心衰衰衰 has both tokens
  // once, 18 + 18 = 36; three times 心衰 gives 24; 衰衰 twice gives 21; a single 心衰 gives 18. The
  // paragraph with neither token is left out.
  EXPECT_EQ(textsOf(chunks), (QStringList{two, thrice, overlap, once}));
  ASSERT_FALSE(chunks.empty());
  const SourceChunk& first = chunks.front();
  // The number in the id is the rank among the book's hits, not the place in the book: this
  // passage is the fourth paragraph of the text and still gets 0. The page is that rank plus 1.
  EXPECT_EQ(first.id, QStringLiteral("textbook_内科学_0"));
  EXPECT_EQ(first.sourceId, QStringLiteral("ref_lib_内科学"));
  EXPECT_EQ(first.pageOrSlide, 1);
  EXPECT_EQ(first.sourceType, QStringLiteral("textbook"));
  EXPECT_EQ(first.sourceTitle, QStringLiteral("人卫教材《内科学》官方参考"));
  EXPECT_EQ(first.sourceExtra, QStringLiteral("核心课本章节段落"));
  EXPECT_EQ(chunks[3].id, QStringLiteral("textbook_内科学_3"));
  EXPECT_EQ(chunks[3].pageOrSlide, 4);
  // Upper-case text matches a lower-case query and the reverse.
  lib.write(QStringLiteral("外科学"), QStringLiteral("Shock index 与 SHOCK 分级"));
  // Only the comparison ignores case; the passage returned keeps its own spelling.
  EXPECT_EQ(textsOf(library.search(false, QStringLiteral("shock"), QStringLiteral("外科学"))),
            QStringList{QStringLiteral("Shock index 与 SHOCK 分级")});
}

TEST(TextbookLibrarySearch, ReturnsTheFourLongestOfEachBooksBestFour) {
  Library lib;
  // Book 甲: short pieces packed into one paragraph that scores highest of all.
  lib.write(QStringLiteral("甲"), QStringLiteral("心衰心衰心衰\n\n心衰心衰心衰\n\n心衰心衰心衰"));
  // Book 乙: four long paragraphs with the token twice, and the longest one with it once,
  // which the book's own best four leave out.
  QStringList b, expected;
  // The two tokens take four characters, so each paragraph has exactly the length in the list. Any
  // two of them exceed the limit together and stay separate.
  for (int len : {300, 320, 340, 360}) b << QStringLiteral("心衰") + repeated(QStringLiteral("述"), len - 4) + QStringLiteral("心衰");
  // 480 characters, which would win the final choice by length if it got that far.
  const QString longest = QStringLiteral("心衰") + repeated(QStringLiteral("长"), 478);
  lib.write(QStringLiteral("乙"), (b + QStringList{longest}).join(QStringLiteral("\n\n")));
  TextbookLibrary library(lib.root());
  const SourceChunks chunks = library.search(true, QStringLiteral("心衰"), std::nullopt);
  // Two steps decide. Book 乙 first passes on its four best by score, where two hits beat the
  // single one of the longest paragraph. Those four and the one from 甲 are then ordered by length,
  // and the 20 characters of 甲 come fifth and drop out.
  EXPECT_EQ(textsOf(chunks), (QStringList{b[3], b[2], b[1], b[0]}));
  EXPECT_EQ(titlesOf(chunks), QStringList(4, QStringLiteral("人卫教材《乙》官方参考")));
}

TEST(TextbookLibrarySearch, ChoosesBooksBySubjectAndNeverByPath) {
  Library lib;
  lib.write(QStringLiteral("内科学"), QStringLiteral("休克的内科处理"));
  lib.write(QStringLiteral("外科学"), QStringLiteral("休克的外科处理"));
  lib.write(QStringLiteral(".隐藏"), QStringLiteral("休克的隐藏内容"));
  // The folder counts as a book, but its text is not under the name the library reads, so it is
  // listed and yields nothing.
  lib.write(QStringLiteral("无正文"), QStringLiteral("休克"), QStringLiteral("别的文件.txt"));
  // Texts beside and above the library that a path-like subject would reach.
  ASSERT_TRUE(QDir().mkpath(lib.dir.filePath(QStringLiteral("secret"))));
  // Two places, because the name is used twice in <book>/<book>.txt: joined as a path, ../secret
  // would enter the secret folder and leave it again, ending at secret.txt next to it.
  for (const QString& path : {QStringLiteral("secret/secret.txt"), QStringLiteral("secret.txt")}) {
    QFile f(lib.dir.filePath(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("休克的秘密").toUtf8());
  }
  TextbookLibrary library(lib.root());
  // The hidden folder is missing from the list, and for the same reason a search by its name below
  // finds nothing.
  EXPECT_EQ(library.books(), (QStringList{QStringLiteral("内科学"), QStringLiteral("外科学"), QStringLiteral("无正文")}));
  struct Row {
    bool all;
    std::optional<QString> subject;
    QStringList texts;
  };
  // No subject searches every book, and the all flag overrides a subject that is given. A subject
  // has to equal a book's name: 外科学/../内科学 would lead to an existing book as a path and still
  // finds nothing.
  const Row rows[] = {
      {false, QStringLiteral("外科学"), {QStringLiteral("休克的外科处理")}},
      {false, std::nullopt, {QStringLiteral("休克的内科处理"), QStringLiteral("休克的外科处理")}},
      {true, QStringLiteral("外科学"), {QStringLiteral("休克的内科处理"), QStringLiteral("休克的外科处理")}},
      {false, QStringLiteral("无正文"), {}},
      {false, QStringLiteral("儿科学"), {}},
      {false, QStringLiteral("../secret"), {}},
      {false, QStringLiteral("../reference_library/../secret"), {}},
      {false, lib.dir.filePath(QStringLiteral("secret")), {}},
      {false, QStringLiteral(".隐藏"), {}},
      {false, QStringLiteral("外科学/../内科学"), {}},
      {false, QStringLiteral("外科学\\x"), {}},
  };
  for (const Row& row : rows) {
    const auto subject = row.subject.value_or(QStringLiteral("<none>")).toStdString();
    EXPECT_EQ(textsOf(library.search(row.all, QStringLiteral("休克"), row.subject)), row.texts) << subject;
  }
  EXPECT_TRUE(library.search(true, QStringLiteral("休 克"), std::nullopt).empty());  // no token of two characters
  // A root folder that does not exist behaves like a library without books.
  EXPECT_TRUE(TextbookLibrary(lib.dir.filePath(QStringLiteral("missing"))).search(true, QStringLiteral("休克"), std::nullopt).empty());
}

TEST(TextbookLibrarySearch, ABookIsReadOnceAndKept) {
  Library lib;
  lib.write(QStringLiteral("内科学"), QStringLiteral("肝硬化的腹水"));
  TextbookLibrary library(lib.root());
  EXPECT_EQ(textsOf(library.search(true, QStringLiteral("腹水"), std::nullopt)), QStringList{QStringLiteral("肝硬化的腹水")});
  // The file on disk changes, but the same TextbookLibrary goes on answering from the text it has
  // read. Only a new object would see the new text.
  lib.write(QStringLiteral("内科学"), QStringLiteral("改写后的腹水"));
  EXPECT_EQ(textsOf(library.search(true, QStringLiteral("腹水"), std::nullopt)), QStringList{QStringLiteral("肝硬化的腹水")});
  // A book that appears later is read when first asked for.
  lib.write(QStringLiteral("外科学"), QStringLiteral("外科的腹水"));
  // The earlier searches over all books ran before this folder existed, so the list of books was
  // not fixed by them.
  EXPECT_EQ(textsOf(library.search(false, QStringLiteral("腹水"), QStringLiteral("外科学"))), QStringList{QStringLiteral("外科的腹水")});
}

TEST(TextbookRagLocal, AllSubjectsWordsSearchEveryShippedSampleBook) {
  // The service without a backend client: the local library alone, on its lane.
  base::Lane lane(QStringLiteral("io"), 2);
  // With a null backend client the service goes straight to the local search. The lane is declared
  // before the service that points to it, so it is destroyed later.
  TextbookRagService service({nullptr, QStringLiteral(HZ_RETRIEVAL_TEST_DATA "/reference_library"), &lane});
  struct Row {
    bool all;
    std::optional<QString> subject;
    QStringList books;  // the titles that may appear; each must appear at least once
  };
  const QString medicine = QStringLiteral("人卫教材《内科学》官方参考"), surgery = QStringLiteral("人卫教材《外科学》官方参考");
  // The first two rows do not set the flag: the subject words themselves normalize to no subject
  // and so open both books. In the last row ../外科学 is normalized to 外科学 before the library sees
  // it.
  const Row rows[] = {
      {false, QStringLiteral("全科目"), {medicine, surgery}},
      {false, QStringLiteral("医学综合"), {medicine, surgery}},
      {true, QStringLiteral("内科学"), {medicine, surgery}},
      {false, QStringLiteral("外科护理"), {surgery}},
      {false, QStringLiteral("心内科"), {medicine}},
      {false, QStringLiteral("../外科学"), {surgery}},
  };
  for (const Row& row : rows) {
    // The query names topics of both books, so a book missing from the result was kept out by the
    // subject and not by the words.
    const SourceChunks chunks =
        hz::test::awaitTask(service.retrieveTextbookChunks(row.all, QStringLiteral("  腹水 腹外疝 休克  "), row.subject));
    const QStringList titles = titlesOf(chunks);
    const auto label = row.subject.value_or(QString()).toStdString();
    EXPECT_LE(chunks.size(), 4u) << label;
    // This loop allows no other title and the next one demands each expected title, so together
    // they fix the set of books while leaving order and count open.
    for (const QString& t : titles) EXPECT_TRUE(row.books.contains(t)) << label << " " << t.toStdString();
    for (const QString& b : row.books) EXPECT_TRUE(titles.contains(b)) << label << " lacks " << b.toStdString();
  }
  EXPECT_TRUE(hz::test::awaitTask(service.retrieveTextbookChunks(true, QStringLiteral("   "), std::nullopt)).empty());
  // A subject that matches no book gives an empty answer; it does not widen the search to all
  // books.
  EXPECT_TRUE(hz::test::awaitTask(service.retrieveTextbookChunks(false, QStringLiteral("腹水"), QStringLiteral("../../etc"))).empty());
}

namespace {

TEST(TextbookRagLocal, TheLocalSearchWaitsForItsLane) {
  base::Lane lane(QStringLiteral("io"), 1);
  TextbookRagService service({nullptr, QStringLiteral(HZ_RETRIEVAL_TEST_DATA "/reference_library"), &lane});
  // An optional keeps a search that has not finished apart from one that finished and found
  // nothing.
  std::optional<SourceChunks> found;
  // Declared after the service and the result that the spawned task uses, so it is destroyed
  // before them.
  base::AsyncScope scope;
  {
    hz::test::HeldLane held(lane);
    // Service and result come in as parameters, which the coroutine keeps in its frame; the lambda
    // object itself is gone once this statement ends.
    scope.spawn([](TextbookRagService* s, std::optional<SourceChunks>& out) -> base::Task<> {
      base::Task<SourceChunks> searching = s->searchLocalLibrary(true, QStringLiteral("腹水"), std::nullopt);
      out = co_await std::move(searching);
    }(&service, found));
    QCoreApplication::processEvents();
    EXPECT_FALSE(found);  // held behind the lane's job: not searched on this thread
  }
  // ASSERT, because the next line reads through the optional and must not run when the search
  // never finished.
  ASSERT_TRUE(hz::test::waitUntil([&] { return found.has_value(); }));
  EXPECT_FALSE(found->empty());
}

}  // namespace
