// The export's watermark over a 300-page PDF of about 30 MB (goal under 5 s), with the
// process's peak memory after the run as a counter (in MB).
#include "pdf/export/pdf_watermark.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <random>

namespace {

using namespace hz::pdf;

// 300 A4 pages, each with text and a noisy picture that hardly compresses (about 100 KB as Qt stores it).
const QByteArray& largePdf() {
  static const QByteArray bytes = [] {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    std::mt19937 rng(7);
    for (int page = 0; page < 300; ++page) {
      if (page > 0) writer.newPage();
      QImage noise(290, 290, QImage::Format_RGB32);
      for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) line[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
      }
      p.drawImage(QRectF(100, 200, 300, 300), noise);
      p.drawText(QPointF(40, 60), QStringLiteral("Teaching sample page %1").arg(page + 1));
    }
    p.end();
    return out;
  }();
  return bytes;
}

void BM_WatermarkOf300Pages(benchmark::State& state) {
  WatermarkInput input{largePdf(), QStringLiteral("生理学"), QStringLiteral("12345678"),
                       QStringLiteral("EXP-1714552205123-3F2A9C1B"), QStringLiteral("3f2a9c1b-7d4e")};
  for (auto _ : state) {
    QByteArray out = PdfWatermarkService::applyWatermarks(input);
    benchmark::DoNotOptimize(out.data());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["input_MB"] = input.pdf.size() / 1e6;
  state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
}
BENCHMARK(BM_WatermarkOf300Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
