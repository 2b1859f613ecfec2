#include "seams/core/shell_seams.h"

#include "engine/service_registry.h"
#include "seams/core/update_seams.h"

namespace hz::seams {

void declareCoreSeams(engine::ServiceRegistry& services) {
  services.declareOptional<NoteStoreSeam>();
  services.declareOptional<NoteFoldersSeam>();
  services.declareOptional<RecentFilesSeam>();
  services.declareOptional<ExtensionSeam>();
  services.declareOptional<QmindTemplateSeam>();
  services.declareOptional<CloudSyncSeam>();
  services.declareOptional<DocumentRecoverySeam>();
  services.declareOptional<MindMapBackupSeam>();
}

}  // namespace hz::seams

#include "moc_shell_seams.cpp"
