// The single-page editor over PDFs made here (teaching samples with Chinese text):
// - a 1,000 × 60,000 pt page from opening to its first visible tiles drawn (goal under
//   300 ms), with the process's peak memory (goal under 400 MB; one raster of the whole page
//   at 144 dpi would need about 1 GB);
// - a page change on an A4 document until the new page's visible tiles are drawn (goal
//   under 150 ms), beside `pdftoppm -r 144` of the same page run in the same iteration;
// - one frame of the tall page panned over cached tiles with 300 strokes on it (goal
//   under 8 ms);
// - slicing a 12,000 × 5,000 pt page: opening it, its plan and its tiles (goal under 1 s).
#include "base/lanes.h"
#include "engine/command_registry.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/core/pdf_page_slicing.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/page_editor/pdf_page_editor_page.h"
#include "pdf/view/pdf_tile_renderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>

namespace {

using namespace hz::pdf;

long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

// Lines of table text down a page, a teaching sample.
QString writeTable(const QString& name, QSizeF size, int pages) {
  const QString path = folder().filePath(name);
  if (QFile::exists(path)) return path;
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setPageSize(QPageSize(size, QPageSize::Point));
  QPainter p(&writer);
  QFont f;
  f.setPixelSize(12);
  p.setFont(f);
  for (int page = 0; page < pages; ++page) {
    if (page) writer.newPage();
    for (double y = 24; y < size.height(); y += 20) {
      p.drawText(QPointF(24, y), QStringLiteral("第 %1 行 教学样例 药名 性味归经 功效 主治 配伍 用量 注意事项").arg(int(y / 20)));
      if (int(y) % 200 == 4) p.drawLine(QPointF(20, y + 6), QPointF(size.width() - 20, y + 6));
    }
  }
  return path;
}

// Runs the event loop until `done` holds (checked after every event batch).
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

struct Editor {
  explicit Editor(const QString& pdf) {
    PdfPageEditorPage::Deps d;
    d.commands = &windowCommands;
    d.itemId = QStringLiteral("bench");
    d.pdfFilePath = pdf;
    d.store = &store;
    d.picturesFolder = folder().filePath(QStringLiteral("pictures"));
    d.saveDelayMs = 600000;
    page = std::make_unique<PdfPageEditorPage>(d);
    page->resize(1200, 860);
    page->show();
  }
  bool visibleDrawn() {
    PdfPageEditorCanvas& c = page->canvas();
    if (page->isLoading() || !c.isVisible()) return false;
    return page->tiles().want(c.visiblePageRect(), c.scale() * c.devicePixelRatioF());
  }
  void drawFrame() {
    PdfPageEditorCanvas& c = page->canvas();
    if (frame.size() != c.size()) frame = QImage(c.size(), QImage::Format_ARGB32_Premultiplied);
    c.render(&frame);
  }
  hz::base::Lane lane{QStringLiteral("pdf tiles"), 2};
  PdfPageEditorStore store{lane, folder().filePath(QStringLiteral("annotations")), nullptr};
  hz::engine::CommandRegistry windowCommands;  // the window's registry, which the page takes
  std::unique_ptr<PdfPageEditorPage> page;
  QImage frame;
};

void BM_TallPageFirstVisibleTiles(benchmark::State& state) {
  const QString pdf = writeTable(QStringLiteral("tall.pdf"), {1000, 60000}, 1);
  for (auto _ : state) {
    Editor e(pdf);
    if (!spinUntil([&] { return e.visibleDrawn(); })) state.SkipWithError("tiles never came");
    e.drawFrame();
    state.PauseTiming();
    e.page.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["peak_rss_MB"] = static_cast<double>(peakRssKb()) / 1024.0;
}
BENCHMARK(BM_TallPageFirstVisibleTiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_A4PageChange(benchmark::State& state) {
  const QString pdf = writeTable(QStringLiteral("a4.pdf"), {595, 842}, 40);
  Editor e(pdf);
  spinUntil([&] { return e.visibleDrawn(); });
  int page = 1;
  double pdftoppmMs = 0;
  for (auto _ : state) {
    page = page % 40 + 1;
    e.page->goToPage(page);
    if (!spinUntil([&] { return e.visibleDrawn(); })) state.SkipWithError("tiles never came");
    e.drawFrame();
    state.PauseTiming();
    QElapsedTimer t;
    t.start();
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"), QString::number(page),
                                                    QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"), pdf,
                                                    folder().filePath(QStringLiteral("ppm"))});
    pdftoppmMs += t.elapsed();
    state.ResumeTiming();
  }
  state.counters["pdftoppm_ms"] = pdftoppmMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_A4PageChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_PanFrameOverTiles(benchmark::State& state) {
  const QString pdf = writeTable(QStringLiteral("tall.pdf"), {1000, 60000}, 1);
  Editor e(pdf);
  spinUntil([&] { return e.visibleDrawn(); });
  PdfPageEditorDocument& doc = e.page->document();
  for (int i = 0; i < 300; ++i) {
    auto s = std::make_shared<PdfDrawingStroke>();
    s->id = QString::number(i);
    // Handwriting-sized: 60 samples 2 points apart, in rows down the visible part.
    const double x0 = 40 + (i % 6) * 150, y0 = 40 + (i / 6) * 14;
    for (int k = 0; k < 60; ++k) s->points.push_back({x0 + k * 2, y0 + 4 * std::sin(k / 5.0), 0.4 + 0.5 * std::abs(std::sin(k / 9.0)), 0});
    s->strokeWidth = 4;
    doc.edit().strokes.push_back(s);
  }
  doc.commit();
  PdfPageEditorCanvas& c = e.page->canvas();
  // Pans to and fro within the tiles already made.
  int step = 0;
  for (auto _ : state) {
    QWheelEvent wheel(QPointF(600, 400), QPointF(600, 400), QPoint(0, (step++ % 20 < 10) ? -12 : 12), QPoint(0, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&c, &wheel);
    e.drawFrame();
  }
}
BENCHMARK(BM_PanFrameOverTiles)->Unit(benchmark::kMillisecond);

void BM_Slicing12000x5000(benchmark::State& state) {
  const QString pdf = writeTable(QStringLiteral("wide.pdf"), {12000, 5000}, 1);
  for (auto _ : state) {
    QPdfDocument doc;
    doc.load(pdf);
    const QSizeF size = doc.pagePointSize(0);
    const PdfSlicePlan plan = PdfSliceHelper::planSlicing(size.height(), size.width());
    const auto tiles = PdfSliceHelper::sliceRects(size, plan.tileHeight, plan.maxTileWidth);
    benchmark::DoNotOptimize(planPageRaster(doc.pageCount(), size));
    if (tiles.size() != 9) state.SkipWithError("wrong tile count");
  }
}
BENCHMARK(BM_Slicing12000x5000)->Unit(benchmark::kMillisecond);

}  // namespace
