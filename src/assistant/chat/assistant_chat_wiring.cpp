/*
 * Connects the chat to one window's engine: it registers the skill engine as a service and
 * collects the chat's dependencies from the same container. registerChat comes first, because
 * assistantChatDeps looks the SkillEngine up there. The result holds plain pointers, and closures
 * over such pointers, so the engine's services must outlive the chat built from it.
 */
#include "assistant/chat/assistant_chat_wiring.h"

#include "ai/core/ai_chat_service.h"
#include "ai/core/ai_gateway.h"
#include "ai/core/ai_models.h"
#include "ai/core/chat_history_service.h"
#include "assistant/chat/skill_engine.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/retrieval/retrieval.h"
#include "engine/engine.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"
#include "quiz/core/quiz_service.h"

namespace hz::assistant {

namespace {

}  // namespace

void registerChat(engine::Engine& engine) {
  // A SkillSource provided earlier is left as it is. SkillEngine copes with a null source by using
  // the official skills.
  if (!engine.services().isProvided<SkillSource>()) engine.services().declareOptional<SkillSource>();
  engine.services().provide<SkillEngine>(
      [](engine::Engine& e) { return std::make_unique<SkillEngine>(&e.preferences(), e.find<SkillSource>()); });
}

AssistantChat::Deps assistantChatDeps(engine::Engine& engine) {
  AssistantChat::Deps d;
  d.ai = engine.tryGet<ai::AiService>();
  d.history = engine.tryGet<ai::ChatHistoryService>();
  d.prefs = &engine.preferences();
  d.notebookRetrieval = engine.tryGet<NotebookRetrieval>();
  d.textbookRetrieval = engine.tryGet<TextbookRetrieval>();
  d.notebooks = engine.tryGet<NotebookStore>();
  d.models = engine.tryGet<ai::AiModels>();
  // The catalogue is cached only once the backend has served one.
  platform::PreferenceStore* prefs = d.prefs;
  // Captures the pointer, not d, which is a local being returned. The key is looked up on each
  // call, so a catalogue cached later is noticed.
  d.serverBilling = [prefs] { return prefs->containsKey(ai::AiModels::kKeyCatalog); };
  d.skills = engine.tryGet<SkillEngine>();
  // Without a parser generateQuiz stays unset, so callers have to check it before offering a quiz.
  if (auto* parser = engine.tryGet<ai::MedicalAiParserService>()) {
    d.generateQuiz = [parser](QString nodeTitle, QString content, int count) {
      return parser->generateQuizQuestions(std::move(nodeTitle), std::move(content), count);
    };
  }
  d.quizBank = engine.tryGet<quiz::QuizService>();
  d.notes = engine.tryGet<notes::StorageService>();
  d.cloud = engine.tryGet<notes::CloudStorageService>();
  return d;
}

}  // namespace hz::assistant
