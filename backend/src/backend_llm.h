#pragma once

#include "backend_context.h"

namespace hzb {

// POST /api/llm/chat for signed-in users: deterministic answers built from the request's
// own text, so that tests need no model. Markers in the request text pick a failure.
void registerLlmRoutes(httplib::Server& server, Context& ctx);

}  // namespace hzb
