#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_ui_parts.h"

namespace hz::quiz {

void registerGenerationUi(engine::Engine&, engine::ui::WindowUi&, QuizPages&) {}

}  // namespace hz::quiz
