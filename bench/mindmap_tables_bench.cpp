// A 50 × 20-cell annotation table: parsing its document, measuring it and drawing it into a
// card, cold (a new parse) and warm (the parsed table kept, as the card column keeps it).

#include "mindmap/tables/table_measure.h"
#include "mindmap/tables/table_paint.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace hz::mindmap;

namespace {

QString bigTableJson() {
  AnnotationTable t;
  for (int c = 0; c < 20; ++c) t.columns << QStringLiteral("列%1").arg(c + 1);
  for (int r = 0; r < 50; ++r) {
    QStringList row;
    for (int c = 0; c < 20; ++c)
      row << ((r + c) % 3 == 0 ? QStringLiteral("**要点 %1** 与对照").arg(r) : QStringLiteral("项 %1-%2").arg(r).arg(c));
    t.rows.push_back(row);
  }
  t.merges = {{1, 1, 2, 3}, {10, 0, 12, 0}};
  t.colWidths.assign(20, 120.0);
  t.rowHeights.assign(50, 36.0);
  return t.toJsonText();
}

void drawAndMeasure(const AnnotationTable& table, QImage& image, QPointF shift = {}) {
  const TableFont font;
  benchmark::DoNotOptimize(measureAnnotationTable(table, font));
  QPainter p(&image);
  p.translate(shift);
  TablePaintStyle style;
  style.font = font;
  paintAnnotationTable(p, QRectF(QPointF(0, 0), image.size()), table, style);
}

// Every frame after a change: the document parsed, measured and drawn anew.
void BM_TableParseMeasureDraw(benchmark::State& state) {
  const QString json = bigTableJson();
  QImage image(2410, 1900, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    const AnnotationTable table = readAnnotationTable(json).table;
    drawAndMeasure(table, image);
  }
}
BENCHMARK(BM_TableParseMeasureDraw)->Unit(benchmark::kMillisecond);

// A frame of an unchanged table: measured and drawn from the kept parse.
void BM_TableMeasureDraw(benchmark::State& state) {
  const AnnotationTable table = readAnnotationTable(bigTableJson()).table;
  QImage image(2410, 1900, QImage::Format_ARGB32_Premultiplied);
  drawAndMeasure(table, image);
  for (auto _ : state) drawAndMeasure(table, image);
}
BENCHMARK(BM_TableMeasureDraw)->Unit(benchmark::kMillisecond);

// A frame of an unchanged table moved on the screen each time (a pan): nothing drawn before
// in the same place is of use.
void BM_TableMeasureDrawPanned(benchmark::State& state) {
  const AnnotationTable table = readAnnotationTable(bigTableJson()).table;
  QImage image(2410, 1900, QImage::Format_ARGB32_Premultiplied);
  drawAndMeasure(table, image);
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    drawAndMeasure(table, image, QPointF(0.25 * (frame % 16), 0.5 * (frame % 3)));
  }
}
BENCHMARK(BM_TableMeasureDrawPanned)->Unit(benchmark::kMillisecond);

// The same on a 1400 × 900 screen: the cells outside it are skipped.
void BM_TableMeasureDrawOnScreen(benchmark::State& state) {
  const AnnotationTable table = readAnnotationTable(bigTableJson()).table;
  QImage image(1400, 900, QImage::Format_ARGB32_Premultiplied);
  drawAndMeasure(table, image);
  for (auto _ : state) drawAndMeasure(table, image);
}
BENCHMARK(BM_TableMeasureDrawOnScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
