// Reading, writing and exporting large maps.
#include "mindmap/model/document_reader.h"
#include "mindmap/export/map_picture.h"
#include "mindmap/store/mind_map_backup_store.h"
#include "mindmap/model/mind_map_document.h"
#include "mindmap/canvas/map_export_drawing.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

using namespace hz::mindmap;

namespace {

// A map of about `count` topics: a few main branches, then five to twelve children a level,
// titles of mixed length, some notes, colours, tags and styles.
MindMapDocument makeMap(int count, unsigned seed = 7) {
  // One generator with a fixed seed feeds every draw, so repeated calls with the same arguments
  // build the same map and runs stay comparable. Adding, dropping or reordering a pick changes all
  // the topics made after it.
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int made = 1;
  MindMapDocument doc;
  doc.title = QStringLiteral("心血管系统");
  doc.rootNode = RavelNode(QStringLiteral("[#00000]"), QStringLiteral("心血管系统"));
  std::vector<RavelNode*> frontier{&doc.rootNode};
  while (made < count) {
    std::vector<RavelNode*> next;
    for (RavelNode* parent : frontier) {
      // The root already counts as one, so the cap at count - made ends the map at exactly `count`
      // topics. With count 14 and a first draw of 8, made becomes 9 and the next parent gets 5 at
      // most.
      const int n = std::min(pick(5, 12), count - made);
      parent->children.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        // Ids are the running number in five hex digits: topic 26 becomes [#0001a], and the root
        // keeps 0. The title is cut before the number goes in, and the shortest cut, 6 characters,
        // still ends with the %1 that arg() needs.
        RavelNode node(QStringLiteral("[#%1]").arg(made, 5, 16, QLatin1Char('0')),
                       QStringLiteral("知识点 %1 心肌细胞动作电位").left(6 + pick(0, 12)).arg(made));
        if (pick(0, 3) == 0) node.content = QStringLiteral("备注：钠通道开放，快速去极化。");
        if (pick(0, 4) == 0) node.colorIndex = pick(1, 9);
        if (pick(0, 6) == 0) node.customColorValue = 0xFF000000u | static_cast<quint32>(pick(0, 0xFFFFFF));
        if (pick(0, 8) == 0) node.tags = {QStringLiteral("重点"), QStringLiteral("考点")};
        if (pick(0, 5) == 0) node.isBold = true;
        if (pick(0, 7) == 0) node.fontSize = 14 + pick(0, 6);
        node.position = QPointF(pick(-500, 500), pick(-500, 500) / 3.0);
        parent->children.push_back(std::move(node));
        ++made;
      }
      if (made >= count) break;
    }
    // Pointers to the new topics are taken only once every parent of this level has its children.
    // Taken earlier, they could dangle when push_back moves a vector's elements.
    for (RavelNode* parent : frontier) {
      for (RavelNode& c : parent->children) next.push_back(&c);
    }
    frontier = std::move(next);
  }
  return doc;
}

int countNodes(const RavelNode& n) {
  int c = 1;
  for (const auto& child : n.children) c += countNodes(child);
  return c;
}

void BM_WriteMap(benchmark::State& state) {
  const MindMapDocument doc = makeMap(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const QByteArray text = doc.toJsonText();
    bytes = static_cast<size_t>(text.size());
    benchmark::DoNotOptimize(text.constData());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteMap)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadMap(benchmark::State& state) {
  // The text is made once, outside the timing, and also serves as the reference for the comparison
  // after the loop.
  const QByteArray text = makeMap(static_cast<int>(state.range(0))).toJsonText();
  OpenOptions options;
  options.title = QStringLiteral("心血管系统");
  for (auto _ : state) {
    auto opened = openDocument(text, options);
    if (!opened.ok()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(&opened);
    // Freeing the document is not part of reading it.
    state.PauseTiming();
    { auto gone = std::move(opened); }
    state.ResumeTiming();
  }
  // The re-export must be the same text, byte for byte.
  auto opened = openDocument(text, options);
  if (!opened.ok() || opened->document.toJsonText() != text) state.SkipWithError("re-export differs");
  state.counters["nodes"] = countNodes(opened->document.rootNode);
}
BENCHMARK(BM_ReadMap)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole export: the map laid out as the canvas shows it, drawn and encoded.
void BM_PngExport(benchmark::State& state) {
  const MindMapDocument doc = makeMap(static_cast<int>(state.range(0)));
  QSize size;
  for (auto _ : state) {
    // Built inside the loop so that laying out the map counts towards the export time, not just
    // drawing and encoding.
    const CanvasMapDrawing drawing(doc, CanvasServices{}, 0xFF2196F3);
    const QByteArray png = generatePngBytes(false, drawing);
    if (png.isEmpty()) state.SkipWithError("no picture");
    size = mapPictureSize(drawing.size()).pixelSize;
    benchmark::DoNotOptimize(png.constData());
  }
  state.counters["width"] = size.width();
  state.counters["height"] = size.height();
}
BENCHMARK(BM_PngExport)->Arg(2000)->Unit(benchmark::kMillisecond);

// An account with 500 notes of 5 versions each, made once.
struct BackupFixture {
  // Must stay declared before `root`, whose initializer asks it for a path. The folder is deleted
  // with the fixture.
  QTemporaryDir dir;
  QString root = dir.filePath(QStringLiteral("mind_map_backups"));
  BackupFixture() {
    qint64 now = hz::base::Timestamp::fromLocal(2025, 3, 1).micros();
    // The store reads the time through a reference to `now`, so advancing that variable moves the
    // store's clock. Both are locals of this constructor, and the store goes first.
    MindMapBackupStore store(root, [&] { return now; });
    MindMapBackupPreferences prefs;
    prefs.count = 5;
    const QString ravel = QString::fromUtf8(makeMap(40).toJsonText());
    for (int n = 0; n < 500; ++n) {
      for (int v = 0; v < 5; ++v) {
        // One second in microseconds: each of the 2,500 saves gets its own time, without waiting.
        now += 1000000;
        QString map = ravel;
        // Gives the five versions of a note different map texts: v = 2 puts 版本 2 wherever the
        // root's title stood.
        map.replace(QStringLiteral("心血管系统"), QStringLiteral("版本 %1").arg(v));
        // Note 27 lands in 科目 7 and 章节 6. Its own title carries n, which keeps the 500 notes
        // distinct.
        const hz::base::Json note = {{"bookTitle", QStringLiteral("科目 %1").arg(n % 20).toStdString()},
                                     {"chapterTitle", QStringLiteral("章节 %1").arg(n % 7).toStdString()},
                                     {"nodeTitle", QStringLiteral("笔记 %1").arg(n).toStdString()},
                                     {"ravel", map.toStdString()},
                                     {"hasRavel", true}};
        store.save(note, QStringLiteral("u1"), prefs);
      }
    }
  }
};

BackupFixture& backups() {
  // Built on the first call and shared by the three listing benchmarks. They call it before their
  // loops, so the 2,500 saves are never timed, and a run that selects none of them doesn't pay for
  // it.
  static BackupFixture fixture;
  return fixture;
}

// The backups page opened after a restart: a new store, the listing index on disk.
void BM_BackupListing(benchmark::State& state) {
  BackupFixture& f = backups();
  MindMapBackupStore(f.root).list(QStringLiteral("u1"));  // the index exists from an earlier listing
  size_t count = 0;
  for (auto _ : state) {
    MindMapBackupStore store(f.root);
    count = store.list(QStringLiteral("u1")).size();
  }
  state.counters["versions"] = static_cast<double>(count);
}
BENCHMARK(BM_BackupListing)->Unit(benchmark::kMillisecond);

// The same store listing again (the page reloads after maintenance or a restore).
void BM_BackupListingAgain(benchmark::State& state) {
  MindMapBackupStore store(backups().root);
  // Keeps this store's first listing out of the timing; the loop measures only the repeats.
  store.list(QStringLiteral("u1"));
  for (auto _ : state) benchmark::DoNotOptimize(store.list(QStringLiteral("u1")).size());
}
BENCHMARK(BM_BackupListingAgain)->Unit(benchmark::kMillisecond);

// The very first listing, without an index: every file is read and verified.
void BM_BackupListingFirstEver(benchmark::State& state) {
  BackupFixture& f = backups();
  // Holds the name of the first folder under the root, not the index file itself, whose name is
  // added in the loop.
  const QString index = QDir(f.root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
  for (auto _ : state) {
    state.PauseTiming();
    // Each run deletes the index that the run before may have left, then takes a new store so that
    // nothing held in memory carries over. Both steps are untimed.
    QFile::remove(f.root + QLatin1Char('/') + index + QStringLiteral("/.listing-index"));
    MindMapBackupStore store(f.root);
    state.ResumeTiming();
    benchmark::DoNotOptimize(store.list(QStringLiteral("u1")).size());
  }
}
BENCHMARK(BM_BackupListingFirstEver)->Unit(benchmark::kMillisecond)->Iterations(3);

// Writes sample pictures to look at: a small map, and the 2,000-topic one.
void writeSamples(const QString& dir) {
  QDir().mkpath(dir);
  // With 14 topics the root gets at least five children, so the indices 0 to 2 used below exist. A
  // count under 4 would break them.
  MindMapDocument small = makeMap(14, 3);
  small.rootNode.children[1].colorIndex = 3;
  small.rootNode.children[2].customColorValue = 0xFF526E61u;
  small.rootNode.children[0].text = QStringLiteral("一个很长很长的标题，会在一百六十像素处换行显示在方框之内");
  auto save = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  };
  const CanvasMapDrawing drawing(small, CanvasServices{}, 0xFF2196F3);
  save(QStringLiteral("small-light.png"), generatePngBytes(false, drawing));
  save(QStringLiteral("small-dark.png"), generatePngBytes(true, drawing));
  save(QStringLiteral("small.pdf"), generatePdfBytes(drawing, small.rootNode.text));
  // The temporary map and drawing live until the whole statement ends, so they outlast the
  // encoding.
  save(QStringLiteral("large-2000.png"), generatePngBytes(false, CanvasMapDrawing(makeMap(2000), CanvasServices{}, 0xFF2196F3)));
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform when the application object is made, so this has to come first. A value
  // already in the environment wins.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg.startsWith(QStringLiteral("--samples="))) {
      // The prefix --samples= is 10 characters long; the rest is the folder. No benchmark runs in
      // this mode.
      writeSamples(arg.mid(10));
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
