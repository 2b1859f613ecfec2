// A notebook's local passages at scale: the keyword match over 10,000 chunks (about 5 MB)
// for a 20-character question once the index is loaded (goal: under 10 ms), the first query
// (reading the file and building the postings),
// and ingesting 20 files of 200 chunks each into one notebook (goal: under 2 s, the index
// file written once per file).
#include "assistant/sources/chunk_index.h"
#include "assistant/sources/notebook_sources.h"
#include "bench_run.h"
#include "memory_notebook_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace hz;
using namespace hz::assistant;

namespace {

// Two-character words over common characters, so a word sits in few chunks as in real notes.
const QStringList& words() {
  // The fixed seed gives the same list in each run. Characters are drawn with replacement, so a
  // word may double a character and the 3000 entries may hold duplicates.
  static const QStringList list = [] {
    const QString chars = QStringLiteral(
        "心肝脾肺肾胃肠血管神经细胞组织器官系统功能结构病因机制临床表现诊断治疗预后并发症药物剂量作用副反应感染免疫"
        "炎症肿瘤良恶性转移分期手术放疗化疗检查影像超声实验室指标升高降低正常异常急慢性原发继发先天后天遗传代谢内分泌"
        "激素受体信号通路蛋白基因突变表达调控循环呼吸消化泌尿生殖运动感觉意识睡眠疼痛发热咳嗽呕吐腹泻出血水肿黄疸");
    std::mt19937 gen(3);
    QStringList out;
    for (int i = 0; i < 3000; ++i) {
      QString w;
      w += chars[static_cast<qsizetype>(gen() % chars.size())];
      w += chars[static_cast<qsizetype>(gen() % chars.size())];
      out << w;
    }
    return out;
  }();
  return list;
}

// Joins whole two-character words until the length is reached, so an even count is met exactly and
// an odd one is passed by one: 170 gives 170 characters, 5 would give 6. Corpus text and queries
// both draw on words(), which is what lets the queries find matches.
QString sentence(std::mt19937& gen, int chars) {
  QString s;
  while (s.size() < chars) s += words()[static_cast<qsizetype>(gen() % words().size())];
  return s;
}

// Writes the 10,000-chunk notebook "nb" through a short-lived index; the match benchmarks then
// open indexes of their own on the same folder. folder captures this, so the object must stay
// where it was built, as the static in corpus() does.
struct Corpus {
  QTemporaryDir root;
  ChunkIndex::FolderFn folder = [this](const QString& id) {
    const QString path = root.filePath(QStringLiteral("notebook_temp/") + id);
    QDir().mkpath(path);
    return path;
  };
  Corpus() {
    std::mt19937 gen(11);
    SourceChunks chunks;
    for (int i = 0; i < 10000; ++i) {
      SourceChunk c;
      c.id = QStringLiteral("c%1").arg(i);
      // Runs of 200 chunks share a title, which gives 50 sources: chunk 399 falls in 资料1.pdf (399
      // / 200 = 1) on page 200 (399 % 200 + 1).
      const QString title = QStringLiteral("资料%1.pdf").arg(i / 200);
      c.sourceId = sourceKey(QStringLiteral("nb"), title);
      c.pageOrSlide = i % 200 + 1;
      c.text = sentence(gen, 170);
      c.sourceType = QStringLiteral("user_material");
      c.sourceTitle = title;
      c.sourceExtra = QStringLiteral("第 %1 页").arg(c.pageOrSlide);
      chunks.push_back(c);
    }
    ChunkIndex(folder).saveAll(QStringLiteral("nb"), std::move(chunks));
  }
};

Corpus& corpus() {
  static Corpus c;
  return c;
}

const auto everyTitle = [](const std::optional<QString>&) { return true; };

void BM_LocalMatch10000Chunks(benchmark::State& state) {
  ChunkIndex index(corpus().folder);
  // The first query reads the file and builds the postings: timed in BM_FirstQuery.
  index.match(QStringLiteral("nb"), QStringLiteral("心肝"), false, everyTitle);
  std::mt19937 gen(5);
  std::vector<QString> queries;
  // Prepared ahead of the loop so that generating them is not timed. The loop cycles through the
  // 64 and starts over after the last.
  for (int i = 0; i < 64; ++i) queries.push_back(sentence(gen, 20).left(20));
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const SourceChunks hits = index.match(QStringLiteral("nb"), queries[i++ % queries.size()], true, everyTitle);
    found += hits.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["file_MB"] = static_cast<double>(QFileInfo(index.filePath(QStringLiteral("nb"))).size()) / 1048576.0;
  state.counters["disk_reads"] = index.diskReads();
  // An average, since the queries differ in how many chunks they hit.
  state.counters["hits_per_query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LocalMatch10000Chunks)->Unit(benchmark::kMillisecond);

void BM_FirstQuery10000Chunks(benchmark::State& state) {
  for (auto _ : state) {
    // Made inside the loop so that no postings from the pass before are at hand.
    ChunkIndex index(corpus().folder);
    benchmark::DoNotOptimize(index.match(QStringLiteral("nb"), QStringLiteral("心肝脾肺肾胃肠血管神经"), true, everyTitle));
  }
}
BENCHMARK(BM_FirstQuery10000Chunks)->Unit(benchmark::kMillisecond);

void BM_Ingest20FilesOf200Chunks(benchmark::State& state) {
  QTemporaryDir picked;
  std::mt19937 gen(17);
  QStringList files;
  for (int f = 0; f < 20; ++f) {
    QStringList paragraphs;
    for (int p = 0; p < 200; ++p) paragraphs << sentence(gen, 450);  // one section each
    const QString path = picked.filePath(QStringLiteral("讲义%1.txt").arg(f));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(paragraphs.join(QStringLiteral("\n\n")).toUtf8());
    files << path;
  }
  int writes = 0, chunks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Folder, store and index are new for each pass and set up with the clock stopped, so a pass
    // starts from an empty notebook and the counters cover its 20 files alone.
    QTemporaryDir root;
    auto store = std::make_unique<test::MemoryNotebookStore>(root.path());
    store->add(QStringLiteral("nb"));
    // The index reaches the store through a captured reference, and the sources hold raw pointers
    // to both. The order of declaration makes sources go first, then index, then store.
    ChunkIndex index([&](const QString& id) { return store->localFolder(id); });
    NotebookSourcesDeps deps;
    deps.store = store.get();
    deps.index = &index;
    deps.consentAllowed = [] { return true; };
    NotebookSources sources(deps);
    state.ResumeTiming();
    for (int f = 0; f < files.size(); ++f)
      bench::run(sources.ingestFile({}, QFileInfo(files[f]).fileName(), QStringLiteral("s%1").arg(f), QStringLiteral("nb"), files[f]));
    state.PauseTiming();
    // Overwritten, not summed, so the reported counters are those of the last pass. Read with the
    // clock stopped, as counting the chunks is no part of ingesting.
    writes = index.diskWrites();
    chunks = static_cast<int>(index.chunks(QStringLiteral("nb")).size());
    state.ResumeTiming();
  }
  state.counters["index_writes"] = writes;
  state.counters["chunks"] = chunks;
}
BENCHMARK(BM_Ingest20FilesOf200Chunks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
