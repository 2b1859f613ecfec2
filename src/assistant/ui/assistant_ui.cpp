#include "assistant/ui/assistant_ui.h"

#include "accounts/ui/privacy_security_page.h"
#include "assistant/core/assistant_chat.h"
#include "assistant/core/assistant_chat_wiring.h"
#include "assistant/ui/tovik_page.h"
#include "assistant/ui/workspace_pane_wiring.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "quiz/ui/adaptive_quiz_window.h"
#include "seams/core/shell_seams.h"

#include <QPointer>

namespace hz::assistant {

namespace {

template <class T>
T* serviceOf(engine::Engine& e) {
  return e.services().isProvided<T>() ? e.find<T>() : nullptr;
}

// The chat of one assistant page over this window's services, asking for the AI-data consent
// above the page.
AssistantChat* makeChat(engine::Engine& e, QWidget* page, QObject* owner) {
  AssistantChat::Deps d = assistantChatDeps(e);
  QPointer<QWidget> context(page);
  engine::Engine* engine = &e;
  d.askConsent = [engine, context](QString action) -> base::Task<bool> {
    if (!context) co_return false;
    co_return co_await accounts::showAiAuthorizationDialog(*engine, context.data(), std::move(action));
  };
  return new AssistantChat(std::move(d), owner);
}

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  (void)engine;
  ui.registerPage(engine::ui::pages::kAssistantTab, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> QWidget* {
    TovikPageDeps d;
    d.commands = serviceOf<engine::CommandRegistry>(e);
    d.prefs = &e.preferences();
    d.createChat = [engine = &e](QObject* owner) { return makeChat(*engine, qobject_cast<QWidget*>(owner), owner); };
    d.practiceQuiz = [ui = &w, engine = &e](TovikPage& page, const PracticeQuizRequest& r) {
      engine->spawn(quiz::showAdaptiveQuizWindow(*ui, &page, r.subject, r.chapter, r.questions, r.nodeTitle, r.nodeTitle,
                                                 r.displayLastN),
                    &page);
    };
    d.buildHistoryList = [engine = &e, ui = &w](TovikPage& page, QWidget* parent) {
      return buildWorkspaceLeftPane(*engine, *ui, page, parent);
    };
    // The drawer content, the model pill, the skill mentions and the
    // citation openers join here as they are built.
    TovikPageArgs args;
    // The home frame's drawer closes before a chat opens from it.
    args.onCloseDrawer = [engine = &e] {
      if (auto* ref = serviceOf<seams::HomeFrameRef>(*engine)) {
        if (seams::HomeFrame* frame = ref->current()) frame->closeDrawer();
      }
    };
    return new TovikPage(std::move(args), std::move(d));
  });
}

}  // namespace hz::assistant
