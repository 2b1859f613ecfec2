// All-subjects textbook search over a library of 10 books of about 3 MB each: the first load
// (read and index every book) and the searches after it.
#include "assistant/retrieval/textbook_rag.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace hz;
using namespace hz::assistant;

namespace {

constexpr int kBooks = 10;
// Size of one book in UTF-8 bytes, not characters. bookText() stops after the first paragraph that
// reaches it, so a book can end a little over.
constexpr qint64 kBookBytes = 3 * 1024 * 1024;

const char16_t* const kWords[] = {
    u"心力衰竭", u"呼吸困难", u"肝硬化", u"腹水", u"门静脉高压", u"糖尿病", u"胰岛素", u"高血压", u"靶器官", u"利尿剂",
    u"休克", u"补液", u"感染", u"抗菌药物", u"急性阑尾炎", u"右下腹痛", u"胆囊结石", u"腹外疝", u"患者", u"治疗",
    u"诊断", u"临床表现", u"并发症", u"病因", u"检查", u"可见", u"常见", u"以及", u"需要", u"发生",
    u"的", u"和", u"或", u"在", u"时", u"是", u"为", u"与", u"等", u"可"};

QString bookText(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> word(0, static_cast<int>(std::size(kWords)) - 1);
  std::uniform_int_distribution<int> sentence(8, 30), sentences(2, 9);
  QString text;
  qint64 bytes = 0;
  while (bytes < kBookBytes) {
    QString paragraph;
    // s counts down to 1, which picks the full stop, so a paragraph never ends on a semicolon:
    // with four sentences s runs 4, 3, 2, 1 and only the second takes the semicolon.
    for (int s = sentences(rng); s > 0; --s) {
      for (int w = sentence(rng); w > 0; --w) paragraph += QString::fromUtf16(kWords[word(rng)]);
      paragraph += s % 3 == 0 ? QStringLiteral("；") : QStringLiteral("。");
    }
    text += paragraph + QStringLiteral("\n\n");
    bytes += paragraph.toUtf8().size() + 2;
  }
  return text;
}

// Writes one subfolder per book, holding a text file of the same name (教材0/教材0.txt). dir is
// declared before library, so the library is destroyed first and the folder is removed after it.
struct Library {
  QTemporaryDir dir;
  std::unique_ptr<TextbookLibrary> library;
  Library() {
    for (int b = 0; b < kBooks; ++b) {
      const QString name = QStringLiteral("教材%1").arg(b);
      QDir(dir.path()).mkpath(name);
      QFile f(dir.filePath(name + QLatin1Char('/') + name + QStringLiteral(".txt")));
      // Seeds run from 1 to 10, so the books differ from one another but not from run to run. f
      // closes at the end of the pass, so the text is written out before the library is made.
      if (f.open(QIODevice::WriteOnly)) f.write(bookText(static_cast<unsigned>(b + 1)).toUtf8());
    }
    library = std::make_unique<TextbookLibrary>(dir.path());
  }
};

// Built on the first call and shared by both benchmarks, so the texts are generated once per
// process.
Library& shared() {
  static Library lib;
  return lib;
}

void BM_FirstLoad(benchmark::State& state) {
  Library& lib = shared();
  for (auto _ : state) {
    // A new object per iteration, so that the search below starts with no books loaded.
    TextbookLibrary fresh(lib.dir.path());
    benchmark::DoNotOptimize(fresh.search(true, QStringLiteral("心力衰竭"), std::nullopt));
  }
}
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AllSubjectsSearch(benchmark::State& state, const char16_t* query) {
  Library& lib = shared();
  lib.library->search(true, QStringLiteral("预热"), std::nullopt);  // the first load is not timed
  const QString q = QString::fromUtf16(query);
  for (auto _ : state) benchmark::DoNotOptimize(lib.library->search(true, q, std::nullopt));
}
// A rare phrase, common words, and a long question with no separators.
BENCHMARK_CAPTURE(BM_AllSubjectsSearch, rare, u"门静脉高压 腹水")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AllSubjectsSearch, common, u"患者 治疗 诊断")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AllSubjectsSearch, sentence, u"肝硬化腹水的患者需要怎样治疗")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
