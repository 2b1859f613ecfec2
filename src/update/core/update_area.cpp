/*
 * Registers the update service through a factory that fills each option from the overrides or,
 * where one is empty, from the engine and the running application.
 */
#include "update/core/update_area.h"

#include "base/lanes.h"
#include "engine/engine.h"
#include "net/backend_client.h"
#include "platform/app_paths.h"
#include "update/core/app_update_installer.h"
#include "update/core/app_update_service.h"

namespace hz::update {

void registerCore(engine::Engine& engine, UpdateOverrides overrides) {
  // The factory keeps its own copy of the overrides, so it does not depend on the parameter's
  // lifetime.
  engine.services().provide<AppUpdateService>([overrides](engine::Engine& e) {
    AppUpdateService::Options o;
    o.config = overrides.config ? *overrides.config : UpdateConfig::fromBackend(e.get<net::BackendClient>().config());
    o.downloadDir = overrides.downloadDir.isEmpty() ? e.folders().updatesDir() : overrides.downloadDir;
    o.package = overrides.package ? *overrides.package : platform::PackageInfo::current();
    // The installer callback holds this pointer, so the engine must outlive the controllers that
    // carry it.
    engine::Engine* self = &e;
    o.installer = overrides.installer ? overrides.installer
                                      : AppUpdateController::Installer([self](DownloadedAppUpdate u) {
                                          return installAppUpdate(*self, std::move(u));
                                        });
    o.tuneDownload = overrides.tuneDownload;
    // Set without an override of its own, yet tuneDownload can still change it, as it runs on the
    // finished download options.
    o.lane = &e.executor().io();
    return std::make_unique<AppUpdateService>(e.get<net::HttpTransport>(), e.preferences(), std::move(o));
  });
}

}  // namespace hz::update
