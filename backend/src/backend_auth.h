#pragma once

#include "backend_context.h"
#include "backend_users.h"

#include <functional>

namespace hzb {

using RouteFn = std::function<void(const httplib::Request&, httplib::Response&)>;

// Wraps a handler that holds the database lock for its whole run; any exception becomes a
// 500 answer.
httplib::Server::Handler guarded(Context& ctx, RouteFn fn);
// Wraps a handler that takes the lock itself around its database work (see Context::lock),
// so that slow work in between does not hold up other requests.
httplib::Server::Handler unlocked(Context& ctx, RouteFn fn);

// Wraps a handler for a verified caller: the keys and token are checked without the lock,
// then the handler runs with the lock held once the caller's session is known to live.
using CallerFn = std::function<void(const Caller&, const httplib::Request&, httplib::Response&)>;
httplib::Server::Handler asCaller(Context& ctx, CallerFn fn);

// Like asCaller, for handlers that only read: they run on a read-only connection of their
// own, without the lock, side by side with other readers.
httplib::Server::Handler asReader(Context& ctx, CallerFn fn);
// A read-only handler for requests without a caller (public objects, signed links).
httplib::Server::Handler reading(Context& ctx, RouteFn fn);

// GoTrue-shaped authentication under /auth/v1.
void registerAuthRoutes(httplib::Server& server, Context& ctx);

// ---- Shared by the auth routes ----
// The text member of a JSON object, or "".
std::string textField(const Json& body, const char* key);
// The calling user with a live session, or an error answer. Call with the lock held.
std::optional<User> sessionUser(Context& ctx, const httplib::Request& req, httplib::Response& res, Caller* out);
// POST /auth/v1/token and its grants.
void handleToken(Context& ctx, const httplib::Request& req, httplib::Response& res);
// The user of an Apple identity: the owner of `sub`, else `linkTo` (a signed-in user asking
// to link), else a new account. Never an existing account found by its e-mail address.
std::optional<User> userForApple(Context& ctx, const std::string& sub, const std::string& email,
                                 const std::optional<User>& linkTo, httplib::Response& res);
// The stand-in Apple identity provider's sign-in page (GET and POST /auth/v1/authorize).
void registerProviderRoutes(httplib::Server& server, Context& ctx);

// The stand-in Apple identity provider's tokens: signed with a key derived from the secret.
std::string appleIdToken(Context& ctx, const std::string& sub, const std::string& email, const std::string& rawNonce);
inline constexpr const char* kAppleIssuer = "https://appleid.apple.com";

}  // namespace hzb
