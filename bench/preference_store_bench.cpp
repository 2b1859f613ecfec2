// Reads and writes against a store that already holds many keys (every note lives in it).
#include "platform/preference_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The store is filled before the loop, so only reads are timed, together with building each key
// string. The index wraps at `n`: with 100 keys, read 100 asks for `k_0` again, so each key asked
// for was set.
static void BM_ReadWithManyKeys(benchmark::State& state) {
  QTemporaryDir dir;
  hz::platform::PreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) store.setString(QStringLiteral("k_%1").arg(i), QString(200, QLatin1Char('x')));
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(store.getString(QStringLiteral("k_%1").arg(i++ % n)));
}
BENCHMARK(BM_ReadWithManyKeys)->Arg(100)->Arg(10000);

// Rewrites a single key with a new number each time.
static void BM_Write(benchmark::State& state) {
  QTemporaryDir dir;
  hz::platform::PreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
  int i = 0;
  for (auto _ : state) store.setInt(QStringLiteral("counter"), i++);
}
BENCHMARK(BM_Write);

BENCHMARK_MAIN();
