#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

struct evp_md_ctx_st;

namespace hzb {

using Json = nlohmann::ordered_json;

std::string base64UrlEncode(const std::string& bytes);
std::optional<std::string> base64UrlDecode(const std::string& text);
std::string base64Encode(const std::string& bytes);
// Decodes only the canonical unpadded base64url spelling of some bytes.
std::optional<std::string> canonicalBase64Url(const std::string& text);

std::string sha256Raw(const std::string& data);
std::string sha256Hex(const std::string& data);
// SHA-256 over data that arrives in pieces.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void add(const char* data, size_t size);
  std::string hex();

 private:
  ::evp_md_ctx_st* ctx_;
};

std::string hmacSha256(const std::string& key, const std::string& data);
// Constant-time comparison of two byte strings.
bool equalBytes(const std::string& a, const std::string& b);

std::string randomBytes(size_t n);
std::string randomHex(size_t bytes);
std::string newUuid();
// A code of `n` decimal digits, leading zeros kept.
std::string randomDigits(int n);

std::int64_t nowSeconds();
// Moves the stand-in's clock ahead (a test route); returns the whole offset.
std::int64_t advanceClock(std::int64_t seconds);
// "2025-03-01T01:15:02.123456Z"
std::string isoNow();
std::string isoFromSeconds(std::int64_t seconds);

// HS256 tokens: header {"alg":"HS256","typ":"JWT"}.
std::string signJwt(const Json& claims, const std::string& secret);
// The claims of a token whose signature holds and whose "exp" (when present) lies ahead.
std::optional<Json> verifyJwt(const std::string& token, const std::string& secret, std::string* why = nullptr);

// Salted PBKDF2-SHA256 password hashes in one text.
std::string hashPassword(const std::string& password);
// A stored hash in the same form that no password matches (random bytes, not derived from
// anything): checking against it costs one derivation, making it costs none.
std::string unmatchableHash();
bool checkPassword(const std::string& password, const std::string& stored);

// PKCE: challenge == base64url(sha256(verifier)) for "s256", == verifier for "plain".
bool pkceMatches(const std::string& verifier, const std::string& challenge, const std::string& method);

}  // namespace hzb
