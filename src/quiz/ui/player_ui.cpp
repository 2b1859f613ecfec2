/*
 * Installs the function that opens the quiz player page beside a given widget. The services are
 * looked up on each call rather than here, so a missing quiz service gives a toast and a null
 * result. The engine, window and pages are held as bare pointers and must outlive the stored
 * function.
 */
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "notes/core/storage_service.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_player_page.h"
#include "quiz/ui/quiz_ui_parts.h"
#include "seams/core/not_available.h"

namespace hz::quiz {

void registerPlayerUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages) {
  engine::Engine* e = &engine;
  engine::ui::WindowUi* w = &ui;
  QuizPages* p = &pages;
  pages.openPlayer = [e, w, p](QWidget* from, QuizPlayerArgs args) -> QWidget* {
    auto* quizzes = e->find<QuizService>();
    if (!quizzes) {
      w->showToast(seams::notAvailableYet(QStringLiteral("题目练习")));
      return nullptr;
    }
    QuizPlayerPage::Deps d;
    d.quizzes = quizzes;
    d.notes = e->find<notes::StorageService>();
    d.commands = e->find<engine::CommandRegistry>();
    d.toast = [w](const QString& text, kit::ToastKind kind) { w->showToast(text, kind); };
    // The factory is read when the player asks for it, so it may be set after this registration.
    d.makeAiHelp = [p](QWidget* page) -> QuizAiHelp* { return p->makeAiHelp ? p->makeAiHelp(page) : nullptr; };
    auto* page = new QuizPlayerPage(std::move(args), std::move(d));
    w->pushNear(from, page);
    return page;
  };
}

}  // namespace hz::quiz
