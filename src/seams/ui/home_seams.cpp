/*
 * Declares nine widget-facing seam types as optional in the registry passed in. It supplies no
 * implementation and keeps no reference to the registry; providers come from the areas that own
 * the pages and dialogs.
 */
#include "seams/ui/home_seams.h"

#include "engine/service_registry.h"
#include "seams/ui/editor_seams.h"
#include "seams/ui/map_study_seams.h"
#include "seams/ui/question_bank_seams.h"
#include "seams/ui/table_editor_seams.h"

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
