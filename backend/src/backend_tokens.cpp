/*
 * Turns bytes into the texts the server hands out and checks them again: base64, SHA-256 and HMAC
 * digests, random ids and codes, timestamps, HS256 tokens and password hashes. The small encoders
 * and random sources at the top feed the larger functions below; signJwt() and verifyJwt() share
 * the unpadded base64url form, while password hashes are stored in padded base64. Secrets are
 * compared through equalBytes(). The one piece of changeable shared state is an atomic clock
 * offset, which nowSeconds() adds and token expiry therefore follows.
 */
#include "backend_tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace hzb {

namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Used for new hashes only: checkPassword() reads the count out of the stored text, so a change
// here leaves existing hashes checkable.
constexpr int kPbkdf2Iterations = 60000;

// Packs three bytes into 24 bits and writes them as four 6-bit letters; one or two leftover bytes
// give two or three letters. The single byte 0x4D gives 19 and 16, so "TQ==" in the plain form and
// "TQ" when url is set.
std::string encode64(const std::string& in, bool url) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
  while (i + 2 < in.size()) {
    const unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
    i += 3;
  }
  if (i + 1 == in.size()) {
    const unsigned v = byte(i) << 16;
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    if (!url) out += "==";
  } else if (i + 2 == in.size()) {
    const unsigned v = (byte(i) << 16) | (byte(i + 1) << 8);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    if (!url) out += '=';
  }
  if (url) {
    for (char& c : out) {
      if (c == '+') c = '-';
      else if (c == '/') c = '_';
    }
  }
  return out;
}

}  // namespace

std::string base64UrlEncode(const std::string& bytes) { return encode64(bytes, true); }
std::string base64Encode(const std::string& bytes) { return encode64(bytes, false); }

// Accepts both alphabets, with or without padding, so it also reads what base64Encode() wrote.
// Reading stops at the first '=', and any other foreign character gives nullopt.
std::optional<std::string> base64UrlDecode(const std::string& text) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '-' || c == '+') v = 62;
    else if (c == '_' || c == '/') v = 63;
    else if (c == '=') break;
    else return std::nullopt;
    // Old bits are shifted out of the top of acc, which is harmless for an unsigned value because
    // only the low bits are still needed. For "TQ", acc is 19 * 64 + 16 = 1232 with 12 bits held;
    // 1232 >> 4 gives 0x4D, and the 4 bits left over are dropped.
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::optional<std::string> canonicalBase64Url(const std::string& text) {
  // Only the one spelling this server writes: no padding, no "+" or "/", unused bits zero.
  auto bytes = base64UrlDecode(text);
  // Encoding again exposes a second spelling of the same bytes: "TR" decodes to 0x4D like "TQ"
  // does, but encodes back to "TQ" and is refused.
  if (!bytes || base64UrlEncode(*bytes) != text) return std::nullopt;
  return bytes;
}

Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) throw std::runtime_error("no sha256");
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(ctx_); }

void Sha256Stream::add(const char* data, size_t size) { EVP_DigestUpdate(ctx_, data, size); }

// Finishes the digest, so it belongs after the last add() and is called once; the context is not
// started again.
std::string Sha256Stream::hex() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx_, md, &len);
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += digits[md[i] >> 4];
    out += digits[md[i] & 15];
  }
  return out;
}

std::string sha256Raw(const std::string& data) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
  return std::string(reinterpret_cast<char*>(md), sizeof md);
}

std::string sha256Hex(const std::string& data) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : sha256Raw(data)) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

std::string hmacSha256(const std::string& key, const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), md, &len);
  return std::string(reinterpret_cast<char*>(md), len);
}

bool equalBytes(const std::string& a, const std::string& b) {
  // The sizes must be compared first, since CRYPTO_memcmp reads a.size() bytes from both sides.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string randomBytes(size_t n) {
  std::string out(n, '\0');
  // A failure throws, so that the zero-filled buffer is never returned as if it were random.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error("no randomness");
  return out;
}

std::string randomHex(size_t bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : randomBytes(bytes)) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

std::string newUuid() {
  std::string b = randomBytes(16);
  // Sets the version 4 and variant bits of a random UUID and keeps the rest: 0xAB in byte 6
  // becomes 0x4B, 0xFF in byte 8 becomes 0xBF.
  b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    const auto c = static_cast<unsigned char>(b[i]);
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

std::string randomDigits(int n) {
  std::string out;
  while (static_cast<int>(out.size()) < n) {
    // Rejection sampling keeps every digit equally likely.
    const auto c = static_cast<unsigned char>(randomBytes(1)[0]);
    // 250 values give each digit exactly 25 bytes; with all 256, the digits 0 to 5 would have 26.
    // Bytes from 250 up are drawn again.
    if (c < 250) out += static_cast<char>('0' + c % 10);
  }
  return out;
}

namespace {
// Moved only by the test route, so that expiries are reached without waiting for them.
std::atomic<std::int64_t> clockOffsetSeconds{0};
}  // namespace

// Wall-clock time plus the test offset. isoNow() reads the clock without that offset.
std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() +
         clockOffsetSeconds.load();
}

std::int64_t advanceClock(std::int64_t seconds) { return clockOffsetSeconds += seconds; }

std::string isoFromSeconds(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string isoNow() {
  const auto now = std::chrono::system_clock::now();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const std::time_t t = static_cast<std::time_t>(us / 1000000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[48];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char frac[16];
  // Zero-padded to six digits, so 42 microseconds become ".000042Z" and the texts have one width.
  std::snprintf(frac, sizeof frac, ".%06lldZ", static_cast<long long>(us % 1000000));
  return std::string(buf) + frac;
}

std::string signJwt(const Json& claims, const std::string& secret) {
  const std::string header = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
  const std::string payload = base64UrlEncode(claims.dump());
  // The signature covers the encoded text, not the JSON, so verifyJwt() can check the received
  // characters without serialising anything again.
  const std::string input = header + "." + payload;
  return input + "." + base64UrlEncode(hmacSha256(secret, input));
}

std::optional<Json> verifyJwt(const std::string& token, const std::string& secret, std::string* why) {
  auto fail = [&](const char* text) -> std::optional<Json> {
    if (why) *why = text;
    return std::nullopt;
  };
  const auto d1 = token.find('.');
  // A missing first dot is passed on as npos, so the next line alone decides that there are
  // exactly two dots.
  const auto d2 = d1 == std::string::npos ? d1 : token.find('.', d1 + 1);
  if (d2 == std::string::npos || token.find('.', d2 + 1) != std::string::npos) return fail("malformed token");
  const auto header = canonicalBase64Url(token.substr(0, d1));
  const auto payload = canonicalBase64Url(token.substr(d1 + 1, d2 - d1 - 1));
  const auto sig = canonicalBase64Url(token.substr(d2 + 1));
  if (!header || !payload || !sig) return fail("malformed token");
  // With exceptions off, bad JSON yields a discarded value, which is_object() then refuses.
  const Json h = Json::parse(*header, nullptr, false);
  // The algorithm is fixed here; the token's own header cannot select another one or "none".
  if (!h.is_object() || h.value("alg", "") != "HS256") return fail("unsupported algorithm");
  // Checked before the claims are parsed, so a payload is read only once its signature holds.
  if (!equalBytes(*sig, hmacSha256(secret, token.substr(0, d2)))) return fail("invalid signature");
  Json claims = Json::parse(*payload, nullptr, false);
  if (!claims.is_object()) return fail("malformed claims");
  if (claims.contains("exp")) {
    // The expiry second itself is already too late: exp 1000 fails when now is 1000. An exp that
    // is not a number counts as expired, and a token without exp has no time limit.
    if (!claims["exp"].is_number() || claims["exp"].get<double>() <= static_cast<double>(nowSeconds()))
      return fail("token is expired");
  }
  return claims;
}

// The result has four fields joined by '$': scheme, iterations, salt, hash. Base64 contains no
// '$', so checkPassword() can split at that sign.
std::string hashPassword(const std::string& password) {
  const std::string salt = randomBytes(16);
  unsigned char out[32];
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                    reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                    kPbkdf2Iterations, EVP_sha256(), sizeof out, out);
  return "pbkdf2_sha256$" + std::to_string(kPbkdf2Iterations) + "$" + base64Encode(salt) + "$" +
         base64Encode(std::string(reinterpret_cast<char*>(out), sizeof out));
}

// Uses the same iteration count, salt size and hash size as hashPassword(), so that checking
// against it takes the same work.
std::string unmatchableHash() {
  return "pbkdf2_sha256$" + std::to_string(kPbkdf2Iterations) + "$" + base64Encode(randomBytes(16)) + "$" +
         base64Encode(randomBytes(32));
}

// Derives again with the stored salt and iteration count, to the length of the stored hash, and
// compares. A missing field, another scheme, an unreadable part or a count below 1 returns false
// before any derivation.
bool checkPassword(const std::string& password, const std::string& stored) {
  const auto p1 = stored.find('$');
  const auto p2 = p1 == std::string::npos ? p1 : stored.find('$', p1 + 1);
  const auto p3 = p2 == std::string::npos ? p2 : stored.find('$', p2 + 1);
  if (p3 == std::string::npos || stored.substr(0, p1) != "pbkdf2_sha256") return false;
  const int iterations = std::atoi(stored.substr(p1 + 1, p2 - p1 - 1).c_str());
  const auto salt = base64UrlDecode(stored.substr(p2 + 1, p3 - p2 - 1));
  const auto expected = base64UrlDecode(stored.substr(p3 + 1));
  if (iterations <= 0 || !salt || !expected) return false;
  std::string out(expected->size(), '\0');
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                    reinterpret_cast<const unsigned char*>(salt->data()), static_cast<int>(salt->size()),
                    iterations, EVP_sha256(), static_cast<int>(out.size()), reinterpret_cast<unsigned char*>(out.data()));
  return equalBytes(out, *expected);
}

bool pkceMatches(const std::string& verifier, const std::string& challenge, const std::string& method) {
  if (method == "plain") return equalBytes(verifier, challenge);
  // Every method other than "plain" is handled as the SHA-256 form. The encoding has no padding,
  // so a challenge ending in '=' does not match.
  return equalBytes(base64UrlEncode(sha256Raw(verifier)), challenge);
}

}  // namespace hzb
