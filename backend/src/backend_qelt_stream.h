#pragma once

#include "backend_context.h"
#include "backend_llm_provider.h"

namespace hzb {

// POST /api/generate_qelt_rag, the NDJSON stream of a map's study fields. With `forwarding`
// each node's fields are asked of `provider` (a real model server); otherwise they are the
// built-in deterministic ones. `provider` must outlive the server.
void registerQeltStreamRoutes(httplib::Server& server, Context& ctx, LlmProvider& provider, bool forwarding);

}  // namespace hzb
