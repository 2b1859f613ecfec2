#include "shell/core/shell_area.h"

#include "engine/engine.h"
#include "shell/core/multi_window_service.h"

namespace hz::shell {

void registerCore(engine::Engine& engine) {
  engine.services().provide<MultiWindowService>(
      [](engine::Engine& e) { return std::make_unique<MultiWindowService>(e); });
  // Created at once: its window-actions handler must listen before the host's first request.
  engine.get<MultiWindowService>();
}

}  // namespace hz::shell
