/*
 * Registers the skill engine and collects what an AssistantChat works with from an engine. Apart
 * from the preferences, the chat's services are looked up leniently, so a reduced engine yields
 * null pointers instead of a failure. The lookups happen once, when the dependencies are built, so
 * the registrations have to come first.
 */
#include "assistant/core/assistant_chat_wiring.h"

#include "ai/core/ai_chat_service.h"
#include "ai/core/ai_gateway.h"
#include "ai/core/ai_models.h"
#include "ai/core/chat_history_service.h"
#include "assistant/core/notebook_store.h"
#include "assistant/core/retrieval.h"
#include "assistant/core/skill_engine.h"
#include "engine/engine.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"
#include "quiz/core/quiz_service.h"

namespace hz::assistant {

namespace {

template <class T>
T* chatService(engine::Engine& e) {
  return e.services().isProvided<T>() ? e.find<T>() : nullptr;
}

}  // namespace

void registerChat(engine::Engine& engine) {
  // The factory below asks for SkillSource without an isProvided check, so the type is declared
  // optional when nobody registered it. A source registered earlier is left alone.
  if (!engine.services().isProvided<SkillSource>()) engine.services().declareOptional<SkillSource>();
  engine.services().provide<SkillEngine>(
      [](engine::Engine& e) { return std::make_unique<SkillEngine>(&e.preferences(), e.find<SkillSource>()); });
}

AssistantChat::Deps assistantChatDeps(engine::Engine& engine) {
  AssistantChat::Deps d;
  d.ai = chatService<ai::AiService>(engine);
  d.history = chatService<ai::ChatHistoryService>(engine);
  d.prefs = &engine.preferences();
  d.notebookRetrieval = chatService<NotebookRetrieval>(engine);
  d.textbookRetrieval = chatService<TextbookRetrieval>(engine);
  d.notebooks = chatService<NotebookStore>(engine);
  d.models = chatService<ai::AiModels>(engine);
  // The catalogue is cached only once the backend has served one.
  platform::PreferenceStore* prefs = d.prefs;
  // Captures the preferences pointer, not the local d, which is gone after the return. The key is
  // checked on each call, so a catalogue stored later changes the answer.
  d.serverBilling = [prefs] { return prefs->containsKey(ai::AiModels::kKeyCatalog); };
  d.skills = chatService<SkillEngine>(engine);
  // generateQuiz is assigned only when a parser exists. The callback keeps the raw pointer, so the
  // parser has to outlive the chat.
  if (auto* parser = chatService<ai::MedicalAiParserService>(engine)) {
    d.generateQuiz = [parser](QString nodeTitle, QString content, int count) {
      return parser->generateQuizQuestions(std::move(nodeTitle), std::move(content), count);
    };
  }
  d.quizBank = chatService<quiz::QuizService>(engine);
  d.notes = chatService<notes::StorageService>(engine);
  d.cloud = chatService<notes::CloudStorageService>(engine);
  return d;
}

}  // namespace hz::assistant
