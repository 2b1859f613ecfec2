#pragma once

#include "backend_db.h"
#include "backend_tokens.h"

#include <httplib.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace hzb {

struct Config {
  int port = 54321;
  std::string dataDir;
  std::string jwtSecret;
  int jwtExpirySeconds = 3600;
  bool testRoutes = false;
};

// The last message the stand-in "delivered" to an address.
struct OutboxEntry {
  std::string code;
  std::string type;
  std::int64_t sentAt = 0;
};

// Who is calling: the role of the key or token, and the user and session of a user token.
struct Caller {
  std::string role;  // "anon", "authenticated" or "service_role"
  std::string userId;
  std::string sessionId;
  Json claims;
  bool isUser() const { return role == "authenticated" && !userId.empty(); }
};

// Everything the route handlers share. Handlers lock `mutex` around database work.
class Context {
 public:
  explicit Context(Config config);

  const Config& config() const { return config_; }
  Database& db() { return *db_; }
  std::mutex mutex;

  int tokenLifetime() const { return tokenLifetime_.load(); }
  void setTokenLifetime(int seconds) { tokenLifetime_.store(seconds); }
  std::string siteUrl() const;
  std::string blobPath(const std::string& blobId) const;

  // The anonymous key of this server: a token with the role "anon" signed by the secret.
  std::string anonKey() const;

  // Records a delivered code: kept in memory for the test route and appended to the
  // data folder's outbox file (owner-only), where a developer reads it.
  void deliver(const std::string& to, const std::string& type, const std::string& code);
  std::optional<OutboxEntry> lastDelivered(const std::string& to);

 private:
  Config config_;
  std::unique_ptr<Database> db_;
  std::atomic<int> tokenLifetime_;
  std::mutex outboxMutex_;
  std::map<std::string, OutboxEntry> outbox_;
};

// The anonymous key for a secret (fixed claims, so the default secret gives a fixed key).
std::string anonKeyFor(const std::string& secret);

// ---- Response helpers ----
void sendJson(httplib::Response& res, int status, const Json& body);
// GoTrue-shaped error: {"code", "error_code", "msg"}.
void sendAuthError(httplib::Response& res, int status, const std::string& errorCode, const std::string& msg);
// The request's JSON body as an object (empty object for an empty body); nullopt when not JSON.
std::optional<Json> jsonBody(const httplib::Request& req);
std::string bearerToken(const httplib::Request& req);

// Checks the api key (header "apikey" or query "apikey") and the bearer token. Answers
// 401 and returns nullopt when either is missing or invalid.
std::optional<Caller> resolveCaller(Context& ctx, const httplib::Request& req, httplib::Response& res);

// Percent-decoding of a path segment; nullopt on malformed escapes.
std::optional<std::string> urlDecode(const std::string& text);

}  // namespace hzb
