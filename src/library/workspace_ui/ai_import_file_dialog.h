#pragma once

// The AI import's file dialog: a drop zone that is also a button, and the formats it takes.
#include "mindmap/dialogs/new_document_parts.h"

#include <QAbstractButton>

class QLabel;

namespace hz::library {

// The zone a file is tapped into or dropped on.
class ImportDropZone : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ImportDropZone(QWidget* parent = nullptr);
  bool isDragOver() const { return dragOver_; }
  QLabel* headline() const { return headline_; }
  QSize sizeHint() const override;

 Q_SIGNALS:
  void fileDropped(const QString& path, const QString& name);

 protected:
  void paintEvent(QPaintEvent*) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void setDragOver(bool on);
  bool dragOver_ = false;
  QLabel* icon_ = nullptr;
  QLabel* headline_ = nullptr;
};

class AiImportFileDialog : public mindmap::DocDialogCard {
  Q_OBJECT
 public:
  // (name, extension text), in the order the tags show.
  static const QList<QPair<QString, QString>>& formats();
  explicit AiImportFileDialog(QWidget* parent = nullptr);
  ImportDropZone* dropZone() const { return zone_; }

 Q_SIGNALS:
  void closeRequested();
  void pickRequested();
  void fileDropped(const QString& path, const QString& name);

 private:
  ImportDropZone* zone_ = nullptr;
};

}  // namespace hz::library
