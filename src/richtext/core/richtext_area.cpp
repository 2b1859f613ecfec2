#include "richtext/core/richtext_area.h"

#include "engine/engine.h"
#include "richtext/core/formula_renderer.h"

namespace hz::richtext {

void registerCore(engine::Engine& engine) {
  // MathJax (a JavaScript engine with the whole library, tens of megabytes) loads with the
  // first formula shown, not with the window: most sessions never show one.
  engine.services().provide<FormulaRenderer>([](engine::Engine&) { return std::make_unique<FormulaRenderer>(); });
}

}  // namespace hz::richtext
