// The stand-in's deterministic knowledge tree of 1 MB of text, written out as the job's answer
// (goal: under 200 ms).
#include "backend_tree_text.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr size_t kTextBytes = 1024 * 1024;

// A textbook: a chapter every 400 lines, a section every 20, short statements and bullets.
std::string textbook(bool headings) {
  std::string text;
  text.reserve(kTextBytes + 256);
  for (int line = 0; text.size() < kTextBytes; ++line) {
    const std::string n = std::to_string(line);
    if (headings && line % 400 == 0) text += "# 第" + n + "章 循环系统疾病\n";
    else if (headings && line % 20 == 0) text += "## 心力衰竭第" + n + "节\n";
    else if (line % 3 == 0) text += "- 呼吸困难、水肿与乏力是常见表现（第" + n + "条）\n";
    else text += "病因" + n + "：冠心病、高血压与瓣膜病可使心肌收缩力下降，导致心排血量减少。\n";
  }
  return text;
}

void treeOfText(benchmark::State& state) {
  const std::string text = textbook(state.range(0) != 0);
  size_t nodes = 0;
  for (auto _ : state) {
    const hzb::Json tree = hzb::textTree(text, "03_心脏病学_v2.pdf");
    const std::string reply = hzb::Json{{"status", "done"}, {"tree", tree}}.dump();
    nodes = tree["nodes"].size();
    benchmark::DoNotOptimize(reply.data());
  }
  state.counters["top_nodes"] = static_cast<double>(nodes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(treeOfText)->Arg(1)->Arg(0)->ArgName("headings")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
