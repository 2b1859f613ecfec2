#pragma once

#include "backend_auth.h"
#include "backend_context.h"

namespace hzb {

// The maker's REST API under /api that the account needs: the deletion of the account's
// server data (one answer per store), the devices' push tokens, and the broadcast feed that
// stands in for a push service on this computer.
void registerApiRoutes(httplib::Server& server, Context& ctx);
// Adds a broadcast to the feed (lock held); `id` receives its number.
// A route of the REST API: a signed-in user's bearer token (no public key), session alive;
// the handler runs with the lock held.
httplib::Server::Handler asApiUser(Context& ctx, CallerFn fn);
// The study report and the reward notices; with the test routes, their scripting routes.
void registerProgressRoutes(httplib::Server& server, Context& ctx);
void registerProgressTestRoutes(httplib::Server& server, Context& ctx);
void postBroadcast(Context& ctx, const std::string& title, const std::string& body, const std::string& channel,
                   std::int64_t* id);

}  // namespace hzb
