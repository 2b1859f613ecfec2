#include "automation/ui/automation_ui.h"

#include "automation/area/automation_area.h"
#include "automation/core/workflow_run_store.h"
#include "automation/ui/automation_run_pages.h"
#include "automation/ui/study_session_pages.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/ui/review_page.h"
#include "quiz/ui/quiz_pages.h"
#include "seams/core/shell_seams.h"

namespace hz::automation::ui {

namespace {

// The window's study sessions, made with the services of the account signed in when a
// session starts.
class WindowSessions {
 public:
  WindowSessions(engine::Engine& engine, engine::ui::WindowUi& ui) : engine_(engine), ui_(ui) {}

  StudySessions& sessions() {
    AutomationArea& area = engine_.get<AutomationArea>();
    if (!sessions_ || engine_ptr_ != &area.engine()) {
      engine_ptr_ = &area.engine();
      sessions_ = std::make_unique<StudySessions>(depsFor(area));
    }
    return *sessions_;
  }
  base::AsyncScope& scope() { return scope_; }

 private:
  StudyPageDeps depsFor(AutomationArea& area) {
    StudyPageDeps d;
    d.engine = &area.engine();
    d.runs = &area.runs();
    engine::ui::WindowUi* w = &ui_;
    engine::Engine* e = &engine_;
    d.push = [w](QWidget* from, QWidget* page) { w->pushNear(from, page); };
    d.openCards = [e, w](QWidget* from, std::vector<Json> cards, ItemSaved saved, BusyChanged busy) -> QWidget* {
      auto* store = e->find<flashcards::FlashcardService>();
      if (!store) return nullptr;
      flashcards::ReviewRequest request;
      std::vector<review::RecallItem> items;
      for (const Json& c : cards) items.push_back(review::RecallItem::fromJson(c));
      request.cards = std::move(items);
      request.onSaved = std::move(saved);
      request.onBusyChanged = std::move(busy);
      flashcards::ReviewPage::Deps deps;
      deps.cards = store;
      deps.commands = &e->get<engine::CommandRegistry>();
      deps.toast = [w](const QString& text, kit::ToastKind kind) { w->showToast(text, kind); };
      auto* page = new flashcards::ReviewPage(std::move(request), std::move(deps));
      QObject::connect(page, &flashcards::ReviewPage::closeRequested, page, [page] { engine::ui::Navigator::popIfTop(page); });
      w->pushNear(from, page);
      return page;
    };
    d.openQuiz = [e](QWidget* from, std::vector<Json> questions, QString title, ItemSaved saved, BusyChanged busy) -> QWidget* {
      auto* pages = e->find<quiz::QuizPages>();
      if (!pages || !pages->openPlayer) return nullptr;
      quiz::QuizPlayerArgs args;
      for (const Json& q : questions) args.questions.push_back(quiz::QuizQuestion::fromMap(q));
      args.title = std::move(title);
      args.workflowMode = true;
      args.onSaved = std::move(saved);
      args.onBusyChanged = std::move(busy);
      return pages->openPlayer(from, std::move(args));
    };
    return d;
  }

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  WorkflowEngine* engine_ptr_ = nullptr;
  std::unique_ptr<StudySessions> sessions_;
  base::AsyncScope scope_;
};

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  auto& services = engine.services();
  if (!services.isProvided<quiz::QuizPages>()) services.declareOptional<quiz::QuizPages>();
  if (!services.isProvided<flashcards::FlashcardService>()) services.declareOptional<flashcards::FlashcardService>();
  engine::ui::WindowUi* window = &ui;
  services.provide<WindowSessions>([window](engine::Engine& e) { return std::make_unique<WindowSessions>(e, *window); });
  ui.registerPage(seams::pages::kAutomationRunHistory, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> QWidget* {
    AutomationArea& area = e.get<AutomationArea>();
    WindowSessions* sessions = &e.get<WindowSessions>();
    engine::ui::WindowUi* win = &w;
    AutomationRunHistoryPage::Deps d;
    d.runs = &area.runs();
    d.prefs = &e.preferences();
    d.now = [] { return QDateTime::currentDateTime(); };
    WorkflowRunStore* runs = d.runs;
    d.openDetail = [win, sessions, runs](QWidget* from, RecordPtr record) {
      AutomationRunDetailPage::Deps dd;
      dd.runs = runs;
      dd.resume = [sessions](QWidget* at, RecordPtr r) {
        StudySessions& s = sessions->sessions();
        sessions->scope().spawn(s.resume(at, std::move(r)));
      };
      win->pushNear(from, new AutomationRunDetailPage(std::move(record), std::move(dd)));
    };
    return new AutomationRunHistoryPage(std::move(d));
  });
}

}  // namespace hz::automation::ui
