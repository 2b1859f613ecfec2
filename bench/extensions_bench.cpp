// The extension centre's heavy work: installing a 200 MB content pack (peak memory above idle,
// the longest turn of the window's thread, wall time against sha256sum plus unzip of the same
// file in the same run) and the absorber's candidate search over 1,000 maps of 100 topics
// (wall time, the longest turn of the window's thread).
#include "bench_run.h"

#include "base/await.h"
#include "base/hash.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/knowledge_absorber.h"
#include "package/package_signature.h"
#include "runner/test_packages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>

#include <time.h>

using namespace hz::extensions;
using namespace std::chrono_literals;

namespace {

qint64 statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// Starts a new peak: the high-water mark becomes the resident size now.
void resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The thread's own processor time, in nanoseconds.
qint64 threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The longest gap between two ticks of a 1 ms timer: the longest turn of the loop. Beside it,
// the most processor time the window's thread spent between two ticks: on a loaded machine a
// gap also holds the time the idle thread waited to be scheduled again, this does not.
class TurnWatch {
 public:
  TurnWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      const qint64 cpu = threadCpuNs();
      longest_ = std::max(longest_, now - last_);
      busiest_ = std::max(busiest_, cpu - lastCpu_);
      last_ = now;
      lastCpu_ = cpu;
    });
    clock_.start();
    lastCpu_ = threadCpuNs();
    timer_.start();
  }
  double longestMs() const { return longest_ / 1e6; }
  double busiestMs() const { return busiest_ / 1e6; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  qint64 lastCpu_ = 0;
  qint64 busiest_ = 0;
};

double runTool(const QString& program, const QStringList& args) {
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.start(program, args);
  p.waitForFinished(-1);
  return t.nsecsElapsed() / 1e9;
}

// A pack of incompressible recordings, about 200 MB, made by zip from files written in pieces.
QString makePack(const QTemporaryDir& dir) {
  const QString pack = dir.filePath(QStringLiteral("heart.pext"));
  if (QFile::exists(pack)) return pack;
  const QString src = dir.filePath(QStringLiteral("src"));
  QDir().mkpath(src + QStringLiteral("/audio"));
  QFile manifest(src + QStringLiteral("/manifest.json"));
  manifest.open(QIODevice::WriteOnly);
  manifest.write(R"({"id":"official.plugin.heart_sound","version":"1.0.0"})");
  manifest.close();
  QByteArray piece(1 << 20, Qt::Uninitialized);
  for (int file = 0; file < 40; ++file) {
    QFile out(src + QStringLiteral("/audio/sample_%1.wav").arg(file));
    out.open(QIODevice::WriteOnly);
    for (int mb = 0; mb < 5; ++mb) {
      QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(piece.data()), piece.size() / 4);
      out.write(piece);
    }
  }
  QProcess zip;
  zip.setWorkingDirectory(src);
  zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-1"), pack, QStringLiteral(".")});
  zip.waitForFinished(-1);
  QDir(src).removeRecursively();
  return pack;
}

void BM_InstallContentPack200MB(benchmark::State& state) {
  static QTemporaryDir dir;
  const QString pack = makePack(dir);
  const hz::test::TestKeys release = hz::test::TestKeys::generate();
  const QString id = QStringLiteral("official.plugin.heart_sound");
  const QString digest = hz::base::sha256FileHex(pack);
  double peakMb = 0, turnMs = 0, busyMs = 0, ratio = 0, reference = 0, install = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString unzipDir = dir.filePath(QStringLiteral("unzipped"));
    QDir(unzipDir).removeRecursively();
    reference = runTool(QStringLiteral("sha256sum"), {pack}) +
                runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), pack, QStringLiteral("-d"), unzipDir});
    QDir(unzipDir).removeRecursively();
    const QString root = dir.filePath(QStringLiteral("extensions"));
    QDir(root).removeRecursively();
    ContentPackInstaller::Ports ports;
    ports.fetchTicket = [&](QString packId) -> hz::base::Task<std::optional<ContentPackTicket>> {
      ContentPackTicket t{QStringLiteral("1.0.0"), QStringLiteral("https://packs.example/heart.pext"), digest, QStringLiteral("free"), {}};
      t.signature = QString::fromLatin1(release.signature(hz::package::packTicketMessage(packId, t.tier, t.version, digest)).toBase64());
      co_return t;
    };
    // The download as the network hands it over: a piece per turn of the loop.
    ports.download = [&](QString, QString file, std::function<void(qint64, qint64)> progress) -> hz::base::Task<int> {
      QFile in(pack), out(file);
      in.open(QIODevice::ReadOnly);
      out.open(QIODevice::WriteOnly | QIODevice::Truncate);
      const qint64 total = in.size();
      qint64 received = 0;
      while (!in.atEnd()) {
        const QByteArray chunk = in.read(256 << 10);
        out.write(chunk);
        received += chunk.size();
        progress(received, total);
        co_await hz::base::sleepFor(0ms);
      }
      co_return 200;
    };
    ports.trustedKey = release.publicKey;
    ContentPackInstaller installer(root, ports);
    resetPeak();
    const qint64 idleKb = statusKb("VmRSS:");
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    {
      TurnWatch watch;
      hz::bench::run(installer.install(id));
      turnMs = watch.longestMs();
      busyMs = watch.busiestMs();
    }
    install = t.nsecsElapsed() / 1e9;
    state.PauseTiming();
    peakMb = (statusKb("VmHWM:") - idleKb) / 1024.0;
    ratio = install / reference;
    state.ResumeTiming();
  }
  state.counters["peak_above_idle_MB"] = peakMb;
  state.counters["longest_turn_ms"] = turnMs;
  state.counters["busiest_turn_cpu_ms"] = busyMs;
  state.counters["install_s"] = install;
  state.counters["sha256sum_plus_unzip_s"] = reference;
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_InstallContentPack200MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 1,000 notes, each a map of 100 topics in ten groups, over the subjects of a curriculum.
std::vector<std::tuple<QString, QString, QString, hz::base::Json>> library() {
  static const char* subjects[] = {"心力衰竭", "肺炎", "小儿腹泻", "糖尿病", "高血压", "肝硬化", "贫血", "哮喘", "肾病综合征", "甲亢"};
  static const char* parts[] = {"病因", "发病机制", "病理", "临床表现", "并发症", "实验室检查", "影像学", "诊断", "鉴别诊断", "治疗"};
  std::vector<std::tuple<QString, QString, QString, hz::base::Json>> out;
  for (int n = 0; n < 1000; ++n) {
    const QString title = QString::fromUtf8(subjects[n % 10]) + QString::number(n);
    hz::mindmap::RavelNode root(QStringLiteral("r%1").arg(n), title);
    for (int g = 0; g < 10; ++g) {
      hz::mindmap::RavelNode group(QStringLiteral("g%1_%2").arg(n).arg(g), QString::fromUtf8(parts[g]));
      for (int k = 0; k < 9; ++k) {
        hz::mindmap::RavelNode leaf(QStringLiteral("l%1_%2_%3").arg(n).arg(g).arg(k),
                                    QString::fromUtf8(parts[(g + k) % 10]) + QStringLiteral("要点") + QString::number(k));
        leaf.content = QString::fromUtf8(subjects[(n + k) % 10]) + QStringLiteral("的") + QString::fromUtf8(parts[g]) +
                       QStringLiteral("：水肿、呼吸困难、蛋白尿与代谢紊乱");
        group.children.push_back(std::move(leaf));
      }
      root.children.push_back(std::move(group));
    }
    hz::base::Json ravel{{"rootNode", root.toJson()}, {"layout", "right"}};
    out.emplace_back(QStringLiteral("内科学"), QStringLiteral("第%1章").arg(n / 100), title, hz::base::Json{{"ravel", ravel.dump()}});
  }
  return out;
}

void BM_AbsorberCandidateSearch1000Notes(benchmark::State& state) {
  static const auto records = library();
  // The store's listing as it hands it over (made before each search, not timed).
  std::vector<std::tuple<QString, QString, QString, hz::base::Json>> listing;
  KnowledgeAbsorberService::Ports ports;
  ports.listNotes = [&listing]() -> hz::base::Task<std::vector<std::tuple<QString, QString, QString, hz::base::Json>>> {
    co_return std::move(listing);
  };
  KnowledgeAbsorberService service(ports);
  const QString fragment = QStringLiteral("心力衰竭的临床表现：体循环淤血导致下肢水肿，肺循环淤血出现夜间阵发性呼吸困难");
  double turnMs = 0;
  size_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    listing = records;
    state.ResumeTiming();
    TurnWatch watch;
    found = hz::bench::run(service.findCandidates(fragment)).size();
    turnMs = std::max(turnMs, watch.longestMs());
  }
  state.counters["longest_turn_ms"] = turnMs;
  state.counters["candidates"] = static_cast<double>(found);
}
BENCHMARK(BM_AbsorberCandidateSearch1000Notes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The two halves of the search: reading the maps, and comparing every topic.
void BM_AbsorberReadMaps1000Notes(benchmark::State& state) {
  static const auto records = library();
  for (auto _ : state) benchmark::DoNotOptimize(absorber::notesFromListingInParallel(records).size());
}
// Both halves share their work out over the thread pool: timed by the wall clock.
BENCHMARK(BM_AbsorberReadMaps1000Notes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AbsorberMatch1000Notes(benchmark::State& state) {
  static const auto notes = absorber::notesFromListing(library());
  const QString fragment = QStringLiteral("心力衰竭的临床表现：体循环淤血导致下肢水肿，肺循环淤血出现夜间阵发性呼吸困难");
  for (auto _ : state) benchmark::DoNotOptimize(absorber::match(fragment, notes, {}).size());
}
BENCHMARK(BM_AbsorberMatch1000Notes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
