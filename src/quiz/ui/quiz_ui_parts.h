#pragma once

// The registration of each family of quiz pages; `registerUi` calls them in order.
namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine

namespace hz::quiz {

struct QuizPages;

void registerPlayerUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages);
void registerSheetUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages);
void registerHubUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages);
void registerMistakeUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages);
void registerGenerationUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages);

}  // namespace hz::quiz
