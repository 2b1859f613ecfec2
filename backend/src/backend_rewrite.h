#pragma once

#include "backend_context.h"

namespace hzb {

// POST /api/rewrite_nodes: deterministic rewrites of node groups, chosen by the instruction's
// first line (dedupe, reorder, or a regrouping for any other request). Fault markers
// ("#STANDIN:<word>") in the instruction or in a group's path: 400, 502, DEDUPE502, ORDER502,
// EMPTYNODES, UNKNOWNID, DROPTITLE, SLOW.
void registerRewriteRoutes(httplib::Server& server, Context& ctx);

}  // namespace hzb
