#pragma once

// The widget-free seams through which areas reach the ones built later, one header each. While
// its area has not provided one, the caller treats the feature as not available (a log line,
// nothing opens), never as done.

namespace hz::engine { class ServiceRegistry; }

namespace hz::seams {

void declareCoreSeams(engine::ServiceRegistry& services);

}  // namespace hz::seams
