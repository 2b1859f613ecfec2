#pragma once

#include "pdf/core/pdf_annotation_models.h"
#include "scene/core/viewport_math.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QTouchEvent;
class QPlainTextEdit;

namespace hz::editing { class SelectionOwner; }

namespace hz::pdf {

class PdfPageEditorDocument;
class PdfTileRenderer;

enum class EditorToolMode { pan, pen, highlighter, eraser, mask };
// Whether a tool change ends the note being typed (a ribbon tab keeps it open).
enum class OpenNote { end, keep };

// The editor's stroke width in page points for a width setting in millimetres.
double editorInkWidth(bool highlighter, double millimetres);

// One page of the single-page editor: the page's tiles under its pictures, ink, masks and
// notes, in a view that zooms (0.05 up to the page's limit) and pans, with the input of the
// five tools. Positions are page points; the view maps them by the scene's view transform.
// The selected picture, the note being typed and the mask being drawn are the page's
// selection: the picture's id, the editing id and a region of the page.
class PdfPageEditorCanvas : public QWidget {
  Q_OBJECT
 public:
  PdfPageEditorCanvas(PdfPageEditorDocument& doc, PdfTileRenderer& tiles, editing::SelectionOwner& selection,
                      QWidget* parent = nullptr);
  ~PdfPageEditorCanvas() override;

  // A new page of this size is shown (fit to width at the next layout).
  void setPageSize(QSizeF points);
  QSizeF pageSize() const { return page_; }

  // --- view
  const scene::ViewTransform& viewTransform() const { return view_; }
  double scale() const { return view_.s; }
  QPointF offset() const { return {view_.tx, view_.ty}; }
  double fitScale() const { return fitScale_; }
  double maxScale() const;
  void fitToWidth();
  // Zoom to a scale about a point of the view (its centre when none).
  void zoomTo(double scale, std::optional<QPointF> focus = std::nullopt);
  QPointF toPage(QPointF view) const { return view_.unmap(view); }
  QPointF toView(QPointF page) const { return view_.map(page); }
  QRectF visiblePageRect() const;
  double scrollSensitivity = 0.45;
  // The undo key's hint for the canvas's messages.
  std::function<QString(const QString& form)> undoHint;

  // --- tool settings
  EditorToolMode tool() const { return tool_; }
  void setTool(EditorToolMode tool, OpenNote note = OpenNote::end);
  Argb inkColor = 0xFF000000;
  Argb maskColor = 0xFFFFFFFF;
  double penWidthMm = 0.5;
  double highlighterWidthMm = 3.0;
  bool eraserCuts = false;
  double eraserRadius = 16;
  // The least reach of the whole-stroke eraser, in page points.
  static constexpr double kWholeStrokeEraserReach = 12;

  // The size of the note being edited (8 .. 72, one undo step), also for the next new note.
  void setNoteFontSize(double size);
  double noteFontSize = 14;
  // The ink colour; a note being edited takes it too (one undo step).
  void setInkColor(Argb color);
  // The colour of the note being edited, which the ink then takes (one undo step); nothing
  // while no note is edited.
  void setNoteColor(Argb color);
  // The note being edited takes its field's text as it stands (a formatting of the text
  // toolbar; no undo step of its own).
  void takeNoteText();
  PdfPageEditorDocument& document() const { return doc_; }

  // --- notes and pictures
  // Opens the note whose corner lies within 40 / scale points, else makes a new one there.
  void createOrFocusNoteAt(QPointF pagePoint);
  // Ends note editing: trimmed text kept, an empty note removed.
  void commitActiveNote();
  std::optional<QString> activeNoteId() const;
  QPlainTextEdit* noteEditor() const { return noteEditor_; }
  std::optional<QString> selectedImageId() const;
  void selectImage(std::optional<QString> id);
  // The rectangles of the selected picture's delete and resize handles (view coordinates).
  QRectF deleteHandle() const;
  QRectF resizeHandle() const;
  // The picture removed from the page (undoable).
  void deleteImage(const QString& id);

  // Pictures on their way to the cloud (drawn under a veil).
  QSet<QString> uploading;

  // The stroke being drawn (tests look at it).
  const PdfDrawingStroke* activeStroke() const { return active_.get(); }
  // Where the cursor preview stands (page points), while it is shown: a hovering mouse or
  // pen, for 50 ms after its last move, and a pressed eraser.
  std::optional<QPointF> hoverPosition() const { return hover_; }

 Q_SIGNALS:
  void viewChanged();
  void message(QString text);
  // A note's editing started or ended.
  void noteEditingChanged();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void tabletEvent(QTabletEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Pointer {
    QPointF view;
    double pressure = 1;
    double tilt = 0;
    bool mouse = true;
    bool eraserEnd = false;
  };
  void press(const Pointer& p);
  void move(const Pointer& p);
  void release(const Pointer& p);
  void eraseAt(QPointF pagePoint);
  // A pointer over the page without contact shows the preview for a moment.
  void hoverAt(QPointF view);
  void hideHover();
  void paintHoverPreview(QPainter& p) const;
  void touch(QTouchEvent* e);
  void panBy(QPointF delta);
  // The view becomes `next`: the note's field, the tiles and the picture follow.
  void applyView(const scene::ViewTransform& next);
  // The mask being drawn (the selection's region on this page), if any.
  std::optional<QRectF> maskDraft() const;
  void requestTiles();
  void placeNoteEditor();
  const QImage* pictureFor(const PdfImageItem& image);
  std::optional<QString> imageAt(QPointF pagePoint) const;
  std::optional<QString> noteAt(QPointF pagePoint) const;
  std::optional<QString> maskAt(QPointF pagePoint) const;
  QRectF noteRect(const PdfStickyNote& n) const;

  PdfPageEditorDocument& doc_;
  PdfTileRenderer& tiles_;
  editing::SelectionOwner& selection_;
  QSizeF page_{1200, 1800};
  scene::ViewTransform view_;
  double fitScale_ = 1;
  bool fitPending_ = true;
  EditorToolMode tool_ = EditorToolMode::pan;

  std::shared_ptr<PdfDrawingStroke> active_;
  std::optional<QPointF> maskStart_;
  bool erasing_ = false;
  bool erased_ = false;
  std::optional<QPointF> hover_;
  QTimer hoverTimer_;
  // Fingers on the page: one pans in the ink tools (a new touch is needed to pan again
  // after another finger came or went), draws a mask or acts as the pan tool's pointer;
  // two zoom and pan.
  QSet<int> touches_;
  std::optional<QPointF> touchPanLast_;
  bool touchPointer_ = false;  // the one finger is the pan or mask tool's pointer
  std::optional<std::pair<QPointF, double>> pinchLast_;  // centre and spread
  // A press held still on the page in the pan tool opens or makes a note there.
  QTimer longPress_;
  QPointF longPressAt_;
  bool longPressed_ = false;
  std::optional<QPointF> lastTapAt_;
  quint64 lastTapMs_ = 0;
  std::optional<QPointF> panLast_;
  bool pointerDown_ = false;

  enum class Drag { none, image, resize, note };
  Drag drag_ = Drag::none;
  QString dragId_;
  QPointF dragLast_;
  bool dragMoved_ = false;

  QPlainTextEdit* noteEditor_ = nullptr;
  QHash<QString, QImage> pictures_;

  // The finished ink of the page around the view, drawn once at the view's scale: a pan
  // only places it again; a new stroke is added to it, any other change redraws it.
  void paintInkLayer(QPainter& p, QRectF visible);
  QImage inkLayer_;
  QRectF inkLayerRect_;
  double inkLayerScale_ = 0;
  std::vector<StrokePtr> inkLayerStrokes_;
};

}  // namespace hz::pdf
