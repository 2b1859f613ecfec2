// The PDF reader's hot paths: finding the page under a position in 2,000 pages (goal under
// 10 µs), rebuilding the outline of a stroke being drawn at 3,000 points (goal under 4 ms per
// point), and one frame of ink while scrolling 300 pages holding 5,000 strokes of 150 points
// (goal under 8 ms; finished outlines are built once and kept), and one eraser move among
// those strokes (goal under 4 ms).
#include "pdf/core/pdf_ink_geometry.h"
#include "pdf/core/pdf_ink_tools.h"
#include "pdf/core/pdf_page_locator.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace hz::pdf;

std::vector<QSizeF> mixedPages(int n) {
  std::vector<QSizeF> sizes;
  for (int i = 0; i < n; ++i) sizes.push_back(i % 7 == 3 ? QSizeF(842, 595) : (i % 5 == 1 ? QSizeF(420, 595) : QSizeF(595, 842)));
  return sizes;
}

PdfDrawingStroke wavyStroke(int page, int points, double x0, double y0) {
  PdfDrawingStroke s;
  s.pageNumber = page;
  for (int i = 0; i < points; ++i)
    s.points.push_back({x0 + i * 0.9, y0 + 12 * std::sin(i / 9.0), 0.4 + 0.5 * std::abs(std::sin(i / 23.0)), 0});
  s.strokeWidth = 2.5;
  return s;
}

void BM_LocateIn2000Pages(benchmark::State& state) {
  PdfPageLocator l;
  l.setPageSizes(mixedPages(2000));
  l.setLayoutWidth(900);
  l.setViewport(QSizeF(900, 800));
  l.setZoom(1.5);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> y(0, l.contentSize().height() - 800);
  std::vector<double> scrolls(256);
  for (double& s : scrolls) s = y(rng);
  size_t i = 0;
  for (auto _ : state) {
    l.setScroll(QPointF(0, scrolls[i++ % scrolls.size()]));
    benchmark::DoNotOptimize(l.locate(QPointF(450, 400)));
  }
}
BENCHMARK(BM_LocateIn2000Pages)->Unit(benchmark::kMicrosecond);

void BM_LiveStrokeRebuildAt3000Points(benchmark::State& state) {
  PdfDrawingStroke s = wavyStroke(1, 3000, 20, 300);
  const PdfDrawingPoint extra{s.points.back().x + 0.9, 300, 0.8, 0};
  for (auto _ : state) {
    // A new point changes the count: the whole outline is built again, as while drawing.
    s.points.push_back(extra);
    benchmark::DoNotOptimize(PdfInkGeometry::outlineFor(s));
    s.points.pop_back();
    benchmark::DoNotOptimize(PdfInkGeometry::outlineFor(s));
  }
  state.SetLabel("two rebuilds per iteration");
}
BENCHMARK(BM_LiveStrokeRebuildAt3000Points)->Unit(benchmark::kMillisecond);

void BM_ScrollFrameOver5000Strokes(benchmark::State& state) {
  PdfPageLocator l;
  l.setPageSizes(std::vector<QSizeF>(300, QSizeF(595, 842)));
  l.setLayoutWidth(900);
  l.setViewport(QSizeF(900, 800));
  std::vector<StrokePtr> strokes;
  for (int i = 0; i < 5000; ++i)
    strokes.push_back(std::make_shared<PdfDrawingStroke>(wavyStroke(i % 300 + 1, 150, 40 + (i / 300) * 20 % 400, 60 + (i / 300) * 45 % 700)));
  QImage frame(900, 800, QImage::Format_ARGB32_Premultiplied);
  double scroll = 0;
  for (auto _ : state) {
    scroll = std::fmod(scroll + 37, l.contentSize().height() - 800);
    l.setScroll(QPointF(0, scroll));
    frame.fill(Qt::white);
    QPainter p(&frame);
    paintPageInk(p, l, strokes, {}, frame.size());
  }
}
BENCHMARK(BM_ScrollFrameOver5000Strokes)->Unit(benchmark::kMillisecond);

// One move of the eraser among 5,000 strokes of 150 points over 300 pages, whole-stroke and
// cutting (goal under 4 ms a move); the page under the eraser holds about 17 of them.
void BM_EraserMoveOver5000Strokes(benchmark::State& state) {
  const bool cut = state.range(0) == 1;
  std::vector<StrokePtr> strokes;
  for (int i = 0; i < 5000; ++i)
    strokes.push_back(std::make_shared<PdfDrawingStroke>(wavyStroke(i % 300 + 1, 150, 40 + (i / 300) * 20 % 400, 60 + (i / 300) * 45 % 700)));
  double x = 40;
  for (auto _ : state) {
    x = x > 500 ? 40 : x + 3;
    benchmark::DoNotOptimize(eraseStrokesAt(strokes, 151, QPointF(x, 300), 16, cut));
  }
  state.SetLabel(cut ? "cutting" : "whole strokes");
}
BENCHMARK(BM_EraserMoveOver5000Strokes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
