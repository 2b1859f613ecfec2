#pragma once

#include "backend_context.h"

#include <optional>
#include <string>

namespace hzb {

// Storage buckets under /storage/v1: "avatars" (public read, pictures only), "user_data"
// (owner only) and "mindmap_images" (owner only, pictures only; others read by signed
// address). Objects live in the folder named by their owner's id; the bytes are kept as
// blobs under the data folder, named by id, never by the client's path.
void registerStorageRoutes(httplib::Server& server, Context& ctx);

// True for object names that are safe keys: relative, no empty, "." or ".." segments.
bool validObjectName(const std::string& name);

// ---- Shared by the storage routes ----
struct Bucket {
  bool isPublic;
  bool picturesOnly;
};

struct StoredObject {
  std::string name, owner, blobId, mimetype, cacheControl, etag, createdAt, updatedAt;
  std::int64_t size = 0;
};

// The bucket, or a 404 answer.
const Bucket* findBucket(const std::string& name, httplib::Response& res);
void sendStorageError(httplib::Response& res, int status, const std::string& error, const std::string& message);
// Writes and deletes: only inside the caller's own folder.
bool mayWrite(const Caller& caller, const std::string& name);
std::optional<StoredObject> loadObject(Context& ctx, const std::string& bucket, const std::string& name);
// Bytes the user holds: stored objects the user owns, and notes (see noteBytes()).
std::int64_t storedBytes(Context& ctx, const std::string& owner);

// Signed addresses live at most this long.
inline constexpr std::int64_t kLongestSignedUrlSeconds = 10ll * 365 * 24 * 3600;
// "/object/sign/<bucket>/<name>?token=…": reads that one object without a session for
// `seconds`.
std::string signedObjectPath(Context& ctx, const std::string& bucket, const std::string& name, std::int64_t seconds);

// POST and PUT /storage/v1/object/{bucket}/{name}: streamed to disk.
void registerUploadRoutes(httplib::Server& server, Context& ctx);

}  // namespace hzb
