// The automation canvas at scale: 200 cards and 300 links painted idle, during a test run
// (moving dots), while panning and at each step of a pinch, and the automatic layout of 500 blocks.
#include "automation/canvas/automation_canvas_view.h"
#include "automation/core/automation_graph.h"
#include "automation/core/official_automations.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace hz::automation;

namespace {

const QSize kWindow(1400, 1300);

// `count` blocks on a grid of ten columns; links to the right neighbour in each row, then
// links down the columns, until `links` are made.
hz::extensions::ExtensionItem sample(int count, int links, double dx, double dy) {
  const auto& blocks = OfficialAutomations::availableBuildingBlocks();
  WorkflowDefinition d;
  for (int i = 0; i < count; ++i) {
    WorkflowNode n = blocks[static_cast<std::size_t>(i) % blocks.size()];
    n.id = QStringLiteral("n%1").arg(i);
    n.x = (i % 10) * dx;
    n.y = (i / 10) * dy;
    d.nodes.push_back(n);
  }
  for (int i = 0; i < count && static_cast<int>(d.connections.size()) < links; ++i)
    if (i % 10 != 9 && i + 1 < count) d.connections.push_back({QStringLiteral("n%1").arg(i), QStringLiteral("n%1").arg(i + 1)});
  for (int i = 0; i + 10 < count && static_cast<int>(d.connections.size()) < links; ++i)
    d.connections.push_back({QStringLiteral("n%1").arg(i), QStringLiteral("n%1").arg(i + 10)});
  hz::extensions::ExtensionItem item;
  item.id = QStringLiteral("user.automation.bench");
  item.name = QStringLiteral("bench");
  item.isOfficial = false;
  item.workflowDefinition = d;
  return item;
}

struct Canvas {
  AutomationGraph graph;
  canvas::AutomationCanvasView view{graph};
  QImage frame{kWindow, QImage::Format_ARGB32_Premultiplied};
  Canvas() {
    graph.open(sample(200, 300, 240, 120));
    view.resize(kWindow);
    // Every card in view.
    view.setView(0.5, QPointF(20, 20));
  }
  void paint() {
    QPainter p(&frame);
    view.renderFrame(p);
  }
};

void BM_IdleFrame(benchmark::State& state) {
  Canvas c;
  c.paint();
  for (auto _ : state) {
    c.paint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond);

void BM_RunAnimationFrame(benchmark::State& state) {
  Canvas c;
  c.view.setRun(true, QStringLiteral("n55"), {QStringLiteral("n1"), QStringLiteral("n2")});
  double phase = 0;
  for (auto _ : state) {
    phase = phase + 0.011 > 1 ? 0 : phase + 0.011;
    c.view.setPhase(phase);
    c.paint();
    benchmark::ClobberMemory();
  }
  c.view.setRun(false, std::nullopt, {});
}
BENCHMARK(BM_RunAnimationFrame)->Unit(benchmark::kMillisecond);

void BM_PanFrame(benchmark::State& state) {
  Canvas c;
  int step = 0;
  for (auto _ : state) {
    const double dx = (step++ % 40) * 3.0;
    c.view.setView(0.5, QPointF(20 + dx, 20 + dx / 2));
    c.paint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond);

// One step of a pinch from 0.5 to 1.6 and back (about forty steps each way): cards come from
// sprites at zoom levels, scaled, while a level being reached is painted a few at a time.
void BM_PinchStep(benchmark::State& state) {
  Canvas c;
  c.paint();
  const QPointF focal(kWindow.width() / 2.0, kWindow.height() / 2.0);
  c.view.beginGesture(focal);
  double pinch = 1.0, step = 0.07;
  for (auto _ : state) {
    pinch += step;
    if (pinch > 5.2 || pinch < 1.0) step = -step;
    c.view.updateGesture(pinch, focal);
    c.paint();
    benchmark::ClobberMemory();
  }
  c.view.endGesture();
}
// The raster engine scales large pictures on pooled threads: their time counts too.
BENCHMARK(BM_PinchStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_AutoLayout500(benchmark::State& state) {
  const auto item = sample(500, 700, 30, 30);
  const auto& d = *item.workflowDefinition;
  for (auto _ : state) {
    auto laid = AutomationGraph::layoutColumns(d.nodes, d.connections);
    benchmark::DoNotOptimize(laid);
  }
}
BENCHMARK(BM_AutoLayout500)->Unit(benchmark::kMillisecond);

}  // namespace
