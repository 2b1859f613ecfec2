#pragma once

// The seams that take or give widgets, one header each, declared like those of
// seams/core/core_seams.h.

namespace hz::engine { class ServiceRegistry; }

namespace hz::seams {

void declareUiSeams(engine::ServiceRegistry& services);

}  // namespace hz::seams
