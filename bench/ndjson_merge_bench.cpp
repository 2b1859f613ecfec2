// The late study fields of a 5,000-node map: 200 partial lines and the final line read from
// 16 kB network pieces through the hub, one piece per turn of the event loop, then the final
// merge into the stored map (goal: under 100 ms in all, and no turn of the event loop over
// 16 ms). The final line is parsed on a worker, and so is the merge in the application.
// BM_Merge5000Nodes times the final merge alone (goal: under 100 ms).
#include "ai/core/qelt_stream.h"
#include "base/async_scope.h"
#include "base/await.h"
#include "docimport/core/late_fields_hub.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using hz::base::Json;
using hz::mindmap::RavelNode;

constexpr int kNodes = 5000;
constexpr int kPartialLines = 200;
constexpr qsizetype kPiece = 16 * 1024;

// A tree of kNodes topics, ten children a node, breadth first.
RavelNode makeTree(std::vector<QString>* ids) {
  RavelNode root(QStringLiteral("n0"), QStringLiteral("心力衰竭"));
  std::vector<RavelNode*> queue{&root};
  ids->push_back(root.id);
  for (size_t head = 0; static_cast<int>(ids->size()) < kNodes; ++head) {
    RavelNode* parent = queue[head];
    parent->children.reserve(10);
    for (int c = 0; c < 10 && static_cast<int>(ids->size()) < kNodes; ++c) {
      const QString id = QStringLiteral("n%1").arg(ids->size());
      parent->children.emplace_back(id, QStringLiteral("主题 %1 的病理生理与临床表现").arg(ids->size()));
      ids->push_back(id);
    }
    for (RavelNode& child : parent->children) queue.push_back(&child);
  }
  return root;
}

Json fieldsOf(const QString& id, int i) {
  const std::string t = id.toStdString();
  Json f = Json::object();
  f["vok"] = "衍生关联：" + t;
  f["tesk"] = "| 要点 | 说明 |\n| --- | --- |\n| " + t + " | 机制 |\n| 表现 | 体征 |\n";
  f["kivrel"] = "口诀：" + t;
  if (i % 2 == 0) f["ravel"] = t + " → 代偿 → 失代偿";
  else f["ravel"] = Json{{"id", t + "-r"}, {"text", t}, {"children", Json::array({Json{{"id", t + "-c"}, {"text", "结局"}}})}};
  f["ravel_summary"] = "推理：" + t;
  return f;
}

// The stream as the backend sends it, cut into network pieces.
std::vector<QByteArray> makeStream(const std::vector<QString>& ids) {
  QByteArray all = hz::base::dumpJson(Json{{"type", "start"}, {"total", kNodes}}) + "\n";
  Json final = Json::object();
  const int perLine = kNodes / kPartialLines;
  for (int line = 0; line < kPartialLines; ++line) {
    Json partial = Json::object();
    for (int k = 0; k < perLine; ++k) {
      const int i = line * perLine + k;
      partial[ids[i].toStdString()] = fieldsOf(ids[i], i);
      final[ids[i].toStdString()] = fieldsOf(ids[i], i);
    }
    const int done = (line + 1) * perLine;
    all += hz::base::dumpJson(Json{{"type", "stage"}, {"done", done}, {"total", kNodes}, {"label", "生成中"}}) + "\n";
    all += hz::base::dumpJson(Json{{"type", "partial"}, {"result", partial}, {"done", done}, {"total", kNodes}}) + "\n";
  }
  all += hz::base::dumpJson(Json{{"type", "final"}, {"result", final}}) + "\n";
  std::vector<QByteArray> pieces;
  for (qsizetype at = 0; at < all.size(); at += kPiece) pieces.push_back(all.mid(at, kPiece));
  return pieces;
}

// Hands the pieces to the reader as the network would: one piece per turn of the event loop.
hz::base::Task<Json> play(const std::vector<QByteArray>* pieces, hz::ai::QeltPartialFn partial,
                          hz::ai::QeltStageFn stage, hz::ai::QeltStartFn start) {
  hz::ai::QeltLineReader reader(std::move(partial), std::move(stage), std::move(start));
  for (const QByteArray& piece : *pieces) {
    co_await hz::base::sleepFor(std::chrono::milliseconds(0));
    co_await reader.feedAsync(piece);
  }
  co_await reader.finishAsync();
  co_return std::move(*reader.finalResult());
}

void BM_StreamAndMerge5000Nodes(benchmark::State& state) {
  std::vector<QString> ids;
  const RavelNode root = makeTree(&ids);
  const std::vector<QByteArray> pieces = makeStream(ids);
  const QString stored = hz::base::dumpJsonText(Json{{"rootNode", root.toJson()}, {"layout", "treeRight"}});
  double longestSlice = 0, mergeMs = 0, streamMs = 0;
  qsizetype mergedSize = 0;
  for (auto _ : state) {
    hz::docimport::LateFieldsHub hub([&pieces](Json, QString, hz::ai::QeltPartialFn p, hz::ai::QeltStageFn s,
                                               hz::ai::QeltStartFn st, QString, QString) {
      return play(&pieces, std::move(p), std::move(s), std::move(st));
    });
    std::optional<hz::docimport::LateFieldsResult> result;
    QElapsedTimer whole;
    whole.start();
    hz::base::AsyncScope scope;
    QElapsedTimer slice;
    slice.start();
    scope.spawn([](hz::docimport::LateFieldsHub* h, RavelNode r,
                   std::optional<hz::docimport::LateFieldsResult>* out) -> hz::base::Task<> {
      out->emplace(co_await h->run(std::move(r), QStringLiteral("心力衰竭"), {}, QStringLiteral("内科学")));
    }(&hub, root, &result));
    longestSlice = slice.nsecsElapsed() / 1e6;
    // Each turn of the loop is what the window would wait for while the stream comes in.
    while (!result) {
      slice.restart();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      longestSlice = std::max(longestSlice, slice.nsecsElapsed() / 1e6);
    }
    streamMs = whole.nsecsElapsed() / 1e6;
    // The merge into the stored map runs on a worker (applyFinalInBackground); timed here
    // on its own.
    QElapsedTimer merge;
    merge.start();
    const QString merged = hz::docimport::LateFieldsHub::applyFinalToJson(stored, *result);
    mergeMs = merge.nsecsElapsed() / 1e6;
    mergedSize = merged.size();
  }
  state.counters["stream_ms"] = streamMs;
  state.counters["merge_ms"] = mergeMs;
  state.counters["longest_loop_slice_ms"] = longestSlice;
  state.counters["merged_MB"] = static_cast<double>(mergedSize) * 2 / (1024.0 * 1024.0);
  state.counters["pieces"] = static_cast<double>(pieces.size());
}
BENCHMARK(BM_StreamAndMerge5000Nodes)->Unit(benchmark::kMillisecond)->Iterations(10);

// The final merge alone, as the benchmark's time: the stream's own final result merged into
// the stored map, what saving the note waits for once the stream has ended.
void BM_Merge5000Nodes(benchmark::State& state) {
  std::vector<QString> ids;
  const RavelNode root = makeTree(&ids);
  const std::vector<QByteArray> pieces = makeStream(ids);
  const QString stored = hz::base::dumpJsonText(Json{{"rootNode", root.toJson()}, {"layout", "treeRight"}});
  hz::docimport::LateFieldsHub hub([&pieces](Json, QString, hz::ai::QeltPartialFn p, hz::ai::QeltStageFn s,
                                             hz::ai::QeltStartFn st, QString, QString) {
    return play(&pieces, std::move(p), std::move(s), std::move(st));
  });
  std::optional<hz::docimport::LateFieldsResult> result;
  hz::base::AsyncScope scope;
  scope.spawn([](hz::docimport::LateFieldsHub* h, RavelNode r,
                 std::optional<hz::docimport::LateFieldsResult>* out) -> hz::base::Task<> {
    out->emplace(co_await h->run(std::move(r), QStringLiteral("心力衰竭"), {}, QStringLiteral("内科学")));
  }(&hub, root, &result));
  while (!result) QCoreApplication::processEvents(QEventLoop::AllEvents);
  qsizetype mergedSize = 0;
  for (auto _ : state) {
    const QString merged = hz::docimport::LateFieldsHub::applyFinalToJson(stored, *result);
    mergedSize = merged.size();
  }
  if (mergedSize == stored.size()) state.SkipWithError("nothing was merged");
  state.counters["merged_MB"] = static_cast<double>(mergedSize) * 2 / (1024.0 * 1024.0);
}
BENCHMARK(BM_Merge5000Nodes)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
