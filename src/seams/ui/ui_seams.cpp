#include "seams/ui/ui_seams.h"

#include "engine/service_registry.h"
#include "seams/ui/app_ready_seam.h"
#include "seams/ui/document_editor_seam.h"
#include "seams/ui/flashcard_preview_seam.h"
#include "seams/ui/map_study_seams.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "seams/ui/phone_binding_seam.h"
#include "seams/ui/question_bank_seams.h"
#include "seams/ui/table_editor_seam.h"
#include "seams/ui/update_check_seam.h"

namespace hz::seams {

void declareUiSeams(engine::ServiceRegistry& services) {
  services.declareOptional<PhoneBindingSeam>();
  services.declareOptional<MindMapEditorSeam>();
  services.declareOptional<DocumentEditorSeam>();
  services.declareOptional<AppReadySeam>();
  services.declareOptional<FlashcardPreviewSeam>();
  services.declareOptional<TableEditorSeam>();
  services.declareOptional<UpdateCheckSeam>();
  services.declareOptional<MapStudySeam>();
  services.declareOptional<QuestionBankEntrySeam>();
}

}  // namespace hz::seams
