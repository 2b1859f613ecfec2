#include "shell/core/shell_area.h"

#include "engine/engine.h"
#include "shell/core/app_menu_event_bus.h"
#include "shell/core/multi_window_service.h"
#include "shell/core/shell_seams.h"

namespace hz::shell {

void registerCore(engine::Engine& engine) {
  auto& services = engine.services();
  services.provide<MultiWindowService>([](engine::Engine& e) { return std::make_unique<MultiWindowService>(e); });
  services.provide<AppMenuEventBus>(
      [](engine::Engine& e) { return std::make_unique<AppMenuEventBus>(e.isReadOnlyWindow()); });
  services.provide<HomeFrameRef>([](engine::Engine&) { return std::make_unique<HomeFrameRef>(); });
  // Created at once: its channel handlers must listen before the host's first message.
  engine.get<MultiWindowService>();
}

}  // namespace hz::shell
