// The workspace tab over 10,000 notes of 300 topics each (with questions and cards): the
// first paint from the snapshot while the refresh has not ended, and the refresh of both
// lists from the note store's metadata.
#include "base/await.h"
#include "library/workspace/recent_files.h"
#include "library/workspace/recent_sources.h"
#include "library/workspace_ui/workspace_page.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace hz;
using namespace hz::library;
using base::Json;

namespace {

constexpr int kNotes = 10000;
constexpr int kTopics = 300;

// The map goes in as JSON text inside a string, while questions and cards are nested values.
// Subjects repeat every 40 notes, which makes 250 notes for each, and the numbered node title is
// what tells them apart.
Json noteRecord(int i) {
  Json children = Json::array();
  for (int t = 0; t < kTopics; ++t)
    children.push_back(Json{{"id", "n" + std::to_string(t)}, {"text", "要点" + std::to_string(t) + "：病因、机制与表现"}});
  const Json map{{"rootNode", {{"id", "r"}, {"text", "笔记" + std::to_string(i)}, {"children", children}}}};
  const Json questions = Json::array({Json{{"id", "q1"}, {"questionText", "哪项正确？"}, {"correctAnswer", "A"}}});
  const Json cards = Json::array({Json{{"front", "定义"}, {"back", "说明"}}});
  char updated[40];
  // Days stop at 28, so the date exists in every month. Note 13 gets 2024-02-14T10:13. The pattern
  // repeats after 420 notes, so many notes share an update time.
  std::snprintf(updated, sizeof updated, "2024-%02d-%02dT10:%02d:00.000", 1 + i % 12, 1 + i % 28, i % 60);
  return Json{{"bookTitle", "科目" + std::to_string(i % 40)}, {"chapterTitle", ""}, {"nodeTitle", "笔记" + std::to_string(i)},
              {"ravel", map.dump()}, {"hasRavel", true}, {"kivrel", questions}, {"tesk", cards},
              {"updated_at", updated}, {"sync_status", 0}};
}

// Shared by both benchmarks and filled on first use, so the 10,000 notes are written once per
// process.
std::unique_ptr<test::NotesFixture> g_store;

test::NotesFixture& filledStore() {
  if (!g_store) {
    g_store = std::make_unique<test::NotesFixture>();
    notes::StorageService& s = g_store->store();
    // A single transaction spans all the puts, which spares a commit for each note.
    s.database().transaction([&] {
      for (int i = 0; i < kNotes; ++i) {
        const Json r = noteRecord(i);
        const QString book = base::toQt(r["bookTitle"].get<std::string>());
        const QString node = base::toQt(r["nodeTitle"].get<std::string>());
        // Key and address are built from the same titles as the record, with an empty chapter, so
        // the three agree.
        s.database().put(s.generateKey(book, "", node), notes::NoteAddress{book, "", node}, r);
      }
    });
  }
  return *g_store;
}

// An hour's sleep stands for a refresh that does not end while a page is being painted; the empty
// list after it only completes the coroutine.
base::Task<std::vector<RecentMapItem>> neverMaps(SortType) {
  co_await base::sleepFor(std::chrono::hours(1));
  co_return std::vector<RecentMapItem>();
}
base::Task<std::vector<RecentDocItem>> neverDocuments(SortType, std::function<bool()>) {
  co_await base::sleepFor(std::chrono::hours(1));
  co_return std::vector<RecentDocItem>();
}

// The recent lists over the filled store, as a window makes them.
WorkspaceRecents::Deps storeLists(test::NotesFixture& f, RecentFilesService& files, RecentsCache& cache) {
  // The dependencies are passed as plain pointers, so the fixture, the files service and the cache
  // must outlive the lists made from them. Both callers declare them earlier for that reason.
  return recentListDeps({&files, &f.store(), &f.prefs(), nullptr, {}}, &cache);
}

RecentFilesService::Deps filesOf(test::NotesFixture& f) {
  RecentFilesService::Deps d;
  d.prefs = &f.prefs();
  return d;
}

WorkspacePage::Deps pageDeps(WorkspaceRecents::Deps recents, platform::PreferenceStore& prefs) {
  WorkspacePage::Deps d;
  d.recents = std::move(recents);
  d.prefs = &prefs;
  return d;
}

}  // namespace

// From nothing to a painted tab: the snapshot read, 10 map cards built, laid out and drawn.
static void BM_FirstPaintFromSnapshot(benchmark::State& state) {
  test::NotesFixture& f = filledStore();
  RecentFilesService files(filesOf(f));
  // The snapshot a refresh over the store writes.
  {
    // Inner scope: the cache and the lists that made the snapshot are gone before timing starts,
    // and only what was written to the preferences remains. The events are pumped by hand because
    // no application loop is running here.
    RecentsCache cache;
    WorkspaceRecents r(storeLists(f, files, cache));
    r.fetch(true);
    QEventLoop loop;
    while (r.isFetching()) loop.processEvents(QEventLoop::AllEvents, 10);
  }
  for (auto _ : state) {
    // A new cache each round carries nothing over in memory, so the maps can only come from the
    // stored snapshot.
    RecentsCache cache;
    WorkspaceRecents::Deps recents;
    recents.prefs = &f.prefs();
    recents.cache = &cache;
    recents.loadMaps = neverMaps;
    recents.loadDocuments = neverDocuments;
    WorkspacePage page(pageDeps(std::move(recents), f.prefs()));
    page.resize(1000, 900);
    // grab() lays out and draws the page without showing a window.
    const QPixmap shot = page.grab();
    benchmark::DoNotOptimize(shot.cacheKey());
    // Guards the measurement: an empty page would paint quickly and give a figure that says
    // nothing about the cards.
    if (page.cards().size() != 10) state.SkipWithError("the snapshot did not paint ten maps");
  }
}
BENCHMARK(BM_FirstPaintFromSnapshot)->Unit(benchmark::kMillisecond);

// A forced refresh of both lists over the 10,000 notes, until they are shown.
static void BM_RefreshedLists(benchmark::State& state) {
  test::NotesFixture& f = filledStore();
  RecentFilesService files(filesOf(f));
  // Unlike the first-paint benchmark, cache and lists live across the rounds, so each one
  // refreshes lists that are already filled, apart from the first.
  RecentsCache cache;
  WorkspaceRecents r(storeLists(f, files, cache));
  QEventLoop loop;
  for (auto _ : state) {
    // The argument forces the refresh; the loop then pumps events in slices of at most 1 ms, so
    // the end of the fetch is noticed soon after it comes.
    r.fetch(true);
    while (r.isFetching()) loop.processEvents(QEventLoop::AllEvents, 1);
    benchmark::DoNotOptimize(r.maps().size());
    // The list is expected to hold 30 maps out of the 10,000 notes; another number means that the
    // timed work was not the intended one.
    if (r.maps().size() != 30) state.SkipWithError("the refresh did not list 30 maps");
  }
}
BENCHMARK(BM_RefreshedLists)->Unit(benchmark::kMillisecond);
