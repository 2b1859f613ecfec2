/*
 * Declares the optional widget seams in a registry and builds the callback with which pages open
 * the issue report. The callback looks for the report's provider when it runs and falls back to a
 * toast in the window.
 */
#include "seams/ui/ui_seams.h"

#include "engine/engine.h"
#include "engine/service_registry.h"
#include "engine/ui/window_ui.h"
#include "seams/core/not_available.h"
#include "seams/ui/app_ready_seam.h"
#include "seams/ui/content_issue_report_seam.h"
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

IssueReportOpener issueReportOpener(engine::Engine& engine, engine::ui::WindowUi& ui, const QString& entry) {
  // The returned function may outlive this call, so it holds plain pointers and its own copy of
  // `entry`. It owns neither object: engine and window must outlive every copy of it.
  engine::Engine* e = &engine;
  engine::ui::WindowUi* w = &ui;
  return [e, w, entry](QWidget* from, const QString& module, const QString& item) {
    // Asked on each call, so a provider registered after the opener was made is still found.
    if (e->services().isProvided<ContentIssueReportSeam>())
      e->get<ContentIssueReportSeam>().open(from, module, item);
    else
      w->showToast(notAvailableYet(entry));
  };
}

}  // namespace hz::seams
