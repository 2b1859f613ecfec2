#include "backend_auth.h"
#include "backend_content.h"

#include <sodium.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace hzb {

namespace {

constexpr std::int64_t kUrlLifetimeSeconds = 600;

const std::set<std::string> kNoteCollections = {"handwritten", "featured", "valuable"};
const std::set<std::string> kMediaCollections = {"atlas", "pathology", "ecg", "heart_sound", "lung_sound"};

constexpr size_t kLongestRelPath = 1024;
constexpr size_t kLongestSegment = 255;  // the longest file name the file system takes

// A relative path of plain segments: no absolute path, no "." or "..", no backslash or NUL,
// no longer than a file name or path the file system takes.
bool isSafeRelPath(const std::string& path) {
  if (path.empty() || path.size() > kLongestRelPath || path.front() == '/' ||
      path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
    return false;
  std::stringstream ss(path);
  std::string segment;
  while (std::getline(ss, segment, '/')) {
    if (segment.empty() || segment.size() > kLongestSegment || segment == "." || segment == "..") return false;
  }
  return path.back() != '/';
}

bool isFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// A text member of the body; nullopt when it is missing or not a text.
std::optional<std::string> textOf(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::filesystem::path officialFile(Context& ctx, const std::string& collection, const std::string& relPath) {
  return std::filesystem::path(ctx.config().dataDir) / "official" / collection / relPath;
}

std::string signingKey(Context& ctx) { return hmacSha256(ctx.config().jwtSecret, "hz-content-url-signing"); }

std::string toHex(const std::string& bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// A note's address is minted for one user: the user is part of what is signed.
std::string signature(Context& ctx, const std::string& collection, const std::string& relPath, std::int64_t expires,
                      const std::string& user = {}) {
  std::string text = collection + "\n" + relPath + "\n" + std::to_string(expires);
  if (!user.empty()) text += "\n" + user;
  return toHex(hmacSha256(signingKey(ctx), text));
}

std::string percentEncode(const std::string& text, bool keepSlash) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || (keepSlash && c == '/')) out += static_cast<char>(c);
    else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A URL that serves one official file until it expires.
std::string signedUrl(Context& ctx, const std::string& collection, const std::string& relPath, const std::string& user = {}) {
  const std::int64_t expires = nowSeconds() + kUrlLifetimeSeconds;
  return ctx.siteUrl() + "/api/content/file/" + collection + "/" + percentEncode(relPath, true) +
         "?expires=" + std::to_string(expires) + (user.empty() ? std::string() : "&u=" + percentEncode(user, false)) +
         "&sig=" + signature(ctx, collection, relPath, expires, user);
}

// The stand-in's release key pair, derived from its secret (the same after a restart). The real
// release key signs offline; the program trusts this one only when its backend is on loopback.
struct ReleaseKey {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
};

ReleaseKey releaseKeyOf(const std::string& secret) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium does not start");
  const std::string seed = hmacSha256(secret, "hz-release-signing");
  ReleaseKey k;
  crypto_sign_seed_keypair(k.publicKey, k.secretKey, reinterpret_cast<const unsigned char*>(seed.data()));
  return k;
}

ReleaseKey releaseKey(Context& ctx) { return releaseKeyOf(ctx.config().jwtSecret); }

std::string toBase64Text(const unsigned char* bytes, size_t size) {
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Base64 of the detached signature of `message`.
std::string releaseSignature(Context& ctx, const std::string& message) {
  const ReleaseKey k = releaseKey(ctx);
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), k.secretKey);
  return toBase64Text(sig, sizeof sig);
}

std::string stripText(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t from = 0;
  while (from < s.size() && std::isspace(static_cast<unsigned char>(s[from]))) ++from;
  return s.substr(from);
}

// What a pack ticket's signature covers, as the program checks it.
std::string ticketMessage(const std::string& id, const std::string& tier, const std::string& version, const std::string& sha) {
  return "hz-pack-ticket-v1\n" + id + "\n" + tier + "\n" + version + "\n" + sha;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void handlePack(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  if (!bearerUser(ctx, req, res)) return;
  const auto id = urlDecode(req.matches[1]);
  if (!id || !isSafeRelPath(*id) || id->find('/') != std::string::npos) return sendError(res, 400, "bad pack id");
  const auto bytes = readFile(officialFile(ctx, "packs", *id));
  if (!bytes) return sendError(res, 404, "no such pack");
  const std::string version = stripText(readFile(officialFile(ctx, "packs", *id + ".version")).value_or("1"));
  const std::string tier = stripText(readFile(officialFile(ctx, "packs", *id + ".tier")).value_or("free"));
  // The digest recorded when the pack was published (the release signs that one); a pack
  // without the record is signed as it lies.
  const std::string recorded = stripText(readFile(officialFile(ctx, "packs", *id + ".sha256")).value_or(""));
  const std::string sha = recorded.empty() ? sha256Hex(*bytes) : recorded;
  sendJson(res, 200, Json{{"tier", tier}, {"version", version}, {"url", signedUrl(ctx, "packs", *id)}, {"sha256", sha},
                          {"signature", releaseSignature(ctx, ticketMessage(*id, tier, version, sha))}});
}

// The content hot-update manifest of the maker's site (official/hot_update.json) and its
// detached signature; a test may place an unsigned or broken one ("<manifest>.sig" overrides).
void handleHotUpdate(Context& ctx, const httplib::Request&, httplib::Response& res) {
  const auto bytes = readFile(officialFile(ctx, "site", "hot_update.json"));
  if (!bytes) return sendError(res, 404, "no manifest");
  res.status = 200;
  res.set_content(*bytes, "application/json");
}

void handleHotUpdateSignature(Context& ctx, const httplib::Request&, httplib::Response& res) {
  const auto bytes = readFile(officialFile(ctx, "site", "hot_update.json"));
  if (!bytes) return sendError(res, 404, "no manifest");
  const auto placed = readFile(officialFile(ctx, "site", "hot_update.json.sig"));
  res.status = 200;
  res.set_content(placed ? *placed : releaseSignature(ctx, *bytes), "text/plain");
}

void handleReleaseKey(Context& ctx, const httplib::Request&, httplib::Response& res) {
  const ReleaseKey k = releaseKey(ctx);
  sendJson(res, 200, Json{{"public_key", toBase64Text(k.publicKey, sizeof k.publicKey)}});
}

void handleNoteUrl(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const auto user = bearerUser(ctx, req, res);
  if (!user) return;
  auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendError(res, 400, "body must be a JSON object");
  const auto collection = textOf(*body, "collection");
  const auto relPath = textOf(*body, "relPath");
  if (!collection || !relPath || !kNoteCollections.count(*collection) || !isSafeRelPath(*relPath))
    return sendError(res, 400, "bad collection or path");
  if (!isFile(officialFile(ctx, *collection, *relPath))) return sendError(res, 404, "no such note");
  sendJson(res, 200, Json{{"url", signedUrl(ctx, *collection, *relPath, *user)}});
}

void handleMedia(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  if (!bearerUser(ctx, req, res)) return;
  auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendError(res, 400, "body must be a JSON object");
  const std::string collection = textOf(*body, "collection").value_or("");
  if (!kMediaCollections.count(collection)) return sendError(res, 400, "bad collection");
  auto keys = body->find("keys");
  if (keys == body->end() || !keys->is_array()) return sendError(res, 400, "keys must be a list");
  Json urls = Json::object();
  for (const Json& key : *keys) {
    if (!key.is_string()) continue;
    const std::string k = key.get<std::string>();
    if (isSafeRelPath(k) && isFile(officialFile(ctx, collection, k)))
      urls[k] = signedUrl(ctx, collection, k);
  }
  sendJson(res, 200, Json{{"urls", urls}, {"expires_in", kUrlLifetimeSeconds}});
}

void handleSignedFile(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string collection = req.matches[1];
  const auto relPath = urlDecode(req.matches[2]);
  const std::string sig = req.get_param_value("sig");
  std::int64_t expires = 0;
  try {
    expires = std::stoll(req.get_param_value("expires"));
  } catch (...) {
    return sendError(res, 403, "bad signature");
  }
  if (!relPath || !isSafeRelPath(*relPath) ||
      !equalBytes(sig, signature(ctx, collection, *relPath, expires, req.get_param_value("u"))))
    return sendError(res, 403, "bad signature");
  if (expires < nowSeconds()) return sendError(res, 403, "url expired");
  const auto bytes = readFile(officialFile(ctx, collection, *relPath));
  if (!bytes) return sendError(res, 404, "not found");
  res.status = 200;
  res.set_content(*bytes, "application/octet-stream");
}

// Test only: places an official file (PUT /test/official/<collection>/<relPath>, body = bytes).
void handlePutOfficial(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string collection = req.matches[1];
  const auto relPath = urlDecode(req.matches[2]);
  if (!relPath || !isSafeRelPath(*relPath) || !isSafeRelPath(collection)) return sendError(res, 400, "bad path");
  const auto path = officialFile(ctx, collection, *relPath);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(req.body.data(), static_cast<std::streamsize>(req.body.size()));
  if (!out) return sendError(res, 500, "cannot write");
  sendJson(res, 200, Json{{"size", req.body.size()}});
}

}  // namespace

std::string releasePublicKeyFor(const std::string& secret) {
  const ReleaseKey k = releaseKeyOf(secret);
  return toBase64Text(k.publicKey, sizeof k.publicKey);
}

void registerOfficialRoutes(httplib::Server& server, Context& ctx) {
  auto bind = [&ctx](void (*fn)(Context&, const httplib::Request&, httplib::Response&)) {
    return guarded(ctx, [&ctx, fn](const httplib::Request& req, httplib::Response& res) { fn(ctx, req, res); });
  };
  server.Get(R"(/api/content/pack/([^/]+))", bind(handlePack));
  server.Post("/api/content/note", bind(handleNoteUrl));
  server.Post("/api/content/media", bind(handleMedia));
  server.Get(R"(/api/content/file/([a-z_]+)/(.+))", bind(handleSignedFile));
  server.Get("/extensions/hot_update.json", bind(handleHotUpdate));
  server.Get("/extensions/hot_update.json.sig", bind(handleHotUpdateSignature));
  if (ctx.config().testRoutes) {
    server.Put(R"(/test/official/([a-z_]+)/(.+))", bind(handlePutOfficial));
    server.Get("/test/release_key", bind(handleReleaseKey));
  }
}

}  // namespace hzb
