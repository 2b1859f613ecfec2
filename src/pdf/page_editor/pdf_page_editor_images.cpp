/*
 * Turns a picked picture file into a page picture backed by its own copy on disk, and deletes
 * copies the page no longer uses. The list known_ ties this together: loading and inserting add
 * paths to it, and the cleanup compares it with the pictures still in the annotations. Loading
 * must therefore be noted before a cleanup can find copies from earlier sessions.
 */
#include "pdf/page_editor/pdf_page_editor_images.h"

#include "base/time.h"
#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/page_editor/pdf_page_editor_commands.h"
#include "pdf/page_editor/pdf_page_editor_loading.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace hz::pdf {

// The context holds references, so the document, canvas, loading and frame must outlive this
// object.
PdfPageEditorImages::PdfPageEditorImages(Context context) : c_(std::move(context)) {}

void PdfPageEditorImages::noteLoaded() {
  for (const PdfImageItem& i : c_.doc.annotations().images) known_ << i.localPath;
}

void PdfPageEditorImages::addCommands(engine::CommandScope& scope) {
  scope.add(engine::Command{.id = PdfPageEditorCommands::commandInsertImage(),
                            .label = QStringLiteral("插入图片"),
                            .enabled = [this] { return c_.loading.ready(); },
                            .run = [this] {
                              // Ends the note before the dialog opens, so its edit comes before
                              // the picture's, even if no file is then picked.
                              c_.canvas.commitActiveNote();
                              const QString file =
                                  c_.pickImage ? c_.pickImage(&c_.frame)
                                               : QFileDialog::getOpenFileName(&c_.frame, QStringLiteral("插入图片"), QString(),
                                                                              QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
                              if (!file.isEmpty()) insertImage(file);
                            }});
}

bool PdfPageEditorImages::insertImage(const QString& file) {
  QImageReader reader(file);
  // Asks for the size without decoding the picture; a format that can't tell it gives an invalid
  // size and is refused below.
  const QSize natural = reader.size();
  if (!natural.isValid() || QFileInfo(file).size() == 0) {
    c_.frame.toast(QStringLiteral("插入图片失败: ") + (reader.errorString().isEmpty() ? QStringLiteral("无法读取图片") : reader.errorString()),
                   kit::ToastKind::Warning);
    return false;
  }
  PdfPageEditorCanvas& canvas = c_.canvas;
  const double w0 = natural.width(), h0 = natural.height();
  // Widths strictly between 60 and 280 are kept, others become 280: 1000 x 500 is placed as 280 x
  // 140. A zero side passes isValid, hence the 0.75 fallback against dividing by zero.
  const double width = (w0 > 60 && w0 < 280) ? w0 : 280;
  const double height = width * (w0 > 0 && h0 > 0 ? h0 / w0 : 0.75);
  const QSizeF page = canvas.pageSize();
  const QPointF centre = canvas.toPage(QPointF(canvas.width() / 2.0, canvas.height() / 2.0));
  PdfImageItem image;
  image.id = QStringLiteral("img_%1_%2").arg(base::Timestamp::now().millis()).arg(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
  image.pageNumber = c_.doc.pageNumber();
  image.width = width;
  image.height = height;
  // The inner max keeps clamp's upper bound from falling below 0, which would be undefined; a
  // picture wider than the page starts at x = 0.
  image.x = std::clamp(centre.x() - width / 2, 0.0, std::max(0.0, page.width() - width));
  image.y = std::clamp(centre.y() - height / 2, 0.0, std::max(0.0, page.height() - height));
  QString ext = QFileInfo(file).suffix();
  if (ext.isEmpty()) ext = QStringLiteral("jpg");
  const QString target = QDir(c_.picturesFolder).filePath(image.id + QStringLiteral(".") + ext);
  // Copying precedes the document edit, so a failure leaves the page unchanged. QFile::copy
  // doesn't overwrite an existing target.
  if (!QDir().mkpath(c_.picturesFolder) || !QFile::copy(file, target)) {
    c_.frame.toast(QStringLiteral("插入图片失败: 无法复制图片"), kit::ToastKind::Warning);
    return false;
  }
  image.localPath = target;
  known_ << target;
  c_.doc.edit().images.push_back(image);
  c_.doc.commit();
  canvas.selectImage(image.id);
  c_.frame.toast(QStringLiteral("图片已插入，可拖动位置与缩放大小"), kit::ToastKind::Success);
  if (c_.uploadPicture) {
    canvas.uploading.insert(image.id);
    // The lambda captures nothing and takes its values as parameters, which the coroutine frame
    // keeps; captures would die with the temporary lambda at the first suspension.
    c_.frame.work().spawn([](PdfPageEditorImages* self, QString id, QString path) -> base::Task<> {
      base::Task<std::optional<QString>> sending = self->c_.uploadPicture(path);
      const std::optional<QString> url = co_await std::move(sending);
      self->c_.canvas.uploading.remove(id);
      if (url) self->c_.doc.setImageCloudUrl(id, *url);
      self->c_.canvas.update();
    }(this, image.id, target), &c_.frame);
  }
  return true;
}

void PdfPageEditorImages::dropUnusedCopies() {
  // An empty path would make QDir mean the current directory, and files there could then match.
  if (c_.picturesFolder.isEmpty()) return;
  const QString folder = QDir(c_.picturesFolder).absolutePath();
  QSet<QString> used;
  for (const PdfImageItem& i : c_.doc.annotations().images) used.insert(QFileInfo(i.localPath).absoluteFilePath());
  for (const QString& path : known_) {
    const QFileInfo info(path);
    // Pictures stored outside the folder are left alone, as are those still on the page.
    if (info.absolutePath() != folder || used.contains(info.absoluteFilePath())) continue;
    QFile::remove(info.absoluteFilePath());
  }
}

}  // namespace hz::pdf
