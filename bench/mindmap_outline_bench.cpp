// The outline panel on a 10,000-topic map: opening it (the rows read, the panel shown and its
// first frame painted) and scrolling it by one screen (the frame painted afresh).
//
//   mindmap_outline_bench [benchmark flags]      (run with QT_QPA_PLATFORM=offscreen)

#include "canvas_samples.h"
#include "mindmap/outline/outline_model.h"
#include "mindmap/outline_ui/mind_map_outline_panel.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>

using namespace hz::mindmap;

namespace {

const MindMapDocument& outlineBenchMap() {
  static const MindMapDocument doc = samples::generatedMap(10000);
  return doc;
}

// A window holding the panel at its full height, shown.
struct OutlineBenchWindow {
  QWidget window;
  MindMapOutlinePanel* panel = new MindMapOutlinePanel(&window);
  OutlineBenchWindow() {
    window.resize(1400, 900);
    panel->setGeometry(0, 0, MindMapOutlinePanel::kWidth, 900);
  }
  void show() {
    window.show();
    QApplication::processEvents();
  }
};

// The rows read from the document alone.
void BM_OutlineRows(benchmark::State& state) {
  const MindMapDocument& doc = outlineBenchMap();
  for (auto _ : state) benchmark::DoNotOptimize(outlineRows(doc));
  state.counters["rows"] = static_cast<double>(outlineRows(doc).size());
}
BENCHMARK(BM_OutlineRows)->Unit(benchmark::kMillisecond);

// Opening: the panel fills its model, shows and paints its first frame.
void BM_OutlineOpen(benchmark::State& state) {
  const MindMapDocument& doc = outlineBenchMap();
  OutlineBenchWindow w;
  MindMapOutlinePanel* panel = w.panel;
  w.show();
  for (auto _ : state) {
    panel->hide();
    QApplication::processEvents();
    panel->refresh(doc);
    panel->show();
    panel->repaint();
  }
  state.counters["rows"] = panel->model().rowCount();
}
BENCHMARK(BM_OutlineOpen)->Unit(benchmark::kMillisecond);

// Scrolling: one screen further down (wrapping at the end), the frame painted.
void BM_OutlineScrollFrame(benchmark::State& state) {
  const MindMapDocument& doc = outlineBenchMap();
  OutlineBenchWindow w;
  MindMapOutlinePanel* panel = w.panel;
  panel->refresh(doc);
  w.show();
  QScrollBar* bar = panel->view()->verticalScrollBar();
  const int step = panel->view()->viewport()->height();
  panel->resetPaintedRows();
  int frames = 0;
  for (auto _ : state) {
    int next = bar->value() + step;
    if (next > bar->maximum()) next = 0;
    bar->setValue(next);
    panel->view()->viewport()->repaint();
    ++frames;
  }
  state.counters["rows_per_frame"] = frames ? static_cast<double>(panel->paintedRows()) / frames : 0;
}
BENCHMARK(BM_OutlineScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
