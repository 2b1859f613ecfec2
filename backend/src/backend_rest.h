#pragma once

#include "backend_context.h"

namespace hzb {

// PostgREST-shaped tables and procedures under /rest/v1.
void registerRestRoutes(httplib::Server& server, Context& ctx);
// The procedures under /rest/v1/rpc.
void registerProcedureRoutes(httplib::Server& server, Context& ctx);

// PostgREST-shaped error: {"code", "details", "hint", "message"}.
void sendPgError(httplib::Response& res, int status, const std::string& code, const std::string& message,
                 const Json& details = nullptr);
// A user number no profile holds yet, in 10,000,000..99,999,999.
std::int64_t freeUid(Context& ctx);
inline constexpr std::int64_t kUidMin = 10000000;
inline constexpr std::int64_t kUidMax = 99999999;

}  // namespace hzb
