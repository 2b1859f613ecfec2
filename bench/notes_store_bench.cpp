// The note store with 2,000 notes of 200 KB: saving one, loading one, the metadata listing
// of all; and the incremental pull of an index of 10,000 entries with 100 changed, against
// the local stand-in.
#include "bench_run.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "notes/notes_fixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace hz;
using namespace hz::notes;
using base::Json;

using bench::run;

namespace {

// The fill loop, the title wrap-around of the save and load benchmarks and the count expected by
// the listing all use this number, so they stay in step when it changes.
constexpr int kNotes = 2000;
constexpr int kNoteBytes = 200 * 1024;

// The map goes in as a JSON string, not as a nested object. It is joined by hand without escaping,
// which works because the filler holds only lowercase letters.
Json bigRecord(int i) {
  // A map document of about 200 KB as its JSON text, the way notes hold it.
  std::string filler(kNoteBytes - 200, 'x');
  // Every 97th character depends on the note's number, so neighbouring notes differ in their text:
  // at k = 97, note 0 gets 't' (97 % 26 = 19) and note 1 gets 'u'.
  for (size_t k = 0; k < filler.size(); k += 97) filler[k] = static_cast<char>('a' + (i + k) % 26);
  const std::string map = R"({"rootNode":{"text":"笔记)" + std::to_string(i) + R"(","note":")" + filler + R"("}})";
  return Json{{"bookTitle", "内科"}, {"chapterTitle", ""}, {"nodeTitle", "笔记" + std::to_string(i)}, {"ravel", map},
              {"hasRavel", true}, {"updated_at", "2024-05-01T10:00:00.000"}, {"sync_status", 0}};
}

// One store filled once for the three store benchmarks; it goes before the application.
std::unique_ptr<test::NotesFixture> g_filled;

// The first caller pays for the fill, before its timed loop starts. Later calls, also from other
// benchmarks, get the same store with whatever the saves have written to it.
test::NotesFixture& filledStore() {
  if (!g_filled) g_filled = [] {
    auto f = std::make_unique<test::NotesFixture>();
    StorageService& s = f->store();
    // One transaction spans all the puts, so the fill isn't committed note by note.
    s.database().transaction([&] {
      for (int i = 0; i < kNotes; ++i) {
        const QString node = QStringLiteral("笔记%1").arg(i);
        s.database().put(s.generateKey("内科", "", node), NoteAddress{"内科", "", node}, bigRecord(i));
      }
    });
    return f;
  }();
  return *g_filled;
}

}  // namespace

// Building the record is part of the measured time. Titles wrap after kNotes, so saves go to notes
// from the fill and the listing can still expect kNotes; from i = 2000 on, the text under a title
// differs from the filled one.
static void BM_SaveOneNote(benchmark::State& state) {
  StorageService& s = filledStore().store();
  int i = 0;
  for (auto _ : state) {
    const Json r = bigRecord(i);
    NoteContent c;
    c.ravel = r["ravel"];
    c.hasRavel = true;
    run(s.saveContent("内科", "", QStringLiteral("笔记%1").arg(i++ % kNotes), std::move(c)));
  }
}
BENCHMARK(BM_SaveOneNote)->Unit(benchmark::kMillisecond);

static void BM_LoadOneNote(benchmark::State& state) {
  StorageService& s = filledStore().store();
  int i = 0;
  for (auto _ : state) {
    auto record = run(s.loadContent("内科", "", QStringLiteral("笔记%1").arg(i++ % kNotes)));
    if (!record) state.SkipWithError("note missing");
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_LoadOneNote)->Unit(benchmark::kMillisecond);

static void BM_MetadataListingOfAll(benchmark::State& state) {
  StorageService& s = filledStore().store();
  for (auto _ : state) {
    auto list = run(s.getAllLocalContentMeta());
    if (list.size() != kNotes) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_MetadataListingOfAll)->Unit(benchmark::kMillisecond);

static void BM_IncrementalPull10kIndex100Changed(benchmark::State& state) {
  test::StandInBackend server;
  if (!server.start()) return state.SkipWithError("stand-in did not start");
  test::NotesFixture f{test::NotesFixture::RealBackend{server.config()}};
  const QString email = QStringLiteral("bench-%1@example.com").arg(net::nowSeconds());
  net::OtpRequest request;
  request.email = email;
  // The code is requested first, then read back from the server and verified; the bearer header
  // below needs the session this leaves.
  run(f.client().signInWithOtp(request));
  run(f.client().verifyOtp(net::OtpType::Email, email, server.lastCode(email)));
  const QByteArray bearer = "Bearer " + f.client().currentSession()->accessToken.toUtf8();
  const QList<QPair<QByteArray, QByteArray>> headers{{"Authorization", bearer}, {"Content-Type", "application/json"}};
  // Titles come from the running number, so a later call with a lower range addresses entries that
  // were seeded before.
  auto bulk = [&](int from, int count, const std::string& text) {
    Json list = Json::array();
    for (int i = from; i < from + count; ++i) {
      const std::string node = "卡片" + std::to_string(i);
      Json content = Json::object();
      content["bookTitle"] = "复习";
      content["nodeTitle"] = node;
      content["vok"] = text;
      content["ravel"] = R"({"rootNode":{}})";
      Json item = Json::object();
      item["bookTitle"] = "复习";
      item["chapterTitle"] = "";
      item["nodeTitle"] = node;
      item["content"] = std::move(content);
      list.push_back(std::move(item));
    }
    return server.post(QStringLiteral("/test/content_bulk"), base::dumpJson(list), headers).status;
  };
  if (bulk(0, 10000, "first") != 200) return state.SkipWithError("seeding failed");
  // The local side as a finished pull leaves it: every note with the cloud's etag.
  const auto index = run(f.cloud().loadIndex());
  StorageService& s = f.store();
  // The records are put straight into the database with the etags the index just returned. Every
  // entry must carry an etag, as it is dereferenced unchecked.
  s.database().transaction([&] {
    for (const CloudContentIndexEntry& e : *index) {
      Json record = {{"bookTitle", "复习"}, {"nodeTitle", base::toStd(e.nodeTitle)}, {"vok", "first"}, {"sync_status", 0},
                     {"cloud_etag", base::toStd(*e.etag)}};
      s.database().put(s.generateKey(e.bookTitle, e.chapterTitle, e.nodeTitle), NoteAddress{e.bookTitle, e.chapterTitle, e.nodeTitle}, record);
    }
  });
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    // The upload is kept out of the timing. Round 1 changes entries 0 to 99, round 2 entries 100
    // to 199; the round number in the text makes each upload new.
    bulk(((round - 1) * 100) % 10000, 100, "changed " + std::to_string(round));
    state.ResumeTiming();
    const int applied = run(f.sync().syncCloudToLocal());
    // Exactly 100 also shows that the pull left out the unchanged entries.
    if (applied != 100) state.SkipWithError("expected 100 notes applied");
  }
}
// A fixed iteration count spares the library its trial runs, each of which would seed the 10,000
// entries again.
BENCHMARK(BM_IncrementalPull10kIndex100Changed)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // As a global, the store would otherwise outlive app, which ends with main. It is null when no
  // store benchmark was selected, and reset then does nothing.
  g_filled.reset();
  return 0;
}
