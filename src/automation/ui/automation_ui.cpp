/*
 * Connects the automation pages to the window and the engine's services. registerUi sets up the
 * window object, the hook that starts an automation from the extension centre and the run history
 * page. Both the hook and the history page end up in openRunDetail, whose resume button leads back
 * to the study sessions. Those sessions are built on first use, and depsFor gives them callbacks
 * that open the card review and the question player. The callbacks hold plain pointers to the
 * engine and the window, so both must outlive the sessions.
 */
#include "automation/ui/automation_ui.h"

#include "engine/command_registry.h"
#include "extensions/ui/automation_run_hook.h"

#include <QPointer>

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
#include "seams/core/shell_pages.h"

namespace hz::automation::ui {

AutomationWindow::AutomationWindow(engine::Engine& engine, engine::ui::WindowUi& ui) : engine_(engine), ui_(ui) {}

// Builds the sessions on first use and again once the area hands out a different WorkflowEngine. A
// rebuild destroys the previous object, so callers should ask again each time instead of keeping
// the reference.
StudySessions& AutomationWindow::sessions() {
  AutomationArea& area = engine_.get<AutomationArea>();
  // A new account brings a new engine: its sessions start afresh.
  if (!sessions_ || engineUsed_ != &area.engine()) {
    engineUsed_ = &area.engine();
    sessions_ = std::make_unique<StudySessions>(depsFor());
  }
  return *sessions_;
}

base::Task<std::optional<ActionResult>> AutomationWindow::run(QWidget* from, extensions::ExtensionItem item,
                                                              WorkflowStudySessionPage::Callbacks callbacks) {
  auto running = sessions().run(from, std::move(item), std::move(callbacks));
  std::optional<ActionResult> result = co_await std::move(running);
  co_return result;
}

// The run store is looked up now, but the sessions only when the button is pressed, so continuing
// uses the sessions current at that moment. The task lives in scope_ because the button has nobody
// to await it.
void AutomationWindow::openRunDetail(QWidget* from, RecordPtr record) {
  AutomationRunDetailPage::Deps d;
  d.runs = &engine_.get<AutomationArea>().runs();
  d.resume = [this](QWidget* at, RecordPtr r) { scope_.spawn(sessions().resume(at, std::move(r))); };
  ui_.pushNear(from, new AutomationRunDetailPage(std::move(record), std::move(d)));
}

// showDialog stays unset here; showCustomBlockEditorDialog fills in its own when it is empty.
CustomBlockEditor::Deps AutomationWindow::editorDeps() {
  AutomationArea& area = engine_.get<AutomationArea>();
  CustomBlockEditor::Deps d;
  d.engine = &area.engine();
  d.store = &area.customBlocks();
  d.nowMillis = [] { return QDateTime::currentMSecsSinceEpoch(); };
  engine::ui::WindowUi* w = &ui_;
  d.toast = [w](const QString& text, kit::ToastKind kind) { w->showToast(text, kind); };
  return d;
}

// The lambdas copy the pointers `w` and `e`, not references to locals, because they are called
// long after this function has returned.
StudyPageDeps AutomationWindow::depsFor() {
  AutomationArea& area = engine_.get<AutomationArea>();
  StudyPageDeps d;
  d.engine = &area.engine();
  d.commands = engine_.find<engine::CommandRegistry>();
  d.runs = &area.runs();
  engine::ui::WindowUi* w = &ui_;
  engine::Engine* e = &engine_;
  d.push = [w](QWidget* from, QWidget* page) { w->pushNear(from, page); };
  // Returns the pushed review page, or null when no flashcard service is provided. With three
  // cards of which one cannot be read, the review opens with the other two.
  d.openCards = [e, w](QWidget* from, std::vector<Json> cards, ItemSaved saved, BusyChanged busy) -> QWidget* {
    auto* store = e->find<flashcards::FlashcardService>();
    if (!store) return nullptr;
    flashcards::ReviewRequest request;
    std::vector<review::RecallItem> items;
    for (const Json& c : cards) {
      try {
        items.push_back(review::RecallItem::fromJson(c));
      } catch (const std::exception&) {
        // A card that no longer reads is left out; the task stays unfinished.
      }
    }
    request.cards = std::move(items);
    request.onSaved = std::move(saved);
    request.onBusyChanged = std::move(busy);
    flashcards::ReviewPage::Deps deps;
    deps.cards = store;
    deps.commands = &e->get<engine::CommandRegistry>();
    deps.toast = [w](const QString& text, kit::ToastKind kind) { w->showToast(text, kind); };
    auto* page = new flashcards::ReviewPage(std::move(request), std::move(deps));
    // The page is both sender and context, so the connection ends with it.
    QObject::connect(page, &flashcards::ReviewPage::closeRequested, page, [page] { engine::ui::Navigator::popIfTop(page); });
    w->pushNear(from, page);
    return page;
  };
  d.openQuiz = [e](QWidget* from, std::vector<Json> questions, QString title, ItemSaved saved, BusyChanged busy) -> QWidget* {
    auto* pages = e->find<quiz::QuizPages>();
    // The player can be absent in two ways, no quiz pages at all or pages without an openPlayer
    // function; both give null.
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

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  auto& services = engine.services();
  // depsFor looks both services up with find and copes without them, so they are declared
  // optional, but only where nobody has provided them yet.
  if (!services.isProvided<quiz::QuizPages>()) services.declareOptional<quiz::QuizPages>();
  if (!services.isProvided<flashcards::FlashcardService>()) services.declareOptional<flashcards::FlashcardService>();
  engine::ui::WindowUi* window = &ui;
  services.provide<AutomationWindow>([window](engine::Engine& e) { return std::make_unique<AutomationWindow>(e, *window); });
  // The extension centre's "开始学习流程": the study session, then the run's detail.
  services.provide<extensions::AutomationRunHook>([](engine::Engine& e) {
    auto hook = std::make_unique<extensions::AutomationRunHook>();
    engine::Engine* owner = &e;
    hook->run = [owner](QWidget* from, extensions::ExtensionItem item) -> base::Task<std::optional<QString>> {
      // The page the run started from may be closed while the study session is open; the QPointer
      // then turns null and no detail is pushed over it.
      QPointer<QWidget> guard(from);
      AutomationWindow& automations = owner->get<AutomationWindow>();
      auto running = automations.run(from, std::move(item));
      const std::optional<ActionResult> result = co_await running;
      if (!result) co_return std::nullopt;  // already running, or left without a result
      // Data that is an object is the run's record. The detail page then shows the outcome, so no
      // text goes back to the caller; without a record the caller gets the message.
      if (result->data.is_object()) {
        auto record = std::make_shared<WorkflowExecutionRecord>(WorkflowExecutionRecord::fromJson(result->data));
        if (guard) automations.openRunDetail(guard, std::move(record));
        co_return std::nullopt;
      }
      co_return result->message;
    };
    return hook;
  });
  ui.registerPage(seams::pages::kAutomationRunHistory, [](engine::Engine& e, engine::ui::WindowUi&, const base::Json&) -> std::unique_ptr<QWidget> {
    AutomationArea& area = e.get<AutomationArea>();
    AutomationWindow* automations = &e.get<AutomationWindow>();
    AutomationRunHistoryPage::Deps d;
    d.runs = &area.runs();
    d.prefs = &e.preferences();
    // The clock comes from the area, captured by reference, so the area has to outlive the page.
    d.now = [&area] { return area.now(); };
    d.openDetail = [automations](QWidget* from, RecordPtr record) { automations->openRunDetail(from, std::move(record)); };
    return std::make_unique<AutomationRunHistoryPage>(std::move(d));
  });
}

}  // namespace hz::automation::ui
