// Automation graphs and run records: ordering a 500-block graph, and adding a run to a store
// of 50 records with 20 steps and 30 study items each (the caller's share, and the whole add
// to the end of its write), and a scheduler pass over 50 enabled automations with nothing due
// (the 60-second tick; goal: under 5 ms).
#include "automation/core/official_automations.h"
#include "automation/core/workflow_run_store.h"
#include "automation/core/workflow_scheduler.h"
#include "base/async_scope.h"
#include "platform/preference_store.h"

#include "base/json.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace hz::automation;
using hz::base::Json;

namespace {

// Builds the test graph: node_0 is the one trigger and the rest are flashcard blocks with equal
// params. Links are made only from a lower index to a higher one, so the graph can't contain a
// cycle whatever size is asked for.
WorkflowDefinition bigGraph(int blocks) {
  WorkflowDefinition d;
  for (int i = 0; i < blocks; ++i) {
    WorkflowNode n;
    n.id = QStringLiteral("node_%1").arg(i);
    n.type = i == 0 ? QStringLiteral("trigger_manual") : QStringLiteral("learning_flashcard");
    n.category = i == 0 ? WorkflowNodeCategory::trigger : WorkflowNodeCategory::learning;
    n.params = Json::parse(R"({"count":6,"strategy":"sm2_due"})");
    d.nodes.push_back(n);
  }
  // Each block after the first hangs under one or two earlier ones.
  for (int i = 1; i < blocks; ++i) {
    // (i - 1) / 2 gives a binary tree: blocks 1 and 2 hang under 0, 3 and 4 under 1, 5 and 6 under
    // 2.
    d.connections.push_back({QStringLiteral("node_%1").arg((i - 1) / 2), QStringLiteral("node_%1").arg(i)});
    // The second parent starts at block 3, as i / 3 would give blocks 1 and 2 their parent 0
    // again. Block 7 gets parents 3 and 2; for 3, 4 and 6 both formulas agree, so that link is
    // listed twice.
    if (i > 2) d.connections.push_back({QStringLiteral("node_%1").arg(i / 3), QStringLiteral("node_%1").arg(i)});
  }
  return d;
}

void BM_Resolve500Blocks(benchmark::State& state) {
  const WorkflowDefinition d = bigGraph(500);
  // The graph is built once outside the loop, so only the resolving is timed.
  for (auto _ : state) benchmark::DoNotOptimize(d.resolveExecutableActions());
}
BENCHMARK(BM_Resolve500Blocks)->Unit(benchmark::kMicrosecond);

WorkflowRunStore::RecordPtr bigRecord(int n) {
  auto r = std::make_shared<WorkflowExecutionRecord>();
  // Ids must differ between records: the benchmark below passes 0 to 50, then 100 upward, so none
  // repeats within a run.
  r->id = QString::number(1700000000000000LL + n);
  r->workflowId = QStringLiteral("official.automation.daily_review");
  r->definition = bigGraph(20);
  for (int s = 0; s < 20; ++s) {
    r->stepLogs << QStringLiteral("✅ 第 %1 步").arg(s);
    r->actionResults.push_back({true, QStringLiteral("【闪卡复习】完成"), Json::parse(R"({"count":6,"ids":["a","b","c"]})"),
                                false, std::nullopt});
  }
  auto task = std::make_shared<WorkflowStudyTask>();
  task->id = QStringLiteral("node_1_cards");
  task->title = QStringLiteral("闪卡复习");
  task->kind = QStringLiteral("flashcards");
  for (int i = 0; i < 30; ++i)
    task->items.push_back(Json{{"id", "card_" + std::to_string(i)}, {"front", "心力衰竭的分级标准是什么？"},
                               {"back", "NYHA 心功能分级：I 至 IV 级，按日常活动受限程度划分。"}});
  r->studyTasks.push_back(task);
  return r;
}

void BM_RunStoreAddTo50Records(benchmark::State& state) {
  QTemporaryDir dir;
  WorkflowRunStore store(dir.filePath(QStringLiteral("automation_runs.json")), [] { return qint64(0); });
  for (int i = 0; i < 50; ++i) store.add(bigRecord(i));
  // Waits for a future while a nested event loop keeps Qt events moving. The signal is connected
  // before setFuture so that no finish is missed, and a future that is already done skips the
  // loop.
  auto settle = [](QFuture<void> f) {
    QFutureWatcher<void> w;
    QEventLoop loop;
    QObject::connect(&w, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    w.setFuture(f);
    if (!f.isFinished()) loop.exec();
  };
  settle(store.add(bigRecord(50)));
  int n = 100;
  // Holds the slowest single call to add() in milliseconds, not the mean: one long stall on the
  // calling thread must show. The timer starts after the record is built, while the benchmark's
  // own time covers building, adding and settling.
  double callerMs = 0;
  for (auto _ : state) {
    auto record = bigRecord(n++);
    QElapsedTimer t;
    t.start();
    QFuture<void> f = store.add(std::move(record));
    callerMs = std::max(callerMs, t.nsecsElapsed() / 1e6);
    settle(f);
  }
  state.counters["caller_ms_max"] = callerMs;
}
BENCHMARK(BM_RunStoreAddTo50Records)->Unit(benchmark::kMillisecond);

void BM_SchedulerPass50Automations(benchmark::State& state) {
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.sqlite")));
  // Engine and scheduler share this fixed moment, so each pass sees the same time however long the
  // benchmark runs.
  const QDateTime now(QDate(2026, 12, 15), QTime(10, 0));
  WorkflowServices services;
  services.prefs = &prefs;
  services.now = [now] { return now; };
  WorkflowEngine engine(services);
  std::vector<hz::extensions::ExtensionItem> items;
  const auto& official = OfficialAutomations::all();
  for (int i = 0; i < 50; ++i) {
    hz::extensions::ExtensionItem item = official[size_t(i) % official.size()];
    // The official list is cycled to reach 50, so the index suffix keeps ids distinct when the
    // same automation comes round again.
    item.id += QStringLiteral(".%1").arg(i);
    items.push_back(std::move(item));
  }
  WorkflowScheduler::Deps d;
  d.engine = &engine;
  d.prefs = &prefs;
  d.enabledAutomations = [&items] { return items; };
  d.now = [now] { return now; };
  WorkflowScheduler scheduler(d);
  scheduler.start();  // first sight of every automation
  // Declared last, so it is destroyed before the scheduler, engine and preferences that its
  // spawned passes use.
  hz::base::AsyncScope scope;
  for (auto _ : state) scope.spawn(scheduler.runDue());
}
BENCHMARK(BM_SchedulerPass50Automations)->Unit(benchmark::kMillisecond);

}  // namespace
