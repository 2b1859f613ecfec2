// Local text of a 500-page PDF against poppler's pdftotext on the same file, in one run
// (goal: within 1.5 times pdftotext). Run with QT_QPA_PLATFORM=offscreen; the PDF is made
// with QPdfWriter, read through poppler's library page by page.
#include "ai/core/pdf_text.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QString g_pdf;

// 500 pages of 45 lines each, as a lecture script would fill them.
void writeLecture(const QString& path) {
  QPdfWriter writer(path);
  writer.setResolution(72);
  QPainter painter(&writer);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  for (int page = 1; page <= 500; ++page) {
    if (page > 1) writer.newPage();
    for (int line = 0; line < 45; ++line) {
      painter.drawText(QPoint(40, 40 + line * 16),
                       QStringLiteral("%1.%2 Myocardial infarction: ECG evolution, troponin rise, thrombolysis criteria.")
                           .arg(page)
                           .arg(line + 1));
    }
  }
}

void BM_PdfPagesText(benchmark::State& state) {
  qsizetype chars = 0;
  for (auto _ : state) {
    const QString text = hz::ai::pdfPagesText(g_pdf);
    chars = text.size();
    benchmark::DoNotOptimize(chars);
  }
  state.counters["chars"] = static_cast<double>(chars);
}
BENCHMARK(BM_PdfPagesText)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Pdftotext(benchmark::State& state) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (tool.isEmpty()) {
    state.SkipWithError("pdftotext (poppler-utils) is not installed");
    return;
  }
  qsizetype bytes = 0;
  for (auto _ : state) {
    QProcess process;
    process.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), g_pdf, QStringLiteral("-")});
    process.waitForFinished(-1);
    const QByteArray out = process.readAllStandardOutput();
    bytes = out.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
// The work runs in a child process: timed by the wall clock, not by this process's CPU time.
BENCHMARK(BM_Pdftotext)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  g_pdf = dir.filePath(QStringLiteral("lecture.pdf"));
  writeLecture(g_pdf);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
