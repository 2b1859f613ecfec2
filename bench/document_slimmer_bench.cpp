// Slimming a 60 MB presentation whose pictures make up most of its size (goal: under 1 s,
// peak memory under 80 MB).
#include "ai/core/document_slimmer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zip.h>

#include <cstdlib>

namespace {

// Writes a synthetic .pptx of random pictures and repetitive slides, then slims it five times and
// reports sizes and memory beside the time. The package is finished and the peak memory noted
// before the first pass, so neither the writing nor its memory is charged to the slimming.
constexpr qint64 kTarget = 60LL * 1024 * 1024;

// ru_maxrss is in kilobytes on Linux and is the process's high-water mark, so it never falls:
// passes that stay below an earlier peak show a growth of 0.
long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// 40 slides of compressed XML and stored pictures of 1 MB each until the package is 60 MB. One
// picture buffer is shared, so making the file costs little memory of its own.
void writePresentation(const QString& path) {
  QByteArray picture(1024 * 1024, '\0');
  // Random bytes don't compress, and the fixed seed gives the same picture in each run.
  QRandomGenerator gen(11);
  for (char& c : picture) c = static_cast<char>(gen.generate() & 0xFF);
  QByteArray slide;
  while (slide.size() < 64 * 1024) slide += "<a:p><a:r><a:t>急性心肌梗死的心电图演变与溶栓指征</a:t></a:r></a:p>";

  int code = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) std::abort();
  auto add = [&](const QByteArray& name, const QByteArray& data, bool store) {
    // The last argument, 0, leaves the buffer with the caller, and libzip reads it only in
    // zip_close, so types, slide and picture must live until then.
    zip_source_t* s = zip_source_buffer(z, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
    const zip_int64_t at = zip_file_add(z, name.constData(), s, ZIP_FL_ENC_UTF_8);
    if (at < 0) std::abort();
    if (store) zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
  };
  const QByteArray types = "<Types/>";
  add("[Content_Types].xml", types, false);
  for (int i = 1; i <= 40; ++i) add("ppt/slides/slide" + QByteArray::number(i) + ".xml", slide, false);
  // 60 MB / 1 MB - 1 = 59 pictures; the embedded object below is the sixtieth megabyte.
  const int pictures = static_cast<int>(kTarget / picture.size()) - 1;
  for (int i = 1; i <= pictures; ++i) add("ppt/media/image" + QByteArray::number(i) + ".png", picture, true);
  add("ppt/embeddings/oleObject1.bin", picture, true);
  if (zip_close(z) != 0) std::abort();
}

void BM_Slim60MbPresentation(benchmark::State& state) {
  QTemporaryDir dir;
  const QString source = dir.filePath("讲义.pptx");
  writePresentation(source);
  const long rssBefore = peakRssKb();
  hz::ai::DocumentSlimmer::Result last;
  for (auto _ : state) {
    last = hz::ai::DocumentSlimmer::stripSync(source, dir.filePath("tmp"), [](qint64, qint64) {});
    state.PauseTiming();
    // Deleting the result is housekeeping and stays out of the time.
    QFile::remove(last.path);
    state.ResumeTiming();
  }
  state.counters["before_MB"] = static_cast<double>(last.before) / (1024.0 * 1024.0);
  state.counters["after_kB"] = static_cast<double>(last.after) / 1024.0;
  state.counters["removed"] = last.removed;
  state.counters["peak_rss_MB"] = static_cast<double>(peakRssKb()) / 1024.0;
  state.counters["peak_rss_growth_MB"] = static_cast<double>(peakRssKb() - rssBefore) / 1024.0;
}
BENCHMARK(BM_Slim60MbPresentation)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
