#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "update/core/app_update_download.h"
#include "update/core/app_version_info.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hz::update {

enum class AppUpdateStage { Idle, Resolving, Downloading, Verifying, Ready, Installing, WaitingForSystem, Failed };

// The state behind the update dialog and the badge: one download attempt at a time, then
// the install request. Listeners follow `changed`.
class AppUpdateController : public QObject {
  Q_OBJECT
 public:
  using ServiceFactory = std::function<std::unique_ptr<AppUpdateDownloadService>()>;
  using Installer = std::function<base::Task<>(DownloadedAppUpdate)>;

  AppUpdateController(QString targetVersion, ServiceFactory makeService, Installer installer);
  ~AppUpdateController() override;

  const QString& targetVersion() const { return targetVersion_; }
  AppUpdateStage stage() const { return stage_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  const std::optional<DownloadedAppUpdate>& downloadedUpdate() const { return downloaded_; }
  qint64 receivedBytes() const { return received_; }
  qint64 totalBytes() const { return total_; }
  // received / total, clamped to 0..1; nothing while the total is unknown.
  std::optional<double> progress() const;
  bool busy() const;
  bool isDisposed() const { return disposed_; }

  // Runs one download attempt in the background; does nothing while busy.
  void start();
  // Sends the install request for the downloaded package; does nothing without one or while busy.
  void install();
  // Cancels the download and ends the controller's work; later notifications stay silent.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  base::Task<> runStart();
  base::Task<> runInstall();
  void notify();
  void discardPackage();

  QString targetVersion_;
  ServiceFactory makeService_;
  Installer installer_;
  AppUpdateStage stage_ = AppUpdateStage::Idle;
  std::optional<QString> errorMessage_;
  std::optional<DownloadedAppUpdate> downloaded_;
  qint64 received_ = 0;
  qint64 total_ = -1;
  std::unique_ptr<AppUpdateDownloadService> service_;
  bool disposed_ = false;
  // Last: pending work ends before the rest of the controller goes.
  base::AsyncScope scope_;
};

// Keeps the controller of a non-mandatory update alive while its dialog is closed, so the
// download goes on and the badge can show it. Repeats its controller's notifications.
class AppUpdateBackground : public QObject {
  Q_OBJECT
 public:
  using ControllerFactory = std::function<std::unique_ptr<AppUpdateController>(const QString& targetVersion)>;

  explicit AppUpdateBackground(ControllerFactory makeController, int disposeDelayMs = 2000);
  ~AppUpdateBackground() override;

  AppUpdateController* controller() const { return controller_.get(); }
  const std::optional<AppVersionInfo>& info() const { return info_; }
  bool backgrounded() const { return backgrounded_; }
  // Backgrounded, with a controller that is busy, ready or failed.
  bool showBadge() const;

  // The running controller for the same version and build, else a new one in its place.
  AppUpdateController* controllerFor(const AppVersionInfo& info);
  void setBackgrounded(bool value);
  // Forgets the controller (its download stops shortly after) and the record.
  void cancel();
  // Shows the dialog again through `onReopen`.
  void reopen();
  void setOnReopen(std::function<void()> fn) { onReopen_ = std::move(fn); }

 Q_SIGNALS:
  void changed();

 private:
  void discard();

  ControllerFactory makeController_;
  int disposeDelayMs_;
  std::unique_ptr<AppUpdateController> controller_;
  std::vector<std::unique_ptr<AppUpdateController>> retiring_;
  std::optional<AppVersionInfo> info_;
  bool backgrounded_ = false;
  std::function<void()> onReopen_;
};

}  // namespace hz::update
