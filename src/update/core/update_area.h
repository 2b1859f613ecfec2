#pragma once

#include "platform/package_info.h"
#include "update/core/app_update_controller.h"
#include "update/core/update_config.h"

#include <QString>

#include <functional>
#include <optional>

namespace hz::engine { class Engine; }

namespace hz::update {

// What tests swap in; empty members take the standard part.
struct UpdateOverrides {
  std::optional<UpdateConfig> config;            // default: the backend's address for every host
  QString downloadDir;                           // default: the application's app_updates folder
  std::optional<platform::PackageInfo> package;  // default: the running application's
  AppUpdateController::Installer installer;      // default: the install request to this window's host
  std::function<void(AppUpdateDownloadService::Options&)> tuneDownload;
};

// Registers AppUpdateService. Needs the net area registered first.
void registerCore(engine::Engine& engine, UpdateOverrides overrides = {});

}  // namespace hz::update
