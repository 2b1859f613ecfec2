#pragma once

#include "backend_context.h"
#include "backend_llm_provider.h"

namespace hzb {

// The AI routes: /api/llm/chat, /api/fix_json_cloud_patch, /api/models, /api/ai_chat and
// /api/chat_session/*. Answers come from `provider`; it must outlive the server.
void registerLlmRoutes(httplib::Server& server, Context& ctx, LlmProvider& provider);

}  // namespace hzb
