/*
 * Fills the dependency struct of the card and quiz runs from an engine and a chat. Stores go in as
 * plain pointers, while the AI, material and cloud services are wrapped in callbacks set only when
 * the engine has the service. Those callbacks keep raw service pointers, so the services must
 * outlive the struct. The chat is watched through a guarded pointer because it can close while a
 * run is waiting.
 */
#include "ai/core/ai_gateway.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/sources/studio_content.h"
#include "assistant/studio/studio_cards_quiz.h"
#include "engine/engine.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/storage_service.h"
#include "quiz/core/quiz_service.h"

#include <QPointer>

#include <stdexcept>

namespace hz::assistant {

namespace {

}  // namespace

StudioCardsQuizDeps studioCardsQuizDeps(engine::Engine& engine, AssistantChat& chat,
                                        std::function<base::Task<bool>(QString feature)> askConsent) {
  StudioCardsQuizDeps d;
  d.notebooks = engine.tryGet<NotebookStore>();
  d.notes = engine.tryGet<notes::StorageService>();
  d.cards = engine.tryGet<flashcards::FlashcardService>();
  d.quizBank = engine.tryGet<quiz::QuizService>();
  d.askConsent = std::move(askConsent);
  if (auto* cloud = engine.tryGet<notes::CloudStorageService>())
    d.loadCloudNote = [cloud](QString book, QString chapter, QString node) {
      return cloud->loadContent(std::move(book), std::move(chapter), std::move(node));
    };
  if (auto* content = engine.tryGet<StudioContent>()) {
    // A coroutine lambda keeps its captures in the closure, not in the task's frame, so the struct
    // holding this callback must stay alive until the task ends. The same goes for the quiz link
    // below.
    d.prepareMaterial = [content](Notebook space) -> base::Task<QString> {
      const StudioPrepared prepared = co_await content->prepareStudioContent(std::move(space), {});
      co_return prepared.text;
    };
  }
  QPointer<AssistantChat> guard(&chat);
  if (auto* parser = engine.tryGet<ai::MedicalAiParserService>()) {
    d.callAi = [parser, guard](QString prompt, QString system) {
      ai::AiCallOptions o;
      // Read at call time, so a model picked after the wiring counts. With the chat gone, the
      // options keep their default.
      if (guard) o.model = guard->selectedModelId();
      return parser->callAi(std::move(prompt), std::move(system), o);
    };
    d.generateQuiz = [parser](QString node, QString content, int count) {
      return parser->generateQuizQuestions(std::move(node), std::move(content), count);
    };
  }
  d.saveQuizLink = [guard](base::Json questions, QString chapter, QString id, QString node,
                           QString book) -> base::Task<> {
    // Throwing makes the lost chat visible to the awaiting run, which would otherwise take the
    // link as saved.
    if (!guard) throw std::runtime_error("页面已关闭");
    co_await guard->saveOrUpdateQuizHyperlink(std::move(questions), std::move(chapter), std::move(id), std::move(node),
                                              std::move(book));
  };
  return d;
}

}  // namespace hz::assistant
