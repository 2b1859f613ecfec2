#include "docimport/core/docimport_area.h"

#include "ai/core/ai_gateway.h"
#include "docimport/core/ai_parsing_task_manager.h"
#include "docimport/core/real_import_steps.h"
#include "engine/engine.h"
#include "notes/core/storage_service.h"
#include "notify/core/notification_service.h"

#if __has_include("docimport/core/late_fields_hub.h")
#include "docimport/core/late_fields_hub.h"
#define HZ_DOCIMPORT_LATE_FIELDS 1
#endif

namespace hz::docimport {

namespace {

}  // namespace

void registerCore(engine::Engine& engine) {
  // One manager per window: its tasks, banner and notices belong to the window that started
  // the import, like every other service of the engine.
  engine.services().provide<AiParsingTaskManager>([](engine::Engine& e) {
    RealImportSteps::Deps d;
    d.gateway = &e.get<ai::MedicalAiParserService>();
    d.store = &e.get<notes::StorageService>();
    d.cloud = e.tryGet<notes::CloudStorageService>();
    d.notices = e.tryGet<notify::NotificationService>();
#ifdef HZ_DOCIMPORT_LATE_FIELDS
    d.lateFields = [engine = &e]() { return engine->tryGet<LateFieldsHub>(); };
#endif
    return std::make_unique<AiParsingTaskManager>(std::make_shared<RealImportSteps>(std::move(d)));
  });
}

}  // namespace hz::docimport
