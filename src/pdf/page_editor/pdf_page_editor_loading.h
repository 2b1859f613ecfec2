#pragma once

#include "base/task.h"
#include "editing/ui/editor_module.h"
#include "pdf/view/pdf_export_module.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace hz::base { class Lane; }
namespace hz::editing { class EditorPageFrame; }

namespace hz::pdf {

class PdfEditorErrorView;
class PdfEditorLoadingView;
class PdfEditorPageNavigation;
class PdfPageEditorCanvas;
class PdfPageEditorDocument;
class PdfTileRenderer;

// The single-page editor's file and pages: finding the PDF (the given file, else one the
// study material prepares, with its download's progress), opening it in the renderer, the
// annotations read once it opened, the loading and error views and their two ways on, and
// the page shown: the page change, the pill of a document of several pages and the jump.
// It is also where an export takes its bytes: the PDF as it was read.
class PdfPageEditorLoading : public QObject, public editing::EditorModule, public PdfExportSource {
  Q_OBJECT
 public:
  // Prepares the file when the given one is missing or unreadable, or afresh when asked
  // (force); reports download progress (received, total).
  using PrepareFile = std::function<base::Task<std::optional<QString>>(bool force, std::function<void(qint64, qint64)> progress)>;
  struct Context {
    PdfPageEditorDocument& doc;
    PdfPageEditorCanvas& canvas;
    PdfTileRenderer& tiles;
    editing::EditorPageFrame& frame;
    QString pdfFilePath;
    PrepareFile prepareFile;  // none: only the given file
    // Where the file is read (the window's file lane).
    base::Lane& readLane;
  };
  explicit PdfPageEditorLoading(Context context);
  ~PdfPageEditorLoading() override;

  void addCommands(engine::CommandScope& scope) override;

  // The views shown in place of the page while it loads or after it failed.
  PdfEditorLoadingView& loadingView() const { return *loadingView_; }
  PdfEditorErrorView& errorView() const { return *errorView_; }
  PdfEditorPageNavigation& navigation() const { return *nav_; }

  // Finds the file (the given one, else prepared; a fresh download when forced), then opens it.
  void start(bool forceRedownload);
  bool isLoading() const { return loading_; }
  const QString& errorMessage() const { return error_; }
  bool ready() const { return !loading_ && error_.isEmpty(); }
  double downloadProgress() const { return progress_; }
  const QString& pdfFile() const { return file_; }
  int pageCount() const { return static_cast<int>(sizes_.size()); }
  int currentPage() const;  // 1-based
  void goToPage(int page);
  void showPageJumpDialog();

  // --- the export's source
  std::optional<QByteArray> exportBytes(QString& whyNot) override;
  bool exportReady() const override { return ready(); }
  bool marksLeftOut() const override;

 Q_SIGNALS:
  // Loading, failing, opening or the page shown changed.
  void changed();
  // The stored annotations were read (once, when the file first opened).
  void annotationsRead();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  base::Task<> run(bool forceRedownload);
  void opened(QList<QSizeF> sizes, QString error);
  void fail(const QString& message);
  void show();
  void placeNavigation();

  Context c_;
  PdfEditorLoadingView* loadingView_ = nullptr;
  PdfEditorErrorView* errorView_ = nullptr;
  PdfEditorPageNavigation* nav_ = nullptr;
  QList<QSizeF> sizes_;
  bool loading_ = true;
  QString error_;
  QString file_;
  QByteArray pdfBytes_;
  double progress_ = 0;
  bool annotationsLoaded_ = false;
};

}  // namespace hz::pdf
