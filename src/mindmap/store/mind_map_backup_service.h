#pragma once

#include "mindmap/store/mind_map_backup_store.h"

#include "base/lanes.h"

#include <QFuture>

#include <memory>

namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

// One window's access to the versioned backups: every file operation runs on the window's
// backups lane, one at a time in the order asked, so operations on one note never overlap and the UI thread
// never waits for the disk.
class MindMapBackupService {
 public:
  // `root`: the folder of every account's backups.
  MindMapBackupService(base::Lane& lane, QString root, platform::PreferenceStore& prefs);
  // Waits for the operations already asked for.
  ~MindMapBackupService();

  static QString defaultRoot(const QString& dataDir = {});

  QFuture<std::vector<MindMapBackupEntry>> list(const QString& scope);
  QFuture<std::optional<MindMapBackup>> read(const MindMapBackupEntry& entry);
  QFuture<MindMapBackupStore::SaveResult> save(const base::Json& content, const QString& scope);
  // Migration and retention with the account's stored preferences.
  QFuture<void> maintain(const QString& scope);
  // Completes after every operation asked for before it.
  QFuture<void> flushPending();
  QString directoryPath(const QString& scope);

  MindMapBackupPreferences preferences(const QString& scope) const;
  void setPreferences(const QString& scope, const MindMapBackupPreferences& prefs);

 private:
  std::unique_ptr<MindMapBackupStore> store_;
  platform::PreferenceStore& prefs_;
  base::Strand worker_;  // last: waited for before the rest goes
};

}  // namespace hz::mindmap
