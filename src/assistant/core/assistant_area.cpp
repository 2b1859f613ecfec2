#include "assistant/core/assistant_area.h"

#include "engine/engine.h"

namespace hz::assistant {

void registerCore(engine::Engine& engine) {
  (void)engine;
}

}  // namespace hz::assistant
