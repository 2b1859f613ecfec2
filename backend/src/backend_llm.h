#pragma once

#include "backend_context.h"
#include "backend_llm_provider.h"

namespace hzb {

// The AI routes: /api/llm/chat, /api/fix_json_cloud_patch, /api/models, /api/ai_chat and
// /api/chat_session/*. Answers come from `provider`; it must outlive the server.
void registerLlmRoutes(httplib::Server& server, Context& ctx, LlmProvider& provider);

// Admits a caller of an AI route: a signed-in user (its id into `userId`), or, when the route
// serves guest imports and the server allows guests, a rate-limited guest (empty id).
// Answers 401/429 itself and returns false otherwise.
bool admitAiCaller(Context& ctx, const httplib::Request& req, httplib::Response& res, bool guestsMayCall,
                   std::string* userId);
// Adds the request to the log that tests read (only with the test routes on).
void logAiRequest(const Context& ctx, const httplib::Request& req);

}  // namespace hzb
