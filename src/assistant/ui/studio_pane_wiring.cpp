/*
 * Builds the studio pane by collecting its dependencies from the engine, the window and the page.
 * The pane receives services as pointers and operations as callbacks, so consent, content
 * preparation and AI calls reach the engine only when the pane asks for them.
 */
#include "assistant/ui/studio_pane_wiring.h"

#include "accounts/ui/privacy_security_page.h"
#include "ai/core/ai_gateway.h"
#include "assistant/core/assistant_chat.h"
#include "assistant/core/notebook_store.h"
#include "assistant/core/studio_content.h"
#include "assistant/ui/studio_pane.h"
#include "assistant/ui/tovik_page.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "seams/core/not_available.h"

#include <QPointer>

#include <stdexcept>

namespace hz::assistant {

namespace {

// Asks isProvided first, so a service that was not registered yields null without calling find.
template <class T>
T* providedService(engine::Engine& e) {
  return e.services().isProvided<T>() ? e.find<T>() : nullptr;
}

// The strings are held by value because the call suspends. An empty model leaves the option at its
// default, and a missing gateway ends the task with an exception for the awaiting side.
base::Task<QString> askStudioAi(engine::Engine* e, QString prompt, QString system, QString model) {
  auto* gateway = providedService<ai::MedicalAiParserService>(*e);
  if (!gateway) throw std::runtime_error("AI 服务不可用");
  ai::AiCallOptions o;
  if (!model.isEmpty()) o.model = model;
  co_return co_await gateway->callAi(std::move(prompt), std::move(system), o);
}

}  // namespace

QWidget* buildWorkspaceStudioPane(engine::Engine& engine, engine::ui::WindowUi& ui, TovikPage& page, QWidget* parent) {
  auto* store = providedService<NotebookStore>(engine);
  auto* content = providedService<StudioContent>(engine);
  // Without both services there is no pane, so the caller must handle null.
  if (!store || !content) return nullptr;
  StudioPaneDeps d;
  d.chat = &page.chat();
  d.store = store;
  d.commands = providedService<engine::CommandRegistry>(engine);
  d.prepare = [content](Notebook n, std::function<void(int, int)> progress) {
    return content->prepareStudioContent(std::move(n), std::move(progress));
  };
  QPointer<QWidget> context(&page);
  engine::Engine* e = &engine;
  d.requestConsent = [e, context](QString feature) -> base::Task<bool> {
    // A page that is already gone counts as a refusal.
    if (!context) co_return false;
    co_return co_await accounts::showAiAuthorizationDialog(*e, context.data(), std::move(feature));
  };
  d.textAi = [e](QString prompt, QString system, QString model) {
    return askStudioAi(e, std::move(prompt), std::move(system), std::move(model));
  };
  // The quiz and flashcard flows and their openers come with the practice generators.
  auto notYet = [w = &ui](const QString& entry) { w->showToast(seams::notAvailableYet(entry)); };
  // The callbacks hold a plain pointer to the window UI, which must outlive the pane.
  d.startQuiz = [notYet](StudioRuns&) { notYet(QStringLiteral("测验")); };
  d.startFlashcards = [notYet](StudioRuns&) { notYet(QStringLiteral("闪卡")); };
  d.openQuiz = [notYet](const NotebookStudioArtifact&) { notYet(QStringLiteral("测验")); };
  d.openFlashcards = [notYet](const NotebookStudioArtifact&) { notYet(QStringLiteral("闪卡")); };
  return new StudioPane(std::move(d), parent);
}

}  // namespace hz::assistant
