#pragma once

#include "base/task.h"
#include "platform/package_info.h"
#include "update/core/app_update_controller.h"
#include "update/core/app_version_info.h"
#include "update/core/update_config.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace hz::net { class HttpTransport; }
namespace hz::platform { class PreferenceStore; }

namespace hz::update {

// One window's update service: the running package, the published version record, the
// rules of the checks, and the controllers behind the dialog and the badge.
class AppUpdateService {
 public:
  struct Options {
    UpdateConfig config;
    QString downloadDir;                // default: the application's app_updates folder
    platform::PackageInfo package;      // the running application
    int versionTimeoutMs = 4000;
    AppUpdateController::Installer installer;  // the install request
    // Overrides of the download service's limits (tests).
    std::function<void(AppUpdateDownloadService::Options&)> tuneDownload;
    base::Lane* lane = nullptr;  // where downloads are hashed; this thread without
  };

  AppUpdateService(net::HttpTransport& transport, platform::PreferenceStore& prefs, Options options);
  ~AppUpdateService();

  const platform::PackageInfo& getPackageInfo() const { return options_.package; }
  QString getCurrentDisplayVersion() const { return options_.package.version; }
  // Only an installed copy can replace itself; a development build offers the download page.
  bool canInstall() const { return options_.package.installed; }
  QUrl downloadPageUrl() const { return options_.config.downloadPageUrl(); }

  // The version record from the REST host, else from object storage; nothing when neither
  // answered with a JSON object. Never throws.
  base::Task<std::optional<AppVersionInfo>> fetchDesktopRemoteVersion();

  bool hasNewVersion(const AppVersionInfo& info) const;
  bool isForceUpdate(const AppVersionInfo& info) const;
  // The silent check's quiet period after "稍后再说".
  bool isDismissedRecently(const AppVersionInfo& info, qint64 nowMs) const;
  void recordDismissal(const AppVersionInfo& info, qint64 nowMs);

  std::unique_ptr<AppUpdateController> makeController(const QString& targetVersion);
  AppUpdateBackground& background() { return *background_; }

 private:
  base::Task<std::optional<AppVersionInfo>> fetchFrom(QUrl url, QString logPrefix);

  net::HttpTransport& transport_;
  platform::PreferenceStore& prefs_;
  Options options_;
  std::unique_ptr<AppUpdateBackground> background_;
};

}  // namespace hz::update
