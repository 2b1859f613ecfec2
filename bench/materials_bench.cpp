// A note catalog of 500 entries (50 subjects of 10), half of them with a local copy: the
// page's first paint while its local-copy scan runs off the window's thread (goal: under
// 50 ms), and the time until the scanned catalog is shown.
#include "base/async_scope.h"
#include "base/json.h"
#include "materials/core/notes_catalog_service.h"
#include "materials/ui/notes_catalog_page.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace hz;
using namespace hz::materials;

namespace {

constexpr int kSubjects = 50;
constexpr int kFiles = 10;

struct Catalog {
  QTemporaryDir dir;
  std::unique_ptr<NotesCatalogService> service;
  Catalog() {
    base::Json subjects = base::Json::array();
    for (int s = 0; s < kSubjects; ++s) {
      base::Json files = base::Json::array();
      for (int f = 0; f < kFiles; ++f) {
        const std::string rel = "学科" + std::to_string(s) + "/笔记" + std::to_string(f) + ".pdf";
        files.push_back(base::Json{{"title", "教学示例笔记 " + std::to_string(s) + "-" + std::to_string(f)},
                                   {"fileName", "笔记" + std::to_string(f) + ".pdf"}, {"relPath", rel}, {"sizeMB", 1.5}});
      }
      subjects.push_back(base::Json{{"name", "学科" + std::to_string(s)}, {"files", files}});
    }
    QFile asset(dir.filePath("catalog.json"));
    asset.open(QIODevice::WriteOnly);
    asset.write(base::dumpJson(base::Json{{"subjects", subjects}}));
    asset.close();
    NotesCatalogService::Deps d;
    d.collection = NotesCollection::featured;
    d.supportDir = dir.filePath("support");
    d.assetPath = dir.filePath("catalog.json");
    service = std::make_unique<NotesCatalogService>(std::move(d));
    const QByteArray pdf = QByteArray("%PDF-1.4\n") + QByteArray(2000, 'x');
    for (int s = 0; s < kSubjects; ++s)
      for (int f = 0; f < kFiles; f += 2) {
        const QString path = service->cacheDir() + QStringLiteral("/学科%1/笔记%2.pdf").arg(s).arg(f);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(pdf);
      }
  }
};

Catalog& catalog() {
  static Catalog c;
  return c;
}

MaterialsContext contextOf(base::AsyncScope& scope) {
  MaterialsContext c;
  c.spawn = [&scope](base::Task<> t, QObject* owner) { scope.spawn(std::move(t), owner); };
  return c;
}

}  // namespace

// From nothing to a painted page: built, shown and drawn once, the scan still running.
static void BM_NotesCatalogFirstPaint(benchmark::State& state) {
  Catalog& c = catalog();
  for (auto _ : state) {
    base::AsyncScope scope;
    NotesCatalogPage page(contextOf(scope), c.service.get());
    page.resize(480, 900);
    page.show();
    const QPixmap shot = page.grab();
    benchmark::DoNotOptimize(shot.cacheKey());
    state.PauseTiming();
    QEventLoop loop;
    while (page.isLoading()) loop.processEvents(QEventLoop::AllEvents, 5);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NotesCatalogFirstPaint)->Unit(benchmark::kMillisecond);

// Until the catalog is shown with its 250 local copies marked, and drawn.
static void BM_NotesCatalogLoaded(benchmark::State& state) {
  Catalog& c = catalog();
  for (auto _ : state) {
    base::AsyncScope scope;
    NotesCatalogPage page(contextOf(scope), c.service.get());
    page.resize(480, 900);
    page.show();
    QEventLoop loop;
    while (page.isLoading()) loop.processEvents(QEventLoop::AllEvents, 1);
    const QPixmap shot = page.grab();
    benchmark::DoNotOptimize(shot.cacheKey());
    if (page.downloaded().size() != kSubjects * kFiles / 2) state.SkipWithError("the scan did not find the 250 copies");
  }
}
BENCHMARK(BM_NotesCatalogLoaded)->Unit(benchmark::kMillisecond);
