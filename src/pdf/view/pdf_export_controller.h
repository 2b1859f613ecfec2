#pragma once

#include "base/task.h"
#include "pdf/export/pdf_export_agreement.h"
#include "pdf/export/pdf_watermark.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace hz::base { class Lane; }

class QLabel;
class QProgressBar;

namespace hz::kit { class GlassDialogRoute; }

namespace hz::pdf {

// The panel shown while an export is watermarked: pages done and a way to cancel.
class PdfExportProgressPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PdfExportProgressPanel(QWidget* parent = nullptr);
  void setProgress(int done, int total);
  QProgressBar* bar() const { return bar_; }

 private:
  QProgressBar* bar_;
  QLabel* text_;
};

// The one export pipeline of the PDF pages: a signed-in account, the agreement, the page's
// bytes, the watermark (on a worker, with progress, cancellable), then the file the user
// picks; the export is logged only once that file is written.
class PdfExportController {
 public:
  struct Deps {
    PdfExportAgreementService* agreements = nullptr;
    std::function<QString()> userId;         // empty: nobody signed in
    std::function<QString()> accountNumber;  // the 8-digit number; may be empty
    // Where the export goes; empty when the user chose nothing (a save dialog when null).
    std::function<QString(QWidget* parent, const QString& suggestedName)> pickSavePath;
    // Called with each message the pipeline shows (kind: 0 success, 1 warning, 2 error, 3 info).
    std::function<void(const QString&, int kind)> shown;
    // The watermark, run on a worker (PdfWatermarkService::applyWatermarks when empty).
    std::function<QByteArray(const WatermarkInput&, const WatermarkControl&)> watermark;
    base::Lane* lane = nullptr;  // where the watermark runs; this thread without
    // The student's own file, and marks of theirs the export leaves out (the agreement says so).
    bool ownDocument = false;
    bool annotationsLeftOut = false;
  };
  using BytesProvider = std::function<base::Task<QByteArray>(PdfExportAgreement)>;

  // The outcome of one export, for the caller's tests and logs.
  struct Outcome {
    bool written = false;
    QString path;
    QString token;
  };

  static base::Task<Outcome> handleExportPdf(QPointer<QWidget> context, Deps deps, QString documentId,
                                             QString documentTitle, BytesProvider bytes);
};

}  // namespace hz::pdf
