#pragma once

#include "base/task.h"
#include "editing/ui/editor_module.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace hz::editing { class EditorPageFrame; }

namespace hz::pdf {

class PdfPageEditorCanvas;
class PdfPageEditorDocument;
class PdfPageEditorLoading;

// Pictures on the single-page editor's pages: a picked file copied into the pictures folder,
// placed in the middle of the view and sent to the cloud when it can be; the copy of a picture
// deleted for good leaves the folder when the page goes.
class PdfPageEditorImages : public editing::EditorModule {
 public:
  struct Context {
    PdfPageEditorDocument& doc;
    PdfPageEditorCanvas& canvas;
    PdfPageEditorLoading& loading;
    editing::EditorPageFrame& frame;
    // Where inserted pictures are copied ("valuable_pdf_images").
    QString picturesFolder;
    // Lets the user pick a picture file; empty when none was picked (a file dialog when null).
    std::function<QString(QWidget* parent)> pickImage;
    // Sends an inserted picture to the cloud; its private address, or none (kept local).
    std::function<base::Task<std::optional<QString>>(QString path)> uploadPicture;
  };
  explicit PdfPageEditorImages(Context context);

  void addCommands(engine::CommandScope& scope) override;
  // Copies a picture into the pictures folder and places it in the middle of the view.
  bool insertImage(const QString& file);
  // The page's pictures are known once its annotations are read.
  void noteLoaded();
  // The page goes: the copies of pictures deleted for good (no undo brings them back now)
  // leave the pictures folder.
  void dropUnusedCopies();

 private:

  Context c_;
  QStringList known_;  // every copied picture this page has seen
};

}  // namespace hz::pdf
