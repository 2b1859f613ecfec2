/*
 * Holds the state that request handlers share and the checks a request passes before it is
 * answered. Handlers reach the database through Context::db(), which picks a connection from a
 * per-thread pointer: ReadingScope and AuthWriting set it for their lifetime, and without them the
 * shared connection is used under `mutex`. Writers on the shared connection give way to sign-ins
 * through a counter that lock() waits on. Caller checks run in two stages, first keys and tokens
 * with no database, then the session lookup. The remaining functions shape error answers, parse
 * input and write the log.
 */
#include "backend_context.h"

#include "base/json_nesting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace hzb {

namespace {

constexpr size_t kShortestSecret = 32;

// The chmod is needed even after creating the folder: the umask decides the mode of a new folder,
// and an existing one keeps whatever mode it had.
void makeOwnerOnlyFolder(const std::string& dir) {
  std::filesystem::create_directories(dir);
  ::chmod(dir.c_str(), 0700);
}

// For a string of whitespace alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
// first erase empties it and the second has nothing left to do.
std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(" \t\r\n") + 1);
  s.erase(0, s.find_first_not_of(" \t\r\n"));
  return s;
}

// With 8 processors this gives 7 slots. hardware_concurrency() may return 0 when the count is
// unknown, which gives 1, so a derivation can still run.
unsigned derivationSlots() {
  // One processor stays free for everything that is not a password derivation.
  const unsigned n = std::thread::hardware_concurrency();
  return n > 1 ? n - 1 : 1;
}

}  // namespace

std::string loadOrCreateSecret(const std::string& dataDir) {
  makeOwnerOnlyFolder(dataDir);
  const std::string path = (std::filesystem::path(dataDir) / "jwt_secret").string();
  if (!std::filesystem::exists(path)) {
    // Written aside and linked into place: a second process starting at the same moment
    // either wins the link or reads the winner's complete file.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + tmp + ": " + std::strerror(errno));
    const std::string secret = randomHex(32) + "\n";
    const bool written = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // EEXIST counts as success because another process has already put its complete secret in
    // place. link() fails on an existing name where rename() would replace it, and replacing it
    // would invalidate tokens the other process signs.
    const bool linked = written && (::link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    ::unlink(tmp.c_str());
    if (!linked) throw std::runtime_error("cannot write " + path);
    // Syncing the folder makes the new name itself durable, since the earlier fsync covered only
    // the file's contents. Failure here is ignored because the secret is already readable.
    if (const int dir = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  ::chmod(path.c_str(), 0600);
  // Read back from the file even when this process just generated a secret: if it lost the race
  // for the link, the file holds the winner's secret, and both must sign with the same one.
  std::ifstream in(path);
  std::string secret;
  std::getline(in, secret);
  secret = trimmed(secret);
  if (secret.size() < kShortestSecret) throw std::runtime_error(path + " holds no usable secret");
  return secret;
}

Context::Context(Config config)
    : config_(std::move(config)), tokenLifetime_(config_.jwtExpirySeconds), derivations_(derivationSlots()) {
  makeOwnerOnlyFolder(config_.dataDir);
  std::filesystem::create_directories(std::filesystem::path(config_.dataDir) / "storage");
  db_ = std::make_unique<Database>((std::filesystem::path(config_.dataDir) / "backend.sqlite").string());
  authDb_ = std::make_unique<Database>((std::filesystem::path(config_.dataDir) / "backend.sqlite").string(),
                                       Database::Mode::Writer);
}

// `mutex` is taken first and kept during the wait, so other callers queue behind this one. Never
// call it from a thread that has an AuthWriting open: that thread's own count keeps authWriters_
// above 0, and the wait would not end.
std::unique_lock<std::mutex> Context::lock() {
  std::unique_lock<std::mutex> held(mutex);
  std::unique_lock<std::mutex> count(authCountMutex_);
  authDone_.wait(count, [this] { return authWriters_ == 0; });
  return held;
}

// The count goes up before queueing for authMutex_, so lock() already holds back new writers while
// this one is waiting for its turn.
Context::AuthWriting::AuthWriting(Context& ctx) : ctx_(ctx) {
  {
    std::lock_guard<std::mutex> count(ctx_.authCountMutex_);
    ++ctx_.authWriters_;
  }
  turn_ = std::unique_lock<std::mutex>(ctx_.authMutex_);
  reading_ = ctx_.authDb_.get();
  try {
    ctx_.authDb_->exec("BEGIN IMMEDIATE");
    open_ = true;
  } catch (...) {
    // A constructor that throws gets no destructor call, so the pointer and the count are undone
    // by hand. Otherwise lock() would wait forever. turn_ is a finished member and releases
    // itself.
    reading_ = nullptr;
    {
      std::lock_guard<std::mutex> count(ctx_.authCountMutex_);
      --ctx_.authWriters_;
    }
    ctx_.authDone_.notify_all();
    throw;
  }
}

// open_ is cleared only after COMMIT succeeds, so if it throws, the destructor still rolls back.
void Context::AuthWriting::commit() {
  ctx_.authDb_->exec("COMMIT");
  open_ = false;
}

Context::AuthWriting::~AuthWriting() {
  if (open_) {
    // An exception leaving a destructor would end the process, so a failed rollback is swallowed
    // and the count below still goes down.
    try {
      ctx_.authDb_->exec("ROLLBACK");
    } catch (...) {
    }
  }
  // Cleared rather than restored, here and in ReadingScope: the two scopes must not be nested on
  // one thread, or the outer one would fall back to the shared connection.
  reading_ = nullptr;
  turn_.unlock();
  {
    std::lock_guard<std::mutex> count(ctx_.authCountMutex_);
    --ctx_.authWriters_;
  }
  ctx_.authDone_.notify_all();
}

void Context::holdNoteSaves(bool on) {
  {
    std::lock_guard<std::mutex> guard(holdMutex_);
    holding_ = on;
  }
  holdReleased_.notify_all();
}

int Context::heldSaves() {
  std::lock_guard<std::mutex> guard(holdMutex_);
  return held_;
}

// Does nothing unless the test routes are on. The wait releases holdMutex_, which lets heldSaves()
// and holdNoteSaves(false) proceed while saves are stopped here.
void Context::holdPoint() {
  if (!config_.testRoutes) return;
  std::unique_lock<std::mutex> guard(holdMutex_);
  if (!holding_) return;
  ++held_;
  holdReleased_.wait(guard, [this] { return !holding_; });
  --held_;
}

thread_local Database* Context::reading_ = nullptr;

// Takes an idle connection if there is one, otherwise opens a new one outside readersMutex_, so a
// slow open does not delay other readers. The pool grows to the largest number of scopes open at
// once.
Context::ReadingScope::ReadingScope(Context& ctx) : ctx_(ctx) {
  {
    std::lock_guard<std::mutex> lock(ctx_.readersMutex_);
    if (!ctx_.idleReaders_.empty()) {
      connection_ = std::move(ctx_.idleReaders_.back());
      ctx_.idleReaders_.pop_back();
    }
  }
  if (!connection_) {
    connection_ = std::make_unique<Database>((std::filesystem::path(ctx_.config_.dataDir) / "backend.sqlite").string(),
                                             Database::Mode::ReadOnly);
  }
  reading_ = connection_.get();
}

Context::ReadingScope::~ReadingScope() {
  // Cleared before the connection goes back to the pool, where another thread may pick it up at
  // once.
  reading_ = nullptr;
  std::lock_guard<std::mutex> lock(ctx_.readersMutex_);
  ctx_.idleReaders_.push_back(std::move(connection_));
}

std::string Context::derivePasswordHash(const std::string& password) {
  DerivationSlot slot(derivations_);
  return hashPassword(password);
}

bool Context::passwordMatches(const std::string& password, const std::string& stored) {
  DerivationSlot slot(derivations_);
  return checkPassword(password, stored);
}

// Computed once, on first use; callers arriving meanwhile wait for it. The string never changes
// afterwards, so returning a reference without a lock is sound.
const std::string& Context::decoyPasswordHash() {
  std::call_once(decoyOnce_, [this]() { decoyHash_ = unmatchableHash(); });
  return decoyHash_;
}

std::string Context::siteUrl() const { return "http://127.0.0.1:" + std::to_string(config_.port); }

std::string Context::blobPath(const std::string& blobId) const {
  return (std::filesystem::path(config_.dataDir) / "storage" / blobId).string();
}

std::string Context::anonKey() const { return anonKeyFor(config_.jwtSecret); }

std::string anonKeyFor(const std::string& secret) {
  Json claims;
  claims["iss"] = "hengzhice-stand-in";
  claims["ref"] = "localhost";
  claims["role"] = "anon";
  claims["iat"] = 1735660800;
  claims["exp"] = 4102444800;
  return signJwt(claims, secret);
}

// The map keeps just the latest code for each address, while the file collects them all. The lock
// spans both, so lines of concurrent deliveries do not mix. If the file cannot be opened, the code
// is still in memory.
void Context::deliver(const std::string& to, const std::string& type, const std::string& code) {
  std::lock_guard<std::mutex> lock(outboxMutex_);
  outbox_[to] = OutboxEntry{code, type, nowSeconds()};
  const std::string path = (std::filesystem::path(config_.dataDir) / "outbox.log").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  Json line;
  line["at"] = isoNow();
  line["to"] = to;
  line["type"] = type;
  line["code"] = code;
  const std::string text = line.dump() + "\n";
  [[maybe_unused]] auto n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

std::optional<OutboxEntry> Context::lastDelivered(const std::string& to) {
  std::lock_guard<std::mutex> lock(outboxMutex_);
  auto it = outbox_.find(to);
  if (it == outbox_.end()) return std::nullopt;
  return it->second;
}

void sendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
  sendJson(res, status, Json{{"error", message}});
}

void sendAuthError(httplib::Response& res, int status, const std::string& errorCode, const std::string& msg) {
  Json body;
  body["code"] = status;
  body["error_code"] = errorCode;
  body["msg"] = msg;
  sendJson(res, status, body);
}

// Nesting is measured on the raw text before parsing. Any JSON value passes, so a body of `[1]` or
// `3` is returned too, and callers must check for an object themselves.
std::optional<Json> jsonBody(const httplib::Request& req) {
  if (req.body.empty()) return Json::object();
  if (hz::base::jsonNestsDeeperThan(req.body, kDeepestJson)) return std::nullopt;
  Json j = Json::parse(req.body, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// An empty result means no usable token: the header is absent, has another scheme, or has nothing
// after the 7 characters of "Bearer ".
std::string bearerToken(const httplib::Request& req) {
  const std::string h = req.get_header_value("Authorization");
  if (h.size() > 7 && (h.compare(0, 7, "Bearer ") == 0 || h.compare(0, 7, "bearer ") == 0)) return h.substr(7);
  return {};
}

void sendTooMany(httplib::Response& res, const std::string& errorCode, const std::string& msg, std::int64_t retryAfter) {
  sendAuthError(res, 429, errorCode, msg);
  res.set_header("Retry-After", std::to_string(retryAfter));
}

std::optional<Caller> resolveCaller(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  auto caller = verifyCaller(ctx, req, res);
  if (!caller) return std::nullopt;
  // A token outlives neither its session (sign-out) nor its user (deletion).
  if (!sessionLive(ctx, *caller)) {
    sendSessionGone(req, res);
    return std::nullopt;
  }
  return caller;
}

void sendSessionGone(const httplib::Request& req, httplib::Response& res) {
  if (req.path.rfind("/auth/v1/", 0) == 0)
    return sendAuthError(res, 403, "session_not_found", "Session from session_id claim in JWT does not exist");
  Json body;
  body["code"] = "PGRST301";
  body["message"] = "JWT session no longer exists";
  sendJson(res, 401, body);
}

// The key must itself be a token with the role "anon" or "service_role"; a user token sent as the
// key is refused. A separate bearer token then decides the caller's role, replacing the key's.
std::optional<Caller> verifyCaller(const Context& ctx, const httplib::Request& req, httplib::Response& res) {
  std::string key = req.get_header_value("apikey");
  if (key.empty()) key = req.get_param_value("apikey");
  if (key.empty()) {
    Json body;
    body["message"] = "No API key found in request";
    body["hint"] = "No `apikey` request header or url param was found.";
    sendJson(res, 401, body);
    return std::nullopt;
  }
  const auto keyClaims = verifyJwt(key, ctx.config().jwtSecret);
  const std::string keyRole = keyClaims ? keyClaims->value("role", "") : "";
  if (keyRole != "anon" && keyRole != "service_role") {
    Json body;
    body["message"] = "Invalid API key";
    sendJson(res, 401, body);
    return std::nullopt;
  }
  Caller caller;
  const std::string token = bearerToken(req);
  // Clients without a signed-in user may repeat the key as the bearer token. Such a caller has the
  // key's role and no user or session.
  if (token.empty() || token == key) {
    caller.role = keyRole;
    return caller;
  }
  std::string why;
  auto claims = verifyJwt(token, ctx.config().jwtSecret, &why);
  if (!claims) {
    Json body;
    // Matches the exact text that verifyJwt() puts in `why`; if that wording changes, expired
    // tokens are reported as invalid ones.
    body["code"] = why == "token is expired" ? "PGRST301" : "PGRST300";
    body["message"] = why == "token is expired" ? "JWT expired" : "invalid JWT: " + why;
    sendJson(res, 401, body);
    return std::nullopt;
  }
  caller.role = claims->value("role", "");
  caller.userId = claims->value("sub", "");
  caller.sessionId = claims->value("session_id", "");
  caller.claims = *claims;
  if (caller.role != "anon" && caller.role != "authenticated" && caller.role != "service_role") {
    Json body;
    body["code"] = "PGRST300";
    body["message"] = "invalid JWT: unknown role";
    sendJson(res, 401, body);
    return std::nullopt;
  }
  return caller;
}

bool credentialVerifies(const Context& ctx, const httplib::Request& req) {
  httplib::Response unused;
  if (!req.get_header_value("apikey").empty() || !req.get_param_value("apikey").empty())
    return verifyCaller(ctx, req, unused).has_value();
  // The AI routes take a bearer token alone.
  if (bearerToken(req).empty()) return false;
  httplib::Request withKey;
  withKey.headers = req.headers;
  // An `apikey` header that is present but empty gets this far. Headers may repeat, so it is
  // removed first, or it could be read instead of the one added.
  withKey.headers.erase("apikey");
  withKey.headers.emplace("apikey", ctx.anonKey());
  return verifyCaller(ctx, withKey, unused).has_value();
}

// Only "authenticated" callers have a session to look up; other roles pass without a query. The
// join makes a session fail once its user's row is gone, and the session must belong to the
// token's user.
bool sessionLive(Context& ctx, const Caller& caller) {
  if (caller.role != "authenticated") return true;
  return !caller.userId.empty() && !caller.sessionId.empty() &&
         ctx.db()
             .scalar("SELECT 1 FROM sessions s JOIN users u ON u.id = s.user_id WHERE s.id = ? AND s.user_id = ?",
                     {caller.sessionId, caller.userId})
             .has_value();
}

void logLine(std::ostream& out, std::string line) {
  constexpr size_t kLongestLine = 2048;
  const size_t full = line.size();
  if (full > kLongestLine) {
    // If the cut falls after two bytes of a three-byte character, the loop drops the continuation
    // byte and the next check the lead byte. A whole multi-byte character ending exactly at the
    // cut is dropped as well.
    line.resize(kLongestLine);
    // A cut through a multi-byte character leaves no stray lead bytes.
    while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
    if (!line.empty() && (static_cast<unsigned char>(line.back()) & 0x80)) line.pop_back();
    line += "... (" + std::to_string(full) + " bytes)";
  }
  // Line breaks become spaces too, so one call writes one line.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  out << line << std::endl;
}

// "%41b" gives "Ab"; "%4" and "%zz" give nullopt; "+" stays a plus sign. "%2F" becomes "/", so a
// path must be split into segments before decoding.
std::optional<std::string> urlDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    auto hex = [](char h) -> int {
      if (h >= '0' && h <= '9') return h - '0';
      if (h >= 'a' && h <= 'f') return h - 'a' + 10;
      if (h >= 'A' && h <= 'F') return h - 'A' + 10;
      return -1;
    };
    const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace hzb
