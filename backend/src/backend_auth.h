#pragma once

#include "backend_context.h"

#include <functional>

namespace hzb {

// Wraps a handler: one request at a time touches the database, and any exception
// becomes a 500 answer.
httplib::Server::Handler guarded(Context& ctx, std::function<void(const httplib::Request&, httplib::Response&)> fn);

// GoTrue-shaped authentication under /auth/v1.
void registerAuthRoutes(httplib::Server& server, Context& ctx);

// The stand-in Apple identity provider's tokens: signed with a key derived from the secret.
std::string appleIdToken(Context& ctx, const std::string& sub, const std::string& email, const std::string& rawNonce);

}  // namespace hzb
