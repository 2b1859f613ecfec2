// The read-ahead of a map as `Runner FILE` pays it at start: the first one in a fresh process,
// on pool threads that have measured no text yet (each thread loads its own font engines).
// Every sample is a process of its own; the figure is the median of the repetitions.
//
//   read_ahead_cold_bench [benchmark flags]      (run with QT_QPA_PLATFORM=offscreen)
//   read_ahead_cold_bench --one TOPICS           one sample: prints its nanoseconds

#include "canvas_samples.h"
#include "base/lanes.h"
#include "kit/core/system_font_manager.h"
#include "mindmap/page_modules/map_text_reading.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace hz::mindmap;

namespace {

// One read-ahead, started from the main thread on the window's files lane as the opener starts it, after
// what the window did before: the Chinese font substitutes installed (which fills the font
// database).
int runOne(int topics) {
  hz::kit::SystemFontManager::installChineseSubstitutes();
  hz::base::Executor lanes;  // the window's, made with it
  const QString text = QString::fromUtf8(samples::generatedMap(topics).toJsonText());
  OpenOptions o;
  o.title = QStringLiteral("大导图");
  QElapsedTimer timer;
  timer.start();
  std::unique_ptr<MapTextReading> reading =
      lanes.io().run([&] { return std::make_unique<MapTextReading>(text, o, &lanes); }).takeResult();
  const qint64 ns = timer.nsecsElapsed();
  if (!reading->takeLayout()) return 1;  // nothing laid out: not the path measured
  std::printf("%lld\n", static_cast<long long>(ns));
  return 0;
}

QString self;

void BM_ReadAheadCold(benchmark::State& state) {
  for (auto _ : state) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--one"), QString::number(state.range(0))});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
      state.SkipWithError("the sample's process failed");
      return;
    }
    bool ok = false;
    const qint64 ns = child.readAllStandardOutput().trimmed().toLongLong(&ok);
    if (!ok) {
      state.SkipWithError("the sample's process printed no time");
      return;
    }
    state.SetIterationTime(static_cast<double>(ns) * 1e-9);
  }
}
BENCHMARK(BM_ReadAheadCold)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--one") == 0) return runOne(std::atoi(argv[2]));
  self = QCoreApplication::applicationFilePath();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
