#pragma once

namespace hz::engine { class Engine; }

namespace hz::richtext {

// Provides the window's FormulaRenderer (one per engine). A main window warms it up once its
// home frame has shown the first frame; other windows load MathJax with their first formula.
void registerCore(engine::Engine& engine);

}  // namespace hz::richtext
