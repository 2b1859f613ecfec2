#pragma once

#include "backend_context.h"

#include <optional>
#include <string>

namespace hzb {

// Largest bodies of the note routes: a note as large as the client writes one, and the small
// requests of folders, renames and push tokens.
inline constexpr size_t kLargestNoteBody = 32ull * 1024 * 1024;
inline constexpr size_t kLargestSmallBody = 64 * 1024;

// The note content API under /api: notes with etags, the content index, folders, renames
// and the assistant's text index. Every route acts for the user of the bearer token only.
void registerContentRoutes(httplib::Server& server, Context& ctx);

// Signed official content under /api/content: pack tickets, note and media URLs that expire,
// and the files those URLs name.
void registerOfficialRoutes(httplib::Server& server, Context& ctx);
// Base64 of the public half of the release key the stand-in signs pack tickets and the hot
// update with, derived from the secret kept in its data folder.
std::string releasePublicKeyFor(const std::string& secret);

// Removes every note, folder and text index entry of a user (inside the caller's
// transaction); a deleted account leaves no content behind.
void deleteUserContent(Database& db, const std::string& userId);

// The user of a valid, still signed-in user token in "Authorization: Bearer"; answers 401
// and returns nullopt otherwise. These routes take no API key: the client sends only the
// bearer token.
std::optional<std::string> bearerUser(Context& ctx, const httplib::Request& req, httplib::Response& res);

// The user and session of a bearer user token, checked without the database (signature,
// expiry, role); answers 401 and returns nullopt otherwise.
struct TokenUser {
  std::string user, session;
};
std::optional<TokenUser> tokenUser(Context& ctx, const httplib::Request& req, httplib::Response& res);
// Whether the token's session still exists; answers 401 otherwise. Call with the lock held or
// inside a ReadingScope.
bool sessionExists(Context& ctx, const TokenUser& who, httplib::Response& res);

// Bytes of the user's notes, text index entries and folder names: they count toward the
// storage quota with the stored objects.
std::int64_t noteBytes(Database& db, const std::string& userId);

}  // namespace hzb
