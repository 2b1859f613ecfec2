/*
 * Carries one PDF export from the sign-in check to the finished file. The agreement dialog comes
 * first, then the provider delivers the bytes, a worker adds the watermark while a panel shows its
 * progress, and the result is written to the path the user picks and logged. The starting widget
 * may vanish during any wait, so it is held by a guarded pointer and tested again after the waits.
 * Refusals, cancellations and errors all end in a returned outcome, which is filled in only once
 * the file is written.
 */
#include "pdf/view/pdf_export_controller.h"

#include "base/atomic_file.h"
#include "base/lanes.h"

#include "base/await.h"
#include "base/describe_exception.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "pdf/export/pdf_watermark.h"
#include "pdf/view/pdf_export_agreement_dialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace hz::pdf {

PdfExportProgressPanel::PdfExportProgressPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pdfExportProgress"));
  setMinimumWidth(320);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  text_ = new QLabel(QStringLiteral("正在注入专属水印与法律溯源指纹..."), this);
  text_->setWordWrap(true);
  v->addWidget(text_);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("pdfExportProgressBar"));
  // An empty range makes Qt draw a busy bar, which stands until the first page count arrives.
  bar_->setRange(0, 0);
  v->addWidget(bar_);
}

void PdfExportProgressPanel::setProgress(int done, int total) {
  // A total of 0 would give the empty range and turn the bar back to busy, so at least 1 is used.
  // The value is kept within the range as well: 12 of 10 shows as 10.
  bar_->setRange(0, std::max(total, 1));
  bar_->setValue(std::clamp(done, 0, std::max(total, 1)));
}

namespace {

void show(const PdfExportController::Deps& d, QWidget* context, const QString& text, int kind) {
  // The hook hears of every message passed to this function, even when the widget is gone and no
  // toast can be shown.
  if (d.shown) d.shown(text, kind);
  if (!context) return;
  switch (kind) {
    case 0: kit::AppToast::showSuccess(context, text); break;
    case 1: kit::AppToast::showWarning(context, text); break;
    case 2: kit::AppToast::showError(context, text); break;
    default: kit::AppToast::showInfo(context, text); break;
  }
}

}  // namespace

base::Task<PdfExportController::Outcome> PdfExportController::handleExportPdf(QPointer<QWidget> context, Deps d,
                                                                                QString documentId, QString title,
                                                                                BytesProvider provider) {
  Outcome outcome;
  // Read once and used for the agreement, the token, the watermark and the log, so all four name
  // the same user even if the account changes during the export.
  const QString userId = d.userId ? d.userId() : QString();
  if (userId.isEmpty()) {
    show(d, context, QStringLiteral("请先登录衡知册账号后再进行导出"), 1);
    co_return outcome;
  }
  if (!context || !d.agreements) co_return outcome;
  const QString accountNumber = d.accountNumber ? d.accountNumber() : QString();
  PdfExportAgreementDialog::Deps ad;
  ad.service = d.agreements;
  ad.userId = userId;
  ad.accountNumber = accountNumber;
  ad.documentTitle = title;
  ad.ownDocument = d.ownDocument;
  ad.annotationsLeftOut = d.annotationsLeftOut;
  ad.toast = [d, context](const QString& text, int kind) { show(d, context, text, kind); };
  base::Task<std::optional<PdfExportAgreement>> asking = showPdfExportAgreementDialog(context, std::move(ad));
  const std::optional<PdfExportAgreement> agreement = co_await std::move(asking);
  if (!agreement || !context) co_return outcome;
  show(d, context, QStringLiteral("正在注入专属水印与法律溯源指纹..."), 0);

  QPointer<kit::GlassDialogRoute> progressRoute;
  // Can be called at any point and more than once: the pointer is null before the panel opens,
  // after this close, and when the route has been destroyed. The catch block relies on that.
  auto closeProgress = [&progressRoute] {
    if (progressRoute) progressRoute->close();
    progressRoute = nullptr;
  };
  try {
    base::Task<QByteArray> reading = provider(*agreement);
    const QByteArray bytes = co_await std::move(reading);
    if (bytes.isEmpty()) throw std::runtime_error("生成 PDF 数据为空");
    if (!context) co_return outcome;
    // One token goes into the watermark, the outcome and the log entry, so a file can be matched
    // to its export.
    const QString token = PdfExportAgreementService::exportToken(d.agreements->now(), userId);

    // The watermark runs on a worker; the panel shows its pages and can stop it.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QPointer<PdfExportProgressPanel> panel;
    kit::GlassDialogOptions options;
    options.barrierDismissible = false;
    progressRoute = kit::openAppGlassDialog(
        context,
        [&panel, cancelled](kit::GlassDialogRoute& route) -> QWidget* {
          auto* p = new PdfExportProgressPanel;
          // The builder must have run by the time the dialog call returns, because panel is copied
          // for the worker right after it.
          panel = p;
          auto* stop = new kit::AppGlassDialogAction(QStringLiteral("取消导出"), [cancelled, &route] {
            cancelled->store(true);
            route.close();
          });
          stop->setObjectName(QStringLiteral("pdfExportCancel"));
          auto* card = new kit::AppGlassAlertDialog(QStringLiteral("正在生成专属 PDF"), p, {stop});
          return card;
        },
        options);
    WatermarkInput input{bytes, title, accountNumber, token, userId};
    QPointer<PdfExportProgressPanel> progressTarget = panel;
    std::function<QByteArray(const WatermarkInput&, const WatermarkControl&)> mark =
        d.watermark ? d.watermark : &PdfWatermarkService::applyWatermarks;
    // What the worker hands back: its errors are carried, not thrown through the thread pool
    // (which would wrap them and lose what they say).
    struct Marked {
      QByteArray bytes;
      bool cancelled = false;
      std::exception_ptr error;
    };
    auto work = [input, cancelled, progressTarget, mark]() -> Marked {
      WatermarkControl control;
      // A bare pointer is enough here, as the worker's own copy of the shared flag keeps it alive
      // until the marking returns.
      control.cancelled = cancelled.get();
      control.progress = [progressTarget](int done, int total) {
        // Only the window's thread looks at the panel.
        QMetaObject::invokeMethod(qApp, [progressTarget, done, total] {
          if (progressTarget) progressTarget->setProgress(done, total);
        }, Qt::QueuedConnection);
      };
      Marked out;
      try {
        out.bytes = mark(input, control);
      } catch (const WatermarkCancelled&) {
        out.cancelled = true;
      } catch (...) {
        out.error = std::current_exception();
      }
      return out;
    };
    QFuture<Marked> future = base::runOn(d.lane, std::move(work));
    auto waiting = base::waitFor(std::move(future));
    Marked marked = co_await std::move(waiting);
    // The flag is tested as well because the user may cancel after the worker's last look at it;
    // finished bytes are then dropped. Testing this before the error also means a failure after a
    // cancel is reported as a cancel.
    if (marked.cancelled || cancelled->load()) {
      closeProgress();
      show(d, context, QStringLiteral("已取消导出"), 3);
      co_return outcome;
    }
    // Thrown again on this side, the error reaches the catch below with its own type and message.
    if (marked.error) std::rethrow_exception(marked.error);
    closeProgress();
    if (!context) co_return outcome;

    const QString fileName = PdfExportAgreementService::exportFileName(title);
    const QString path = d.pickSavePath
                             ? d.pickSavePath(context, fileName)
                             : QFileDialog::getSaveFileName(
                                   context, QStringLiteral("导出 PDF"),
                                   QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(fileName),
                                   QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) {
      // Nothing was written: not an export, so nothing is logged.
      show(d, context, QStringLiteral("已取消导出"), 3);
      co_return outcome;
    }
    // Readable by its owner only, as every file the program writes.
    QString error;
    // A failed write throws into the catch below, so the outcome stays unfilled and no export is
    // logged.
    if (!base::writeFileAtomic(path, marked.bytes, &error))
      throw std::runtime_error(QString(QStringLiteral("无法写入文件 ") + path + QStringLiteral("：") + error).toStdString());
    outcome.written = true;
    outcome.path = path;
    outcome.token = token;
    d.agreements->logExportEvent(agreement->id, documentId, title, token, userId);
    show(d, context, QStringLiteral("已导出 PDF：") + QFileInfo(path).fileName(), 0);
  } catch (...) {
    // Errors stop here and are shown, not passed on, so the caller learns from the outcome whether
    // a file was written.
    closeProgress();
    if (context) show(d, context, QStringLiteral("导出 PDF 失败: ") + base::describeException(std::current_exception()), 2);
  }
  co_return outcome;
}

}  // namespace hz::pdf
