// The parse route's PDF text of generated documents of 2,500, 5,000 and 10,000 pages (goal:
// linear in the pages, the time a page takes the same at every size; the page limit is
// 10,000). Poppler's C++ wrapper read each page over a copy of the whole cross-reference
// table, which made 20,000 pages take 16.7 s.
#include "backend_document_text.h"
#include "many_page_pdf.h"

#include <benchmark/benchmark.h>

namespace {

void pdfText(benchmark::State& state) {
  const std::string pdf = hz::test::manyPagePdf(static_cast<int>(state.range(0)));
  size_t chars = 0;
  for (auto _ : state) {
    const std::string text = hzb::pdfDocumentText(pdf);
    chars = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["chars"] = static_cast<double>(chars);
  state.counters["per_page"] = benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(pdfText)->Arg(2500)->Arg(5000)->Arg(10000)->ArgName("pages")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
