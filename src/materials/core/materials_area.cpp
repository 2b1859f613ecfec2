/*
 * Wires the study-material services into the engine through factories. Each factory fills a set of
 * dependencies with small callbacks, so the services reach the network, the content service and
 * note storage without knowing the engine. The two note catalogs share one builder and differ in
 * collection, seed variable and shipped catalog. Thin adapters then present the concrete services
 * under the seam interfaces that other areas ask for.
 */
#include "materials/core/materials_area.h"

#include "engine/engine.h"
#include "materials/core/material_files.h"
#include "materials/core/valuable_pdf_service.h"
#include "net/http_transport.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/content_cloud_service.h"
#include "notes/core/storage_service.h"
#include "platform/app_paths.h"
#include "seams/core/featured_notes_update_seam.h"
#include "seams/core/handwritten_notes_seam.h"

#include "base/await.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "base/lanes.h"

#include <QNetworkAccessManager>

// Stays at global scope because Q_INIT_RESOURCE declares an external function and cannot be used
// inside a namespace. It registers resources that a static library would otherwise leave out.
static void initMaterialsAssets() { Q_INIT_RESOURCE(materials_assets); }

namespace hz::materials {

namespace {

// An unset variable gives an empty string, which the note catalogs take as having no seed folder.
QString seedFolder(const char* name) { return qEnvironmentVariable(name); }

DownloadToFile downloader(engine::Engine& e, DownloadLimits limits) {
  // The transport is looked up when a download starts, not when the callback is made. A coroutine
  // lambda reads its captures through the closure object, so the returned callback, like the
  // engine, must outlive the tasks it started.
  return [&e, limits](QString url, QString file, ByteProgress progress) -> base::Task<> {
    QNetworkAccessManager* nam = e.get<net::HttpTransport>().streamManager();
    if (!nam) throw DownloadError("this transport cannot stream");
    auto streaming = streamToFile(*nam, url, file, progress, limits);
    co_await streaming;
  };
}

template <class Service>
std::unique_ptr<Service> makeNotes(engine::Engine& e, NotesCollection collection, QString supportDir, const char* seedVar,
                                   QString asset) {
  NotesCatalogService::Deps d;
  d.collection = collection;
  d.supportDir = std::move(supportDir);
  d.seedDir = seedFolder(seedVar);
  d.assetPath = std::move(asset);
  auto* content = &e.get<notes::ContentCloudService>();
  // Captures a raw pointer, so the content service must outlive the notes service that holds this
  // callback.
  d.noteUrl = [content](QString c, QString rel) { return content->noteUrl(c, rel); };
  d.download = downloader(e, DownloadLimits{15000, 300000});
  return std::make_unique<Service>(std::move(d));
}

// The handwritten notes with a local copy, counted off the window's thread.
class HandwrittenCount : public seams::HandwrittenNotesSeam {
 public:
  HandwrittenCount(HandwrittenNotesService& notes, base::Lane& lane) : notes_(notes), lane_(lane) {}
  base::Task<std::optional<int>> cachedNoteCount() override {
    // Read on the calling thread, because loadCatalog fills a memo without a lock. The lane
    // receives copies of the list and both folder names and touches no service.
    const std::vector<NoteCategoryGroup> categories = notes_.loadCatalog();
    const QString cache = notes_.cacheDir();
    const QString seed = notes_.seedDir();
    QFuture<int> counting = lane_.run([categories, cache, seed]() {
      return int(cachedNoteRelPaths(categories, cache, seed).size());
    });
    // A failed count is logged and answered with nullopt, which callers can tell apart from a true
    // count of 0.
    try {
      co_return co_await base::waitFor(std::move(counting));
    } catch (...) {
      base::logLine(QStringLiteral("[HandwrittenNotesService] 统计本地手稿失败: ") + base::describeException(std::current_exception()));
    }
    co_return std::nullopt;
  }

 private:
  HandwrittenNotesService& notes_;
  base::Lane& lane_;
};

// A content update's featured-notes catalog, handed to the window's featured notes.
class FeaturedUpdate : public seams::FeaturedNotesUpdateSeam {
 public:
  explicit FeaturedUpdate(FeaturedNotesService& notes) : notes_(notes) {}
  int applyRemoteHotUpdateCatalog(const base::Json& catalog) override { return notes_.applyRemoteHotUpdateCatalog(catalog); }

 private:
  FeaturedNotesService& notes_;
};

}  // namespace

QString shippedHandwrittenCatalog() {
  // Registration comes first, so the resource path returned below can be opened by whoever
  // receives it.
  initMaterialsAssets();
  return QStringLiteral(":/materials/handwritten_notes_catalog.json");
}

QString shippedFeaturedCatalog() {
  initMaterialsAssets();
  return QStringLiteral(":/materials/featured_notes_catalog.json");
}

void registerCore(engine::Engine& engine, const QString& supportDirArg) {
  auto& services = engine.services();
  // A local value rather than the reference parameter, since the factories below copy it and may
  // run after this call has returned.
  const QString supportDir = supportDirArg.isEmpty() ? engine.folders().dataDir() : supportDirArg;
  services.provide<ValuablePdfService>([supportDir](engine::Engine& e) {
    ValuablePdfService::Deps d;
    d.supportDir = supportDir;
    d.seedDir = seedFolder("HZ_SEED_VALUABLE");
    auto* content = &e.get<notes::ContentCloudService>();
    d.noteUrl = [content](QString c, QString rel) { return content->noteUrl(c, rel); };
    d.download = downloader(e, DownloadLimits{15000, 60000});
    auto* cloud = &e.get<notes::CloudStorageService>();
    d.createFolder = [cloud](QString name) { return cloud->createFolder(name); };
    auto* store = &e.get<notes::StorageService>();
    d.saveNote = [store](QString book, QString chapter, QString node, QString ravel, QString markdown) -> base::Task<> {
      notes::NoteContent content;
      content.ravel = base::toStd(ravel);
      // Set even when the text is empty, so the content is marked as having this part in every
      // save made here.
      content.hasRavel = true;
      content.vok = base::toStd(markdown);
      content.triggerVectorization = true;
      auto saving = store->saveContent(book, chapter, node, std::move(content));
      co_await saving;
    };
    return std::make_unique<ValuablePdfService>(std::move(d));
  });
  services.provide<HandwrittenNotesService>([supportDir](engine::Engine& e) {
    return makeNotes<HandwrittenNotesService>(e, NotesCollection::handwritten, supportDir, "HZ_SEED_HANDWRITTEN",
                                              shippedHandwrittenCatalog());
  });
  services.provide<HandwrittenCount>(
      [](engine::Engine& e) { return std::make_unique<HandwrittenCount>(e.get<HandwrittenNotesService>(), e.executor().io()); });
  // Makes the same adapter available under its interface type, so callers depend on the seam and
  // not on the class local to this file.
  services.provideAs<seams::HandwrittenNotesSeam, HandwrittenCount>();
  services.provide<FeaturedNotesService>([supportDir](engine::Engine& e) {
    return makeNotes<FeaturedNotesService>(e, NotesCollection::featured, supportDir, "HZ_SEED_FEATURED", shippedFeaturedCatalog());
  });
  services.provide<FeaturedUpdate>([](engine::Engine& e) { return std::make_unique<FeaturedUpdate>(e.get<FeaturedNotesService>()); });
  services.provideAs<seams::FeaturedNotesUpdateSeam, FeaturedUpdate>();
  services.provide<MaterialFiles>([](engine::Engine& e) {
    return std::make_unique<MaterialFiles>(e.get<ValuablePdfService>(), e.get<HandwrittenNotesService>(),
                                           e.get<FeaturedNotesService>());
  });
  services.provideAs<seams::MaterialFilesSeam, MaterialFiles>();
}

}  // namespace hz::materials
