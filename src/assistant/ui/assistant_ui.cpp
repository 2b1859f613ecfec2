#include "assistant/ui/assistant_ui.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"

namespace hz::assistant {

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  (void)engine;
  (void)ui;
}

}  // namespace hz::assistant
