// The library with 10,000 notes of 300 topics each (with questions and cards; HZ_BENCH_NOTES
// sets another count): a search query through the index (a rare term, and a character most
// notes hold: every hit listed, complete, and the first page as the view shows it; and listed
// by a process of its own), and beside it, in the same run, a plain search of the same texts
// written as files, one process a query; the folder page of a book of 2,000 notes
// sorted; keeping the index current as a note is saved.
#include "account_file.h"
#include "bench_run.h"
#include "library/core/folder_files.h"
#include "library/core/library_search.h"
#include "notes/core/note_search_text.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <set>
#include <type_traits>

using namespace hz;
using namespace hz::notes;
using base::Json;

using bench::run;

namespace {


int noteCount() {
  static const int n = [] {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue("HZ_BENCH_NOTES", &ok);
    return ok && v > 0 ? v : 10000;
  }();
  return n;
}
constexpr int kTopics = 300;
// The book of the folder page: 2,000 notes, or all of a smaller library.
int bigBook() { return std::min(2000, noteCount()); }

// A vocabulary of 3,000 two-character words over 3,000 common characters: a word is in few
// notes, as in real notes, so that a search has few hits to build.
const QStringList& words() {
  static const QStringList list = [] {
    std::mt19937 rng(3);
    QStringList out;
    for (int i = 0; i < 3000; ++i)
      out << QString(QChar(0x4E00 + static_cast<int>(rng() % 3000))) + QChar(0x4E00 + static_cast<int>(rng() % 3000));
    return out;
  }();
  return list;
}

// A term that 20 notes hold, in one topic each.
const QString kRareTerm = QStringLiteral("冠状动脉粥样硬化");

QString phrase(std::mt19937& rng, int count) {
  QString s;
  for (int i = 0; i < count; ++i) s += words()[static_cast<int>(rng() % words().size())];
  return s;
}

Json topic(std::mt19937& rng, int id, int depth, int& left) {
  Json n = {{"id", "t" + std::to_string(id)}, {"text", base::toStd(phrase(rng, 2))}};
  --left;
  if (id % 3 == 0) n["content"] = base::toStd(phrase(rng, 6));
  Json kids = Json::array();
  for (int k = 0; k < 6 && left > 0 && depth < 4; ++k) kids.push_back(topic(rng, id * 7 + k + 1, depth + 1, left));
  n["children"] = kids;
  return n;
}

Json record(std::mt19937& rng, int i, const QString& book) {
  int left = kTopics;
  Json root = topic(rng, 0, 0, left);
  while (left > 0) root["children"].push_back(topic(rng, 100000 + left, 3, left));
  if (i % 500 == 0) root["children"].push_back(Json{{"id", "rare"}, {"text", base::toStd(kRareTerm)}});
  Json questions = Json::array();
  for (int q = 0; q < 5; ++q)
    questions.push_back(Json{{"question", base::toStd(phrase(rng, 4))},
                             {"options", Json::array({"A", "B", "C", "D"})},
                             {"explanation", base::toStd(phrase(rng, 5))}});
  Json cards = Json::array();
  for (int c = 0; c < 5; ++c)
    cards.push_back(Json{{"front", base::toStd(phrase(rng, 3))}, {"back", base::toStd(phrase(rng, 5))}});
  return Json{{"bookTitle", base::toStd(book)}, {"chapterTitle", ""}, {"nodeTitle", "笔记" + std::to_string(i)},
              {"ravel", Json{{"rootNode", root}}.dump()}, {"hasRavel", true}, {"kivrel", questions.dump()},
              {"flashcards", cards}, {"updated_at", "2024-05-01T10:00:00." + std::to_string(100 + i % 800)},
              {"sync_status", 0}};
}

struct Library {
  std::unique_ptr<test::NotesFixture> f = std::make_unique<test::NotesFixture>();
  QTemporaryDir files;
  QTemporaryDir copies;  // the store's file for our search as a process
};

std::unique_ptr<Library> g_library;

Library& filledLibrary() {
  if (g_library) return *g_library;
  g_library = std::make_unique<Library>();
  StorageService& s = g_library->f->store();
  std::mt19937 rng(7);
  s.database().transaction(
      [&] {
        for (int i = 0; i < noteCount(); ++i) {
          const QString book = i < bigBook() ? QStringLiteral("大书") : QStringLiteral("科目%1").arg(i % 40);
          const QString node = QStringLiteral("笔记%1").arg(i);
          const Json r = record(rng, i, book);
          s.database().put(s.generateKey(book, "", node), NoteAddress{book, "", node}, r);
          // The same texts as files, for the plain search beside ours.
          QFile out(g_library->files.filePath(QStringLiteral("%1.txt").arg(i)));
          if (out.open(QIODevice::WriteOnly)) out.write(searchableText(NoteAddress{book, "", node}, r).toUtf8());
        }
      },
      false);
  return *g_library;
}

// Runs `call` (a search of the query, giving rows or hits) until timed; the counters say how
// many hits and how many notes the last one gave.
template <class Call, class NoteOf>
void timedSearch(benchmark::State& state, Call call, NoteOf noteOf) {
  Library& lib = filledLibrary();
  library::LibrarySearch search(lib.f->store());
  using Rows = typename std::invoke_result_t<Call, library::LibrarySearch&>::value_type;
  Rows last;
  for (auto _ : state) {
    auto result = call(search);
    if (!result) state.SkipWithError("cancelled");
    last = std::move(result).value_or(Rows{});
  }
  std::set<QString> notes;
  for (const auto& h : last) notes.insert(noteOf(h));
  state.counters["hits"] = static_cast<double>(last.size());
  // The notes hit, to set beside the files the file search lists.
  state.counters["files"] = static_cast<double>(notes.size());
}

void searchQuery(benchmark::State& state, const QString& query) {
  timedSearch(state, [&](library::LibrarySearch& s) { return run(s.search(query)); }, [](const library::SearchHit& h) -> QString {
    return h.bookTitle + QLatin1Char('/') + h.chapterTitle + QLatin1Char('/') + h.nodeTitle;
  });
}

// Runs `tool` until timed, from its start to its end; the counter says how many lines (files
// or notes listed) the last run wrote.
void timeProcess(benchmark::State& state, const QString& tool, const QStringList& args) {
  int lines = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(-1);
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) state.SkipWithError("the process failed");
    lines = static_cast<int>(p.readAllStandardOutput().count('\n'));
  }
  state.counters["files"] = lines;
}

// A plain file search over the same texts, one process per query, as a user would run it.
void fileSearch(benchmark::State& state, const QString& query) {
  Library& lib = filledLibrary();
  QString tool = QStandardPaths::findExecutable(QStringLiteral("rg"));
  QStringList args{QStringLiteral("-l"), QStringLiteral("-F"), query, lib.files.path()};
  if (tool.isEmpty()) {
    tool = QStandardPaths::findExecutable(QStringLiteral("grep"));
    args = {QStringLiteral("-rlF"), query, lib.files.path()};
    state.SetLabel("rg missing: grep -rlF");
  } else {
    state.SetLabel("rg -lF");
  }
  timeProcess(state, tool, args);
}

// The store's file as the library leaves it, for our search as a process (hz_library_list):
// closed first so that the file holds every note and the index, and linked (3 GB at 50,000
// notes), copied only where a link cannot be made.
QString notesFile() {
  Library& lib = filledLibrary();
  static const QString path = [&] {
    notes::NoteDatabase& db = lib.f->store().database();
    const QString source = db.pathFor(db.scope());
    db.close();
    const QString copy = lib.copies.filePath(QStringLiteral("notes.db"));
    if (!bench::placeAccountFile(source, copy)) qFatal("cannot copy %s", qPrintable(source));
    return copy;
  }();
  return path;
}

// Our search as a process of its own, as rg is run: the same timing and the same list of names.
void processList(benchmark::State& state, const QString& query) {
  timeProcess(state, QStringLiteral(HZ_LIBRARY_LIST_BIN), {notesFile(), query});
}

}  // namespace

// Every hit of a query listed as the search view takes them (from the index, before any
// record is read): what a file search's list of names is beside.
void listQuery(benchmark::State& state, const QString& query) {
  timedSearch(state, [&](library::LibrarySearch& s) { return run(s.list(query)); },
              [](const library::SearchRow& r) -> QString { return r.key; });
}

// The first page of hits as the search view shows it: the hits listed from the index, then the
// first page in the view's order completed from their records.
void firstPage(benchmark::State& state, const QString& query) {
  Library& lib = filledLibrary();
  library::LibrarySearch search(lib.f->store());
  std::size_t listed = 0;
  for (auto _ : state) {
    auto rows = run(search.list(query));
    if (!rows) state.SkipWithError("cancelled");
    listed = rows ? rows->size() : 0;
    std::vector<library::SearchRow> page(rows->begin(), rows->begin() + std::min<std::size_t>(rows->size(), 30));
    benchmark::DoNotOptimize(run(search.completed(query, std::move(page))));
  }
  state.counters["hits"] = static_cast<double>(listed);
}

// The search runs on a worker while this thread waits: timed by the wall clock.
static void BM_SearchSixChars(benchmark::State& s) { searchQuery(s, QStringLiteral("冠状动脉粥样")); }
BENCHMARK(BM_SearchSixChars)->Unit(benchmark::kMillisecond)->UseRealTime();
static void BM_SearchTwoChars(benchmark::State& s) { searchQuery(s, QStringLiteral("粥样")); }
BENCHMARK(BM_SearchTwoChars)->Unit(benchmark::kMillisecond)->UseRealTime();
static void BM_SearchOneChar(benchmark::State& s) { searchQuery(s, QStringLiteral("粥")); }
BENCHMARK(BM_SearchOneChar)->Unit(benchmark::kMillisecond)->UseRealTime();
// A character most notes hold (about 7 in 10): the many-hits case.
const QString kCommonChar = QStringLiteral("万");
static void BM_SearchCommonChar(benchmark::State& s) { searchQuery(s, kCommonChar); }
BENCHMARK(BM_SearchCommonChar)->Unit(benchmark::kMillisecond)->UseRealTime();
static void BM_ListCommonChar(benchmark::State& s) { listQuery(s, kCommonChar); }
BENCHMARK(BM_ListCommonChar)->Unit(benchmark::kMillisecond)->UseRealTime();
static void BM_ListSixChars(benchmark::State& s) { listQuery(s, QStringLiteral("冠状动脉粥样")); }
BENCHMARK(BM_ListSixChars)->Unit(benchmark::kMillisecond)->UseRealTime();
static void BM_ListTwoChars(benchmark::State& s) { listQuery(s, QStringLiteral("粥样")); }
BENCHMARK(BM_ListTwoChars)->Unit(benchmark::kMillisecond)->UseRealTime();
static void BM_SearchCommonCharFirstPage(benchmark::State& s) { firstPage(s, kCommonChar); }
BENCHMARK(BM_SearchCommonCharFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();
static void BM_FileSearchCommonChar(benchmark::State& s) { fileSearch(s, kCommonChar); }
BENCHMARK(BM_FileSearchCommonChar)->UseManualTime()->Unit(benchmark::kMillisecond);
static void BM_FileSearchSixChars(benchmark::State& s) { fileSearch(s, QStringLiteral("冠状动脉粥样")); }
BENCHMARK(BM_FileSearchSixChars)->UseManualTime()->Unit(benchmark::kMillisecond);
static void BM_FileSearchTwoChars(benchmark::State& s) { fileSearch(s, QStringLiteral("粥样")); }
BENCHMARK(BM_FileSearchTwoChars)->UseManualTime()->Unit(benchmark::kMillisecond);
static void BM_ProcessListCommonChar(benchmark::State& s) { processList(s, kCommonChar); }
BENCHMARK(BM_ProcessListCommonChar)->UseManualTime()->Unit(benchmark::kMillisecond);
static void BM_ProcessListSixChars(benchmark::State& s) { processList(s, QStringLiteral("冠状动脉粥样")); }
BENCHMARK(BM_ProcessListSixChars)->UseManualTime()->Unit(benchmark::kMillisecond);
static void BM_ProcessListTwoChars(benchmark::State& s) { processList(s, QStringLiteral("粥样")); }
BENCHMARK(BM_ProcessListTwoChars)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_FolderPage2000Sorted(benchmark::State& state) {
  StorageService& s = filledLibrary().f->store();
  for (auto _ : state) {
    auto files = run(library::loadFolderFiles(s, QStringLiteral("大书"), library::kFolderSortNameAsc));
    if (static_cast<int>(files.size()) != bigBook()) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(files);
  }
}
BENCHMARK(BM_FolderPage2000Sorted)->Unit(benchmark::kMillisecond);

// The index's share of a save: the row written with its index entry against the same row
// written alone is not separable here, so both the whole save and the index entry's own
// work (text extraction and the trigram insert) are measured.
static void BM_SaveNoteWithIndex(benchmark::State& state) {
  StorageService& s = filledLibrary().f->store();
  std::mt19937 rng(11);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Json r = record(rng, i, QStringLiteral("大书"));
    NoteContent c;
    c.ravel = r["ravel"];
    c.hasRavel = true;
    c.kivrel = r["kivrel"];
    c.flashcards = r["flashcards"];
    state.ResumeTiming();
    run(s.saveContent(QStringLiteral("大书"), QString(), QStringLiteral("笔记%1").arg(i++ % bigBook()), std::move(c)));
  }
}
BENCHMARK(BM_SaveNoteWithIndex)->Unit(benchmark::kMillisecond);

// Keeping the index current as a note is saved: the row and its index entry in one
// transaction, the searched text's extraction included. An edited note (one topic's text
// changed, as the editor saves it) and a note written anew (an import or a pull).
void upkeep(benchmark::State& state, bool edit) {
  StorageService& s = filledLibrary().f->store();
  std::mt19937 rng(13);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString node = QStringLiteral("笔记%1").arg(i % bigBook());
    const QString key = s.generateKey(QStringLiteral("大书"), QString(), node);
    Json r;
    if (edit) {
      r = s.database().get(key)->record().value();
      Json doc = Json::parse(r["ravel"].get<std::string>());
      doc["rootNode"]["children"][0]["text"] = base::toStd(phrase(rng, 2));
      r["ravel"] = doc.dump();
    } else {
      r = record(rng, i, QStringLiteral("大书"));
    }
    ++i;
    state.ResumeTiming();
    s.database().transaction([&] { s.database().put(key, NoteAddress{QStringLiteral("大书"), QString(), node}, r); }, false);
  }
}
static void BM_IndexUpkeepEditedNote(benchmark::State& s) { upkeep(s, true); }
BENCHMARK(BM_IndexUpkeepEditedNote)->Unit(benchmark::kMillisecond);
static void BM_IndexUpkeepRewrittenNote(benchmark::State& s) { upkeep(s, false); }
BENCHMARK(BM_IndexUpkeepRewrittenNote)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_library.reset();
  return 0;
}
