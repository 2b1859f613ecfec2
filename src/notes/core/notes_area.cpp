/*
 * Sets up the notes part of the engine in a single call to registerCore. It registers factories
 * for the services, wraps some of them in small adapters that serve as seams for other areas, and
 * then attaches start-up steps, a lifecycle listener, exit flushes and account hooks. Factories
 * fetch their fixed dependencies with get, while links to neighbouring areas go in as functions
 * that look the neighbour up when called. A shared lifecycle value joins two of these pieces: the
 * listener writes it and the sync service reads it through a closure.
 */
#include "notes/core/notes_area.h"

#include "accounts/core/account_purge.h"

#include "accounts/core/account_hooks.h"
#include "accounts/core/account_scope.h"
#include "base/log.h"
#include "engine/engine.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/network_policy_service.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/content_cloud_service.h"
#include "notes/core/document_recovery_service.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "notes/core/sync_status_service.h"
#include "platform/app_paths.h"
#include "platform/preference_store.h"
#include "seams/core/ai_consent_seam.h"
#include "seams/core/cloud_sync_seam.h"
#include "seams/core/document_recovery_seam.h"
#include "seams/core/flashcard_store_seam.h"
#include "seams/core/mind_map_backup_seam.h"
#include "seams/core/mind_map_history_seam.h"
#include "seams/core/note_folders_seam.h"
#include "seams/core/note_store_seam.h"
#include "seams/core/quiz_store_seam.h"
#include "seams/core/study_archive_seam.h"

namespace hz::notes {

namespace {

// The note store as mind-map windows reach it.
class NoteStoreAdapter : public seams::NoteStoreSeam {
 public:
  explicit NoteStoreAdapter(StorageService& store) : store_(store) {}

  // The names are taken by value, so the coroutine keeps its own copies while it waits for the
  // store.
  base::Task<std::optional<QString>> loadRavel(QString book, QString chapter, QString node) override {
    const auto record = co_await store_.loadContent(book, chapter, node);
    if (!record) co_return std::nullopt;
    const Json ravel = memberOrNull(*record, "ravel");
    // A map stored as text is returned unchanged and one stored as an object is printed as JSON.
    // Anything else, such as null, a number or an array, counts as no map, just like a missing
    // record.
    if (ravel.is_string()) co_return base::toQt(ravel.get<std::string>());
    if (ravel.is_object()) co_return base::dumpJsonText(ravel);
    co_return std::nullopt;
  }

  // Saves only the map: the cards, quizzes, favourites and pins of the note stay.
  base::Task<> saveRavel(QString book, QString chapter, QString node, QString ravel) override {
    NotePatch patch;
    patch.ravel = base::toStd(ravel);
    // Flags the map as part of the patch; the remaining patch fields keep their defaults.
    patch.hasRavel = true;
    co_await store_.mergeSaveContent(book, chapter, node, std::move(patch));
  }

 private:
  // Held by reference and not owned, so the store has to outlive the adapter.
  StorageService& store_;
};

// The account's cloud folders, for the choice of a new map's folder.
class NoteFoldersAdapter : public seams::NoteFoldersSeam {
 public:
  explicit NoteFoldersAdapter(CloudStorageService& cloud) : cloud_(cloud) {}
  // Hands on the service's own task instead of wrapping it in another coroutine.
  base::Task<std::optional<base::Json>> loadFolders() override { return cloud_.loadFolders(); }

 private:
  CloudStorageService& cloud_;
};

// Cloud sync as the home frame drives it.
class CloudSyncAdapter : public seams::CloudSyncSeam {
 public:
  CloudSyncAdapter(SyncService& sync, StorageService& store) : sync_(sync), store_(store) {
    // Both service signals are passed on as signals of the seam, so a listener needs to know
    // neither service. With this as the context object, the forwarding ends when the adapter is
    // destroyed.
    connect(&sync_, &SyncService::cloudChangesAppliedChanged, this, [this] { Q_EMIT cloudChangesApplied(); });
    connect(&store_, &StorageService::syncNotices, this, [this](const QString& text) { Q_EMIT syncNotice(text); });
  }
  // The seam speaks in plain integers; the unit becomes explicit here, so 5000 turns into 5000 ms.
  base::Task<> quickPull(int minIntervalMs) override { return sync_.quickPull(std::chrono::milliseconds(minIntervalMs)); }
  void startAutoPull() override { sync_.startAutoPull(); }
  base::Task<> fullSync() override { return sync_.fullSync(); }
  base::Task<> migrateLegacyIfNeeded() override { return store_.migrateLegacyIfNeeded(); }

 private:
  SyncService& sync_;
  StorageService& store_;
};

// Defers the search for T to each call of the returned function, so T may be registered after the
// service that receives the function. The function keeps a bare engine pointer and must not be
// called once the engine is gone.
template <class T>
std::function<T*()> lookup(engine::Engine& e) {
  engine::Engine* engine = &e;
  return [engine]() { return engine->find<T>(); };
}

// How long quitting waits for uploads still under way; what is left stays pending.
constexpr int kExitUploadLimitMs = 3000;

// The store comes in as a parameter and is therefore copied into the coroutine frame, so the task
// needs nothing from the lambda that created it.
base::Task<> finishUploadsBeforeExit(StorageService* store) { co_await store->finishUploads(kExitUploadLimitMs); }

}  // namespace

void registerCore(engine::Engine& engine, NotesOverrides overrides) {
  auto& services = engine.services();
  // One environment serves both the policy and the connectivity service. Each factory captures the
  // shared pointer, which keeps the environment alive after this function returns.
  std::shared_ptr<net::NetworkEnvironment> network =
      overrides.network ? overrides.network : std::shared_ptr<net::NetworkEnvironment>(std::make_shared<net::SystemNetworkEnvironment>(engine.executor().io()));
  // An empty override means the engine's own folder. The results are plain values that the
  // factories below capture by copy, because they can run after these locals are gone.
  const QString appData = overrides.appDataDir.isEmpty() ? engine.folders().dataDir() : overrides.appDataDir;
  const QString documents = overrides.documentsDir.isEmpty() ? engine.folders().documentsDir() : overrides.documentsDir;
  const std::optional<net::ReachabilityTargets> reachability = overrides.reachability;
  // Which lifecycle state the window is in (the auto-pull runs only in the foreground).
  auto lifecycle = std::make_shared<engine::AppLifecycleState>(engine::AppLifecycleState::Resumed);

  services.provide<SyncStatusService>([](engine::Engine&) { return std::make_unique<SyncStatusService>(); });
  services.provide<net::NetworkPolicyService>([network](engine::Engine& e) {
    return std::make_unique<net::NetworkPolicyService>(e.preferences(), [network] { return network->currentInterfaceNames(); });
  });
  services.provide<net::NetworkConnectivityService>([network, reachability](engine::Engine& e) {
    net::ReachabilityTargets targets = reachability.value_or(net::ReachabilityTargets{});
    // The backend's address is filled in only for the default targets. Targets given as an
    // override are used whole, including their apiBase, so a test can keep its probes away from
    // the backend.
    if (!reachability) targets.apiBase = e.get<net::BackendClient>().config().baseUrl;
    return std::make_unique<net::NetworkConnectivityService>(*network, e.get<net::HttpTransport>(), targets);
  });
  services.provide<NoteAliasService>([](engine::Engine& e) {
    accounts::AccountScopedDb* scope = &e.get<accounts::AccountScopedDb>();
    // The scope is asked for on each call and not stored, so the alias service follows an account
    // switch without being built anew.
    return std::make_unique<NoteAliasService>(e.preferences(), [scope] { return scope->currentScope(); });
  });
  services.provide<CloudStorageService>([](engine::Engine& e) {
    return std::make_unique<CloudStorageService>(e.get<net::BackendClient>(), e.get<net::HttpTransport>(),
                                                 e.get<SyncStatusService>(), e.get<net::NetworkConnectivityService>(),
                                                 lookup<seams::AiConsentSeam>(e));
  });
  services.provide<StorageService>([](engine::Engine& e) {
    // These three are lookups and not references: the note store can be built before the
    // flashcard, quiz and history parts are there.
    StorageService::Neighbours n{lookup<seams::FlashcardStoreSeam>(e), lookup<seams::QuizStoreSeam>(e),
                                 lookup<seams::MindMapHistorySeam>(e)};
    return std::make_unique<StorageService>(e.executor().io(), e.preferences(), e.get<accounts::AccountScopedDb>(),
                                            e.get<NoteAliasService>(), e.get<CloudStorageService>(), std::move(n));
  });
  services.provide<SyncService>([lifecycle](engine::Engine& e) {
    // Besides the neighbour lookups, the sync service gets a foreground test. It reads the shared
    // lifecycle value at the time of the call, so it reflects the latest state written by the
    // listener below.
    SyncService::Neighbours n{lookup<seams::FlashcardStoreSeam>(e), lookup<seams::QuizStoreSeam>(e),
                              lookup<seams::StudyArchiveSeam>(e),
                              [lifecycle] { return *lifecycle == engine::AppLifecycleState::Resumed; }};
    return std::make_unique<SyncService>(e.get<StorageService>(), e.get<CloudStorageService>(),
                                         e.get<net::NetworkConnectivityService>(), e.get<net::NetworkPolicyService>(),
                                         e.preferences(), e.get<net::BackendClient>(), std::move(n));
  });
  services.provide<DocumentRecoveryService>([appData](engine::Engine& e) {
    accounts::AccountScopedDb* scope = &e.get<accounts::AccountScopedDb>();
    // Drafts are kept under appData, and the current scope is again read through a function so
    // that it follows the signed-in account.
    return std::make_unique<DocumentRecoveryService>(appData, [scope] { return scope->currentScope(); },
                                                     lookup<seams::MindMapBackupSeam>(e));
  });
  // Makes the recovery service available under two interface types as well, for code that should
  // not depend on the concrete class.
  services.provideAs<seams::DocumentRecoverySeam, DocumentRecoveryService>();
  services.provideAs<editing::DraftKeeper, DocumentRecoveryService>();
  services.provide<NoteDocuments>([](engine::Engine& e) {
    // Filled by position, so the order here has to match the fields of NoteWatchServices: store,
    // cloud, sync, status, aliases. The pointers are borrowed from the engine's services.
    NoteWatchServices w{&e.get<StorageService>(), &e.get<CloudStorageService>(), &e.get<SyncService>(),
                        &e.get<SyncStatusService>(), &e.get<NoteAliasService>()};
    return std::make_unique<NoteDocuments>(w, &e.preferences());
  });
  services.provide<ContentCloudService>([](engine::Engine& e) {
    return std::make_unique<ContentCloudService>(e.get<net::HttpTransport>(), e.get<net::ApiAuth>(),
                                                 e.get<net::BackendClient>().config().baseUrl);
  });
  services.provide<ResourceService>([documents](engine::Engine&) { return std::make_unique<ResourceService>(documents); });
  services.provide<WebFileCache>([](engine::Engine&) { return std::make_unique<WebFileCache>(); });
  // The adapter is registered under its own type first, because the provideAs line that follows
  // refers to that type.
  services.provide<NoteStoreAdapter>([](engine::Engine& e) { return std::make_unique<NoteStoreAdapter>(e.get<StorageService>()); });
  services.provideAs<seams::NoteStoreSeam, NoteStoreAdapter>();
  services.provide<NoteFoldersAdapter>(
      [](engine::Engine& e) { return std::make_unique<NoteFoldersAdapter>(e.get<CloudStorageService>()); });
  services.provideAs<seams::NoteFoldersSeam, NoteFoldersAdapter>();
  services.provide<CloudSyncAdapter>(
      [](engine::Engine& e) { return std::make_unique<CloudSyncAdapter>(e.get<SyncService>(), e.get<StorageService>()); });
  services.provideAs<seams::CloudSyncSeam, CloudSyncAdapter>();

  // The connectivity service is started in its own start-up step, so registering the area does not
  // yet call init().
  engine.startup().set(engine::StartupStep::ConnectivityInit, [](engine::Engine& e) -> base::Task<> {
    e.get<net::NetworkConnectivityService>().init();
    co_return;
  });
  engine.startup().set(engine::StartupStep::NetworkRestoredSyncListener, [](engine::Engine& e) -> base::Task<> {
    e.get<SyncService>().bindNetworkRestoredListener();
    co_return;
  });

  // The callbacks below run after registerCore has returned. They copy this pointer and fetch
  // their services when they run, not now.
  engine::Engine* e = &engine;
  // Back in the foreground: a pull; leaving it: drafts to disk (and documents saved).
  QObject::connect(&engine, &engine::Engine::lifecycleChanged, &engine, [e, lifecycle](engine::AppLifecycleState state) {
    *lifecycle = state;
    // The shared value is already updated here, so the sync service's foreground test answers true
    // by the time the pull starts.
    if (state == engine::AppLifecycleState::Resumed) {
      e->spawn([](SyncService* sync) -> base::Task<> {
        // This task is spawned and nobody waits for its result, so a failed pull is logged here
        // and does not escape from the coroutine.
        try {
          co_await sync->quickPull();
        } catch (const std::exception& err) {
          base::logLine(QStringLiteral("[SyncService] 回到前台增量拉取失败: ") + QString::fromUtf8(err.what()));
        }
      }(&e->get<SyncService>()));
      // Coming back to the foreground ends here; the draft handling below is reached for states
      // other than Resumed.
      return;
    }
    e->spawn(e->get<DocumentRecoveryService>().handleLifecycleChange(state));
  });
  engine.addEmergencyFlush([e]() { return e->get<DocumentRecoveryService>().emergencyFlushAll(true); });
  // After the editors' saves: their uploads end (and store the etag the cloud answered)
  // before the process does, or the next start would send a stale base etag.
  engine.addEmergencyFlush([e]() { return finishUploadsBeforeExit(&e->get<StorageService>()); },
                           engine::Engine::FlushStage::afterDocuments);

  // Fetched at once and not inside a callback, so the account hooks must already be registered
  // when registerCore is called. The same holds for the purge list further down.
  auto& hooks = engine.get<accounts::AccountHooks>();
  hooks.addAccountSwitchHook([e]() -> base::Task<> {
    // The next access opens the note database of the account that comes next.
    e->get<StorageService>().closeForAccountSwitch();
    co_return;
  });
  // A deleted account's notes go with its other data: the database through the account's
  // scoped databases, the keys and drafts here.
  auto& purge = engine.get<accounts::AccountPurgeList>();
  // Claims a preference key only if the store lists it for the account being deleted. With "k1"
  // and "k2" listed, "k1" is claimed and "k3" is left alone. An empty scope names no account, so
  // it claims nothing and the store is not asked.
  purge.addKeyRule(QStringLiteral("notes"), [e](const QString& key, const accounts::PurgeTarget& t) {
    return !t.scope.isEmpty() && e->get<StorageService>().accountPreferenceKeys(t.scope).contains(key);
  });
  purge.addJob(accounts::AccountPurgeList::Step::ClearUserLocalFiles, QStringLiteral("notes_drafts"),
               [e](const accounts::PurgeTarget& t) -> base::Task<> {
                 const QString scope = t.scope;
                 // An empty scope ends the job successfully without deleting anything. A failed
                 // deletion is raised as an exception, so the job does not pass as done while
                 // drafts remain on disk.
                 if (!scope.isEmpty() && !e->get<DocumentRecoveryService>().deleteForScope(scope))
                   throw std::runtime_error("drafts of the account could not be deleted");
                 co_return;
               });
}

}  // namespace hz::notes
