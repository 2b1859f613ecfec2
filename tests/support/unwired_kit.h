#pragma once

#include "engine/service_registry.h"
#include "kit/core/kit_layout.h"
#include "kit/core/theme_color_source.h"
#include "kit/core/theme_provider.h"

namespace hz::test {

// For engines built without the kit's services: the root and the pages then look them up
// and find nothing, which is not a wiring mistake here.
inline void declareKitUnwired(engine::ServiceRegistry& services) {
  services.declareOptional<kit::ThemeProvider>();
  services.declareOptional<kit::ThemeColorSource>();
  services.declareOptional<kit::DeviceHelper>();
}

}  // namespace hz::test
