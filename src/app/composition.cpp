#include "app/composition.h"

#include "accounts/core/accounts_area.h"
#include "accounts/ui/accounts_ui.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/kit_area.h"
#include "net/net_area.h"
#include "shell/ui/shell_registration.h"

namespace hz::app {

void composeEngine(engine::Engine& engine, engine::ui::WindowUi& ui) {
  kit::registerArea(engine, ui);
  net::registerCore(engine);
  shell::registerShell(engine, ui);
  accounts::registerCore(engine);
  accounts::registerUi(engine, ui);
}

}  // namespace hz::app
