/*
 * Registers a factory that builds the learner service from the engine's preferences and a folder
 * under its data directory, named by the plugin id.
 */
#include "neurolab/core/neurolab_area.h"

#include "engine/engine.h"
#include "neurolab/core/neurolab_service.h"
#include "platform/app_paths.h"

#include <QDir>

namespace hz::neurolab {

void registerCore(engine::Engine& engine) {
  engine.services().provide<NeuroLabService>([](engine::Engine& e) {
    const QString dir = QDir(e.folders().dataDir()).filePath(QStringLiteral("extensions/") + kPluginId);
    return std::make_unique<NeuroLabService>(e.preferences(), dir);
  });
}

}  // namespace hz::neurolab
