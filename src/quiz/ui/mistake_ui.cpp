/*
 * Connects the mistake book and the mock exam to one window. Registration only stores closures: a
 * page factory in the window and two hooks on the shared QuizPages. Services are looked up when a
 * closure runs, and mistakeDepsFor builds a fresh set of dependencies for each book page or count.
 * The closures hold plain pointers to the engine, the window and the pages, so these must outlive
 * every call.
 */
#include "ai/core/ai_gateway.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "quiz/core/mistake_book.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/mistake_book_page.h"
#include "quiz/ui/mock_exam_dialog.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_ui_parts.h"
#include "seams/core/shell_pages.h"
#include "seams/core/study_space_seams.h"
#include "seams/ui/trainer_mistake_seams.h"

#include <QDateTime>
#include <QUuid>

namespace hz::quiz {

namespace {

// What the book reads and opens in this window, taken when a book is made (the player has
// registered by then).
MistakeBookDeps mistakeDepsFor(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages) {
  MistakeBookDeps d;
  engine::Engine* e = &engine;
  d.quizMistakes = [e]() -> base::Task<MistakesBySource> {
    co_return co_await MistakeBookService::quizMistakesBySource(e->get<QuizService>(),
                                                                e->find<seams::StudySpacesSeam>());
  };
  d.trainers = &ui.registries().trainerFolders;
  d.openPlayer = pages.openPlayer;
  d.push = [w = &ui](QWidget* from, QWidget* page) { w->pushNear(from, page); };
  d.toast = [w = &ui](const QString& text, kit::ToastKind kind) { w->showToast(text, kind); };
  d.commands = engine.tryGet<engine::CommandRegistry>();
  return d;
}

}  // namespace

void registerMistakeUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages) {
  engine.services().declareOptional<seams::StudySpacesSeam>();
  QuizPages* p = &pages;
  ui.registerPage(seams::pages::kMistakeBook, [p](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    // The book's loader fetches this service with get, so no page is built while it is absent.
    if (!e.find<QuizService>()) return nullptr;
    return std::make_unique<MistakeBookPage>(mistakeDepsFor(e, w, *p));
  });
  engine::Engine* e = &engine;
  engine::ui::WindowUi* w = &ui;
  pages.countAllMistakes = [e, w, p]() -> base::Task<int> { return countAllMistakes(mistakeDepsFor(*e, *w, *p)); };
  pages.showMockExam = [e, w, p](QWidget* from) {
    MockExamDeps d;
    // Without the parser service `generate` stays empty; the dialog still opens, and its start
    // button then answers with a "not available" toast.
    if (e->services().isProvided<ai::MedicalAiParserService>()) {
      ai::MedicalAiParserService* gateway = &e->get<ai::MedicalAiParserService>();
      d.generate = [gateway](int count, ai::ExamProgress progress, QString system) {
        return gateway->generateMedicalExamPaper(count, std::move(progress), std::move(system));
      };
    }
    d.quizzes = e->find<QuizService>();
    d.openPlayer = p->openPlayer;
    d.toast = [w](const QString& text, kit::ToastKind kind) { w->showToast(text, kind); };
    // The engine owns the generation, not the dialog, so closing the dialog does not cancel a
    // paper in progress.
    d.spawn = [e](base::Task<> work) { e->spawn(std::move(work)); };
    d.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    d.newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    e->spawn(showMockExamDialog(from, std::move(d)));
  };
}

}  // namespace hz::quiz
