/*
 * Wires the PDF area into an engine: it provides factories for the annotation stores, the
 * annotation and export agreement services and the list of open documents, then registers the PDF
 * operations. The factories take what they need from the engine passed to them. The order matters
 * at one point: the open documents must be provided before the operations are registered with
 * them.
 */
#include "pdf/core/pdf_area.h"

#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "ink/core/apple_pencil_service.h"
#include "net/backend_client.h"
#include "net/http_transport.h"
#include "notes/core/cloud_storage_service.h"
#include "pdf/core/annotation_service.h"
#include "pdf/core/pdf_operations.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/core/pdf_scroll_annotation_store.h"
#include "pdf/export/pdf_export_agreement.h"
#include "platform/app_paths.h"

#include <QDir>

namespace hz::pdf {

void registerCore(engine::Engine& engine, const QString& appDataDir) {
  auto& services = engine.services();
  // Both annotation stores put their folders under this one path. The factories capture it by
  // value, so they do not depend on the caller's string.
  const QString appData = appDataDir.isEmpty() ? engine.folders().dataDir() : appDataDir;
  // The annotation files are written on the window's file lane; the PDF lane renders pages.
  services.provide<PdfScrollAnnotationStore>([appData](engine::Engine& e) {
    return std::make_unique<PdfScrollAnnotationStore>(
        e.executor().io(), QDir(appData).filePath(QString::fromLatin1(PdfScrollAnnotationStore::kFolderName)), &e.preferences());
  });
  services.provide<AnnotationService>([](engine::Engine& e) {
    AnnotationService::Deps d;
    d.prefs = &e.preferences();
    d.client = &e.get<net::BackendClient>();
    d.http = &e.get<net::HttpTransport>();
    // Read once, when the service is made; a later change of the configured address does not reach
    // it.
    d.apiBase = e.get<net::BackendClient>().config().baseUrl;
    return std::make_unique<AnnotationService>(std::move(d));
  });
  services.provide<PdfPageEditorStore>([appData](engine::Engine& e) {
    // Fetched with tryGet, unlike the services above, and handed on as the pointer it returns.
    notes::CloudStorageService* cloud =
        e.tryGet<notes::CloudStorageService>();
    return std::make_unique<PdfPageEditorStore>(e.executor().io(), QDir(appData).filePath(QString::fromLatin1(PdfPageEditorStore::kFolderName)), cloud);
  });
  // The pen's gestures, one per window (no other area provides them yet).
  if (!services.isProvided<ink::ApplePencilService>())
    services.provide<ink::ApplePencilService>([](engine::Engine&) { return std::make_unique<ink::ApplePencilService>(); });
  services.provide<PdfOpenDocuments>([](engine::Engine&) { return std::make_unique<PdfOpenDocuments>(); });
  // Asks for the open documents at once, so the line above has to come first.
  registerPdfOperations(engine.get<engine::OperationRegistry>(), engine.get<PdfOpenDocuments>());
  services.provide<PdfExportAgreementService>([](engine::Engine& e) {
    PdfExportAgreementService::Deps d;
    d.prefs = &e.preferences();
    d.cloud = e.tryGet<notes::CloudStorageService>();
    return std::make_unique<PdfExportAgreementService>(std::move(d));
  });
}

}  // namespace hz::pdf
