#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "mindmap/export/map_picture.h"
#include "mindmap/export/mind_map_file.h"
#include "mindmap/model/ravel_node.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace hz::base {
class Lane;
}

namespace hz::kit {
class AppGlassDialogAction;
class AppGlassTextField;
class GlassDialogRoute;
class GlassDropdownButton;
}  // namespace hz::kit

namespace hz::mindmap {

// Saves bytes through the system's save dialog: the suggested name is the safe title with the
// format's extension, a chosen path gets the extension when it lacks it, and the file is
// written crash-safely on a job of `lane`. Never throws: a failure is a result with
// `errorMessage`.
base::Task<MindMapExportResult> executeExport(base::Lane* lane, QByteArray bytes, QPointer<QWidget> context,
                                              MindMapExportFormat format, QString title,
                                              std::optional<QString> dialogTitle = std::nullopt);

// The compact save panel used when the host's panel cannot be: a name, one of the five
// formats and "保存", which makes the bytes and hands them to executeExport.
class MindMapDesktopExportDialog : public QWidget {
  Q_OBJECT
 public:
  MindMapDesktopExportDialog(kit::GlassDialogRoute& route, base::Lane* lane, RavelNode root, QString initialTitle,
                             QString documentJson, std::shared_ptr<std::optional<MindMapExportResult>> result,
                             std::shared_ptr<const MapDrawing> drawing = nullptr);

  // Opens the dialog above `context`; the export's result, or nothing when it was closed
  // without one. PNG and PDF are drawn from `drawing` (they fail without one). The file is
  // written on `lane`.
  static base::Task<std::optional<MindMapExportResult>> show(QPointer<QWidget> context, base::Lane* lane,
                                                             QString documentJson,
                                                             QString title, RavelNode root,
                                                             std::shared_ptr<const MapDrawing> drawing = nullptr);

  // The formats in the order of the menu.
  static const std::vector<MindMapExportFormat>& menuFormats();
  // "PDF 文档 (pdf)": how the menu and the closed face show a format.
  static QString formatText(MindMapExportFormat format);

  kit::AppGlassTextField* nameField() const { return name_; }
  kit::GlassDropdownButton* formatButton() const { return formatButton_; }
  kit::AppGlassDialogAction* saveButton() const { return save_; }
  kit::AppGlassDialogAction* cancelButton() const { return cancel_; }
  MindMapExportFormat selectedFormat() const { return format_; }
  void selectFormat(MindMapExportFormat format);
  bool isExporting() const { return exporting_; }
  QString statusText() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  base::Task<> handleExport();
  void setExporting(bool on, const QString& status = {});

  QPointer<kit::GlassDialogRoute> route_;
  base::Lane* lane_;
  RavelNode root_;
  QString documentJson_;
  std::shared_ptr<std::optional<MindMapExportResult>> result_;
  std::shared_ptr<const MapDrawing> drawing_;
  MindMapExportFormat format_ = MindMapExportFormat::pdf;
  bool exporting_ = false;
  kit::AppGlassTextField* name_ = nullptr;
  kit::GlassDropdownButton* formatButton_ = nullptr;
  QLabel* formatFace_ = nullptr;
  QWidget* close_ = nullptr;
  QWidget* spinner_ = nullptr;
  QLabel* status_ = nullptr;
  kit::AppGlassDialogAction* cancel_ = nullptr;
  kit::AppGlassDialogAction* save_ = nullptr;
  // Last: the export under way ends first when the dialog goes.
  base::AsyncScope scope_;
};

}  // namespace hz::mindmap
