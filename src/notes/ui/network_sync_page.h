#pragma once

#include "base/task.h"
#include "base/time.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine

namespace hz::notes {

// The settings switch: a track in the accent colour at 35 % with a white knob when on.
class SettingsSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SettingsSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {51, 31}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

// One row of a settings group: title, subtitle and a trailing element; a thin divider under
// it unless it is the last of its group. A tap anywhere on it emits `tapped`.
class SettingsRow : public QWidget {
  Q_OBJECT
 public:
  SettingsRow(const QString& title, const QString& subtitle, QWidget* trailing, bool divider, QWidget* parent = nullptr);
  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }
  QWidget* trailing() const { return trailing_; }

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void applyColours();
  QLabel* title_;
  QLabel* subtitle_;
  QWidget* trailing_;
  bool divider_;
};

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

  SettingsRow* backupsRow() const { return backupsRow_; }
  SettingsRow* autoSyncRow() const { return autoSyncRow_; }
  SettingsRow* wifiOnlyRow() const { return wifiOnlyRow_; }
  SettingsRow* manualSyncRow() const { return manualSyncRow_; }
  SettingsRow* serverBuildRow() const { return serverBuildRow_; }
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
  QWidget* sectionHeader(const QString& text);
  SettingsRow* switchRow(const QString& title, const QString& subtitle, const QString& key, bool divider,
                         SettingsSwitch** out);

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  bool syncing_ = false;
  QString lastSyncText_ = QStringLiteral("未同步");
  QLabel* title_ = nullptr;
  QWidget* back_ = nullptr;
  QList<QLabel*> headers_;
  SettingsRow* backupsRow_ = nullptr;
  SettingsRow* autoSyncRow_ = nullptr;
  SettingsRow* wifiOnlyRow_ = nullptr;
  SettingsRow* manualSyncRow_ = nullptr;
  SettingsRow* serverBuildRow_ = nullptr;
  SettingsSwitch* autoSwitch_ = nullptr;
  SettingsSwitch* wifiSwitch_ = nullptr;
  SettingsSwitch* serverSwitch_ = nullptr;
  QWidget* syncIndicator_ = nullptr;
};

}  // namespace hz::notes
