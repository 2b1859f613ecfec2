/*
 * Adds the network and sync page to the general settings category. The factory builds a new page
 * for each call, hands its ownership to the caller and ignores the JSON argument.
 */
#include "notes/ui/notes_ui.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "notes/ui/network_sync_page.h"
#include "seams/core/shell_pages.h"

namespace hz::notes {

void registerUi(engine::Engine&, engine::ui::WindowUi& ui) {
  ui.registerSettingsPage({seams::pages::kNetworkSync, engine::ui::settings_categories::kGeneral, QStringLiteral("网络与同步"), 5},
                          [](engine::Engine& e, engine::ui::WindowUi& u, const base::Json&) -> std::unique_ptr<QWidget> {
                            return std::make_unique<NetworkSyncPage>(e, u);
                          });
}

}  // namespace hz::notes
