#pragma once

#include "engine/engine_fwd.h"

namespace hz::quiz {

// Registers the quiz pages of a window (the player with its exam mode, the note's question
// sheet, the hub and search, the mind-map quiz history, the mock exam, the mistake book and
// the question generation) and the window's `QuizPages`. Needs the question bank registered
// first.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::quiz
