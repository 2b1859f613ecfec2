/*
 * Registers the factories of the shell's services with the engine and ties loading the editor
 * preferences to a startup step. The preferences service borrows the engine's preference store, so
 * it must not outlive the engine.
 */
#include "shell/core/shell_area.h"

#include "engine/engine.h"
#include "shell/core/editor_preferences_service.h"
#include "shell/core/multi_window_service.h"
#include "seams/core/first_frame_hooks.h"
#include "seams/core/home_frame.h"
#include "seams/core/mind_map_window_seam.h"

namespace hz::shell {

void registerCore(engine::Engine& engine) {
  auto& services = engine.services();
  services.provide<MultiWindowService>([](engine::Engine& e) { return std::make_unique<MultiWindowService>(e); });
  // Lets code that knows only the seam reach the window service registered above.
  services.provideAs<seams::MindMapWindowSeam, MultiWindowService>();
  services.provide<seams::HomeFrameRef>([](engine::Engine&) { return std::make_unique<seams::HomeFrameRef>(); });
  services.provide<seams::FirstFrameHooks>([](engine::Engine&) { return std::make_unique<seams::FirstFrameHooks>(); });
  // The factory only constructs the service; its fields hold the default of 60 until the startup
  // step below runs init().
  services.provide<EditorPreferencesService>(
      [](engine::Engine& e) { return std::make_unique<EditorPreferencesService>(e.preferences()); });
  // Created at once: its channel handlers must listen before the host's first message.
  engine.get<MultiWindowService>();

  engine.startup().set(engine::StartupStep::EditorPreferencesInit, [](engine::Engine& e) -> base::Task<> {
    e.get<EditorPreferencesService>().init();
    // init() is synchronous; this line makes the lambda a coroutine, which supplies the Task the
    // step returns.
    co_return;
  });
}

}  // namespace hz::shell
