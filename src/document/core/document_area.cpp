/*
 * Provides the table of open Word documents as a service, then hands it to the document
 * operations; provide comes first because get looks the service up.
 */
#include "document/core/document_area.h"

#include "document/core/docx_open_documents.h"
#include "document/core/docx_operations.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"

namespace hz::document {

void registerCore(engine::Engine& engine) {
  engine.services().provide<DocxOpenDocuments>([](engine::Engine&) { return std::make_unique<DocxOpenDocuments>(); });
  registerDocumentOperations(engine.get<engine::OperationRegistry>(), engine.get<DocxOpenDocuments>());
}

}  // namespace hz::document
