/*
 * Wires the assistant tab into a window. The one page factory registered here fills a set of
 * callbacks that build the panes, top bar and model pill and open notes, quizzes and dialogs, then
 * hands them to a new TovikPage. The parts meet in the page: they share its chat, and helpers
 * parented to it are found again by type. Engine and window are captured as raw pointers and have
 * to outlive the page, while widgets that can vanish during a wait are held in QPointers.
 */
#include "assistant/area_ui/assistant_ui.h"

#include "accounts/ui/privacy_security_page.h"
#include "ai/core/ai_models.h"
#include "assistant/area_ui/studio_pane_wiring.h"
#include "assistant/area_ui/workspace_pane_wiring.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/chat/assistant_chat_wiring.h"
#include "assistant/chat_ui/model_menu.h"
#include "assistant/chat_ui/skill_mention_popup.h"
#include "assistant/citations_ui/note_navigator.h"
#include "assistant/page_ui/composer.h"
#include "assistant/page_ui/tovik_page.h"
#include "assistant/panes_ui/chat_history_list.h"
#include "assistant/spaces/subject_spaces.h"
#include "assistant/spaces_ui/workspace_top_bar.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "quiz/ui/adaptive_quiz_window.h"
#include "seams/core/home_frame.h"
#include "seams/core/not_available.h"

#include <QPointer>

namespace hz::assistant {

namespace {

// The chat of one assistant page over this window's services, asking for the AI-data consent
// above the page.
AssistantChat* makeChat(engine::Engine& e, QWidget* page, QObject* owner) {
  AssistantChat::Deps d = assistantChatDeps(e);
  // The consent question can come long after the page was closed. The QPointer is null by then,
  // and the request counts as refused instead of opening a dialog over a dead widget.
  QPointer<QWidget> context(page);
  engine::Engine* engine = &e;
  d.askConsent = [engine, context](QString action) -> base::Task<bool> {
    if (!context) co_return false;
    co_return co_await accounts::showAiAuthorizationDialog(*engine, context.data(), std::move(action));
  };
  // The owner is the Qt parent and deletes the chat with itself, so callers must not delete it.
  return new AssistantChat(std::move(d), owner);
}

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  (void)engine;
  // The factory works with the engine and window it is handed when a page is created, which is why
  // registerUi has no use for its own engine argument.
  ui.registerPage(engine::ui::pages::kAssistantTab, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    TovikPageDeps d;
    d.commands = e.tryGet<engine::CommandRegistry>();
    d.prefs = &e.preferences();
    // The owner doubles as the widget the consent dialog sits on. If it were not a widget the cast
    // would give null and every consent request would be refused.
    d.createChat = [engine = &e](QObject* owner) { return makeChat(*engine, qobject_cast<QWidget*>(owner), owner); };
    d.practiceQuiz = [ui = &w, engine = &e](TovikPage& page, const PracticeQuizRequest& r) {
      engine->spawn(quiz::showAdaptiveQuizWindow(*ui, &page, r.subject, r.chapter, r.questions, r.nodeTitle, r.nodeTitle,
                                                 r.displayLastN),
                    &page);
    };
    // An answer saved as a note: the quick-note dialog with the answer filled in.
    d.saveToNote = [engine = &e](TovikPage& page, const QString& title, const QString& content) {
      openQuickNoteDialog(*engine, page, title, content);
    };
    // The left pane: the chat history over the active space's sources.
    d.buildHistoryList = [engine = &e, ui = &w](TovikPage& page, QWidget* parent) -> QWidget* {
      return buildWorkspaceLeftPane(*engine, *ui, page, parent);
    };
    // The right pane: the studio of the active space.
    d.buildStudioPane = [engine = &e, ui = &w](TovikPage& page, QWidget* parent) -> QWidget* {
      return buildWorkspaceStudioPane(*engine, *ui, page, parent);
    };
    // The registry pointer is copied into the capture because d is moved into the page at the end
    // of the factory.
    d.buildDrawerContent = [commands = d.commands](TovikPage& page, QWidget* parent) -> QWidget* {
      return makeChatHistoryList(page.chat(), page.args().onCloseDrawer, commands, parent);
    };
    d.buildModelPill = [engine = &e](TovikPage& page, QWidget* parent) -> QWidget* {
      return makeModelPill(page.chat(), engine->tryGet<ai::AiModels>(), parent);
    };
    // The workspace's bar over the page's subject spaces, which load as the page starts.
    d.buildTopBar = [engine = &e, ui = &w](TovikPage& page, QWidget* parent) -> WorkspaceTopBar* {
      // Parented to the page, not to the bar, because the left pane and the quick-note dialog look
      // it up with findChild on the page when they reload a space.
      auto* spaces = new SubjectSpaces(subjectSpacesDeps(*engine, page.chat()), &page);
      spaces->startLoad();
      WorkspaceTopBarArgs a;
      a.isEmbedded = page.args().isEmbedded;
      a.isFloating = page.args().isFloating;
      a.onClose = page.args().onClose;
      WorkspaceTopBarDeps b;
      b.chat = &page.chat();
      b.spaces = spaces;
      b.commands = &page.commands();
      b.prefs = &engine->preferences();
      // Captures the page by reference, so the bar may call this only while the page lives.
      b.buildModelPill = [engine, &page](QWidget* slot) -> QWidget* {
        return makeModelPill(page.chat(), engine->tryGet<ai::AiModels>(), slot);
      };
      b.openSettings = aiSettingsOpener(*ui);
      return new WorkspaceTopBar(std::move(a), std::move(b), parent);
    };
    d.attachSkillMentions = [ui = &w](TovikPage& page, Composer& composer) {
      // A chat without a skill engine gets no mention popup at all.
      SkillEngine* skills = page.chat().skills();
      if (!skills) return;
      // The callbacks below can outlive the composer, so each checks this pointer before it
      // touches the box.
      QPointer<Composer> box(&composer);
      auto* controller = attachSkillMentions(
          composer.input(), *skills,
          [box](QWidget* popup) {
            if (box) box->setMentionPopup(popup);
          },
          [ui, box] {
            // The extension centre's skill page, where the window has one.
            if (!ui->hasPage(engine::ui::pages::kSkillManagement)) {
              // A window without the skill page answers with a toast and pushes nothing.
              ui->showToast(seams::notAvailableYet(QStringLiteral("技能管理")));
              return;
            }
            auto page = ui->createPage(engine::ui::pages::kSkillManagement);
            // Creating the page can yield nothing and the composer can be gone, so both are
            // checked before the push.
            if (page && box) ui->pushNear(box.data(), std::move(page));
          },
          // The composer clears the mounted skill on Backspace itself.
          false);
      // Opening the attachment menu closes the mention popup.
      QObject::connect(&composer, &Composer::attachmentMenuToggled, controller, [box](bool open) {
        // Only opening hides the popup; closing the menu leaves it alone. The controller is the
        // connection's context, so the connection ends with it.
        if (open && box && box->mentionPopup()) box->mentionPopup()->hide();
      });
    };
    d.openNote = [engine = &e, ui = &w](TovikPage& page, const NoteTarget& note, const QString& targetNodeText) {
      // Reuses a navigator the page already has, such as the one the left pane creates, and adds
      // one only if there is none.
      auto* navigator = page.findChild<NoteNavigator*>();
      if (!navigator) navigator = new NoteNavigator(&page, NoteNavigator::depsFor(*engine, *ui));
      // An empty node text is passed as nullopt, so the navigator can tell "no target" from a
      // text.
      navigator->openNote(note.book, note.chapter, note.node,
                          targetNodeText.isEmpty() ? std::nullopt : std::optional<QString>(targetNodeText));
    };
    TovikPageArgs args;
    // The home frame's drawer closes before a chat opens from it.
    args.onCloseDrawer = [engine = &e] {
      // Both the reference and its current frame can be missing, and closing the drawer then does
      // nothing.
      if (auto* ref = engine->tryGet<seams::HomeFrameRef>()) {
        if (seams::HomeFrame* frame = ref->current()) frame->closeDrawer();
      }
    };
    return std::make_unique<TovikPage>(std::move(args), std::move(d));
  });
}

}  // namespace hz::assistant
