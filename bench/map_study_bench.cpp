// What the editor's study tools read from a 5,000-topic map when they start: the outline sent
// to the AI, and the cards of the map's own rules.
#include "mindmap/study/map_flashcard_rules.h"
#include "mindmap/study/map_outline.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace hz::mindmap;

namespace {

// About `count` topics, five to twelve children a level, notes and annotations on some,
// ink strokes beside them.
MindMapDocument studyMap(int count) {
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  MindMapDocument doc;
  doc.rootNode = RavelNode(QStringLiteral("root"), QStringLiteral("心血管系统"));
  int made = 1;
  std::vector<RavelNode*> frontier{&doc.rootNode};
  while (made < count) {
    std::vector<RavelNode*> next;
    for (RavelNode* parent : frontier) {
      const int n = std::min(pick(5, 12), count - made);
      parent->children.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        RavelNode node(QStringLiteral("n%1").arg(made), pick(0, 4) == 0 ? QStringLiteral("<b>心衰</b>：泵衰竭 %1").arg(made)
                                                                         : QStringLiteral("知识点 %1 临床表现").arg(made));
        if (pick(0, 3) == 0) node.content = QStringLiteral("钠通道开放，快速去极化；复极化依赖钾外流。");
        if (pick(0, 6) == 0) node.qeltAnnotations.push_back(QeltAnnotation::create(QeltType::vok, QStringLiteral("衍生关联")));
        parent->children.push_back(std::move(node));
        ++made;
      }
      if (made >= count) break;
    }
    for (RavelNode* parent : frontier)
      for (RavelNode& child : parent->children) next.push_back(&child);
    frontier = std::move(next);
  }
  for (int i = 0; i < 200; ++i) doc.drawingStrokes.push_back(hz::base::Json{{"points", hz::base::Json::array({i, i + 1})}});
  return doc;
}

void BM_StudyOutline(benchmark::State& state) {
  const MindMapDocument doc = studyMap(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(studyOutline(doc));
}
BENCHMARK(BM_StudyOutline)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_MapFlashcardRules(benchmark::State& state) {
  const MindMapDocument doc = studyMap(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(mapFlashcardRules(doc.rootNode, 0));
}
BENCHMARK(BM_MapFlashcardRules)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
