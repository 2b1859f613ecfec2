#include "app/composition.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "accounts/core/accounts_area.h"
#include "net/net_area.h"
#include "shell/core/shell_area.h"

namespace hz::app {

void composeEngine(engine::Engine& engine, engine::ui::WindowUi& ui) {
  (void)ui;
  shell::registerCore(engine);
  net::registerCore(engine);
  accounts::registerCore(engine);
}

}  // namespace hz::app
