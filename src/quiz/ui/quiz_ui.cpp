#include "quiz/ui/quiz_ui.h"

#include "engine/engine.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_ui_parts.h"

#include <memory>

namespace hz::quiz {

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  engine.services().provide<QuizPages>([](engine::Engine&) { return std::make_unique<QuizPages>(); });
  QuizPages& pages = engine.get<QuizPages>();
  registerPlayerUi(engine, ui, pages);
  registerSheetUi(engine, ui, pages);
  registerHubUi(engine, ui, pages);
  registerMistakeUi(engine, ui, pages);
  registerGenerationUi(engine, ui, pages);
}

}  // namespace hz::quiz
