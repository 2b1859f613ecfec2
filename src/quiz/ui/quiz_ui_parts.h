#pragma once

#include "engine/engine_fwd.h"

// The registration of each family of quiz pages; `registerUi` calls them in order.

namespace hz::quiz {

struct QuizPages;

void registerPlayerUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages);
void registerSheetUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages);
void registerHubUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages);
void registerMistakeUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages);
void registerGenerationUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages);

}  // namespace hz::quiz
