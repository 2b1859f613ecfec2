#include "app/composition.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/kit_area.h"
#include "shell/core/shell_area.h"

namespace hz::app {

void composeEngine(engine::Engine& engine, engine::ui::WindowUi& ui) {
  shell::registerCore(engine);
  kit::registerArea(engine, ui);
}

}  // namespace hz::app
