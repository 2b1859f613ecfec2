// Applying an AI restructure of a 2,000-topic map as one undo step: the map kept for the
// revert, the result written into the tree (old topics found by title and reused), the step
// recorded and the state after it taken.
#include "mindmap/ai_rewrite/ai_rewrite_apply.h"
#include "mindmap/editor/editor_document_state.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace hz::mindmap;

namespace {

// Ten chapters of twenty sections of nine points: 2,010 topics with notes on some.
MindMapDocument restructureMap() {
  MindMapDocument doc;
  doc.title = QStringLiteral("病理学");
  doc.rootNode = RavelNode(QStringLiteral("root"), QStringLiteral("病理学"));
  for (int c = 0; c < 10; ++c) {
    RavelNode chapter(QStringLiteral("c%1").arg(c), QStringLiteral("第%1章 炎症与修复").arg(c + 1));
    for (int s = 0; s < 20; ++s) {
      RavelNode section(QStringLiteral("c%1s%2").arg(c).arg(s), QStringLiteral("<b>节 %1.%2</b> 渗出").arg(c + 1).arg(s + 1));
      for (int p = 0; p < 9; ++p) {
        RavelNode point(QStringLiteral("c%1s%2p%3").arg(c).arg(s).arg(p), QStringLiteral("要点 %1-%2-%3 中性粒细胞").arg(c).arg(s).arg(p));
        if (p % 3 == 0) point.content = QStringLiteral("血管通透性增加，液体渗出。");
        section.children.push_back(std::move(point));
      }
      chapter.children.push_back(std::move(section));
    }
    doc.rootNode.children.push_back(std::move(chapter));
  }
  return doc;
}

// What the AI sends back for level 1: each chapter's sections in reverse order, the first
// half under a new grouping topic, every topic a fresh node with the same title.
AiRewriteResult restructureReply(const MindMapDocument& doc) {
  AiRewriteResult result;
  result.groups = restructureGroups(doc, 1);
  for (AiRewriteGroup& g : result.groups) {
    std::vector<RavelNode> fresh;
    for (auto it = g.nodes.rbegin(); it != g.nodes.rend(); ++it)
      fresh.push_back(AiRewriteService::nodeFromJson(AiRewriteService::nodeToJson(*it)));
    RavelNode group(QStringLiteral("x"), QStringLiteral("归纳"));
    group.children.assign(std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.begin() + 10));
    fresh.erase(fresh.begin(), fresh.begin() + 10);
    fresh.insert(fresh.begin(), std::move(group));
    g.rewritten = std::move(fresh);
  }
  return result;
}

void BM_ApplyRestructureOneStep(benchmark::State& state) {
  EditorDocumentState doc;
  doc.replaceDocument(restructureMap(), SavedState::saved);
  const AiRewriteResult reply = restructureReply(doc.document());
  for (auto _ : state) {
    MindMapDocument before = doc.document();
    applyRestructure(doc.document(), reply);
    doc.commit();
    SnapshotPtr after = doc.snapshot();
    benchmark::DoNotOptimize(before.rootNode.children.size());
    benchmark::DoNotOptimize(after.get());
    state.PauseTiming();
    doc.undo();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["groups"] = static_cast<double>(reply.groups.size());
}
BENCHMARK(BM_ApplyRestructureOneStep)->Unit(benchmark::kMillisecond);

}  // namespace
