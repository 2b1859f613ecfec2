/*
 * Runs a page's export command: it asks the source for the bytes, shows the reason when there are
 * none, and otherwise fills the pipeline's dependencies from the window's services and spawns the
 * export on the frame's work. The pipeline reports its messages back here, where they are recorded
 * and not shown a second time.
 */
#include "pdf/view/pdf_export_module.h"

#include "base/task.h"
#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "pdf/view/pdf_export_controller.h"
#include "pdf/view/pdf_page_messages.h"

#include <QPointer>

namespace hz::pdf {

PdfExportModule::PdfExportModule(Context context) : c_(std::move(context)) {}

void PdfExportModule::addCommands(engine::CommandScope& scope) {
  scope.add(engine::Command{.id = c_.commandId,
                            .label = QStringLiteral("导出"),
                            .enabled = [this] { return c_.source.exportReady(); },
                            .run = [this] { exportNow(); }});
}

void PdfExportModule::exportNow() {
  QString whyNot;
  std::optional<QByteArray> bytes = c_.source.exportBytes(whyNot);
  if (!bytes) {
    c_.messages.show(whyNot, kit::ToastKind::Warning);
    return;
  }
  PdfExportController::Deps deps;
  deps.lane = c_.services.lane;
  deps.agreements = c_.services.agreements;
  deps.userId = c_.services.userId;
  deps.accountNumber = c_.services.accountNumber;
  deps.pickSavePath = c_.services.pickExportPath;
  deps.annotationsLeftOut = c_.source.marksLeftOut();
  PdfPageMessages* messages = &c_.messages;
  QPointer<QWidget> page(&c_.frame);
  // The message can come after the frame is destroyed, so the plain messages pointer is used only
  // while the guarded page still exists.
  deps.shown = [messages, page](const QString& text, int) {
    if (page) messages->record(text);
  };
  // The PDF as it is stored: the page's own marks stay out of the export.
  PdfExportController::BytesProvider provide = [bytes = *bytes](PdfExportAgreement) -> base::Task<QByteArray> { co_return bytes; };
  // The lambda captures nothing and takes its data as parameters: a coroutine copies its
  // parameters into its own state, while captures would sit in a temporary closure that is gone
  // after this statement.
  c_.frame.work().spawn(
      [](PdfExportModule* self, QPointer<QWidget> context, PdfExportController::Deps deps,
         PdfExportController::BytesProvider provide) -> base::Task<> {
        base::Task<PdfExportController::Outcome> exporting = PdfExportController::handleExportPdf(
            context, std::move(deps), self->c_.documentId, self->c_.title, std::move(provide));
        const PdfExportController::Outcome outcome = co_await std::move(exporting);
        // An export that wrote nothing leaves the earlier path in place.
        if (outcome.written) self->lastPath_ = outcome.path;
      }(this, page, std::move(deps), std::move(provide)),
      &c_.frame);
}

}  // namespace hz::pdf
