#pragma once

#include <QWidget>

namespace hz::engine { class Engine; }

namespace hz::personal {

// "备份与同步": the settings of the local mind-map backups (versions kept per map, the list of
// backups, the backup folder).
class BackupSyncPage : public QWidget {
  Q_OBJECT
 public:
  explicit BackupSyncPage(engine::Engine& engine, QWidget* parent = nullptr);
  // The backup settings block, or nullptr in a window without the mind-map area.
  QWidget* backupSettings() const { return backups_; }

 private:
  QWidget* backups_ = nullptr;
};

}  // namespace hz::personal
