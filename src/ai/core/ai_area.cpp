#include "ai/core/ai_area.h"

#include "ai/core/specialties.h"
#include "engine/engine.h"

namespace hz::ai {

void registerCore(engine::Engine& engine) {
  engine.services().provide<SpecialtyClassifierSeam>(
      [](engine::Engine&) { return std::make_unique<SpecialtyClassifierSeam>(); });
}

}  // namespace hz::ai
