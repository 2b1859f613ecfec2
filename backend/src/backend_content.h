#pragma once

#include "backend_context.h"

#include <optional>
#include <string>

namespace hzb {

// The note content API under /api: notes with etags, the content index, folders, renames
// and the assistant's text index. Every route acts for the user of the bearer token only.
void registerContentRoutes(httplib::Server& server, Context& ctx);

// Signed official content under /api/content: pack tickets, note and media URLs that expire,
// and the files those URLs name.
void registerOfficialRoutes(httplib::Server& server, Context& ctx);

// Removes every note, folder and text index entry of a user (inside the caller's
// transaction); a deleted account leaves no content behind.
void deleteUserContent(Database& db, const std::string& userId);

// The user of a valid, still signed-in user token in "Authorization: Bearer"; answers 401
// and returns nullopt otherwise. These routes take no API key: the client sends only the
// bearer token.
std::optional<std::string> bearerUser(Context& ctx, const httplib::Request& req, httplib::Response& res);

}  // namespace hzb
