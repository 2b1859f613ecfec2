/*
 * Builds the studio pane and runs what its buttons start: making a quiz or flashcards from the
 * ticked sources, and opening stored results. The pane's callbacks share one StudioFlows. Starting
 * a set spawns runStudioSetFlow on the pane, opening a stored quiz spawns openStudioQuiz, and
 * flashcards open directly. A suspended flow keeps the shared state alive through its shared_ptr,
 * but page and pane are only watched, so the flows check them again after waits before using them.
 */
#include "assistant/area_ui/studio_pane_wiring.h"

#include "accounts/ui/privacy_security_page.h"
#include "ai/core/ai_gateway.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/page_ui/tovik_page.h"
#include "assistant/sources/studio_content.h"
#include "assistant/studio/studio_cards_quiz.h"
#include "assistant/studio_ui/studio_pane.h"
#include "assistant/studio_ui/studio_set_dialog.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "notes/core/storage_service.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/adaptive_quiz_window.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace hz::assistant {

namespace {

// Takes the texts by value because they must survive until the gateway answers. An empty model
// leaves the option unset, and a missing gateway throws to whoever awaits the task.
base::Task<QString> askStudioAi(engine::Engine* e, QString prompt, QString system, QString model) {
  auto* gateway = e->tryGet<ai::MedicalAiParserService>();
  if (!gateway) throw std::runtime_error("AI 服务不可用");
  ai::AiCallOptions o;
  if (!model.isEmpty()) o.model = model;
  co_return co_await gateway->callAi(std::move(prompt), std::move(system), o);
}

// StudioToastKind::none falls through to Normal so that every input has a result; the flow below
// shows no toast for that kind.
kit::ToastKind toastKind(StudioToastKind k) {
  switch (k) {
    case StudioToastKind::success: return kit::ToastKind::Success;
    case StudioToastKind::warning: return kit::ToastKind::Warning;
    case StudioToastKind::error: return kit::ToastKind::Error;
    case StudioToastKind::none: break;
  }
  return kit::ToastKind::Normal;
}

// What the quiz and flashcard flows of one pane share.
struct StudioFlows {
  // The pane's callbacks own this struct while it only watches the pane, so the two form no
  // ownership cycle. The pane is set last, once it has been constructed.
  engine::Engine* engine = nullptr;
  engine::ui::WindowUi* ui = nullptr;
  QPointer<TovikPage> page;
  QPointer<StudioPane> pane;
  std::unique_ptr<StudioCardsQuiz> runner;
};

// The dialog, then the run under the pane's banner, its toast, the reloaded spaces and the
// result opened.
base::Task<> runStudioSetFlow(std::shared_ptr<StudioFlows> f, bool forQuiz) {
  // A second start while a run is going ends here without a message.
  if (!f->page || !f->pane || f->pane->runs().running()) co_return;
  AssistantChat& chat = f->page->chat();
  auto* store = f->engine->tryGet<NotebookStore>();
  // A copy, because the user can switch spaces while the flow waits.
  const std::optional<Notebook> active = chat.activeNotebook();
  // No co_await inside a conditional: GCC 12 destroys its temporaries twice.
  Notebook space;
  // The set is stored in space, which falls back to the default workspace. active stays empty in
  // that case, and the default subject below is chosen from active, not from space.
  if (active) space = *active;
  else space = co_await store->getOrCreateDefaultWorkspaceNotebook();
  // Fetching the default workspace may have waited, and the page can have been closed meanwhile.
  if (!f->page || !f->pane) co_return;
  // Read after that wait, so the ticks count as they stand now. From here on the dialog works with
  // this copy.
  const std::vector<NotebookSourceItem> selected = f->page->chat().selectedSources();
  if (selected.empty()) {
    f->ui->showToast(forQuiz ? QStringLiteral("请先在左下角「学习空间资料」中勾选至少 1 份资料再出题")
                             : QStringLiteral("请先在左下角勾选至少 1 份资料再生成闪卡"),
                     kit::ToastKind::Warning);
    co_return;
  }
  StudioSetDialogRequest req;
  req.forQuiz = forQuiz;
  for (const NotebookSourceItem& s : selected) req.selectedTitles << s.title;
  std::vector<Notebook> spaces = f->page->chat().notebooks();
  req.subjects = co_await f->runner->collectAvailableSubjects(active, std::move(spaces), selected);
  req.defaultSubject = StudioCardsQuiz::defaultSubject(active, selected, req.subjects);
  req.defaultSetTitle = StudioCardsQuiz::defaultSetTitle(selected, forQuiz);
  // The dialog needs a living pane to sit on, and collecting the subjects was another wait.
  if (!f->pane) co_return;
  const std::optional<StudioSetChoice> choice = co_await showStudioSetDialog(f->pane, std::move(req));
  // No choice means the dialog was dismissed; nothing has been started or stored by then.
  if (!choice || !f->page || !f->pane) co_return;
  const auto [subject, setTitle] = StudioCardsQuiz::confirmedNames(choice->subject, choice->setTitle, space, forQuiz);

  // The check at the top is not enough: another run can begin while the dialog is open. Only a
  // held result lets this flow continue. For a quiz of 10 the banner reads "测验 (10题)".
  StudioRuns::Hold hold =
      f->pane->runs().begin(forQuiz ? QStringLiteral("测验 (%1题)").arg(choice->count) : QStringLiteral("闪卡"));
  if (!hold.held()) co_return;
  StudioRunOutcome out;
  if (forQuiz) out = co_await f->runner->generateQuiz(choice->count, space, setTitle, subject);
  else out = co_await f->runner->generateFlashcards(space, setTitle, subject);
  // Released before the toast and the result, so the pane does not count as running for as long as
  // the quiz window stays open.
  hold.release();
  if (!f->page || !f->pane || !out.ran) co_return;
  // An empty list means there is nothing to refresh, and the chat keeps the spaces it has.
  if (!out.notebooks.empty()) {
    f->page->chat().setSpaces(out.notebooks, space.id);
  }
  if (out.kind != StudioToastKind::none && !out.message.isEmpty()) f->ui->showToast(out.message, toastKind(out.kind));
  // The toast comes first because it can also report a run that stored nothing; only a stored set
  // is opened.
  if (!out.stored) co_return;
  if (!forQuiz) {
    if (out.artifact) co_await f->pane->openArtifact(*out.artifact);
    co_return;
  }
  // Opens the quiz directly from the outcome. Subject "内科" and set "心衰" give the last title "内科 ·
  // 心衰".
  co_await quiz::showAdaptiveQuizWindow(*f->ui, f->page, out.subject, out.chapter, out.questions, out.setTitle,
                                        out.subject + QStringLiteral(" · ") + out.setTitle, out.generated);
}

// A stored quiz link: its own list, else the note's, else the bank's collection.
base::Task<> openStudioQuiz(std::shared_ptr<StudioFlows> f, NotebookStudioArtifact a) {
  if (!f->page) co_return;
  const TovikPageArgs& args = f->page->args();
  const std::optional<Notebook> active = f->page->chat().activeNotebook();
  const StudioOpenPlace place = studioQuizPlace(a, active ? std::optional<QString>(active->title) : std::nullopt,
                                                args.bookTitle.value_or(QString()), args.chapterTitle.value_or(QString()));
  // Each later place is tried only while the list is still empty, so questions stored with the
  // artifact win over the note's and the bank's.
  base::Json list = studioQuizContent(a).value_or(base::Json::array());
  if (list.empty()) {
    if (auto* notes = f->engine->tryGet<notes::StorageService>()) {
      std::optional<base::Json> record = co_await notes->loadContent(place.book, place.chapter, place.node);
      // A note that is not found under its chapter is looked up once more with an empty chapter.
      if (!record) record = co_await notes->loadContent(place.book, QString(), place.node);
      if (record && record->is_object()) {
        // The first key with a non-null value decides, and the loop then stops even if that value
        // does not decode to an array.
        for (const char* key : {"kivrel", "quiz"}) {
          const auto it = record->find(key);
          if (it == record->end() || it->is_null()) continue;
          // The value can be the array itself or a text holding it as JSON; the text is parsed
          // first, and a failed parse leaves the list empty.
          std::optional<base::Json> decoded =
              it->is_string() ? base::parseJson(base::toQt(it->get<std::string>())) : std::optional<base::Json>(*it);
          if (decoded && decoded->is_array()) list = *decoded;
          break;
        }
      }
    }
  }
  // The bank is asked by collection id, so an artifact without a refId cannot use it.
  if (list.empty() && a.refId && !a.refId->isEmpty()) {
    if (auto* bank = f->engine->tryGet<quiz::QuizService>())
      for (const quiz::QuizQuestion& q : bank->getQuestionsForCollection(*a.refId)) list.push_back(q.toMap());
  }
  // Loading the note may have waited, so the page is checked again before a toast or window
  // appears.
  if (!f->page) co_return;
  if (list.empty()) {
    f->ui->showToast(QStringLiteral("该测验暂无缓存题目"), kit::ToastKind::Warning);
    co_return;
  }
  co_await quiz::showAdaptiveQuizWindow(*f->ui, f->page, place.book, place.chapter, std::move(list), place.node, a.title);
}

void openStudioFlashcards(StudioFlows& f, const NotebookStudioArtifact& a) {
  // Nothing here waits, so plain references are enough, unlike in the coroutines above.
  if (!f.page) return;
  if (!f.ui->hasPage(seams::pages::kFlashcardReview)) {
    f.ui->showToast(seams::notAvailableYet(QStringLiteral("闪卡")));
    return;
  }
  const std::optional<Notebook> active = f.page->chat().activeNotebook();
  const StudioOpenPlace place = studioFlashcardPlace(a, active ? std::optional<QString>(active->title) : std::nullopt);
  base::Json args = base::Json::object();
  args["bookTitle"] = base::toStd(place.book);
  args["chapterTitle"] = base::toStd(place.chapter);
  args["nodeTitle"] = base::toStd(place.node);
  // docId is left out, not sent empty, when the artifact has no refId.
  if (a.refId) args["docId"] = base::toStd(*a.refId);
  args["reviewAhead"] = false;
  if (auto review = f.ui->createPage(seams::pages::kFlashcardReview, args)) f.ui->pushNear(f.page, std::move(review));
}

}  // namespace

QWidget* buildWorkspaceStudioPane(engine::Engine& engine, engine::ui::WindowUi& ui, TovikPage& page, QWidget* parent) {
  auto* store = engine.tryGet<NotebookStore>();
  auto* content = engine.tryGet<StudioContent>();
  // The pane needs both services; without either one the caller gets null and has to cope with an
  // empty slot.
  if (!store || !content) return nullptr;
  StudioPaneDeps d;
  d.chat = &page.chat();
  d.store = store;
  d.commands = engine.tryGet<engine::CommandRegistry>();
  d.prepare = [content](Notebook n, std::function<void(int, int)> progress) {
    return content->prepareStudioContent(std::move(n), std::move(progress));
  };
  QPointer<QWidget> context(&page);
  engine::Engine* e = &engine;
  d.requestConsent = [e, context](QString feature) -> base::Task<bool> {
    if (!context) co_return false;
    co_return co_await accounts::checkOrRequestPermission(*e, context.data(), std::move(feature));
  };
  d.textAi = [e](QString prompt, QString system, QString model) {
    return askStudioAi(e, std::move(prompt), std::move(system), std::move(model));
  };
  auto flows = std::make_shared<StudioFlows>();
  flows->engine = &engine;
  flows->ui = &ui;
  flows->page = &page;
  // requestConsent has to be set before this line, which copies it for the runner, and d must not
  // be moved away until afterwards.
  flows->runner = std::make_unique<StudioCardsQuiz>(studioCardsQuizDeps(engine, page.chat(), d.requestConsent));
  // The pane pointer is null until the end of this function, so a start during the pane's
  // construction does nothing. Spawning on the pane uses the pane's own scope.
  d.startQuiz = [flows](StudioRuns&) {
    if (flows->pane) flows->pane->spawn(runStudioSetFlow(flows, true));
  };
  d.startFlashcards = [flows](StudioRuns&) {
    if (flows->pane) flows->pane->spawn(runStudioSetFlow(flows, false));
  };
  d.openQuiz = [flows](const NotebookStudioArtifact& a) {
    if (flows->pane) flows->pane->spawn(openStudioQuiz(flows, a));
  };
  d.openFlashcards = [flows](const NotebookStudioArtifact& a) { openStudioFlashcards(*flows, a); };
  // d is moved here, so every callback has to be in place by now.
  auto* pane = new StudioPane(std::move(d), parent);
  flows->pane = pane;
  return pane;
}

}  // namespace hz::assistant
