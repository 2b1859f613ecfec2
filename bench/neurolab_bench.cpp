// NeuroLab's hot paths: one lesion through all its rules (goal under 0.1 ms), one frame of the
// pathway flow at 600 x 380 drawn from its cached still layers and from nothing (goal under
// 2 ms a frame at 60 Hz), and a switch between two tabs of the page (goal under 50 ms).
#include "neurolab/core/lesion_rules.h"
#include "neurolab/core/pathways.h"
#include "neurolab/ui/neurolab_page.h"
#include "neurolab/ui/painters.h"
#include "neurolab/ui/views.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace hz::neurolab;

namespace {

void BM_LesionAllRules(benchmark::State& state) {
  const QStringList sites = lesionSiteIds();
  int i = 0;
  for (auto _ : state) {
    const LesionSimulationResult r = simulateLesion(i % 2 ? QStringLiteral("left") : QStringLiteral("right"), sites[i % sites.size()]);
    benchmark::DoNotOptimize(r.mechanism.size());
    ++i;
  }
}
BENCHMARK(BM_LesionAllRules)->Unit(benchmark::kMicrosecond);

void BM_FlowFrameFromScratch(benchmark::State& state) {
  QImage img(600, 380, QImage::Format_ARGB32_Premultiplied);
  ui::FlowInput in{&pathways()[3], 0, 6, false};
  int k = 0;
  for (auto _ : state) {
    in.progress = (k++ % 240) / 240.0;
    img.fill(Qt::white);
    QPainter p(&img);
    ui::paintPathwayFlow(p, QSizeF(600, 380), in);
  }
}
BENCHMARK(BM_FlowFrameFromScratch)->Unit(benchmark::kMillisecond);

void BM_FlowFrameOverCachedLayers(benchmark::State& state) {
  ui::PathwayFlowView view;
  view.resize(600, 380);
  view.setPathway(&pathways()[0]);
  view.setLesionLevel(3);
  view.show();
  QApplication::processEvents();
  int k = 0;
  for (auto _ : state) {
    view.setProgress((k++ % 240) / 240.0);
    view.repaint();
  }
  state.counters["still_layer_paints"] = view.stillLayerPaints();
}
BENCHMARK(BM_FlowFrameOverCachedLayers)->Unit(benchmark::kMillisecond);

void BM_TabSwitch(benchmark::State& state) {
  ui::NeuroLabPage page({});
  page.resize(1100, 900);
  page.show();
  QApplication::processEvents();
  int k = 0;
  for (auto _ : state) {
    page.setCurrentTab(k++ % 2 ? 1 : 3);
    page.repaint();
  }
}
BENCHMARK(BM_TabSwitch)->Unit(benchmark::kMillisecond);

}  // namespace
