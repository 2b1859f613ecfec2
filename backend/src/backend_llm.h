#pragma once

#include "backend_context.h"
#include "backend_llm_provider.h"

namespace hzb {

// The AI routes: /api/llm/chat, /api/fix_json_cloud_patch, /api/models, /api/ai_chat and
// /api/chat_session/*. Answers come from `provider`; it must outlive the server.
void registerLlmRoutes(httplib::Server& server, Context& ctx, LlmProvider& provider);

// Who calls an AI route: a signed-in user, or (when the server allows guests and
// `guestsMayCall`) nobody, rate-limited by address. Answers 401/429 itself and returns false.
bool admitAiCaller(Context& ctx, const httplib::Request& req, httplib::Response& res, bool guestsMayCall,
                   std::string* userId);
// Adds a request to the list the test routes show (call only with the test routes on).
void recordAiRequest(const httplib::Request& req);

}  // namespace hzb
