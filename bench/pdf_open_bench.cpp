// Opening a 300-page PDF and drawing its first page at 96 dpi through Qt PDF, as the reader's
// renderer does (goal: under 1.5 × the faster of `pdftoppm -r 96` and `mutool draw -r 96` on
// page 1, timed in the same run), and pages drawn per second going through the document.
// The file comes from HZ_BENCH_PDF (made by ../shared/peers/gen_pdf.py --pages 300). Each
// side is timed both ways: as processes started alike (ours is hz_pdf_draw, writing its pages
// as `pdftoppm` and `mutool draw` write theirs), and in this process (ours beside poppler's
// library, the engine of `pdftoppm`, drawing the same pages at 96 dpi into memory; mupdf's
// library is not packaged here as installed, so `mutool` is timed as a process only).
#include <QElapsedTimer>
#include <QImage>
#include <QPdfDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <memory>

namespace {

QString benchFile(benchmark::State& state) {
  const QString path = qEnvironmentVariable("HZ_BENCH_PDF");
  if (path.isEmpty()) state.SkipWithError("HZ_BENCH_PDF is not set");
  return path;
}

QSize at96(const QPdfDocument& doc, int page) {
  return (doc.pagePointSize(page) * 96.0 / 72.0).toSize();
}

void BM_OpenAndFirstPage(benchmark::State& state) {
  const QString path = benchFile(state);
  if (path.isEmpty()) return;
  for (auto _ : state) {
    QPdfDocument doc;
    doc.load(path);
    QImage first = doc.render(0, at96(doc, 0));
    benchmark::DoNotOptimize(first.bits());
  }
}
BENCHMARK(BM_OpenAndFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Poppler's renderer with the hints `pdftoppm` draws with by default (smoothed shapes and text).
void smoothLikePdftoppm(poppler::page_renderer& r) {
  r.set_render_hint(poppler::page_renderer::antialiasing, true);
  r.set_render_hint(poppler::page_renderer::text_antialiasing, true);
}

// The peer's library in this process, as BM_OpenAndFirstPage times ours: the file opened and
// page 1 drawn at 96 dpi into memory.
void BM_PeerPopplerLibFirstPage(benchmark::State& state) {
  const QString path = benchFile(state);
  if (path.isEmpty()) return;
  poppler::page_renderer renderer;
  smoothLikePdftoppm(renderer);
  for (auto _ : state) {
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.toStdString()));
    std::unique_ptr<poppler::page> page(doc ? doc->create_page(0) : nullptr);
    if (!page) {
      state.SkipWithError("poppler cannot open the file");
      return;
    }
    const poppler::image first = renderer.render_page(page.get(), 96.0, 96.0);
    if (!first.is_valid()) state.SkipWithError("poppler drew nothing");
    benchmark::DoNotOptimize(first.const_data());
  }
}
BENCHMARK(BM_PeerPopplerLibFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void runPeer(benchmark::State& state, const char* tool, QStringList args) {
  const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(tool));
  if (exe.isEmpty()) {
    state.SkipWithError("peer not installed");
    return;
  }
  for (auto _ : state) {
    QProcess p;
    p.start(exe, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) state.SkipWithError("peer failed");
  }
}

void BM_PeerPdftoppmFirstPage(benchmark::State& state) {
  const QString path = benchFile(state);
  if (path.isEmpty()) return;
  QTemporaryDir out;
  runPeer(state, "pdftoppm", {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"), QStringLiteral("1"),
                               QStringLiteral("-l"), QStringLiteral("1"), path, out.filePath(QStringLiteral("p"))});
}
BENCHMARK(BM_PeerPdftoppmFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerMutoolFirstPage(benchmark::State& state) {
  const QString path = benchFile(state);
  if (path.isEmpty()) return;
  QTemporaryDir out;
  runPeer(state, "mutool", {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-o"),
                             out.filePath(QStringLiteral("p.ppm")), path, QStringLiteral("1")});
}
BENCHMARK(BM_PeerMutoolFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OursProcessFirstPage(benchmark::State& state) {
  const QString path = benchFile(state);
  if (path.isEmpty()) return;
  QTemporaryDir out;
  runPeer(state, HZ_PDF_DRAW_BIN, {path, QStringLiteral("1"), QStringLiteral("1"), out.filePath(QStringLiteral("p"))});
}
BENCHMARK(BM_OursProcessFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first 30 pages once each at 96 dpi, in order, as scrolling asks for them (the peers
// write each page as a PPM file; 30 keeps their files small).
constexpr int kScrollPages = 30;

void BM_PagesPerSecond(benchmark::State& state) {
  const QString path = benchFile(state);
  if (path.isEmpty()) return;
  QPdfDocument doc;
  doc.load(path);
  const int pages = std::min(kScrollPages, doc.pageCount());
  for (auto _ : state) {
    for (int i = 0; i < pages; ++i) {
      QImage page = doc.render(i, at96(doc, i));
      benchmark::DoNotOptimize(page.bits());
    }
  }
  state.counters["pages_per_s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PagesPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PeerPopplerLibPagesPerSecond(benchmark::State& state) {
  const QString path = benchFile(state);
  if (path.isEmpty()) return;
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.toStdString()));
  if (!doc) {
    state.SkipWithError("poppler cannot open the file");
    return;
  }
  poppler::page_renderer renderer;
  smoothLikePdftoppm(renderer);
  const int pages = std::min(kScrollPages, doc->pages());
  for (auto _ : state) {
    for (int i = 0; i < pages; ++i) {
      std::unique_ptr<poppler::page> page(doc->create_page(i));
      const poppler::image img = renderer.render_page(page.get(), 96.0, 96.0);
      benchmark::DoNotOptimize(img.const_data());
    }
  }
  state.counters["pages_per_s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerPopplerLibPagesPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PeerPdftoppmAllPages(benchmark::State& state) {
  const QString path = benchFile(state);
  if (path.isEmpty()) return;
  QTemporaryDir out;
  runPeer(state, "pdftoppm", {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                               QString::number(kScrollPages), path, out.filePath(QStringLiteral("p"))});
  state.counters["pages_per_s"] = benchmark::Counter(double(kScrollPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerPdftoppmAllPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PeerMutoolAllPages(benchmark::State& state) {
  const QString path = benchFile(state);
  if (path.isEmpty()) return;
  QTemporaryDir out;
  runPeer(state, "mutool", {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-o"),
                             out.filePath(QStringLiteral("p%d.ppm")), path, QStringLiteral("1-%1").arg(kScrollPages)});
  state.counters["pages_per_s"] = benchmark::Counter(double(kScrollPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerMutoolAllPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_OursProcessAllPages(benchmark::State& state) {
  const QString path = benchFile(state);
  if (path.isEmpty()) return;
  QTemporaryDir out;
  runPeer(state, HZ_PDF_DRAW_BIN, {path, QStringLiteral("1"), QString::number(kScrollPages), out.filePath(QStringLiteral("p"))});
  state.counters["pages_per_s"] = benchmark::Counter(double(kScrollPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OursProcessAllPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
