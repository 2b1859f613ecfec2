#pragma once

#include "editing/ui/editor_module.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace hz::base { class Lane; }
namespace hz::editing { class EditorPageFrame; }

namespace hz::pdf {

class PdfExportAgreementService;
class PdfPageMessages;

// Where the bytes of a page's export come from: the PDF as it is stored, never the marks made
// on it.
class PdfExportSource {
 public:
  virtual ~PdfExportSource() = default;
  // The bytes, or none with `whyNot` set to what the user is told.
  virtual std::optional<QByteArray> exportBytes(QString& whyNot) = 0;
  // Whether the export may run now.
  virtual bool exportReady() const { return true; }
  // Whether the document carries marks the export leaves out.
  virtual bool marksLeftOut() const { return false; }
};

// What an export needs of the window: the agreement, who is signed in and where the file goes.
struct PdfExportServices {
  PdfExportAgreementService* agreements = nullptr;
  std::function<QString()> userId;
  std::function<QString()> accountNumber;
  std::function<QString(QWidget* parent, const QString& suggestedName)> pickExportPath;
  // Where the watermark is made (the window's thread without).
  base::Lane* lane = nullptr;
};

// The export of a PDF page: its command runs the one export pipeline over the source's bytes,
// for this document, with its title.
class PdfExportModule : public editing::EditorModule {
 public:
  struct Context {
    editing::EditorPageFrame& frame;
    PdfPageMessages& messages;
    PdfExportSource& source;
    PdfExportServices services;
    // The page's export command.
    QString commandId;
    QString documentId;
    QString title;
  };
  explicit PdfExportModule(Context context);

  void addCommands(engine::CommandScope& scope) override;
  // The source's bytes through the pipeline: the agreement, the watermark, the file.
  void exportNow();
  // The file the last export wrote.
  const QString& lastExportPath() const { return lastPath_; }

 private:
  Context c_;
  QString lastPath_;
};

}  // namespace hz::pdf
