#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "mindmap/store/mind_map_backup_service.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace hz::kit {
class GlassDropdownButton;
class StyledListItem;
}  // namespace hz::kit

namespace hz::mindmap {

// The "思维导图备份" block of the backup settings: how many versions each map keeps, when they
// are taken, the list page and the backup folder.
class MindMapBackupSettings : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    MindMapBackupService* backups = nullptr;
    std::function<QString()> currentScope;
    std::function<void()> openBackupsPage;
    // Opens a folder in the file manager; false when it could not.
    std::function<bool(const QString& path)> openFolder;
    std::function<void(const QString& text)> toastError;
  };
  explicit MindMapBackupSettings(Deps deps, QWidget* parent = nullptr);

  const std::optional<MindMapBackupPreferences>& preferences() const { return prefs_; }
  bool isBusy() const { return busy_; }
  QString errorText() const;
  kit::StyledListItem* listRow() const { return listRow_; }
  kit::StyledListItem* folderRow() const { return folderRow_; }
  kit::GlassDropdownButton* countDropdown() const { return count_; }

  base::Task<> update(int count);
  void openFolder();

 private:
  void load();
  void rebuild();

  Deps deps_;
  QString scope_;
  std::optional<MindMapBackupPreferences> prefs_;
  bool busy_ = false;
  QLabel* error_ = nullptr;
  QWidget* column_ = nullptr;
  QLabel* countValue_ = nullptr;
  QWidget* busyBar_ = nullptr;
  kit::StyledListItem* listRow_ = nullptr;
  kit::StyledListItem* folderRow_ = nullptr;
  kit::GlassDropdownButton* count_ = nullptr;
  base::AsyncScope work_;
};

}  // namespace hz::mindmap
