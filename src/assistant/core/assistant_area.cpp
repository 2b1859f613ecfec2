#include "assistant/core/assistant_area.h"

#include "assistant/core/assistant_chat_wiring.h"
#include "engine/engine.h"

namespace hz::assistant {

void registerCore(engine::Engine& engine) {
  registerChat(engine);
}

}  // namespace hz::assistant
