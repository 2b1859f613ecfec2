#pragma once

#include "backend_context.h"
#include "backend_llm_provider.h"

namespace hzb {

// The AI routes: /api/llm/chat, /api/fix_json_cloud_patch, /api/models, /api/ai_chat and
// /api/chat_session/*. Answers come from `provider`; it must outlive the server.
void registerLlmRoutes(httplib::Server& server, Context& ctx, LlmProvider& provider);
// Removes an account's saved conversations (with the account); the caller holds the lock.
void deleteUserChatSessions(Database& db, const std::string& userId);
// Bytes of an account's saved conversations: they count toward the storage quota.
std::int64_t chatBytes(Database& db, const std::string& userId);

// Lets a caller through to an AI route: a signed-in user, or a guest when `guestsMayCall`
// and the server allows guests (rate-limited by address). Answers 401/429 itself and returns
// false. `userId` is empty for a guest.
bool admitAiCaller(Context& ctx, const httplib::Request& req, httplib::Response& res, bool guestsMayCall,
                   std::string* userId);
// Counts `count` model calls against a signed-in user's budget (guests have the guest limits);
// false, after answering 429 with Retry-After, when the budget has no room for them.
bool spendModelCalls(Context& ctx, const std::string& userId, int count, httplib::Response& res);
// Adds a request to the log the test routes read (under /test/ai_requests), only with the test
// routes on; `body` stands in for the request body when given.
void logAiRequest(const Context& ctx, const httplib::Request& req, const std::string* body = nullptr);

}  // namespace hzb
