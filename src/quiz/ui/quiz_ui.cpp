#include "quiz/ui/quiz_ui.h"

#include "engine/engine.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_ui_parts.h"
#include "seams/ui/question_bank_seams.h"

#include <memory>

namespace hz::quiz {

namespace {

// The question bank's entries of the 复习 tab, over the window's quiz pages.
class QuestionBankEntry : public seams::QuestionBankEntrySeam {
 public:
  QuestionBankEntry(QuizPages& pages, QuizService* bank) : pages_(pages), bank_(bank) {}

  base::Task<int> countAllMistakes() override {
    if (pages_.countAllMistakes) co_return co_await pages_.countAllMistakes();
    co_return bank_ ? bank_->db().countWrongQuestions() : 0;
  }
  base::Task<int> countFavorites() override { co_return bank_ ? bank_->db().countFavoritedQuestions() : 0; }
  base::Task<QWidget*> playFavorites(QWidget* from, QString title) override {
    if (!bank_ || !pages_.openPlayer) co_return nullptr;
    std::vector<QuizQuestion> favorites = bank_->db().getFavoritedQuestions();
    if (favorites.empty()) co_return nullptr;
    QuizPlayerArgs args;
    args.questions = std::move(favorites);
    args.title = std::move(title);
    co_return pages_.openPlayer(from, std::move(args));
  }
  void showMockExam(QWidget* from) override {
    if (pages_.showMockExam) pages_.showMockExam(from);
  }
  void watchCounts(QObject* context, std::function<void()> changed) override {
    if (!bank_ || !context) return;
    QObject::connect(bank_, &QuizService::syncRevisionChanged, context, [changed = std::move(changed)] { changed(); });
  }

 private:
  QuizPages& pages_;
  QuizService* bank_;
};

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  engine.services().provide<QuizPages>([](engine::Engine&) { return std::make_unique<QuizPages>(); });
  QuizPages& pages = engine.get<QuizPages>();
  registerPlayerUi(engine, ui, pages);
  registerSheetUi(engine, ui, pages);
  registerHubUi(engine, ui, pages);
  registerMistakeUi(engine, ui, pages);
  registerGenerationUi(engine, ui, pages);
  engine.services().provide<QuestionBankEntry>([](engine::Engine& e) {
    return std::make_unique<QuestionBankEntry>(e.get<QuizPages>(), e.find<QuizService>());
  });
  engine.services().provideAs<seams::QuestionBankEntrySeam, QuestionBankEntry>();
}

}  // namespace hz::quiz
