/*
 * Turns the store's blocking calls into jobs on `worker_` and hands back futures. Jobs hold copies
 * of their arguments and a bare pointer to the store, so the store must outlive them. Preferences
 * are read and written directly on the caller's thread.
 */
#include "mindmap/store/mind_map_backup_service.h"

#include "platform/app_paths.h"
#include "platform/preference_store.h"

namespace hz::mindmap {

MindMapBackupService::MindMapBackupService(base::Lane& lane, QString root, platform::PreferenceStore& prefs)
    : store_(std::make_unique<MindMapBackupStore>(std::move(root))), prefs_(prefs), worker_(lane) {}

// Queued jobs still use the store's pointer, so they must finish before `store_` is destroyed.
MindMapBackupService::~MindMapBackupService() { worker_.drain(); }

QString MindMapBackupService::defaultRoot(const QString& dataDir) {
  return (dataDir.isEmpty() ? platform::AppPaths::dataDir() : dataDir) + QStringLiteral("/mind_map_backups");
}

QFuture<std::vector<MindMapBackupEntry>> MindMapBackupService::list(const QString& scope) {
  MindMapBackupStore* store = store_.get();
  return worker_.run([store, scope]() { return store->list(scope); });
}

QFuture<std::optional<MindMapBackup>> MindMapBackupService::read(const MindMapBackupEntry& entry) {
  MindMapBackupStore* store = store_.get();
  return worker_.run([store, entry]() { return store->read(entry); });
}

QFuture<MindMapBackupStore::SaveResult> MindMapBackupService::save(const base::Json& content, const QString& scope) {
  MindMapBackupStore* store = store_.get();
  // Read when the save is asked for, so a later setPreferences() does not affect a save already
  // queued.
  const MindMapBackupPreferences prefs = preferences(scope);
  return worker_.run([store, content, scope, prefs]() { return store->save(content, scope, prefs); });
}

QFuture<void> MindMapBackupService::maintain(const QString& scope) {
  MindMapBackupStore* store = store_.get();
  const MindMapBackupPreferences prefs = preferences(scope);
  return worker_.run([store, scope, prefs]() { store->maintain(scope, prefs); });
}

QFuture<void> MindMapBackupService::flushPending() {
  // The job does nothing; its future completes only when the queue has reached it.
  return worker_.run([]() {});
}

// Goes straight to the store on the caller's thread and does not wait for queued jobs.
QString MindMapBackupService::directoryPath(const QString& scope) { return store_->directoryPath(scope); }

MindMapBackupPreferences MindMapBackupService::preferences(const QString& scope) const {
  return MindMapBackupPreferences::load(prefs_, scope);
}

void MindMapBackupService::setPreferences(const QString& scope, const MindMapBackupPreferences& prefs) {
  prefs.persist(prefs_, scope);
}

}  // namespace hz::mindmap
