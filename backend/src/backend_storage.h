#pragma once

#include "backend_context.h"

namespace hzb {

// Storage buckets under /storage/v1: "avatars" (public read) and "user_data" (owner only).
// Objects live in the folder named by their owner's id; the bytes are kept as blobs under
// the data folder, named by id, never by the client's path.
void registerStorageRoutes(httplib::Server& server, Context& ctx);

// True for object names that are safe keys: relative, no empty, "." or ".." segments.
bool validObjectName(const std::string& name);

}  // namespace hzb
