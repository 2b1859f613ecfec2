// The canvas at scale: opening a large map to its first frame, pan and zoom frames,
// a keystroke in a large map, and ink repaint and erasing with many strokes.
//
//   mindmap_canvas_bench [benchmark flags]
//   mindmap_canvas_bench --peak-memory N   opens an N-topic map, paints it and prints the
//                                          process's peak resident memory

#include "canvas_samples.h"
#include "base/lanes.h"
#include "mindmap/model/document_reader.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/canvas/node_text_editor.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace hz::mindmap;

namespace {

// The lanes of the window the bench stands for, made once: a window's lanes and their
// threads live as long as it does.
hz::base::Executor& windowLanes() {
  static auto* lanes = new hz::base::Executor;
  return *lanes;
}

const QSize kWindow(1400, 900);

QImage& frame() {
  static QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
  return image;
}

void paintFrame(MindMapCanvas& canvas) {
  QPainter p(&frame());
  canvas.render(&p);
}

// JSON text → document → layout → the first painted frame.
void BM_OpenToFirstFrame(benchmark::State& state) {
  const QByteArray text = samples::generatedMap(static_cast<int>(state.range(0))).toJsonText();
  for (auto _ : state) {
    OpenOptions options;
    options.title = QStringLiteral("bench");
    auto opened = openDocument(text, options);
    MindMapDocument doc = std::move(opened->document);
    MindMapCanvas canvas;
    canvas.resize(kWindow);
    canvas.setDocument(&doc);
    paintFrame(canvas);
    benchmark::DoNotOptimize(frame().constBits());
    state.PauseTiming();  // freeing the map and the canvas is not part of opening
    canvas.setDocument(nullptr);
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
// Large maps are laid out on helper threads: timed by the wall clock.
BENCHMARK(BM_OpenToFirstFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The window's thread between the read and the first frame: a map read, laid out and placed
// ahead on a worker (outside the timing, as the opener does it) taken by a canvas that then
// paints its first frame. Goal: under 50 ms at 50,000 topics.
void BM_ReadAheadToFirstFrame(benchmark::State& state) {
  hz::base::Executor& lanes = windowLanes();
  const QByteArray text = samples::generatedMap(static_cast<int>(state.range(0))).toJsonText();
  for (auto _ : state) {
    state.PauseTiming();
    OpenOptions options;
    options.title = QStringLiteral("bench");
    auto opened = openDocument(text, options);
    std::unique_ptr<LayoutAhead> ahead = lanes.io().run([&opened, &lanes] {
      return std::make_unique<LayoutAhead>(opened->document, std::make_unique<QtTextMeasure>(), &lanes.layout(), 4);
    }).takeResult();
    MindMapDocument doc = std::move(opened->document);
    CanvasServices services;
    services.layout = &lanes.layout();
    auto canvas = std::make_unique<MindMapCanvas>(services);
    canvas->resize(kWindow);
    state.ResumeTiming();
    canvas->adoptLayoutAhead(std::move(ahead));
    canvas->setDocument(&doc, doc.rootNode.id);
    paintFrame(*canvas);
    benchmark::DoNotOptimize(frame().constBits());
    state.PauseTiming();  // freeing the map and the canvas is not part of opening
    canvas.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadAheadToFirstFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

struct OpenMap {
  explicit OpenMap(int topics, int relations = 0) : doc(samples::generatedMap(topics, relations)) {
    canvas.resize(kWindow);
    canvas.setDocument(&doc);
    paintFrame(canvas);
  }
  hz::base::Executor lanes;  // a window's lanes: its paint bands share out whole frames
  MindMapDocument doc;
  MindMapCanvas canvas{CanvasServices{.paintBands = &lanes.paintBands(), .layout = &lanes.layout()}};
};

// One frame after a pan step, at 100 % and zoomed out to 35 %.
void BM_PanFrame(benchmark::State& state) {
  OpenMap map(10000, 500);
  map.canvas.setViewTransform(hz::scene::viewport::centerOn({state.range(0) / 100.0, 0, 0},
                                                 map.canvas.nodeSceneRect(QStringLiteral("n1"))->center(),
                                                 QSizeF(kWindow), 0.2, 3.5));
  double sign = 1;
  int step = 0;
  for (auto _ : state) {
    if (++step % 40 == 0) sign = -sign;
    map.canvas.setViewTransform(map.canvas.viewTransform().translated(QPointF(13 * sign, 9 * sign)));
    paintFrame(map.canvas);
  }
  state.counters["relations"] = static_cast<double>(map.canvas.scene().relations().size());
  state.counters["repainted"] = static_cast<double>(map.canvas.lastPaintedPixels());
}
// A page with many dashes is painted in bands on worker threads: the frames are timed by the
// wall clock, not by this thread's CPU time.
BENCHMARK(BM_PanFrame)->Arg(100)->Arg(35)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZoomFrame(benchmark::State& state) {
  OpenMap map(10000, 500);
  map.canvas.setViewTransform(hz::scene::viewport::centerOn({1, 0, 0}, map.canvas.nodeSceneRect(QStringLiteral("n1"))->center(),
                                                 QSizeF(kWindow), 1, 1));
  int step = 0;
  for (auto _ : state) {
    const double factor = (step++ / 10) % 2 ? 0.9 : 1.1;
    if (auto t = hz::scene::viewport::zoomByFactor(map.canvas.viewTransform(), factor, QPointF(700, 450))) map.canvas.setViewTransform(*t);
    paintFrame(map.canvas);
  }
}
BENCHMARK(BM_ZoomFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames at zoom steps far apart in time, so each is painted afresh at its new scale: from
// `scale` (within `minScale`..`maxScale`) in by `in` for ten frames, then out by `out` for ten.
void paintSharpZooms(benchmark::State& state, OpenMap& map, double scale, double minScale, double maxScale, double in,
                     double out) {
  qint64 now = 0;
  map.canvas.setClock([&now] { return now; });
  map.canvas.setViewTransform(hz::scene::viewport::centerOn({scale, 0, 0}, map.canvas.nodeSceneRect(QStringLiteral("n1"))->center(),
                                                 QSizeF(kWindow), minScale, maxScale));
  paintFrame(map.canvas);
  int step = 0;
  for (auto _ : state) {
    now += 1'000'000;
    const double factor = (step++ / 10) % 2 ? out : in;
    if (auto t = hz::scene::viewport::zoomByFactor(map.canvas.viewTransform(), factor, QPointF(700, 450))) map.canvas.setViewTransform(*t);
    paintFrame(map.canvas);
  }
  map.canvas.setClock({});
}

// The sharp frame that follows a zoom gesture: steps far apart in time, so each frame is
// painted afresh at its new scale.
void BM_ZoomSharpFrame(benchmark::State& state) {
  OpenMap map(10000, 500);
  paintSharpZooms(state, map, 1, 1, 1, 1.1, 0.9);
  state.counters["repainted"] = static_cast<double>(map.canvas.lastPaintedPixels());
  state.counters["bands"] = map.canvas.lastPageBands();
}
BENCHMARK(BM_ZoomSharpFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sharp frames of a small map dense with dashed relationship lines: each whole page is
// shared out in bands over the paint lane's workers.
void BM_DenseDashesSharpFrame(benchmark::State& state) {
  OpenMap map(400, 1200);
  paintSharpZooms(state, map, 0.6, 0.2, 3.5, 1.05, 0.95);
  state.counters["bands"] = map.canvas.lastPageBands();
}
BENCHMARK(BM_DenseDashesSharpFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One typed character in a topic of a 5,000 to 50,000-topic map: the controller, the
// node's markup, the layout of its path, and the repainted frame.
void BM_Keystroke(benchmark::State& state) {
  OpenMap map(static_cast<int>(state.range(0)));
  const QString id = QStringLiteral("n1234");
  map.canvas.startEditing(id);
  NodeTextEditor* editor = map.canvas.editor();
  paintFrame(map.canvas);
  int typed = 0;
  for (auto _ : state) {
    if (++typed % 30 == 0) {
      // Keep the title from growing without bound.
      state.PauseTiming();
      editor->selectAll();
      editor->textCursor().removeSelectedText();
      state.ResumeTiming();
    }
    editor->textCursor().insertText(QStringLiteral("字"));
    paintFrame(map.canvas);
  }
  state.counters["built"] = map.canvas.treeLayout().lastStats().built;
  state.counters["repainted"] = static_cast<double>(map.canvas.lastPaintedPixels());
}
BENCHMARK(BM_Keystroke)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

struct InkedMap : OpenMap {
  InkedMap() : OpenMap(200) {
    samples::addStrokes(doc, 2000, 200);
    canvas.documentReplaced();
    // Zoomed out so that nearly every stroke is on screen.
    canvas.setViewTransform(hz::scene::viewport::centerOn({0.3, 0, 0}, QPointF(21000, 21000), QSizeF(kWindow), 0.2, 3.5));
  }
};

// A frame in which the finished ink did not change (a hover, a stroke being drawn).
void BM_InkRepaint(benchmark::State& state) {
  InkedMap map;
  paintFrame(map.canvas);
  for (auto _ : state) paintFrame(map.canvas);
  state.counters["strokes"] = static_cast<double>(map.canvas.ink().strokes().size());
}
BENCHMARK(BM_InkRepaint)->Unit(benchmark::kMillisecond);

// An eraser move that meets no stroke (every point is still tested), then the repaint.
void BM_EraserMove(benchmark::State& state) {
  InkedMap map;
  map.canvas.ink().selectTool(DrawingTool::eraser);
  map.canvas.ink().pointerDown(QPointF(10, 10), false, false, 0);
  paintFrame(map.canvas);
  double x = 0;
  for (auto _ : state) {
    map.canvas.ink().pointerMove(QPointF(15000 + (x += 0.5), 15000), false, false);
    paintFrame(map.canvas);
  }
  state.counters["strokes"] = static_cast<double>(map.canvas.ink().strokes().size());
}
BENCHMARK(BM_EraserMove)->Unit(benchmark::kMillisecond);

// The frame after a pan step over the ink (the frame before it painted).
void BM_InkPanFrame(benchmark::State& state) {
  InkedMap map;
  paintFrame(map.canvas);
  double sign = 1;
  int step = 0;
  for (auto _ : state) {
    if (++step % 40 == 0) sign = -sign;
    map.canvas.setViewTransform(map.canvas.viewTransform().translated(QPointF(13 * sign, 9 * sign)));
    paintFrame(map.canvas);
  }
  state.counters["strokes"] = static_cast<double>(map.canvas.ink().strokes().size());
  state.counters["drawn"] = map.canvas.lastInkStrokesDrawn();
}
// Its goal is a wall-clock frame time.
BENCHMARK(BM_InkPanFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

int peakMemory(int topics) {
  const QByteArray text = samples::generatedMap(topics).toJsonText();
  OpenOptions options;
  auto opened = openDocument(text, options);
  MindMapDocument doc = std::move(opened->document);
  MindMapCanvas canvas;
  canvas.resize(kWindow);
  canvas.setDocument(&doc);
  paintFrame(canvas);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory with %d topics: %.1f MB\n", topics, usage.ru_maxrss / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) return peakMemory(std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
