#pragma once

#include "backend_db.h"
#include "backend_document_text.h"
#include "backend_limits.h"
#include "backend_tokens.h"

#include <httplib.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace hzb {

struct Config {
  int port = 54321;
  std::string dataDir;
  std::string jwtSecret;
  int jwtExpirySeconds = 3600;
  bool testRoutes = false;
  // Bytes of stored objects each user may hold.
  std::int64_t storageQuota = 512ll * 1024 * 1024;
  // Whether the AI routes that a guest import uses answer without a signed-in user, and
  // how many such calls one address may make per minute.
  bool allowGuestAi = false;
  int guestAiPerMinute = 30;
  // What loopback addresses, one for each request, cannot get round: guest AI calls and
  // address lookups per minute for all callers together, and model calls a minute per user.
  int guestAiAllPerMinute = 300;
  int lookupsAllPerMinute = 300;
  int modelCallsPerMinute = 240;
  // The largest attachment of a feedback report (the client's limit; tests set a small one).
  std::int64_t feedbackAttachmentBytes = 15ll * 1024 * 1024;
  // The most pages the parse route reads of a PDF, and how long one request may read.
  std::int64_t documentPages = static_cast<std::int64_t>(kLargestPageCount);
  int documentSeconds = kDocumentSeconds;
};

// The signing secret kept in the data folder: read from its owner-only file, or generated
// at random into it on first use. Throws when the folder cannot be written.
std::string loadOrCreateSecret(const std::string& dataDir);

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

// Everything the route handlers share. Handlers hold `mutex` (see lock()) around database
// work and never during slow work: password derivation, file transfers. Sign-in and token
// refresh write on a connection of their own (see AuthWriting), so that they never queue
// behind the requests waiting for `mutex`.
class Context {
 public:
  explicit Context(Config config);

  const Config& config() const { return config_; }
  // The connection of this request: the shared writable one (used with `mutex` held), or one
  // lent to it: read-only inside a ReadingScope, the sign-in one inside an AuthWriting.
  Database& db() { return reading_ ? *reading_ : *db_; }

  // Lends the calling thread a read-only connection for its lifetime, so that requests that
  // only read run side by side instead of queueing for `mutex` (the file is in WAL mode:
  // readers see the last committed state and never wait for the writer).
  class ReadingScope {
   public:
    explicit ReadingScope(Context& ctx);
    ~ReadingScope();
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

   private:
    Context& ctx_;
    std::unique_ptr<Database> connection_;
  };
  // One short write transaction of a sign-in or a token refresh, on the connection kept for
  // them, begun at once (BEGIN IMMEDIATE: what it reads no other writer changes before it
  // commits). While one waits, the holders of `mutex` start no write of their own, so it
  // waits at most for the write already under way. Rolled back unless committed.
  class AuthWriting {
   public:
    explicit AuthWriting(Context& ctx);
    ~AuthWriting();
    AuthWriting(const AuthWriting&) = delete;
    AuthWriting& operator=(const AuthWriting&) = delete;
    void commit();

   private:
    Context& ctx_;
    std::unique_lock<std::mutex> turn_;
    bool open_ = false;
  };

  std::mutex mutex;
  // `mutex`, taken once no sign-in or refresh waits to write.
  std::unique_lock<std::mutex> lock();

  // Test switch: while on, a note save stops once it holds `mutex`, until it is turned off;
  // heldSaves() counts the saves stopped there.
  void holdNoteSaves(bool on);
  int heldSaves();
  void holdPoint();
  Limiter& limiter() { return limiter_; }

  // Password derivation, a bounded number at a time. Never call these with `mutex` held.
  std::string derivePasswordHash(const std::string& password);
  bool passwordMatches(const std::string& password, const std::string& stored);
  // A hash of no one's password: checked against when an account has none, so that a
  // sign-in takes as long whether or not the account exists.
  const std::string& decoyPasswordHash();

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

  // Test switch: the store that the account deletion reports as failed ("" for none).
  void setFailingStore(std::string store) {
    std::lock_guard<std::mutex> guard(outboxMutex_);
    failingStore_ = std::move(store);
  }
  std::string failingStore() {
    std::lock_guard<std::mutex> guard(outboxMutex_);
    return failingStore_;
  }

 private:
  Config config_;
  std::unique_ptr<Database> db_;
  std::atomic<int> tokenLifetime_;
  std::mutex outboxMutex_;
  std::map<std::string, OutboxEntry> outbox_;
  std::string failingStore_;
  Limiter limiter_;
  DerivationGate derivations_;
  std::once_flag decoyOnce_;
  std::string decoyHash_;
  std::mutex readersMutex_;
  std::vector<std::unique_ptr<Database>> idleReaders_;
  static thread_local Database* reading_;
  // The sign-in connection, one writer at a time, and how many wait to write on it.
  std::unique_ptr<Database> authDb_;
  std::mutex authMutex_;
  std::mutex authCountMutex_;
  std::condition_variable authDone_;
  int authWriters_ = 0;
  std::mutex holdMutex_;
  std::condition_variable holdReleased_;
  bool holding_ = false;
  int held_ = 0;
};

// The anonymous key for a secret (fixed claims: one secret, one key).
std::string anonKeyFor(const std::string& secret);

// ---- Response helpers ----
void sendJson(httplib::Response& res, int status, const Json& body);
// {"error": message}.
void sendError(httplib::Response& res, int status, const std::string& message);
// GoTrue-shaped error: {"code", "error_code", "msg"}.
void sendAuthError(httplib::Response& res, int status, const std::string& errorCode, const std::string& msg);
// Deepest nesting of arrays and objects a request body may have: copying, printing and
// comparing a value recurse once per level, on a worker's stack.
inline constexpr int kDeepestJson = 64;
// The request's JSON body (empty object for an empty body); nullopt when not JSON or nested
// deeper than kDeepestJson.
std::optional<Json> jsonBody(const httplib::Request& req);
std::string bearerToken(const httplib::Request& req);
// 429 with Retry-After, in the auth error shape.
void sendTooMany(httplib::Response& res, const std::string& errorCode, const std::string& msg, std::int64_t retryAfter);

// Checks the api key (header "apikey" or query "apikey") and the bearer token, and that a
// user token's session and user still exist. Answers 401 (403 under /auth/v1 for a gone
// session or user) and returns nullopt when any of it fails. Call with `mutex` held.
std::optional<Caller> resolveCaller(Context& ctx, const httplib::Request& req, httplib::Response& res);
// The part of resolveCaller() that needs no database: keys, signature, expiry, role. Safe
// without the lock.
std::optional<Caller> verifyCaller(const Context& ctx, const httplib::Request& req, httplib::Response& res);
// Whether the request's api key, or its bearer token alone, has a good signature and has
// not expired (no database is asked): what a request must show before a large body is read.
bool credentialVerifies(const Context& ctx, const httplib::Request& req);
// The answer for a user token whose session or user is gone.
void sendSessionGone(const httplib::Request& req, httplib::Response& res);

// For a user caller: whether the token's session and user still exist. Callers that did slow
// work after resolveCaller() ask this again instead of checking the token a second time (it
// may have expired meanwhile, after it was good when the request arrived). Lock held.
bool sessionLive(Context& ctx, const Caller& caller);

// Writes one line to the log, cut to a bounded length and with control characters replaced:
// a request's path or a failure text can carry anything a client sent.
void logLine(std::ostream& out, std::string line);

// Percent-decoding of a path segment; nullopt on malformed escapes.
std::optional<std::string> urlDecode(const std::string& text);

}  // namespace hzb
