/*
 * Marks seam types as optional in the registry it is given, and neither creates nor provides a
 * service. The instances come from each area's own registration function, so a caller has to
 * handle an empty lookup.
 */
#include "seams/core/shell_seams.h"

#include "engine/service_registry.h"
#include "seams/core/edit_lease_seam.h"
#include "seams/core/first_frame_hooks.h"
#include "seams/core/table_seams.h"
#include "seams/core/update_seams.h"
#include "seams/core/study_seams.h"

namespace hz::seams {

void declareCoreSeams(engine::ServiceRegistry& services) {
  services.declareOptional<NoteStoreSeam>();
  services.declareOptional<NoteFoldersSeam>();
  services.declareOptional<RecentFilesSeam>();
  services.declareOptional<ExtensionSeam>();
  services.declareOptional<KnowledgeAbsorberSeam>();
  services.declareOptional<QmindTemplateSeam>();
  services.declareOptional<MindMapWindowSeam>();
  services.declareOptional<CloudSyncSeam>();
  // A concrete class rather than an interface, yet it is only declared here: the shell still has
  // to provide the list before an area can add a hook.
  services.declareOptional<FirstFrameHooks>();
  services.declareOptional<HandwrittenNotesSeam>();
  services.declareOptional<FeaturedNotesUpdateSeam>();
  services.declareOptional<TableVectorSeam>();
  services.declareOptional<DocumentRecoverySeam>();
  services.declareOptional<FlashcardStoreSeam>();
  services.declareOptional<QuizStoreSeam>();
  services.declareOptional<StudyArchiveSeam>();
  services.declareOptional<MindMapHistorySeam>();
  services.declareOptional<MindMapBackupSeam>();
  // Consent is looked up like the other seams, so an absent service is a different case from a
  // false answer.
  services.declareOptional<AiConsentSeam>();
  services.declareOptional<EditLeaseSeam>();
}

}  // namespace hz::seams

#include "moc_shell_seams.cpp"
