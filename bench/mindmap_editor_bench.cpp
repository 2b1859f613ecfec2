// The editor's document state on large maps: one command's commit, undo, and the history's
// texts written on the worker.
#include "mindmap/editor/editor_document_state.h"
#include "mindmap/editor/editor_tree.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <random>

using namespace hz::mindmap;

namespace {

// About `count` topics: five to twelve children a level, mixed titles, some notes, colours,
// tags and styles.
MindMapDocument makeMap(int count) {
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  MindMapDocument doc;
  doc.title = QStringLiteral("心血管系统");
  doc.rootNode = RavelNode(QStringLiteral("[#00000]"), QStringLiteral("心血管系统"));
  int made = 1;
  std::vector<RavelNode*> frontier{&doc.rootNode};
  while (made < count) {
    for (RavelNode* parent : frontier) {
      const int n = std::min(pick(5, 12), count - made);
      parent->children.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        RavelNode node(QStringLiteral("[#%1]").arg(made, 5, 16, QLatin1Char('0')),
                       QStringLiteral("知识点 %1 心肌细胞动作电位").left(6 + pick(0, 12)).arg(made));
        if (pick(0, 3) == 0) node.content = QStringLiteral("备注：钠通道开放，快速去极化。");
        if (pick(0, 4) == 0) node.colorIndex = pick(1, 9);
        if (pick(0, 8) == 0) node.tags = {QStringLiteral("重点"), QStringLiteral("考点")};
        if (pick(0, 5) == 0) node.isBold = true;
        if (pick(0, 7) == 0) node.fontSize = 14 + pick(0, 6);
        parent->children.push_back(std::move(node));
        ++made;
      }
      if (made >= count) break;
    }
    std::vector<RavelNode*> next;
    for (RavelNode* parent : frontier) {
      for (RavelNode& c : parent->children) next.push_back(&c);
    }
    frontier = std::move(next);
  }
  return doc;
}

// The last topic in reading order: a change there is found last by the comparison.
RavelNode& lastTopic(RavelNode& n) { return n.children.empty() ? n : lastTopic(n.children.back()); }

// One command on the UI thread: a topic renamed, then the commit (the history sink set, so
// the texts are written on the worker meanwhile).
void BM_CommitOneEdit(benchmark::State& state) {
  EditorDocumentState doc;
  doc.replaceDocument(makeMap(static_cast<int>(state.range(0))), SavedState::saved);
  int writes = 0;
  if (state.range(1)) doc.setHistorySink([&](const QStringList&) { ++writes; });
  RavelNode* target = &lastTopic(doc.document().rootNode);
  int i = 0;
  for (auto _ : state) {
    target = &lastTopic(doc.document().rootNode);
    target->text = QStringLiteral("改 %1").arg(++i);
    doc.commit();
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  doc.waitForHistoryWorker();
  QCoreApplication::processEvents();
  state.counters["undo_states"] = doc.undoCount();
}
// Second argument: with the history sink (texts written on the worker) or without.
BENCHMARK(BM_CommitOneEdit)->Args({1000, 1})->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

// A command that changed nothing: one comparison, no step.
void BM_CommitUnchanged(benchmark::State& state) {
  EditorDocumentState doc;
  doc.replaceDocument(makeMap(static_cast<int>(state.range(0))), SavedState::saved);
  for (auto _ : state) doc.commit();
}
BENCHMARK(BM_CommitUnchanged)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UndoRedo(benchmark::State& state) {
  EditorDocumentState doc;
  doc.replaceDocument(makeMap(static_cast<int>(state.range(0))), SavedState::saved);
  lastTopic(doc.document().rootNode).text = QStringLiteral("改");
  doc.commit();
  for (auto _ : state) {
    doc.undo();
    doc.redo();
  }
}
BENCHMARK(BM_UndoRedo)->Arg(10000)->Unit(benchmark::kMillisecond);

// The stack's texts as the worker writes them (off the UI thread), for scale.
void BM_SnapshotText(benchmark::State& state) {
  MindMapDocument map = makeMap(static_cast<int>(state.range(0)));
  const SharedDocument shared = shareDocument(map, nullptr);
  for (auto _ : state) {
    DocumentSnapshot snap(shared);
    benchmark::DoNotOptimize(snap.text().size());
  }
}
BENCHMARK(BM_SnapshotText)->Arg(10000)->Unit(benchmark::kMillisecond);

// The two parts of a commit: the shared copy and the comparison with the last state.
void BM_CopyMap(benchmark::State& state) {
  const MindMapDocument map = makeMap(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    MindMapDocument copy = map;
    benchmark::DoNotOptimize(copy.rootNode.children.size());
  }
  state.counters["node_bytes"] = sizeof(RavelNode);
}
BENCHMARK(BM_CopyMap)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CompareMaps(benchmark::State& state) {
  const MindMapDocument map = makeMap(static_cast<int>(state.range(0)));
  const MindMapDocument copy = map;
  for (auto _ : state) benchmark::DoNotOptimize(map == copy);
}
BENCHMARK(BM_CompareMaps)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ExpandToLevel(benchmark::State& state) {
  MindMapDocument map = makeMap(static_cast<int>(state.range(0)));
  int level = 0;
  for (auto _ : state) benchmark::DoNotOptimize(expandToLevel(map, (level++ % 3) + 1));
}
BENCHMARK(BM_ExpandToLevel)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
