// The personal centre's figures: the storage scan over 20,000 files in the application's own
// folders (the page runs it off the window's thread), and one study module gathered from 1,000
// notes with annotations, parts and a table each (what the collections page does before its
// first paint).
#include "personal/core/storage_space.h"
#include "personal/core/study_collections.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace hz::personal;
using hz::base::Json;

namespace {

// Built on the first call and kept in function-local statics, so a benchmark function that is
// entered several times makes the files once. `dir` has to be initialised before `roots`, whose
// lambda takes its paths from it.
const StorageRoots& filledRoots() {
  static auto* dir = new QTemporaryDir;
  static StorageRoots roots = [] {
    StorageRoots r;
    r.support = dir->filePath(QStringLiteral("support"));
    r.documents = dir->filePath(QStringLiteral("documents"));
    r.temp = dir->filePath(QStringLiteral("cache/tmp"));
    const QStringList folders = {r.support + QStringLiteral("/atlas_images"), r.support + QStringLiteral("/ecg_images"),
                                 r.support + QStringLiteral("/heart_sound_audios"), r.temp + QStringLiteral("/network_images"),
                                 r.temp + QStringLiteral("/tmpdir")};
    // The folder index repeats every 5 files and the `g` number every 40, and 5 divides 40, so the
    // files fall into 40 directories of 500 each, not 200. File 43 goes to
    // `network_images/g3/f43.bin`: 43 % 5 = 3 and 43 % 40 = 3.
    for (int i = 0; i < 20000; ++i) {
      const QString folder = folders[i % folders.size()] + QStringLiteral("/g%1").arg(i % 40);
      QDir().mkpath(folder);
      QFile f(folder + QStringLiteral("/f%1.bin").arg(i));
      if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(64, 'x'));
    }
    return r;
  }();
  return roots;
}

// Subjects repeat every 20 notes and chapters every 12, which gives 60 distinct subject and
// chapter pairs; node names are unique. Note 25 gets subject 5, chapter 2 and node 25.
std::vector<CollectionNote> thousandNotes() {
  std::vector<CollectionNote> notes;
  for (int n = 0; n < 1000; ++n) {
    // Eight children with two annotations each make 16 annotations a note, half of type `vok` and
    // half of type `tesk` holding a table.
    Json children = Json::array();
    for (int c = 0; c < 8; ++c)
      children.push_back(Json{{"text", "要点" + std::to_string(c)},
                              {"qeltAnnotations", Json::array({Json{{"type", "vok"}, {"content", "关联" + std::to_string(c)}},
                                                               Json{{"type", "tesk"}, {"content", "对照\n|a|b|\n|---|---|\n|1|2|"}}})}});
    const Json doc{{"rootNode", Json{{"text", "主题" + std::to_string(n)}, {"children", std::move(children)}}}};
    // The document goes in as dumped text under `ravel`, not as nested JSON; the note's own `vok`
    // text stands beside it.
    notes.push_back({QStringLiteral("学科%1").arg(n % 20), QStringLiteral("第%1章").arg(n % 12 + 1), QStringLiteral("节点%1").arg(n),
                     Json{{"ravel", doc.dump()}, {"vok", "本节关联"}}});
  }
  return notes;
}

void BM_StorageScan20000Files(benchmark::State& state) {
  const StorageRoots& roots = filledRoots();
  for (auto _ : state) benchmark::DoNotOptimize(scanCache(roots));
}
BENCHMARK(BM_StorageScan20000Files)->Unit(benchmark::kMillisecond);

void BM_CollectionFrom1000Notes(benchmark::State& state) {
  const std::vector<CollectionNote> notes = thousandNotes();
  // The type asked for matches eight annotations in each note's document, 8,000 in all.
  for (auto _ : state) benchmark::DoNotOptimize(gatherCollection(QStringLiteral("vok"), notes));
}
BENCHMARK(BM_CollectionFrom1000Notes)->Unit(benchmark::kMillisecond);

}  // namespace
