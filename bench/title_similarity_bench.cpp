// Finding an opener's focus text in a large map: a 20-character focus scored against every
// topic's title and its 500-character note.
#include "mindmap/editor/editor_tree.h"
#include "mindmap/editor/title_similarity.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <random>

using namespace hz::mindmap;

namespace {

const QString kSimilarityWords = QStringLiteral(
    "心肌细胞动作电位钠通道开放快速去极化钙离子内流形成平台期钾离子外流复极化窦房结自律性最高"
    "房室结传导延搁浦肯野纤维传导速度最快心输出量每搏输出量心率前负荷后负荷心肌收缩力");

QString similarityText(std::mt19937& rng, int length) {
  QString out;
  out.reserve(length);
  std::uniform_int_distribution<int> at(0, static_cast<int>(kSimilarityWords.size()) - 1);
  while (out.size() < length) out += kSimilarityWords[at(rng)];
  return out;
}

// `count` topics, ten children a level, each with a short title and a 500-character note.
MindMapDocument similarityMap(int count) {
  std::mt19937 rng(11);
  MindMapDocument doc;
  doc.rootNode = RavelNode(QStringLiteral("n0"), QStringLiteral("心血管系统"));
  int made = 1;
  std::vector<RavelNode*> frontier{&doc.rootNode};
  while (made < count) {
    std::vector<RavelNode*> next;
    for (RavelNode* parent : frontier) {
      const int n = std::min(10, count - made);
      parent->children.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        RavelNode node(QStringLiteral("n%1").arg(made), similarityText(rng, 8));
        node.content = similarityText(rng, 500);
        parent->children.push_back(std::move(node));
        ++made;
      }
      for (RavelNode& c : parent->children) next.push_back(&c);
      if (made >= count) break;
    }
    frontier = std::move(next);
  }
  return doc;
}

const QString kSimilarityFocus = QStringLiteral("心力衰竭的药物治疗原则与利尿剂的使用要点");  // 20 characters

// The scoring alone: the focus against every topic's 500-character note.
void BM_ScoreNotes(benchmark::State& state) {
  std::mt19937 rng(5);
  QStringList notes;
  for (int i = 0; i < state.range(0); ++i) notes << similarityText(rng, 500);
  for (auto _ : state) {
    long long sum = 0;
    for (int i = 0; i < notes.size(); ++i) sum += titleSimilarity(notes[i], kSimilarityFocus, 1 + i % 4, false);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ScoreNotes)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole walk an opener's focus starts: title and note of every topic, the best one unfolded.
void BM_FocusSearch(benchmark::State& state) {
  MindMapDocument map = similarityMap(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(findAndExpandNode(map.rootNode, kSimilarityFocus, titleSimilarity));
}
BENCHMARK(BM_FocusSearch)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
