/*
 * Assembles a new engine by calling the registration functions of the areas one after another.
 * Shared ground comes first: the seams, the kit services and the network services. For an area
 * that registers both a core and a UI part, the core call comes before the UI call, though other
 * areas may stand between the two. hz_engine_create runs this after providing WindowUi and before
 * starting the engine, so the start-up slots are filled by the time the start-up runs.
 */
#include "app/composition.h"

#include "accounts/core/accounts_area.h"
#include "accounts/ui/accounts_ui.h"
#include "ai/core/ai_area.h"
#include "ai/ui/ai_ui.h"
#include "app/kit_wiring.h"
#include "app/net_wiring.h"
#include "assistant/area/assistant_area.h"
#include "assistant/area_ui/assistant_ui.h"
#include "banks/core/bank_library.h"
#include "banks/ui/banks_ui.h"
#include "document/core/document_area.h"
#include "document/ui/document_ui.h"
#include "docimport/core/docimport_area.h"
#include "docimport/ui/docimport_ui.h"
#include "docimport/core/late_fields_hub.h"
#include "engine/engine.h"
#include "flashcards/core/flashcards_area.h"
#include "flashcards/ui/flashcards_ui.h"
#include "engine/ui/window_ui.h"
#include "extensions/area/extensions_area.h"
#include "extensions/ui/extensions_ui.h"
#include "library/ui/library_ui.h"
#include "media/audio/media_area.h"
#include "richtext/core/richtext_area.h"
#include "richtext/ui/richtext_ui.h"
#include "notes/core/notes_area.h"
#include "notes/ui/notes_ui.h"
#include "notify/core/notify_area.h"
#include "notify/ui/notify_ui.h"
#include "quiz/core/quiz_area.h"
#include "quiz/ui/quiz_ui.h"
#include "review/progress/progress_area.h"
#include "review/progress_ui/progress_ui.h"
#include "review/ui/review_ui.h"
#include "mindmap/area/mindmap_area.h"
#include "pdf/core/pdf_area.h"
#include "pdf/ui/pdf_ui.h"
#include "materials/core/materials_area.h"
#include "materials/ui/materials_ui.h"
#include "library/workspace/workspace_area.h"
#include "library/workspace_ui/workspace_ui.h"
#include "mindmap/area_ui/mindmap_ui.h"
#include "personal/core/personal_area.h"
#include "personal/ui/personal_ui.h"
#include "neurolab/core/neurolab_area.h"
#include "neurolab/ui/neurolab_ui.h"
#include "automation/area/automation_area.h"
#include "automation/ui/automation_ui.h"
#include "automation/canvas/canvas_ui.h"
#include "seams/core/core_seams.h"
#include "seams/ui/ui_seams.h"
#include "shell/ui/shell_registration.h"
#include "trainers/area/trainers_area.h"
#include "trainers/ui/trainers_ui.h"
#include "update/core/update_area.h"
#include "update/ui/app_update_ui.h"

namespace hz::app {

// Control passes straight down with no branches, and the sequence of calls is the only record of
// the order between areas. A new area belongs after those it builds on, with its core call ahead
// of its UI call.
void composeEngine(engine::Engine& engine, engine::ui::WindowUi& ui) {
  // What later areas will provide; until then their features are "not available".
  seams::declareCoreSeams(engine.services());
  seams::declareUiSeams(engine.services());
  // Besides providing services, this creates the ThemeProvider at once and installs the toast
  // presenter, so both exist before the areas below register.
  wireKit(engine, ui);
  // Called without overrides, so the backend configuration comes from the environment and the
  // standard transport and secret store are used. It also creates the link inbox at once, which
  // lets a link arriving early be received.
  wireNet(engine);
  media::registerCore(engine);
  ai::registerCore(engine);
  shell::registerShell(engine, ui);
  notify::registerCore(engine);
  notify::registerUi(engine, ui);
  accounts::registerCore(engine);
  accounts::registerUi(engine, ui);
  // After the shell: the formula renderer's warm-up joins the shell's first-frame hooks.
  richtext::registerCore(engine);
  richtext::registerUi(engine, ui);
  update::registerCore(engine);
  update::registerUi(engine, ui);
  notes::registerCore(engine);
  notes::registerUi(engine, ui);
  // From here seven cores are registered in a row, ahead of the UI parts that follow. Moving one
  // down beside its own UI would also move it behind the other areas registered in between.
  flashcards::registerCore(engine);
  quiz::registerCore(engine);
  automation::registerCore(engine);
  review::registerProgressCore(engine);
  mindmap::registerCore(engine);
  extensions::registerCore(engine);
  trainers::registerCore(engine);
  mindmap::registerUi(engine, ui);
  pdf::registerCore(engine);
  pdf::registerUi(engine, ui);
  materials::registerCore(engine);
  materials::registerUi(engine, ui);
  docimport::registerCore(engine);
  docimport::registerUi(engine, ui);
  // Takes the engine alone, like the core calls, but is registered after both the core and the UI
  // of its area.
  docimport::registerLateFieldsHub(engine);
  assistant::registerCore(engine);
  banks::registerCore(engine);
  // The library area splits its work: the workspace core and UI are registered first, then the
  // library's own UI.
  library::registerWorkspaceCore(engine);
  library::registerWorkspaceUi(engine, ui);
  library::registerUi(engine, ui);
  flashcards::registerUi(engine, ui);
  document::registerCore(engine);
  document::registerUi(engine, ui);
  quiz::registerUi(engine, ui);
  banks::registerUi(engine, ui);
  review::registerUi(engine, ui);
  review::registerProgressUi(engine, ui);
  trainers::registerUi(engine, ui);
  extensions::registerUi(engine, ui);
  // Automation has two UI registrations, its general one and the canvas; both follow the
  // automation core registered further up.
  automation::ui::registerUi(engine, ui);
  automation::canvas::registerUi(engine, ui);
  assistant::registerUi(engine, ui);
  // Adds the assistant's settings pages. The matching core was registered near the top, long
  // before this call.
  ai::registerUi(engine, ui);
  personal::registerCore(engine);
  personal::registerUi(engine, ui);
  neurolab::registerCore(engine);
  neurolab::registerUi(engine, ui);
}

}  // namespace hz::app
