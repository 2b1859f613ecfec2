#include "seams/ui/home_seams.h"

#include "engine/service_registry.h"
#include "seams/ui/editor_seams.h"

namespace hz::seams {

void declareUiSeams(engine::ServiceRegistry& services) {
  services.declareOptional<PhoneBindingSeam>();
  services.declareOptional<MindMapEditorSeam>();
  services.declareOptional<DocumentEditorSeam>();
  services.declareOptional<AppReadySeam>();
  services.declareOptional<UpdateCheckSeam>();
}

}  // namespace hz::seams
