// Node pictures of the REST API and the object-storage file of the starter map.
//
// Pictures are stored in the private bucket "mindmap_images", in the folder of the user who
// sent them, and answered with a signed address: nobody can list or guess them, and only
// their owner can delete them.
#include "backend_auth.h"
#include "backend_blobs.h"
#include "backend_context.h"
#include "backend_images.h"
#include "backend_storage.h"
#include "backend_tokens.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace hzb {

namespace {

// 20 << 20 is 20,971,520 bytes. The limit applies to the decoded picture, not to its longer Base64
// text, and the type is signed to match the quota arithmetic in handleUpload.
constexpr std::int64_t kLargestPicture = 20ll << 20;
const std::string kImageBucket = "mindmap_images";
const std::string kStarterPath = "/public/starter_mind_map/starter_mind_map.json";
const std::string kOssKeyId = "hz-stand-in";

// The picture format from the first bytes; "" for anything else.
std::string pictureExtension(const std::string& bytes) {
  auto starts = [&](const std::string& magic, size_t at = 0) { return bytes.compare(at, magic.size(), magic) == 0; };
  if (starts("\x89PNG\r\n\x1a\n")) return "png";
  if (starts("\xff\xd8\xff")) return "jpg";
  if (starts("GIF87a") || starts("GIF89a")) return "gif";
  // RIFF is a container that other formats such as WAV share, so the form type at offset 8, after
  // the four-byte chunk size, has to say WEBP as well.
  if (starts("RIFF") && starts("WEBP", 8)) return "webp";
  if (starts("BM")) return "bmp";
  return {};
}

// The REST API takes a user's bearer token alone (no public key), with the session alive.
httplib::Server::Handler asSignedInUser(Context& ctx, CallerFn fn) {
  return unlocked(ctx, [&ctx, fn = std::move(fn)](const httplib::Request& req, httplib::Response& res) {
    // The request is const, so the key is set on a copy. Headers are a multimap: without the
    // erase, a key sent by the client would stay beside the server's own one. The handler below
    // still gets the original request.
    httplib::Request withKey = req;
    withKey.headers.erase("apikey");
    withKey.headers.emplace("apikey", ctx.anonKey());
    auto caller = verifyCaller(ctx, withKey, res);
    // verifyCaller was handed the response, so nothing more is sent here.
    if (!caller) return;
    if (!caller->isUser()) return sendJson(res, 401, Json{{"message", "a signed-in user is required"}});
    // Taken only after the token is verified, then held through fn, so the session check and the
    // handler's own database work happen under one lock. Handlers must not expect to run without
    // it.
    auto lock = ctx.lock();
    if (!sessionLive(ctx, *caller)) return sendSessionGone(req, res);
    fn(*caller, req, res);
  });
}

// Uses the name by which the client reached the server, port included, so that the address it gets
// back leads to the same place.
std::string hostOf(const httplib::Request& req) {
  const std::string host = req.get_header_value("Host");
  return host.empty() ? "127.0.0.1" : host;
}

// {pdfKey, imageBase64} → {url}: a signed address of the stored picture.
void handleUpload(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  const auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendJson(res, 400, Json{{"message", "the body is not a JSON object"}});
  const std::string pdfKey = textField(*body, "pdfKey");
  const auto encoded = body->find("imageBase64");
  if (pdfKey.empty() || encoded == body->end() || !encoded->is_string())
    return sendJson(res, 400, Json{{"message", "pdfKey and imageBase64 are required"}});
  const auto bytes = base64UrlDecode(encoded->get<std::string>());
  if (!bytes || bytes->empty()) return sendJson(res, 400, Json{{"message", "imageBase64 is not Base64"}});
  if (static_cast<std::int64_t>(bytes->size()) > kLargestPicture)
    return sendJson(res, 413, Json{{"message", "the picture is too large"}});
  const std::string ext = pictureExtension(*bytes);
  if (ext.empty()) return sendJson(res, 415, Json{{"message", "not a picture"}});
  // The right side is the room left: with a quota of 100 bytes and 90 stored, 10 bytes still fit
  // and 11 are refused. An account already over its quota gives a negative number, which refuses
  // every picture.
  if (static_cast<std::int64_t>(bytes->size()) > ctx.config().storageQuota - storedBytes(ctx, caller.userId))
    return sendJson(res, 413, Json{{"message", "The storage quota of this account is used up"}});

  // The "mindmap_" stem matters later: handleDelete looks for it to tell a node picture from an
  // avatar.
  const std::string stem = pdfKey == "mindmap_images" ? "mindmap_" : "pdf_";
  // The user id comes first because it is the folder that handleDelete checks. The time has whole
  // seconds only, written as milliseconds (second 1700000000 gives 1700000000000), so the random
  // part is what separates two pictures of the same second.
  const std::string name = caller.userId + "/" + stem + std::to_string(nowSeconds() * 1000) + "_" + randomHex(4) + "." + ext;
  const std::string blobId = newUuid();
  // The blob is written and committed before its row is inserted, so a failed write leaves no row
  // that points to a missing picture.
  BlobWriter writer(ctx.blobPath(blobId));
  if (!writer.ok() || !writer.write(bytes->data(), bytes->size())) return sendJson(res, 500, Json{{"message", "not stored"}});
  const std::string etag = writer.etag();
  if (!writer.commit()) return sendJson(res, 500, Json{{"message", "not stored"}});
  const std::string now = isoNow();
  // The file extension doubles as the MIME subtype except for "jpg", whose registered type is
  // image/jpeg.
  ctx.db().run("INSERT INTO objects(bucket, name, owner, blob_id, size, mimetype, cache_control, etag, created_at, "
               "updated_at) VALUES(?,?,?,?,?,?,?,?,?,?)",
               {kImageBucket, name, caller.userId, blobId, static_cast<std::int64_t>(bytes->size()),
                "image/" + (ext == "jpg" ? std::string("jpeg") : ext), "max-age=3600", etag, now, now});
  const std::string path = signedObjectPath(ctx, kImageBucket, name, kLongestSignedUrlSeconds);
  sendJson(res, 200, Json{{"url", "http://" + hostOf(req) + "/storage/v1" + path}});
}

// The bucket and object a picture address names: a signed or public storage address.
std::optional<std::pair<std::string, std::string>> objectOfUrl(const std::string& url) {
  std::string path = url;
  const auto scheme = path.find("://");
  if (scheme != std::string::npos) {
    const auto slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  // The query is cut off before decoding, so an encoded question mark (%3F) stays part of the
  // object name.
  path = path.substr(0, path.find_first_of("?#"));
  for (const std::string prefix : {"/storage/v1/object/sign/", "/storage/v1/object/public/"}) {
    if (path.rfind(prefix, 0) != 0) continue;
    auto decoded = urlDecode(path.substr(prefix.size()));
    if (!decoded) return std::nullopt;
    const auto slash = decoded->find('/');
    if (slash == std::string::npos) return std::nullopt;
    std::pair<std::string, std::string> object{decoded->substr(0, slash), decoded->substr(slash + 1)};
    // The name is checked after decoding, in the same form in which it is looked up and deleted.
    if (!validObjectName(object.second)) return std::nullopt;
    return object;
  }
  return std::nullopt;
}

// {url}: deletes the picture when the caller owns it; another user's picture is refused.
void handleDelete(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  const auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendJson(res, 400, Json{{"message", "the body is not a JSON object"}});
  const auto object = objectOfUrl(textField(*body, "url"));
  // The avatars bucket is let through here because it can hold node pictures too; the nodePicture
  // test below narrows it to those.
  if (!object || (object->first != kImageBucket && object->first != "avatars"))
    return sendJson(res, 400, Json{{"message", "not a picture address of this service"}});
  const auto stored = loadObject(ctx, object->first, object->second);
  if (!stored) return sendJson(res, 404, Json{{"message", "no such picture"}});
  // A node picture is deleted only by its owner, and in the avatars bucket only a node
  // picture (never the account's own avatar).
  const bool nodePicture = object->first == kImageBucket ||
                           object->second.rfind(caller.userId + "/mindmap_", 0) == 0;
  if (stored->owner != caller.userId || !mayWrite(caller, object->second) || !nodePicture)
    return sendJson(res, 403, Json{{"message", "the picture belongs to someone else"}});
  // The row goes first: if the work stops between the two steps, an unused file is left behind
  // rather than a row whose picture is gone.
  ctx.db().run("DELETE FROM objects WHERE bucket = ? AND name = ?", {object->first, object->second});
  std::remove(ctx.blobPath(stored->blobId).c_str());
  sendJson(res, 200, Json{{"deleted", true}});
}

std::filesystem::path starterFile(Context& ctx) {
  return std::filesystem::path(ctx.config().dataDir) / "oss" / "starter_mind_map.json";
}

// The fixed label derives a separate key from the JWT secret, so the secret itself does not sign
// addresses.
std::string ossSigningKey(Context& ctx) { return hmacSha256(ctx.config().jwtSecret, "hz-oss-presign"); }

std::string ossSignature(Context& ctx, std::int64_t expires) {
  // The signed text is the method, two empty lines where the content hash and content type would
  // stand, the expiry and the path. Because the expiry is signed, changing it in the query breaks
  // the signature.
  return base64Encode(hmacSha256(ossSigningKey(ctx), "GET\n\n\n" + std::to_string(expires) + "\n" + kStarterPath));
}

// The object-storage file, read through a pre-signed address (access-key id, expiry and
// signature in the query), as the real object storage checks it.
void handleStarterMap(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string expiresText = req.get_param_value("Expires");
  // Digits only, and at most 11 of them, so std::stoll below can neither throw nor overflow; a
  // sign or a space is refused.
  const bool digits = !expiresText.empty() && expiresText.size() < 12 &&
                      expiresText.find_first_not_of("0123456789") == std::string::npos;
  const std::int64_t expires = digits ? std::stoll(expiresText) : 0;
  if (req.get_param_value("OSSAccessKeyId") != kOssKeyId || !digits ||
      !equalBytes(req.get_param_value("Signature"), ossSignature(ctx, expires)))
    return sendJson(res, 403, Json{{"Code", "SignatureDoesNotMatch"}});
  // Checked after the signature, so "expired" is told only to a holder of a correctly signed
  // address. An address is still good in the very second it expires.
  if (expires < nowSeconds()) return sendJson(res, 403, Json{{"Code", "AccessDenied"}, {"Message", "Request has expired"}});
  std::ifstream in(starterFile(ctx), std::ios::binary);
  if (!in) return sendJson(res, 404, Json{{"Code", "NoSuchKey"}});
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  res.status = 200;
  res.set_content(text, "application/json");
}

// Base64 signatures may hold "+", "/" and "=", and a plain "+" in a query is read as a space. "+"
// is 0x2B, so it becomes "%2B". The loop variable is unsigned, which keeps bytes from 0x80 up
// valid for isalnum and as table indexes.
std::string percentEncode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

// The handlers keep references to ctx, so it must outlive the server.
void registerImageRoutes(httplib::Server& server, Context& ctx) {
  server.Post("/api/pdf_annotation/upload_image",
              asSignedInUser(ctx, [&ctx](const Caller& c, const httplib::Request& req, httplib::Response& res) {
                handleUpload(ctx, c, req, res);
              }));
  server.Post("/api/pdf_annotation/delete_image",
              asSignedInUser(ctx, [&ctx](const Caller& c, const httplib::Request& req, httplib::Response& res) {
                handleDelete(ctx, c, req, res);
              }));
  // No signed-in user is asked for here: the signature in the query is the whole permission.
  server.Get(kStarterPath, [&ctx](const httplib::Request& req, httplib::Response& res) { handleStarterMap(ctx, req, res); });
  // Whatever is registered below this line exists only with the test routes on.
  if (!ctx.config().testRoutes) return;
  // Puts the body as the starter-map file (an empty body removes it) and answers its
  // pre-signed address, valid for `seconds` (default one hour; negative: already expired).
  server.Post("/test/starter_map", [&ctx](const httplib::Request& req, httplib::Response& res) {
    const auto file = starterFile(ctx);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (req.body.empty()) {
      std::filesystem::remove(file, ec);
    } else {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << req.body;
      // The flush brings buffered write errors to light before success is answered; a folder that
      // could not be created shows up here too.
      if (!out.flush()) return sendJson(res, 500, Json{{"message", "not stored"}});
    }
    const std::string secondsText = req.get_param_value("seconds");
    const std::int64_t seconds = secondsText.empty() ? 3600 : std::atoll(secondsText.c_str());
    const std::int64_t expires = nowSeconds() + seconds;
    // The address is a path with its query, without a host. Only the signature needs encoding,
    // since the other values hold no reserved characters.
    sendJson(res, 200,
             Json{{"url", kStarterPath + "?OSSAccessKeyId=" + kOssKeyId + "&Expires=" + std::to_string(expires) +
                              "&Signature=" + percentEncode(ossSignature(ctx, expires))}});
  });
}

}  // namespace hzb
