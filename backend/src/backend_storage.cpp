#include "backend_storage.h"

#include "backend_auth.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace hzb {

namespace {

struct Bucket {
  bool isPublic;
};

const std::map<std::string, Bucket> kBuckets = {{"avatars", {true}}, {"user_data", {false}}};

struct Object {
  std::string name, owner, blobId, mimetype, cacheControl, etag, createdAt, updatedAt;
  std::int64_t size = 0;
};

void sendStorageError(httplib::Response& res, int status, const std::string& error, const std::string& message) {
  sendJson(res, status, Json{{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}});
}

const Bucket* findBucket(const std::string& name, httplib::Response& res) {
  auto it = kBuckets.find(name);
  if (it != kBuckets.end()) return &it->second;
  sendStorageError(res, 404, "Bucket not found", "Bucket not found");
  return nullptr;
}

std::string firstSegment(const std::string& name) { return name.substr(0, name.find('/')); }

// Writes and deletes: only inside the caller's own folder.
bool mayWrite(const Caller& caller, const std::string& name) {
  if (caller.role == "service_role") return true;
  return caller.isUser() && firstSegment(name) == caller.userId;
}

bool mayRead(const Caller* caller, const Bucket& bucket, const std::string& name) {
  if (bucket.isPublic) return true;
  return caller && mayWrite(*caller, name);
}

std::optional<Object> loadObject(Context& ctx, const std::string& bucket, const std::string& name) {
  Statement st(ctx.db().handle(), "SELECT name, owner, blob_id, size, mimetype, cache_control, etag, created_at, "
                                  "updated_at FROM objects WHERE bucket = ? AND name = ?");
  st.bind(1, bucket).bind(2, name);
  if (!st.step()) return std::nullopt;
  Object o;
  o.name = st.getText(0);
  o.owner = st.getText(1);
  o.blobId = st.getText(2);
  o.size = st.getInt(3);
  o.mimetype = st.isNull(4) ? "" : st.getText(4);
  o.cacheControl = st.isNull(5) ? "" : st.getText(5);
  o.etag = st.isNull(6) ? "" : st.getText(6);
  o.createdAt = st.getText(7);
  o.updatedAt = st.getText(8);
  return o;
}

Json metadataJson(const Object& o) {
  return Json{{"eTag", "\"" + o.etag + "\""}, {"size", o.size},          {"mimetype", o.mimetype},
              {"cacheControl", o.cacheControl}, {"lastModified", o.updatedAt}, {"contentLength", o.size},
              {"httpStatusCode", 200}};
}

Json objectJson(const std::string& bucket, const Object& o, bool fullName) {
  Json j;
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

bool writeBlob(Context& ctx, const std::string& blobId, const std::string& bytes) {
  const std::string path = ctx.blobPath(blobId);
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::optional<std::string> readBlob(Context& ctx, const std::string& blobId) {
  std::ifstream in(ctx.blobPath(blobId), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string cacheControlValue(const std::string& raw) {
  if (raw.empty()) return "max-age=3600";
  if (raw.find('=') != std::string::npos) return raw;
  return "max-age=" + raw;
}

void handleUpload(Context& ctx, const httplib::Request& req, httplib::Response& res, bool isUpdate) {
  auto caller = resolveCaller(ctx, req, res);
  if (!caller) return;
  const std::string bucket = req.matches[1];
  const std::string name = req.matches[2];
  if (!findBucket(bucket, res)) return;
  if (!validObjectName(name)) return sendStorageError(res, 400, "InvalidKey", "Invalid key: " + name);
  if (!mayWrite(*caller, name))
    return sendStorageError(res, 403, "Unauthorized", "new row violates row-level security policy");

  std::string bytes = req.body;
  std::string mimetype = req.get_header_value("Content-Type");
  std::string cacheControl = req.get_header_value("cache-control");
  if (req.is_multipart_form_data()) {
    bytes.clear();
    for (const auto& [field, part] : req.files) {
      if (field == "cacheControl") cacheControl = part.content;
      else if (!part.filename.empty() || field.empty()) {
        bytes = part.content;
        mimetype = part.content_type;
      }
    }
  }
  if (mimetype.empty()) mimetype = "application/octet-stream";
  const std::string upsertHeader = req.get_header_value("x-upsert");
  const bool upsert = upsertHeader == "true" || upsertHeader == "1";

  auto existing = loadObject(ctx, bucket, name);
  if (existing && !upsert && !isUpdate)
    return sendStorageError(res, 409, "Duplicate", "The resource already exists");
  if (!existing && isUpdate && !upsert) return sendStorageError(res, 404, "not_found", "Object not found");

  const std::string blobId = newUuid();
  if (!writeBlob(ctx, blobId, bytes)) return sendStorageError(res, 500, "internal", "Could not store the object");
  const std::string now = isoNow();
  const std::string etag = sha256Hex(bytes).substr(0, 32);
  if (existing) {
    ctx.db().run("UPDATE objects SET owner=?, blob_id=?, size=?, mimetype=?, cache_control=?, etag=?, updated_at=? "
                 "WHERE bucket=? AND name=?",
                 {caller->userId, blobId, static_cast<std::int64_t>(bytes.size()), mimetype,
                  cacheControlValue(cacheControl), etag, now, bucket, name});
    std::remove(ctx.blobPath(existing->blobId).c_str());
  } else {
    ctx.db().run("INSERT INTO objects(bucket, name, owner, blob_id, size, mimetype, cache_control, etag, created_at, "
                 "updated_at) VALUES(?,?,?,?,?,?,?,?,?,?)",
                 {bucket, name, caller->userId, blobId, static_cast<std::int64_t>(bytes.size()), mimetype,
                  cacheControlValue(cacheControl), etag, now, now});
  }
  sendJson(res, 200, Json{{"Key", bucket + "/" + name}, {"Id", blobId}});
}

void sendObject(Context& ctx, const std::string& bucket, const std::string& name, httplib::Response& res) {
  auto object = loadObject(ctx, bucket, name);
  if (!object) return sendStorageError(res, 404, "not_found", "Object not found");
  auto bytes = readBlob(ctx, object->blobId);
  if (!bytes) return sendStorageError(res, 404, "not_found", "Object not found");
  res.status = 200;
  res.set_header("Cache-Control", object->cacheControl);
  res.set_header("ETag", "\"" + object->etag + "\"");
  res.set_content(*bytes, object->mimetype.c_str());
}

void handleDownload(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  auto caller = resolveCaller(ctx, req, res);
  if (!caller) return;
  const std::string bucket = req.matches[1];
  const std::string name = req.matches[2];
  const Bucket* b = findBucket(bucket, res);
  if (!b) return;
  // Objects the caller may not read look the same as missing ones.
  if (!validObjectName(name) || !mayRead(&*caller, *b, name))
    return sendStorageError(res, 404, "not_found", "Object not found");
  sendObject(ctx, bucket, name, res);
}

void handlePublic(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string bucket = req.matches[1];
  const std::string name = req.matches[2];
  auto it = kBuckets.find(bucket);
  if (it == kBuckets.end() || !it->second.isPublic) return sendStorageError(res, 400, "Bucket not found", "Bucket not found");
  if (!validObjectName(name)) return sendStorageError(res, 404, "not_found", "Object not found");
  sendObject(ctx, bucket, name, res);
}

void handleList(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  auto caller = resolveCaller(ctx, req, res);
  if (!caller) return;
  const std::string bucket = req.matches[1];
  if (!findBucket(bucket, res)) return;
  auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendStorageError(res, 400, "invalid_json", "Invalid body");
  std::string prefix = body->value("prefix", "");
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  const int limit = std::max(0, body->value("limit", 100));
  const int offset = std::max(0, body->value("offset", 0));
  const std::string search = body->value("search", "");
  bool descending = false;
  std::string sortColumn = "name";
  if (body->contains("sortBy") && (*body)["sortBy"].is_object()) {
    descending = (*body)["sortBy"].value("order", "asc") == "desc";
    sortColumn = (*body)["sortBy"].value("column", "name");
  }

  const std::string base = prefix.empty() ? "" : prefix + "/";
  std::vector<std::pair<std::string, Json>> files;
  std::set<std::string> folders;
  {
    Statement st(ctx.db().handle(), "SELECT name FROM objects WHERE bucket = ? AND substr(name, 1, ?) = ?");
    st.bind(1, bucket).bind(2, static_cast<std::int64_t>(base.size())).bind(3, base);
    std::vector<std::string> names;
    while (st.step()) names.push_back(st.getText(0));
    for (const auto& full : names) {
      if (!mayWrite(*caller, full)) continue;  // listing shows the caller's own objects only
      const std::string rest = full.substr(base.size());
      const auto slash = rest.find('/');
      const std::string entry = slash == std::string::npos ? rest : rest.substr(0, slash);
      if (!search.empty() && entry.rfind(search, 0) != 0) continue;
      if (slash != std::string::npos) {
        folders.insert(entry);
      } else if (auto o = loadObject(ctx, bucket, full)) {
        files.emplace_back(entry, objectJson(bucket, *o, false));
      }
    }
  }
  std::vector<std::pair<std::string, Json>> all;
  for (const auto& f : folders) {
    Json j{{"name", f}, {"id", nullptr}, {"updated_at", nullptr}, {"created_at", nullptr},
           {"last_accessed_at", nullptr}, {"metadata", nullptr}};
    all.emplace_back(f, j);
  }
  all.insert(all.end(), files.begin(), files.end());
  auto key = [&](const std::pair<std::string, Json>& e) {
    if (sortColumn == "name" || !e.second.contains(sortColumn) || !e.second[sortColumn].is_string()) return e.first;
    return e.second[sortColumn].get<std::string>();
  };
  std::stable_sort(all.begin(), all.end(), [&](const auto& a, const auto& b) {
    return descending ? key(b) < key(a) : key(a) < key(b);
  });
  Json out = Json::array();
  for (size_t i = static_cast<size_t>(offset); i < all.size() && out.size() < static_cast<size_t>(limit); ++i)
    out.push_back(all[i].second);
  sendJson(res, 200, out);
}

void handleRemove(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  auto caller = resolveCaller(ctx, req, res);
  if (!caller) return;
  const std::string bucket = req.matches[1];
  if (!findBucket(bucket, res)) return;
  auto body = jsonBody(req);
  if (!body || !body->is_object() || !body->contains("prefixes") || !(*body)["prefixes"].is_array())
    return sendStorageError(res, 400, "invalid_json", "body must have prefixes");
  Json removed = Json::array();
  for (const auto& p : (*body)["prefixes"]) {
    if (!p.is_string()) continue;
    const std::string name = p.get<std::string>();
    // Objects of other users are not visible to the caller and so are not removed.
    if (!validObjectName(name) || !mayWrite(*caller, name)) continue;
    auto object = loadObject(ctx, bucket, name);
    if (!object) continue;
    ctx.db().run("DELETE FROM objects WHERE bucket = ? AND name = ?", {bucket, name});
    std::remove(ctx.blobPath(object->blobId).c_str());
    removed.push_back(objectJson(bucket, *object, true));
  }
  sendJson(res, 200, removed);
}

}  // namespace

bool validObjectName(const std::string& name) {
  if (name.empty() || name.size() > 1024 || name.front() == '/') return false;
  std::stringstream ss(name);
  std::string segment;
  size_t count = 0;
  while (std::getline(ss, segment, '/')) {
    ++count;
    if (segment.empty() || segment == "." || segment == "..") return false;
  }
  if (name.back() == '/' || count == 0) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '\\') return false;
  return true;
}

void registerStorageRoutes(httplib::Server& server, Context& ctx) {
  auto bind = [&ctx](void (*fn)(Context&, const httplib::Request&, httplib::Response&)) {
    return guarded(ctx, [&ctx, fn](const httplib::Request& req, httplib::Response& res) { fn(ctx, req, res); });
  };
  const std::string b = "([A-Za-z0-9_-]+)";
  server.Get("/storage/v1/object/public/" + b + "/(.+)", bind(handlePublic));
  server.Get("/storage/v1/object/authenticated/" + b + "/(.+)", bind(handleDownload));
  server.Post("/storage/v1/object/list/" + b, bind(handleList));
  server.Get("/storage/v1/object/" + b + "/(.+)", bind(handleDownload));
  server.Post("/storage/v1/object/" + b + "/(.+)", guarded(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
                handleUpload(ctx, req, res, false);
              }));
  server.Put("/storage/v1/object/" + b + "/(.+)", guarded(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
               handleUpload(ctx, req, res, true);
             }));
  server.Delete("/storage/v1/object/" + b, bind(handleRemove));
}

}  // namespace hzb
