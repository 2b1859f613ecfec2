// Live study-card updates reaching an open editor page: 200 updates of a background
// generation applied to a 2,000-topic map, each one undo step through the page's edit entry,
// with the canvas told of each change. Goal: under 200 ms for all 200.
//
//   qelt_live_bench [benchmark flags]      (run with QT_QPA_PLATFORM=offscreen)

#include "engine/command_registry.h"
#include "canvas_samples.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/qelt_ai/qelt_live_source.h"
#include "mindmap/qelt_ai_ui/qelt_ai_page.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace hz::mindmap;
using hz::base::Json;

namespace {

class BenchLive : public QeltLiveSource {
 public:
  using Listener = std::function<void(const QeltLiveUpdate&)>;
  std::shared_ptr<void> subscribe(Listener listener) override {
    auto handle = std::make_shared<Listener>(std::move(listener));
    listener_ = handle;
    return handle;
  }
  std::optional<QeltLiveUpdate> catchUp(const QString&) const override { return std::nullopt; }
  void send(const QeltLiveUpdate& u) {
    if (auto l = listener_.lock()) (*l)(u);
  }

 private:
  std::weak_ptr<Listener> listener_;
};

// 199 partial results of five topics each (association, summary table, mnemonic, chain),
// then the final one with every field and a retract of what changed.
std::vector<QeltLiveUpdate> liveRun(int topics) {
  std::vector<QeltLiveUpdate> run;
  Json all = Json::object();
  for (int u = 0; u < 199; ++u) {
    Json partial = Json::object();
    for (int k = 0; k < 5; ++k) {
      const int id = 1 + (u * 5 + k) % (topics - 1);
      Json f = Json::object();
      f["vok"] = "衍生关联：节点" + std::to_string(id);
      f["tesk"] = "| 维度 | 节点" + std::to_string(id) + " |\n| --- | --- |\n| 特点 | 示例 |";
      f["kivrel"] = "口诀：节点" + std::to_string(id);
      f["ravel"] = Json{{"text", "起因"}, {"children", Json::array({Json{{"text", "结果"}}})}};
      f["ravel_summary"] = "起因→结果";
      partial["n" + std::to_string(id)] = f;
      all["n" + std::to_string(id)] = f;
    }
    run.push_back({QStringLiteral("n0"), partial, Json::object(), false});
  }
  Json retract = Json::object();
  all["n1"]["vok"] = "衍生关联：改写后的节点1";
  retract["n1"] = Json{{"vok", "衍生关联：节点1"}};
  run.push_back({QStringLiteral("n0"), all, retract, true});
  return run;
}

void BM_LiveUpdatesOnOpenPage(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  const QString text = QString::fromUtf8(samples::generatedMap(topics).toJsonText());
  const std::vector<QeltLiveUpdate> run = liveRun(topics);
  int steps = 0;
  double applied = 0;
  // The window's registry, which every page takes.
  hz::engine::CommandRegistry windowCommands;
  for (auto _ : state) {
    state.PauseTiming();
    BenchLive live;
    hz::seams::MindMapEditorParams p;
    p.content = text;
    p.title = QStringLiteral("大导图");
    EditorPageServices services;
    services.commands = &windowCommands;
    services.toast = [](const QString&, hz::kit::ToastKind) {};
    auto page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(services));
    page->resize(1400, 900);
    page->show();
    QCoreApplication::processEvents();
    QeltAiServices q;
    q.live = &live;
    q.toast = [](const QString&, hz::kit::ToastKind) {};
    QeltAiPage* ai = attachQeltAi(*page, std::move(q));
    const int before = page->state().undoCount();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    for (const QeltLiveUpdate& u : run) live.send(u);
    while (!ai->isLiveIdle()) QCoreApplication::processEvents();
    applied += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // The frame that shows the new cards.
    QCoreApplication::processEvents();
    state.PauseTiming();
    steps = page->state().undoCount() - before;
    page.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  // The history keeps its last 50 steps; every update added one.
  state.counters["steps"] = steps;
  // Until the last update is in the document and laid out, before the frame is painted.
  state.counters["applied_ms"] = applied / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LiveUpdatesOnOpenPage)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
