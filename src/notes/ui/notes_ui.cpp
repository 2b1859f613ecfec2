#include "notes/ui/notes_ui.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "notes/ui/network_sync_page.h"
#include "seams/core/shell_seams.h"

namespace hz::notes {

void registerUi(engine::Engine&, engine::ui::WindowUi& ui) {
  ui.registerPage(seams::pages::kNetworkSync, [](engine::Engine& e, engine::ui::WindowUi& u, const base::Json&) -> QWidget* {
    return new NetworkSyncPage(e, u);
  });
}

}  // namespace hz::notes
