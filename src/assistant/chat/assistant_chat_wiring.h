#pragma once

// The chat's services of one window: the skill engine, and the dependencies a page's chat is
// built with.
#include "assistant/chat/assistant_chat.h"

namespace hz::engine { class Engine; }

namespace hz::assistant {

// Provides the window's SkillEngine.
void registerChat(engine::Engine& engine);

// The chat's dependencies from the window's services; what a reduced engine leaves out stays
// null. The page adds its consent asker.
AssistantChat::Deps assistantChatDeps(engine::Engine& engine);

}  // namespace hz::assistant
