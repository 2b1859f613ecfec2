#pragma once

#include "base/task.h"
#include "base/time.h"
#include "engine/engine_fwd.h"
#include "platform/pref_keys.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace hz::kit {
class SettingsRow;
class SwitchRow;
}  // namespace hz::kit

namespace hz::notes {

// "网络与同步": the local backups entry, the switches for automatic sync, Wi-Fi-only uploads
// and the server-side import, and the manual full sync with the time of the last one.
class NetworkSyncPage : public QWidget {
  Q_OBJECT
 public:
  NetworkSyncPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);

  // The text after "上次同步：" for a stored value at `now`.
  static QString lastSyncText(const std::optional<QString>& stored, base::Timestamp now);

  bool autoSync() const;
  bool wifiOnly() const;
  bool serverBuild() const;
  bool isSyncing() const { return syncing_; }
  QString lastSyncText() const { return lastSyncText_; }

  kit::SettingsRow* backupsRow() const { return backupsRow_; }
  kit::SwitchRow* autoSyncRow() const { return autoSyncRow_; }
  kit::SwitchRow* wifiOnlyRow() const { return wifiOnlyRow_; }
  kit::SettingsRow* manualSyncRow() const { return manualSyncRow_; }
  kit::SwitchRow* serverBuildRow() const { return serverBuildRow_; }
  QWidget* backButton() const { return back_; }

 Q_SIGNALS:
  // A manual sync ended (its toast is showing).
  void manualSyncFinished();

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void loadAllSettings();
  void updateLastSyncText();
  void handleManualSync();
  base::Task<> runManualSync();
  void applyColours();
  kit::SwitchRow* switchRow(const QString& title, const QString& subtitle, const platform::PrefKey<bool>& key);

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  bool syncing_ = false;
  QString lastSyncText_ = QStringLiteral("未同步");
  QLabel* title_ = nullptr;
  QWidget* back_ = nullptr;
  kit::SettingsRow* backupsRow_ = nullptr;
  kit::SwitchRow* autoSyncRow_ = nullptr;
  kit::SwitchRow* wifiOnlyRow_ = nullptr;
  kit::SettingsRow* manualSyncRow_ = nullptr;
  kit::SwitchRow* serverBuildRow_ = nullptr;
  QWidget* syncIndicator_ = nullptr;
};

}  // namespace hz::notes
