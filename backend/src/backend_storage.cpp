/*
 * Serves stored objects over HTTP: downloads with a session, from a public bucket or by signed
 * link, plus listing, signing and removal. A row in the objects table describes an object and
 * names the blob file that holds its bytes, so a read loads the row first and then opens the file.
 * Rights hang on the object's name, whose first segment is the owner's user id; the service role
 * and public buckets are the exceptions. The route table at the end binds the handlers to their
 * paths and chooses how each one runs.
 */
#include "backend_storage.h"

#include "backend_auth.h"
#include "backend_blobs.h"
#include "backend_content.h"
#include "backend_llm.h"
#include "backend_rag.h"

#include <map>
#include <set>
#include <sstream>

namespace hzb {

namespace {

// The fixed set of buckets; the handlers here refuse other names. findBucket hands out pointers
// into this map, which stay valid because it never changes.
const std::map<std::string, Bucket> kBuckets = {{"avatars", {true, true}}, {"user_data", {false, false}}, {"mindmap_images", {false, true}}};

// Objects larger than this are streamed from their file instead of read whole.
constexpr std::int64_t kStreamFrom = 1 << 20;

// The suffix keeps this key apart from the bare secret, so a token signed with one does not verify
// with the other. Changing either part ends the links already handed out.
std::string signedUrlKey(Context& ctx) { return ctx.config().jwtSecret + ":signed-url"; }

// A null caller reads public buckets only. Elsewhere the right to read is the right to write, so
// mayWrite decides both.
bool mayRead(const Caller* caller, const Bucket& bucket, const std::string& name) {
  if (bucket.isPublic) return true;
  return caller && mayWrite(*caller, name);
}

Json metadataJson(const StoredObject& o) {
  return Json{{"eTag", "\"" + o.etag + "\""}, {"size", o.size},          {"mimetype", o.mimetype},
              {"cacheControl", o.cacheControl}, {"lastModified", o.updatedAt}, {"contentLength", o.size},
              {"httpStatusCode", 200}};
}

// With fullName the entry carries the whole name and its bucket, as removal answers do; listings
// get the last segment. No access time is kept, so last_accessed_at repeats the update time.
Json objectJson(const std::string& bucket, const StoredObject& o, bool fullName) {
  Json j;
  // "u1/a/b.png" gives "b.png". Without a slash rfind returns npos, and npos + 1 wraps to 0, which
  // keeps the whole name.
  j["name"] = fullName ? o.name : o.name.substr(o.name.rfind('/') + 1);
  if (fullName) j["bucket_id"] = bucket;
  j["owner"] = o.owner;
  j["id"] = o.blobId;
  j["updated_at"] = o.updatedAt;
  j["created_at"] = o.createdAt;
  j["last_accessed_at"] = o.updatedAt;
  j["metadata"] = metadataJson(o);
  return j;
}

// A missing row and a blob that does not open give the same 404. Rights are not checked here: each
// handler does that before it calls.
void sendObject(Context& ctx, const std::string& bucket, const std::string& name, httplib::Response& res) {
  auto object = loadObject(ctx, bucket, name);
  if (!object) return sendStorageError(res, 404, "not_found", "Object not found");
  auto blob = BlobReader::open(ctx.blobPath(object->blobId));
  if (!blob) return sendStorageError(res, 404, "not_found", "Object not found");
  res.status = 200;
  res.set_header("Cache-Control", object->cacheControl);
  res.set_header("ETag", "\"" + object->etag + "\"");
  // An object of exactly 1 MiB (1,048,576 bytes) is already streamed.
  if (blob->size() < kStreamFrom) {
    std::string bytes(static_cast<size_t>(blob->size()), '\0');
    // A short read becomes a 500 instead of a truncated body under a 200.
    if (blob->read(0, bytes.data(), bytes.size()) != blob->size())
      return sendStorageError(res, 500, "internal", "Could not read the object");
    return res.set_content(bytes, object->mimetype.c_str());
  }
  // Sent after the lock is released, from the file opened under it.
  res.set_content_provider(static_cast<size_t>(blob->size()), object->mimetype,
                           [blob](size_t offset, size_t length, httplib::DataSink& sink) {
                             // One call sends at most 64 KiB; the library calls again with the
                             // next offset until the stated size is out, so 150 KiB takes three
                             // calls.
                             char buf[64 * 1024];
                             const auto n = blob->read(static_cast<std::int64_t>(offset), buf, std::min(length, sizeof buf));
                             // False ends the response early, on a failed read, a file shorter
                             // than its stated size or a client that is gone.
                             return n > 0 && sink.write(buf, static_cast<size_t>(n));
                           });
}

void handleDownload(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  const std::string bucket = req.matches[1];
  const std::string name = req.matches[2];
  const Bucket* b = findBucket(bucket, res);
  // findBucket has already sent the 404.
  if (!b) return;
  // Objects the caller may not read look the same as missing ones.
  if (!validObjectName(name) || !mayRead(&caller, *b, name))
    return sendStorageError(res, 404, "not_found", "Object not found");
  sendObject(ctx, bucket, name, res);
}

void handlePublic(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string bucket = req.matches[1];
  const std::string name = req.matches[2];
  auto it = kBuckets.find(bucket);
  // A private bucket gets the same answer as an unknown one, so this route does not reveal that it
  // exists.
  if (it == kBuckets.end() || !it->second.isPublic) return sendStorageError(res, 400, "Bucket not found", "Bucket not found");
  if (!validObjectName(name)) return sendStorageError(res, 404, "not_found", "Object not found");
  sendObject(ctx, bucket, name, res);
}

// POST /object/sign/{bucket}/{name} {expiresIn}: a link that reads one object without a
// session until it expires.
void handleCreateSignedUrl(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  const std::string bucket = req.matches[1];
  const std::string name = req.matches[2];
  const Bucket* b = findBucket(bucket, res);
  if (!b) return;
  auto body = jsonBody(req);
  const Json* expires = body && body->is_object() && body->contains("expiresIn") ? &(*body)["expiresIn"] : nullptr;
  // The tests run left to right, so the number is read only once its type is known. An unsigned
  // value too large for int64 turns negative here and is refused as below 1.
  if (!expires || !expires->is_number_integer() || expires->get<std::int64_t>() < 1 ||
      expires->get<std::int64_t>() > kLongestSignedUrlSeconds)
    return sendStorageError(res, 400, "invalid_request", "expiresIn must be a whole number of seconds, at least 1");
  // The object must exist when the link is made. If it is removed later, the link stays valid but
  // leads to sendObject's 404.
  if (!validObjectName(name) || !mayRead(&caller, *b, name) || !loadObject(ctx, bucket, name))
    return sendStorageError(res, 404, "not_found", "Object not found");
  sendJson(res, 200, Json{{"signedURL", signedObjectPath(ctx, bucket, name, expires->get<std::int64_t>())}});
}

// No session is needed: the token is the permission, and it was signed only after
// handleCreateSignedUrl had checked the caller's right to read.
void handleSignedDownload(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string bucket = req.matches[1];
  const std::string name = req.matches[2];
  if (!findBucket(bucket, res)) return;
  std::string why;
  auto claims = verifyJwt(req.get_param_value("token"), signedUrlKey(ctx), &why);
  if (!claims) return sendStorageError(res, 400, "InvalidJWT", why == "token is expired" ? "jwt expired" : why);
  // The url claim ties the token to one object, so it cannot open another by a changed path. A
  // missing url reads as null and fails the type test; a token without exp is refused, so no link
  // lasts forever.
  if (!(*claims)["url"].is_string() || (*claims)["url"] != bucket + "/" + name || !claims->contains("exp"))
    return sendStorageError(res, 400, "InvalidSignature", "The signature does not match this object");
  sendObject(ctx, bucket, name, res);
}

// Members of a list request, with their types checked; false (and a 400) on a wrong type.
struct ListRequest {
  // These defaults stand for members that are absent or null.
  std::string prefix, search, sortColumn = "name";
  std::int64_t limit = 100, offset = 0;
  bool descending = false;
};

bool parseList(const Json& body, ListRequest& out, httplib::Response& res) {
  auto fail = [&](const char* what) {
    sendStorageError(res, 400, "invalid_request", std::string(what));
    return false;
  };
  // Returns true and leaves the default in place when the member is absent or null; false means a
  // wrong type only.
  auto text = [&](const Json& j, const char* key, std::string& into) {
    if (!j.contains(key) || j[key].is_null()) return true;
    if (!j[key].is_string()) return false;
    into = j[key].get<std::string>();
    return true;
  };
  auto count = [&](const char* key, std::int64_t& into) {
    if (!body.contains(key) || body[key].is_null()) return true;
    if (!body[key].is_number_integer()) return false;
    // Negative numbers become 0: an offset of -1 starts at the first entry, a limit of -5 lists
    // nothing.
    into = std::max<std::int64_t>(0, body[key].get<std::int64_t>());
    return true;
  };
  if (!text(body, "prefix", out.prefix)) return fail("prefix must be a text");
  if (!text(body, "search", out.search)) return fail("search must be a text");
  if (!count("limit", out.limit)) return fail("limit must be a whole number");
  if (!count("offset", out.offset)) return fail("offset must be a whole number");
  if (body.contains("sortBy") && !body["sortBy"].is_null()) {
    const Json& sort = body["sortBy"];
    std::string order = "asc";
    if (!sort.is_object() || !text(sort, "column", out.sortColumn) || !text(sort, "order", order))
      return fail("sortBy must be an object with a text column and order");
    // Any other order text, "DESC" included, sorts ascending.
    out.descending = order == "desc";
  }
  return true;
}

void handleList(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  const std::string bucket = req.matches[1];
  if (!findBucket(bucket, res)) return;
  auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendStorageError(res, 400, "invalid_json", "Invalid body");
  ListRequest list;
  if (!parseList(*body, list, res)) return;
  std::string prefix = list.prefix;
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();

  // The slash makes the prefix a whole folder: "u1/a" lists "u1/a/x" but not "u1/ab/x". An empty
  // base matches every name in the bucket, as a substr of length 0 equals it.
  const std::string base = prefix.empty() ? "" : prefix + "/";
  std::vector<std::pair<std::string, Json>> files;
  std::set<std::string> folders;
  {
    Statement st(ctx.db().handle(), "SELECT name FROM objects WHERE bucket = ? AND substr(name, 1, ?) = ?");
    st.bind(1, bucket).bind(2, static_cast<std::int64_t>(base.size())).bind(3, base);
    // The names are read out first, since loadObject below runs a statement of its own for each.
    std::vector<std::string> names;
    while (st.step()) names.push_back(st.getText(0));
    for (const auto& full : names) {
      if (!mayWrite(caller, full)) continue;  // listing shows the caller's own objects only
      const std::string rest = full.substr(base.size());
      // One level is shown. With base "u1/", "u1/a/b.png" leaves "a/b.png" and yields folder "a",
      // while "u1/c.png" yields file "c.png". The set folds a folder's many objects into one
      // entry.
      const auto slash = rest.find('/');
      const std::string entry = slash == std::string::npos ? rest : rest.substr(0, slash);
      // Search matches the start of an entry, case included: "re" finds "report" but not "Report"
      // or "more".
      if (!list.search.empty() && entry.rfind(list.search, 0) != 0) continue;
      if (slash != std::string::npos) {
        folders.insert(entry);
      } else if (auto o = loadObject(ctx, bucket, full)) {
        files.emplace_back(entry, objectJson(bucket, *o, false));
      }
    }
  }
  std::vector<std::pair<std::string, Json>> all;
  for (const auto& f : folders) {
    // Folders have no row of their own; the null id is what tells them from files.
    Json j{{"name", f}, {"id", nullptr}, {"updated_at", nullptr}, {"created_at", nullptr},
           {"last_accessed_at", nullptr}, {"metadata", nullptr}};
    all.emplace_back(f, j);
  }
  all.insert(all.end(), files.begin(), files.end());
  // Entries without text in the chosen column sort by name instead. By updated_at, a folder "docs"
  // is compared as "docs" with the files' timestamps, so it lands after those that begin with a
  // digit. An unknown column sorts everything by name.
  auto key = [&](const std::pair<std::string, Json>& e) {
    const std::string& column = list.sortColumn;
    if (column == "name" || !e.second.contains(column) || !e.second[column].is_string()) return e.first;
    return e.second[column].get<std::string>();
  };
  // Descending swaps the operands instead of reversing the result, so ties keep their order both
  // ways: a folder stays before a file of the same name.
  std::stable_sort(all.begin(), all.end(), [&](const auto& a, const auto& b) {
    return list.descending ? key(b) < key(a) : key(a) < key(b);
  });
  Json out = Json::array();
  // Paging follows sorting: of five entries, offset 2 and limit 2 give the third and fourth. An
  // offset past the end gives an empty list.
  for (size_t i = static_cast<size_t>(list.offset); i < all.size() && out.size() < static_cast<size_t>(list.limit); ++i)
    out.push_back(all[i].second);
  sendJson(res, 200, out);
}

void handleRemove(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  const std::string bucket = req.matches[1];
  if (!findBucket(bucket, res)) return;
  auto body = jsonBody(req);
  if (!body || !body->is_object() || !body->contains("prefixes") || !(*body)["prefixes"].is_array())
    return sendStorageError(res, 400, "invalid_json", "body must have prefixes");
  // Holds what was really removed. Names that are skipped raise no error, so the answer is a 200
  // even when the list is empty.
  Json removed = Json::array();
  for (const auto& p : (*body)["prefixes"]) {
    if (!p.is_string()) continue;
    const std::string name = p.get<std::string>();
    // Objects of other users are not visible to the caller and so are not removed.
    if (!validObjectName(name) || !mayWrite(caller, name)) continue;
    // Loaded before the delete, because the blob id and the answer's entry come from the row. A
    // name given twice finds no row the second time and is skipped.
    auto object = loadObject(ctx, bucket, name);
    if (!object) continue;
    // The row goes before the file: a stop in between leaves an unreferenced file, not a row whose
    // bytes are gone.
    ctx.db().run("DELETE FROM objects WHERE bucket = ? AND name = ?", {bucket, name});
    std::remove(ctx.blobPath(object->blobId).c_str());
    removed.push_back(objectJson(bucket, *object, true));
  }
  sendJson(res, 200, removed);
}

}  // namespace

// The path starts below /storage/v1, under which the route is registered. The range of seconds is
// not checked here, so callers must do it as handleCreateSignedUrl does.
std::string signedObjectPath(Context& ctx, const std::string& bucket, const std::string& name, std::int64_t seconds) {
  Json claims;
  // Must be built just as handleSignedDownload rebuilds it, or every link fails there.
  claims["url"] = bucket + "/" + name;
  claims["iat"] = nowSeconds();
  claims["exp"] = nowSeconds() + seconds;
  return "/object/sign/" + bucket + "/" + name + "?token=" + signJwt(claims, signedUrlKey(ctx));
}

// Null means the 404 is already in the response, so the caller must return without answering
// again.
const Bucket* findBucket(const std::string& name, httplib::Response& res) {
  auto it = kBuckets.find(name);
  if (it != kBuckets.end()) return &it->second;
  sendStorageError(res, 404, "Bucket not found", "Bucket not found");
  return nullptr;
}

void sendStorageError(httplib::Response& res, int status, const std::string& error, const std::string& message) {
  sendJson(res, status, Json{{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}});
}

bool mayWrite(const Caller& caller, const std::string& name) {
  if (caller.role == "service_role") return true;
  // "u1/a.png" belongs to user "u1". A name without a slash is compared whole, since find gives
  // npos.
  return caller.isUser() && name.substr(0, name.find('/')) == caller.userId;
}

std::optional<StoredObject> loadObject(Context& ctx, const std::string& bucket, const std::string& name) {
  Statement st(ctx.db().handle(), "SELECT name, owner, blob_id, size, mimetype, cache_control, etag, created_at, "
                                  "updated_at FROM objects WHERE bucket = ? AND name = ?");
  st.bind(1, bucket).bind(2, name);
  if (!st.step()) return std::nullopt;
  StoredObject o;
  // The indexes follow the column order of the SELECT; change both together.
  o.name = st.getText(0);
  o.owner = st.getText(1);
  o.blobId = st.getText(2);
  o.size = st.getInt(3);
  // This and the next two columns may be null and then read as empty text.
  o.mimetype = st.isNull(4) ? "" : st.getText(4);
  o.cacheControl = st.isNull(5) ? "" : st.getText(5);
  o.etag = st.isNull(6) ? "" : st.getText(6);
  o.createdAt = st.getText(7);
  o.updatedAt = st.getText(8);
  return o;
}

// Adds the owner's notes, passages and chats to the object sizes. COALESCE turns the null sum of
// an owner without objects into 0.
std::int64_t storedBytes(Context& ctx, const std::string& owner) {
  auto v = ctx.db().scalar("SELECT COALESCE(SUM(size), 0) FROM objects WHERE owner = ?", {owner});
  auto* n = v ? std::get_if<std::int64_t>(&*v) : nullptr;
  return (n ? *n : 0) + noteBytes(ctx.db(), owner) + passageBytes(ctx.db(), owner) + chatBytes(ctx.db(), owner);
}

bool validObjectName(const std::string& name) {
  if (name.empty() || name.size() > 1024 || name.front() == '/') return false;
  std::stringstream ss(name);
  std::string segment;
  size_t count = 0;
  // getline yields no empty last segment, so "a/" passes this loop as just "a"; the test for a
  // trailing slash below catches it. "a//b" fails here on its empty middle.
  while (std::getline(ss, segment, '/')) {
    ++count;
    if (segment.empty() || segment == "." || segment == "..") return false;
  }
  if (name.back() == '/' || count == 0) return false;
  // Unsigned, so that the bytes of non-ASCII UTF-8 characters, 0x80 and up, do not count as
  // negative and fail the test against 0x20.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '\\') return false;
  return true;
}

void registerStorageRoutes(httplib::Server& server, Context& ctx) {
  // The handler pointer is copied but ctx is held by reference, so the Context must outlive the
  // server's routes.
  auto bindCaller = [&ctx](void (*fn)(Context&, const Caller&, const httplib::Request&, httplib::Response&)) {
    return asCaller(ctx, [&ctx, fn](const Caller& caller, const httplib::Request& req, httplib::Response& res) {
      fn(ctx, caller, req, res);
    });
  };
  // Reads run side by side on connections of their own.
  auto readAs = [&ctx](void (*fn)(Context&, const Caller&, const httplib::Request&, httplib::Response&)) {
    return asReader(ctx, [&ctx, fn](const Caller& caller, const httplib::Request& req, httplib::Response& res) {
      fn(ctx, caller, req, res);
    });
  };
  auto read = [&ctx](void (*fn)(Context&, const httplib::Request&, httplib::Response&)) {
    return reading(ctx, [&ctx, fn](const httplib::Request& req, httplib::Response& res) { fn(ctx, req, res); });
  };
  // A bucket name holds no slash, so the first group ends at the first one and the second takes
  // the rest of the path, slashes included.
  const std::string b = "([A-Za-z0-9_-]+)";
  // Fixed words first: "sign", "list", "public" and "authenticated" are not buckets.
  server.Post("/storage/v1/object/sign/" + b + "/(.+)", readAs(handleCreateSignedUrl));
  server.Get("/storage/v1/object/sign/" + b + "/(.+)", read(handleSignedDownload));
  server.Get("/storage/v1/object/public/" + b + "/(.+)", read(handlePublic));
  server.Get("/storage/v1/object/authenticated/" + b + "/(.+)", readAs(handleDownload));
  server.Post("/storage/v1/object/list/" + b, readAs(handleList));
  // Stays after the fixed words, as the library takes the first route that matches:
  // "public/avatars/x" would fit here as bucket "public" and name "avatars/x".
  server.Get("/storage/v1/object/" + b + "/(.+)", readAs(handleDownload));
  registerUploadRoutes(server, ctx);
  // The path names the bucket alone; the objects to remove come in the body's prefixes.
  server.Delete("/storage/v1/object/" + b, bindCaller(handleRemove));
}

}  // namespace hzb
