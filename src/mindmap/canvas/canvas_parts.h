#pragma once

// What the canvas's helpers (its painter, its in-place editor) see of it: each
// a narrow view, so that none of them reaches into the canvas's own state.
#include "mindmap/canvas/canvas_hooks.h"
#include "mindmap/annotations/annotation_box.h"
#include "mindmap/canvas/canvas_ink.h"
#include "mindmap/layout/card_style.h"
#include "mindmap/layout/map_scene.h"
#include "scene/core/viewport_math.h"
#include "mindmap/model/mind_map_document.h"

#include <QRect>
#include <QSet>
#include <QStringList>

#include <optional>

namespace hz::richtext {
class FormulaRenderer;
class MarkdownColorTextEditingController;
}  // namespace hz::richtext

namespace hz::mindmap {

class PictureCache;

// An annotation card being dragged to another topic: what the canvas paints for it.
struct CardDragView {
  QString annotationId;  // empty: no card is dragged
  QString sourceNodeId;
  QString targetNodeId;  // empty: no target
  QRectF targetRect;     // the target's card, scene coordinates
  QPointF point;         // the pointer, scene coordinates
  bool moved = false;
  QString label;
  QeltType type = QeltType::vok;
};

// What a frame of the canvas is painted from.
class CanvasPaintSource {
 public:
  virtual const MindMapDocument* paintedDocument() const = 0;
  virtual const MapScene& scene() const = 0;
  virtual MapTheme theme() const = 0;
  virtual const scene::ViewTransform& viewTransform() const = 0;
  virtual QRect paintedArea() const = 0;
  virtual qreal paintedPixelRatio() const = 0;
  virtual qint64 nowMicros() const = 0;
  // Changes whenever something the frame shows changes, other than the view.
  virtual quint64 frameStamp() const = 0;
  // The grid style set over the document's, or -1.
  virtual int gridStyleOverride() const = 0;
  virtual const QStringList& searchTerms() const = 0;
  virtual const QSet<QString>& searchFound() const = 0;
  virtual const QStringList& selectedIds() const = 0;
  virtual int selectedConnection() const = 0;
  virtual QString editingId() const = 0;
  virtual bool isReadOnly() const = 0;
  // Recitation: the topics revealed so far (the others but the tree tops are covered).
  virtual bool isReciting() const = 0;
  virtual const QSet<QString>& revealedIds() const = 0;
  virtual richtext::FormulaRenderer* formulas() const = 0;
  virtual PictureCache& pictures() const = 0;
  virtual const InkController& shownInk() const = 0;
  // The topics being dragged (none: empty), where the pointer holds them and where they
  // would land.
  virtual const QString& draggedNodeId() const = 0;
  virtual const QStringList& draggedNodeIds() const = 0;
  virtual QPointF dragPoint() const = 0;
  virtual const SnapTarget& snapTarget() const = 0;
  // The marquee being drawn, when it selects.
  virtual std::optional<QRectF> marqueeRect() const = 0;
  // The annotation cards of a topic with their geometry (null: none), the card being edited
  // (its field shows the text), and the card being dragged.
  virtual const AnnotationBoxGeometry* annotationBox(const RavelNode& node) const = 0;
  virtual const QString& editingAnnotationId() const = 0;
  virtual const CardDragView& cardDrag() const = 0;
  // How visible a topic's box resize handles are (they fade in and out with its selection).
  virtual double annotationHandleOpacity(const RavelNode& node) const = 0;
  // How far a topic's cards are scrolled up inside its box's fixed height.
  virtual double annotationBoxScroll(const RavelNode& node) const = 0;
  // Asks for another frame.
  virtual void requestFrame() = 0;

 protected:
  ~CanvasPaintSource() = default;
};

// What the in-place editor of a topic's text works on.
class NodeTextHost {
 public:
  virtual MindMapDocument* document() const = 0;
  virtual RavelNode* lookupNode(const QString& id) = 0;
  virtual richtext::MarkdownColorTextEditingController& textController() = 0;
  virtual const MapScene& scene() const = 0;
  virtual MapTheme theme() const = 0;
  virtual const QStringList& selectedIds() const = 0;
  virtual qint64 nowMicros() const = 0;
  // When the editing of the current topic started (nowMicros()).
  virtual qint64 editingStarted() const = 0;
  // The edited topic's text changed (the node holds the new markup).
  virtual void nodeTextChanged(const QString& nodeId) = 0;
  virtual void finishEditing() = 0;
  virtual void commit() = 0;
  virtual const CanvasHooks& hooks() const = 0;
  // Logs that an action has no hook.
  virtual void logUnavailable(const QString& what) const = 0;

 protected:
  ~NodeTextHost() = default;
};

}  // namespace hz::mindmap
