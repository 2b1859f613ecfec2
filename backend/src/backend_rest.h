#pragma once

#include "backend_context.h"

namespace hzb {

// PostgREST-shaped tables and procedures under /rest/v1.
void registerRestRoutes(httplib::Server& server, Context& ctx);

}  // namespace hzb
