#pragma once

#include "backend_context.h"
#include "backend_llm_provider.h"

namespace hzb {

// The knowledge-tree routes: server builds as jobs on a small pool of their own (the tree
// from the text's headings and lines, or from the model server when forwarding), and the
// prompt, plan, structure and progress services of the client's own build. Jobs live in
// memory: a restarted stand-in answers 404 for the jobs of its earlier run.
void registerTreeBuildRoutes(httplib::Server& server, Context& ctx, LlmProvider& provider);

}  // namespace hzb
