#pragma once

#include "pdf/core/pdf_annotation_models.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPlainTextEdit>
#include <QPointer>

#include <memory>
#include <optional>

class QPainter;
class QWidget;

namespace hz::mindmap { class MindMapFloatingTextToolbar; }

namespace hz::pdf {

class NoteToolbarLink;

class PdfReaderDocument;
class PdfReaderTools;
class PdfReaderView;
struct PdfPagePlacement;

// The reader's sticky notes and pictures over its pages, laid out in page points so that
// they scroll and zoom with the document: painted by the view, moved by dragging, deleted
// after a confirmation (right button), notes placed by a double click while browsing and
// edited in place. Pictures are copies kept in the document's own picture folder; a path
// outside it is never read and shows the broken-picture box.
class PdfReaderOverlays : public QObject {
  Q_OBJECT
 public:
  PdfReaderOverlays(PdfReaderDocument& doc, PdfReaderView& view, PdfReaderTools& tools, QWidget* page,
                    QString pictureFolder);
  ~PdfReaderOverlays() override;

  // Notes.
  void addStickyNoteAt(QPointF viewPos);
  void startEditingNote(const QString& id);
  // Ends the edit: the trimmed text is kept, an empty note goes, an unchanged one leaves no
  // undo step.
  void commitEditingNote();
  const std::optional<QString>& editingNoteId() const { return editing_; }
  QPlainTextEdit* noteEditor() const { return editor_; }
  // The shared text toolbar over the note being edited (its size and colour apply to the
  // whole note); null while no note is edited.
  mindmap::MindMapFloatingTextToolbar* noteToolbar() const;
  // A note's box in its page's points (text and margins; wraps at its layout width).
  QRectF noteRect(const PdfStickyNote& note) const;

  // Pictures: copies the file into the picture folder and places it in the middle of the
  // view, 240 px wide at zoom 1; false (and a message) when it cannot.
  bool insertImage(const QString& pickedFile);
  const QString& pictureFolder() const { return folder_; }
  const QString& selectedImageId() const { return selected_; }
  // Whether a stored path lies inside the picture folder (after resolving links).
  bool readable(const QString& path) const;

  std::optional<QString> noteAt(QPointF viewPos) const;
  std::optional<QString> imageAt(QPointF viewPos) const;
  std::optional<QString> maskAt(QPointF viewPos) const;

  void paint(QPainter& painter) const;
  // The lists were replaced (undo, redo, loading): the selection and any edit end.
  void listsReplaced();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const QImage* pictureOf(const PdfImageItem& image) const;
  void placeEditor();
  void placeToolbar(const PdfStickyNote& note, const PdfPagePlacement& placement);
  void dropToolbar();
  PdfStickyNote* editedNote();
  void confirmDelete(int kind, const QString& id);

  PdfReaderDocument& doc_;
  PdfReaderView& view_;
  PdfReaderTools& tools_;
  QWidget* page_;
  QString folder_;
  QString selected_;
  std::optional<QString> editing_;
  std::optional<QString> editingOriginal_;
  QPointer<QPlainTextEdit> editor_;
  QPointer<mindmap::MindMapFloatingTextToolbar> toolbar_;
  bool toolbarCollapsed_ = false;
  std::unique_ptr<NoteToolbarLink> link_;
  // A press on a note (kind 0) or a picture (kind 1) that may become a drag.
  std::optional<std::pair<int, QString>> press_;
  QPointF pressPos_;
  QPointF lastPos_;
  bool dragging_ = false;
  mutable QHash<QString, QImage> pictures_;
};

}  // namespace hz::pdf
