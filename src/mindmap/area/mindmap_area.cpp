#include "mindmap/area/mindmap_area.h"

#include "accounts/core/account_hooks.h"
#include "accounts/core/account_purge.h"
#include "accounts/core/account_scope.h"
#include "base/await.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "mindmap/area/map_operations.h"
#include "mindmap/editor/map_open_documents.h"
#include "mindmap/export/mind_map_file.h"
#include "mindmap/host/mind_map_edit_lease.h"
#include "mindmap/images/node_image_service.h"
#include "mindmap/pictures/node_picture_source.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "mindmap/speech/topic_speech.h"
#include "mindmap/starter/starter_mind_map.h"
#include "mindmap/store/mind_map_backup_service.h"
#include "mindmap/store/mind_map_history_store.h"
#include "net/backend_client.h"
#include "net/http_transport.h"
#include "net/network_policy_service.h"
#include "notes/core/storage_service.h"
#include "platform/app_paths.h"
#include "seams/core/mind_map_backup_seam.h"
#include "seams/core/mind_map_history_seam.h"
#include "seams/core/qmind_template_seam.h"

#include <QDir>

namespace hz::mindmap {

namespace {

// A new map file takes the default layout of the preferences.
class QmindTemplates : public seams::QmindTemplateSeam {
 public:
  explicit QmindTemplates(MindMapPreferencesService* prefs) : prefs_(prefs) {}
  QString createInitialQmindString(const QString& title) override {
    return MindMapExportService::createInitialQmindString(title, base::Timestamp::now(),
                                                          prefs_ ? prefs_->defaultLayout() : MindMapLayout::treeRight);
  }

 private:
  MindMapPreferencesService* prefs_;
};

// Backups are written as soon as they are asked for, in order on the service's worker; a
// flush waits until that queue has drained (before an update installs, on leaving).
class BackupFlush : public seams::MindMapBackupSeam {
 public:
  explicit BackupFlush(MindMapBackupService& backups) : backups_(backups) {}
  base::Task<> flushPending() override { co_await base::waitFor(backups_.flushPending()); }

 private:
  MindMapBackupService& backups_;
};

// A renamed note takes its undo history along, in the account signed in now.
class NoteHistoryRenames : public seams::MindMapHistorySeam {
 public:
  NoteHistoryRenames(MindMapHistoryStore& store, accounts::AccountScopedDb& scopes) : store_(store), scopes_(scopes) {}
  base::Task<> rename(QString book, QString chapter, QString oldNode, QString newNode) override {
    const QString scope = scopes_.currentScope();
    co_await base::waitFor(store_.rename(MindMapHistoryKey::forNote(scope, book, chapter, oldNode),
                                         MindMapHistoryKey::forNote(scope, book, chapter, newNode), false));
  }

 private:
  MindMapHistoryStore& store_;
  accounts::AccountScopedDb& scopes_;
};

}  // namespace

void registerCore(engine::Engine& engine, MindMapOverrides overrides) {
  auto& services = engine.services();
  const QString appData = overrides.appDataDir.isEmpty() ? engine.folders().dataDir() : overrides.appDataDir;
  services.provide<TopicSpeech>([](engine::Engine&) { return std::make_unique<SystemTopicSpeech>(); });
  services.provide<MindMapPreferencesService>(
      [](engine::Engine& e) { return std::make_unique<MindMapPreferencesService>(e.preferences()); });
  services.provide<MindMapEditLease>(
      [](engine::Engine& e) { return std::make_unique<MindMapEditLease>(e.messenger()); });
  services.provideAs<seams::EditLeaseSeam, MindMapEditLease>();
  // The other editors (Word notes) ask the same leases through the editing frame.
  services.provideAs<editing::EditLeaseClient, MindMapEditLease>();
  services.provide<MindMapBackupService>([](engine::Engine& e) {
    return std::make_unique<MindMapBackupService>(e.executor().backups(), MindMapBackupService::defaultRoot(e.folders().dataDir()), e.preferences());
  });
  services.provide<BackupFlush>(
      [](engine::Engine& e) { return std::make_unique<BackupFlush>(e.get<MindMapBackupService>()); });
  services.provideAs<seams::MindMapBackupSeam, BackupFlush>();
  // Undo histories of the maps, kept across openings and restarts; one folder for every
  // window, one file per account and map.
  services.provide<MindMapHistoryStore>([appData](engine::Engine& e) {
    return std::make_unique<MindMapHistoryStore>(e.executor().history(), QDir(appData).filePath(QStringLiteral("mindmap_history")),
                                                 &e.preferences());
  });
  services.provide<NoteHistoryRenames>([](engine::Engine& e) {
    return std::make_unique<NoteHistoryRenames>(e.get<MindMapHistoryStore>(), e.get<accounts::AccountScopedDb>());
  });
  services.provideAs<seams::MindMapHistorySeam, NoteHistoryRenames>();
  services.provide<seams::QmindTemplateSeam>(
      [](engine::Engine& e) { return std::make_unique<QmindTemplates>(e.find<MindMapPreferencesService>()); });

  // Node pictures: one folder, one memory of local files, shared by the canvas and the
  // image service.
  services.provide<NodePictureSource>([appData](engine::Engine& e) {
    return std::make_unique<NodePictureSource>(QDir(appData).filePath(QStringLiteral("mind_map_images")),
                                               &e.get<net::HttpTransport>());
  });
  services.provide<MindMapImageService>([](engine::Engine& e) {
    MindMapImageService::Deps d;
    d.pictures = &e.get<NodePictureSource>();
    d.http = &e.get<net::HttpTransport>();
    d.client = &e.get<net::BackendClient>();
    d.apiBase = e.get<net::BackendClient>().config().baseUrl;
    engine::Engine* engine = &e;
    d.allowLargeMedia = [engine] {
      auto* policy = engine->find<net::NetworkPolicyService>();
      return !policy || policy->shouldAllowLargeMediaSync();
    };
    return std::make_unique<MindMapImageService>(std::move(d));
  });

  const QUrl starterUrl = overrides.starterMapUrl.value_or(StarterMindMapService::configuredDownloadUrl());
  services.provide<StarterMindMapService>([starterUrl](engine::Engine& e) {
    StarterMindMapService::Deps d;
    d.prefs = &e.preferences();
    d.notes = &e.get<notes::StorageService>();
    accounts::AccountScopedDb* scope = &e.get<accounts::AccountScopedDb>();
    d.currentScope = [scope] { return scope->currentScope(); };
    d.http = &e.get<net::HttpTransport>();
    d.downloadUrl = starterUrl;
    return std::make_unique<StarterMindMapService>(std::move(d));
  });
  // The home frame (plainly) and a finished profile set-up (forced) give the guide map.
  engine::Engine* e = &engine;
  // A deleted account's undo histories go with its other files.
  engine.get<accounts::AccountPurgeList>().addJob(
      accounts::AccountPurgeList::Step::ClearUserLocalFiles, QStringLiteral("mindmap_history"),
      [e](const accounts::PurgeTarget& t) -> base::Task<> {
        if (!t.scope.isEmpty()) co_await base::waitFor(e->get<MindMapHistoryStore>().removeAccount(t.scope));
      });
  engine.get<accounts::AccountHooks>().injectStarterMindMap = [e](bool force) {
    return e->get<StarterMindMapService>().ensureStarterMindMapInjected(force);
  };

  // The maps open in the window's editor pages, and their edits as operations.
  services.provide<MapOpenDocuments>([](engine::Engine&) { return std::make_unique<MapOpenDocuments>(); });
  registerMapOperations(engine.get<engine::OperationRegistry>(), engine.get<MapOpenDocuments>());

  engine.startup().set(engine::StartupStep::MindMapPreferencesInit, [](engine::Engine& e) -> base::Task<> {
    e.get<MindMapPreferencesService>().init();
    co_return;
  });
}

}  // namespace hz::mindmap
