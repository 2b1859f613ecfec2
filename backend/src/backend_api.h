#pragma once

#include "backend_context.h"

namespace hzb {

// The maker's REST API under /api that the account needs: the deletion of the account's
// server data (one answer per store) and the devices' push tokens.
void registerApiRoutes(httplib::Server& server, Context& ctx);

}  // namespace hzb
