#pragma once

namespace hz::engine { class Engine; }

namespace hz::richtext {

// Provides the window's FormulaRenderer (one per engine); it loads MathJax with the window's
// first formula.
void registerCore(engine::Engine& engine);

}  // namespace hz::richtext
