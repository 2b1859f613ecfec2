#include "review/ui/review_ui.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_pages.h"
#include "review/ui/review_tab_page.h"

#include <QPointer>

#include <memory>

namespace hz::review {

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  (void)engine;
  ui.registerPage(engine::ui::pages::kReviewTab, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> QWidget* {
    auto* bank = e.find<quiz::QuizService>();
    auto* quizPages = e.find<quiz::QuizPages>();
    auto holder = std::make_shared<QPointer<QWidget>>();
    ReviewTabPage::Deps d;
    if (quizPages) {
      d.countMistakes = [quizPages]() -> base::Task<int> {
        if (!quizPages->countAllMistakes) co_return 0;
        co_return co_await quizPages->countAllMistakes();
      };
      d.playQuestions = [quizPages, holder](std::vector<quiz::QuizQuestion> questions, QString title) -> QWidget* {
        if (!quizPages->openPlayer) return nullptr;
        quiz::QuizPlayerArgs args;
        args.questions = std::move(questions);
        args.title = std::move(title);
        return quizPages->openPlayer(holder->data(), std::move(args));
      };
      if (quizPages->showMockExam) d.showMockExam = [quizPages, holder] { quizPages->showMockExam(holder->data()); };
    }
    if (bank) {
      d.favorites = [bank]() -> base::Task<std::vector<quiz::QuizQuestion>> { co_return bank->db().getFavoritedQuestions(); };
    }
    d.createPage = [ui = &w](const QString& name, const base::Json& args) { return ui->createPage(name, args); };
    d.push = [ui = &w, holder](QWidget* page) { ui->pushNear(holder->data(), page); };
    d.info = [ui = &w](const QString& text) { ui->showToast(text); };
    auto* page = new ReviewTabPage(std::move(d));
    *holder = page;
    return page;
  });
}

}  // namespace hz::review
