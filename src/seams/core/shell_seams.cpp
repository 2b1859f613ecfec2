#include "seams/core/shell_seams.h"

#include "engine/service_registry.h"

namespace hz::seams {

void declareCoreSeams(engine::ServiceRegistry& services) {
  services.declareOptional<NoteStoreSeam>();
  services.declareOptional<NoteFoldersSeam>();
  services.declareOptional<RecentFilesSeam>();
  services.declareOptional<ExtensionSeam>();
  services.declareOptional<QmindTemplateSeam>();
  services.declareOptional<CloudSyncSeam>();
}

}  // namespace hz::seams

#include "moc_shell_seams.cpp"
