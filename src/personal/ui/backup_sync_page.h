#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;

namespace hz::engine { class Engine; }
namespace hz::extensions {
class ExtensionManager;
class HotUpdateService;
}  // namespace hz::extensions
namespace hz::kit { class SettingsRow; }

namespace hz::personal {

// "备份与同步": the settings of the local mind-map backups (versions kept per map, the list of
// backups, the backup folder), the removal of the official tools' downloaded content, and
// the state of the content hot update with a check for new content.
class BackupSyncPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    extensions::ExtensionManager* extensions = nullptr;  // none: no content rows
    extensions::HotUpdateService* hotUpdate = nullptr;
    std::function<void(const QString& text, bool error)> toast;
  };
  BackupSyncPage(engine::Engine& engine, Deps deps, QWidget* parent = nullptr);
  // The backup settings block, or nullptr in a window without the mind-map area.
  QWidget* backupSettings() const { return backups_; }
  kit::SettingsRow* resetRow() const { return reset_; }
  kit::SettingsRow* statusRow() const { return status_; }
  QPushButton* checkButton() const { return check_; }

  void resetDownloadedContent();
  void checkForNewContent();

 private:
  void showStatus();

  engine::Engine* engine_;
  Deps deps_;
  QWidget* backups_ = nullptr;
  kit::SettingsRow* reset_ = nullptr;
  kit::SettingsRow* status_ = nullptr;
  QPushButton* check_ = nullptr;
  bool resetting_ = false;
};

}  // namespace hz::personal
