#include "richtext/core/richtext_area.h"

#include "engine/engine.h"
#include "richtext/core/formula_renderer.h"
#include "seams/core/first_frame_hooks.h"

namespace hz::richtext {

void registerCore(engine::Engine& engine) {
  engine.services().provide<FormulaRenderer>([](engine::Engine&) { return std::make_unique<FormulaRenderer>(); });
  // Loading MathJax takes about a third of a second: never before the first frame.
  if (auto* hooks = engine.find<seams::FirstFrameHooks>()) {
    engine::Engine* e = &engine;
    hooks->add([e] { e->get<FormulaRenderer>().warmUp(); });
  }
}

}  // namespace hz::richtext
