/*
 * Declares the core seam interfaces to the service registry as optional, keyed by their C++ type.
 * It creates and provides no implementation itself; the areas do that later, and callers handle an
 * empty lookup until then. The moc sources included at the end compile the meta-object code, such
 * as the signals of CloudSyncSeam.
 */
#include "seams/core/core_seams.h"

#include "engine/service_registry.h"
#include "seams/core/ai_consent_seam.h"
#include "seams/core/cloud_sync_seam.h"
#include "seams/core/document_recovery_seam.h"
#include "seams/core/edit_lease_seam.h"
#include "seams/core/extension_seam.h"
#include "seams/core/featured_notes_update_seam.h"
#include "seams/core/first_frame_hooks.h"
#include "seams/core/flashcard_store_seam.h"
#include "seams/core/handwritten_notes_seam.h"
#include "seams/core/knowledge_absorber_seam.h"
#include "seams/core/mind_map_backup_seam.h"
#include "seams/core/mind_map_history_seam.h"
#include "seams/core/mind_map_window_seam.h"
#include "seams/core/note_folders_seam.h"
#include "seams/core/note_store_seam.h"
#include "seams/core/qmind_template_seam.h"
#include "seams/core/quiz_store_seam.h"
#include "seams/core/recent_files_seam.h"
#include "seams/core/study_archive_seam.h"
#include "seams/core/table_seams.h"

namespace hz::seams {

// Looking one of these up answers nothing until its area provides it, instead of being
// reported as a wiring mistake.
void declareCoreSeams(engine::ServiceRegistry& services) {
  // Has to run before the first lookup of a seam that is still unprovided, since the declaration
  // is what makes an empty answer acceptable. Each call names only a type, so the calls do not
  // build on one another's order.
  services.declareOptional<NoteStoreSeam>();
  services.declareOptional<NoteFoldersSeam>();
  services.declareOptional<RecentFilesSeam>();
  services.declareOptional<ExtensionSeam>();
  services.declareOptional<KnowledgeAbsorberSeam>();
  services.declareOptional<QmindTemplateSeam>();
  services.declareOptional<MindMapWindowSeam>();
  services.declareOptional<CloudSyncSeam>();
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
  services.declareOptional<AiConsentSeam>();
  // A further optional seam needs its header included above and its own line here.
  services.declareOptional<EditLeaseSeam>();
}

}  // namespace hz::seams

#include "moc_cloud_sync_seam.cpp"
#include "moc_knowledge_absorber_seam.cpp"
