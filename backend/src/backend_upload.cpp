// Uploads: the body streams to a blob file without the lock held and without being kept in
// memory; the object row is written only once the file is synced. Each user's objects
// together stay within the storage quota.
#include "backend_auth.h"
#include "backend_blobs.h"
#include "backend_storage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

namespace hzb {

namespace {

constexpr size_t kLongestCacheControl = 256;

// "image/<subtype>" without parameters, lower-cased; "" for anything else. Scalable vector
// pictures are documents that can run script, so they do not count.
std::string pictureType(const std::string& contentType) {
  std::string t = contentType.substr(0, contentType.find(';'));
  t.erase(t.find_last_not_of(" \t") + 1);
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (t.rfind("image/", 0) != 0 || t.size() == 6) return {};
  for (char c : t.substr(6))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '+' && c != '-') return {};
  if (t.find("svg") != std::string::npos || t.find("xml") != std::string::npos) return {};
  return t;
}

void sendNotAPicture(httplib::Response& res, const std::string& type) {
  sendStorageError(res, 415, "invalid_mime_type", "mime type " + (type.empty() ? "(none)" : type) + " is not supported");
}

void sendOverQuota(httplib::Response& res) {
  sendStorageError(res, 413, "quota_exceeded", "The storage quota of this account is used up");
}

std::string cacheControlValue(const std::string& raw) {
  if (raw.empty()) return "max-age=3600";
  if (raw.find('=') != std::string::npos) return raw;
  return "max-age=" + raw;
}

std::int64_t declaredLength(const httplib::Request& req) {
  const std::string text = req.get_header_value("Content-Length");
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18) return 0;
  return std::stoll(text);
}

// Reads the rest of the body and drops it, so that a kept-alive connection stays usable after
// an early answer.
void drain(const httplib::ContentReader& reader) {
  reader([](const char*, size_t) { return true; });
}

// Bytes the owner may still add when `replaced` gives its place to the new object.
std::int64_t roomFor(Context& ctx, const std::string& owner, const std::optional<StoredObject>& replaced) {
  if (owner.empty()) return std::numeric_limits<std::int64_t>::max();  // the service role has no quota
  std::int64_t used = storedBytes(ctx, owner);
  if (replaced && replaced->owner == owner) used -= replaced->size;
  return ctx.config().storageQuota - used;
}

void handleUpload(Context& ctx, const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& reader, bool isUpdate) {
  const std::string bucketName = req.matches[1];
  const std::string name = req.matches[2];
  const bool multipart = req.is_multipart_form_data();
  const std::string upsertHeader = req.get_header_value("x-upsert");
  const bool upsert = upsertHeader == "true" || upsertHeader == "1";
  std::string mimetype = req.get_header_value("Content-Type");
  std::string cacheControl = req.get_header_value("cache-control");

  // Everything that can be refused before the body is read.
  Caller caller;
  const Bucket* bucket = nullptr;
  std::int64_t room = 0;
  auto admit = [&]() {
    auto verified = verifyCaller(ctx, req, res);
    if (!verified) return false;
    caller = *verified;
    auto lock = ctx.lock();
    if (!sessionLive(ctx, caller)) {
      sendSessionGone(req, res);
      return false;
    }
    bucket = findBucket(bucketName, res);
    if (!bucket) return false;
    if (!validObjectName(name)) {
      sendStorageError(res, 400, "InvalidKey", "Invalid key: " + name);
      return false;
    }
    if (!mayWrite(caller, name)) {
      sendStorageError(res, 403, "Unauthorized", "new row violates row-level security policy");
      return false;
    }
    if (bucket->picturesOnly && !multipart && pictureType(mimetype).empty()) {
      sendNotAPicture(res, mimetype);
      return false;
    }
    auto existing = loadObject(ctx, bucketName, name);
    if (existing && !upsert && !isUpdate) {
      sendStorageError(res, 409, "Duplicate", "The resource already exists");
      return false;
    }
    if (!existing && isUpdate && !upsert) {
      sendStorageError(res, 404, "not_found", "Object not found");
      return false;
    }
    room = roomFor(ctx, caller.userId, existing);
    if (declaredLength(req) > room) {
      sendOverQuota(res);
      return false;
    }
    return true;
  };
  if (!admit()) return drain(reader);

  const std::string blobId = newUuid();
  BlobWriter writer(ctx.blobPath(blobId));
  if (!writer.ok()) {
    drain(reader);
    return sendStorageError(res, 500, "internal", "Could not store the object");
  }
  bool overQuota = false, writeFailed = false;
  auto keep = [&](const char* data, size_t size) {
    if (overQuota || writeFailed) return true;  // read on, store nothing more
    if (writer.size() + static_cast<std::int64_t>(size) > room) overQuota = true;
    else if (!writer.write(data, size)) writeFailed = true;
    return true;
  };
  bool complete;
  if (multipart) {
    // The file part holds the bytes; a "cacheControl" field may come along.
    enum class Part { File, CacheControl, Other } part = Part::Other;
    bool fileSeen = false;
    std::string partCacheControl;
    complete = reader(
        [&](const httplib::MultipartFormData& field) {
          if (field.name == "cacheControl") {
            part = Part::CacheControl;
          } else if ((!field.filename.empty() || field.name.empty()) && !fileSeen) {
            part = Part::File;
            fileSeen = true;
            mimetype = field.content_type;
          } else {
            part = Part::Other;
          }
          return true;
        },
        [&](const char* data, size_t size) {
          if (part == Part::File) return keep(data, size);
          if (part == Part::CacheControl && partCacheControl.size() + size <= kLongestCacheControl)
            partCacheControl.append(data, size);
          return true;
        });
    if (!partCacheControl.empty()) cacheControl = partCacheControl;
  } else {
    complete = reader(keep);
  }
  if (!complete) {
    if (res.status == 413) return sendStorageError(res, 413, "Payload too large", "The object exceeded the maximum allowed size");
    return sendStorageError(res, 400, "invalid_request", "The upload did not arrive complete");
  }
  if (overQuota) return sendOverQuota(res);
  if (writeFailed) return sendStorageError(res, 500, "internal", "Could not store the object");
  if (bucket->picturesOnly) {
    if (pictureType(mimetype).empty()) return sendNotAPicture(res, mimetype);
    mimetype = pictureType(mimetype);
  }
  if (mimetype.empty()) mimetype = "application/octet-stream";
  const std::string etag = writer.etag();
  const std::int64_t size = writer.size();
  if (cacheControl.size() > kLongestCacheControl) cacheControl.clear();
  if (!writer.commit()) return sendStorageError(res, 500, "internal", "Could not store the object");

  std::string replacedBlob;
  {
    auto lock = ctx.lock();
    // The session, the object and the quota may all have changed while the body arrived.
    auto existing = loadObject(ctx, bucketName, name);
    auto refuse = [&]() { std::remove(ctx.blobPath(blobId).c_str()); };
    if (!sessionLive(ctx, caller)) {
      refuse();
      return sendStorageError(res, 401, "Unauthorized", "The session ended during the upload");
    }
    if (existing && !upsert && !isUpdate) {
      refuse();
      return sendStorageError(res, 409, "Duplicate", "The resource already exists");
    }
    if (size > roomFor(ctx, caller.userId, existing)) {
      refuse();
      return sendOverQuota(res);
    }
    const std::string now = isoNow();
    if (existing) {
      ctx.db().run("UPDATE objects SET owner=?, blob_id=?, size=?, mimetype=?, cache_control=?, etag=?, updated_at=? "
                   "WHERE bucket=? AND name=?",
                   {caller.userId, blobId, size, mimetype, cacheControlValue(cacheControl), etag, now, bucketName, name});
      replacedBlob = existing->blobId;
    } else {
      ctx.db().run("INSERT INTO objects(bucket, name, owner, blob_id, size, mimetype, cache_control, etag, created_at, "
                   "updated_at) VALUES(?,?,?,?,?,?,?,?,?,?)",
                   {bucketName, name, caller.userId, blobId, size, mimetype, cacheControlValue(cacheControl), etag, now, now});
    }
  }
  if (!replacedBlob.empty()) std::remove(ctx.blobPath(replacedBlob).c_str());
  sendJson(res, 200, Json{{"Key", bucketName + "/" + name}, {"Id", blobId}});
}

}  // namespace

void registerUploadRoutes(httplib::Server& server, Context& ctx) {
  // Handlers that stream their body are matched before all others: the fixed words of the
  // other object routes are kept out of the bucket name here.
  const std::string pattern = "/storage/v1/object/(?!(?:sign|list|public|authenticated)/)([A-Za-z0-9_-]+)/(.+)";
  auto route = [&ctx](bool isUpdate) {
    return [&ctx, isUpdate](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
      unlocked(ctx, [&](const httplib::Request& r, httplib::Response& s) { handleUpload(ctx, r, s, reader, isUpdate); })(
          req, res);
    };
  };
  server.Post(pattern, route(false));
  server.Put(pattern, route(true));
}

}  // namespace hzb
