#pragma once

#include "editing/core/selection_owner.h"
#include "mindmap/layout/card_measure.h"
#include "mindmap/layout/card_style.h"
#include "scene/core/gesture_rules.h"
#include "mindmap/layout/layout_ahead.h"
#include "mindmap/layout/map_scene.h"
#include "mindmap/pictures/node_picture_source.h"
#include "mindmap/layout/tree_layout.h"
#include "scene/core/viewport_math.h"
#include "mindmap/canvas/canvas_parts.h"
#include "scene/ui/zoom_bar.h"
#include "mindmap/annotations/annotation_resize.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace hz::base { class Lane; }
namespace hz::media { class AudioPlayer; }

namespace hz::richtext {
class FormulaRenderer;
class MarkdownColorTextEditingController;
}  // namespace hz::richtext
namespace hz::platform {
class PreferenceStore;
}


namespace hz::mindmap {

class AnnotationTextEditor;
class CanvasPainter;
class NodeTextEditor;

// What a canvas uses from its editor; every entry may be missing.
struct CanvasServices {
  richtext::FormulaRenderer* formulas = nullptr;  // formulas are shown as their TeX without
  NodePictureSource* pictures = nullptr;          // pictures show their placeholders without
  platform::PreferenceStore* prefs = nullptr;     // ink settings stay in memory without
  editing::SelectionOwner* selection = nullptr;   // the document's selection; the canvas keeps its own without
  base::Lane* paintBands = nullptr;               // a whole frame is painted by one thread without
  base::Lane* layout = nullptr;                   // a large map is laid out and its texts measured by one thread without
  base::Lane* pictureDecode = nullptr;            // pictures decode between the window's events without
  media::AudioPlayer* audio = nullptr;            // the window's audio player; voice memos do not play without
};

// The mind-map canvas: one widget that lays out the document's trees (only what changed
// is laid out again), paints what meets the viewport from the placed scene, and turns the
// pointer into panning, zooming, selecting, dragging, in-place editing, relationship lines
// and ink. Pan and zoom change one transform. Overlays (the zoom bar, the in-place editor)
// are child widgets.
class MindMapCanvas : public QWidget,
                      public InkSurface,
                      public CanvasPaintSource,
                      public NodeTextHost,
                      public scene::ZoomTarget {
  Q_OBJECT
 public:
  explicit MindMapCanvas(CanvasServices services = {}, QWidget* parent = nullptr);
  ~MindMapCanvas() override;

  // --- the document ---------------------------------------------------------------------
  // The document shown; not owned (it must outlive the canvas or be replaced first). Reads
  // its ink strokes (strokes that fail to read are dropped, each alone). `selectedId`, when
  // the document has it, is selected before the map is laid out (once).
  void setDocument(MindMapDocument* doc, const QString& selectedId = {});
  // The first layout of the next document set, made ahead while the map was read: its text
  // sizes are kept and its blocks reused where they hold.
  // `unchanged`: the caller vouches that the next document set is the one laid out, not
  // changed since; its first frame then shows the layout made ahead before it is checked.
  void adoptLayoutAhead(std::unique_ptr<LayoutAhead> ahead, bool unchanged = false) {
    layoutAhead_ = std::move(ahead);
    aheadUnchanged_ = unchanged;
  }
  MindMapDocument* document() const override { return doc_; }
  // The topic with this id, found first where it was found last (checked, so a changed
  // document is searched again): the topic being typed is found in the depth of its path on
  // every keystroke, not by a walk over the map.
  RavelNode* lookupNode(const QString& id) override;
  // After an edit of the document: lays out again, rebuilding only what changed.
  void documentChanged();
  // Edits made while a batch is open are laid out once, when the last batch closes: a burst
  // of edits that need no geometry in between (live updates of a background generation).
  void beginChangeBatch() { ++changeBatches_; }
  void endChangeBatch();
  // After the document was replaced as a whole (undo, redo, reload): also rereads the ink.
  void documentReplaced();
  void setHooks(CanvasHooks hooks) { hooks_ = std::move(hooks); }
  // Writes the ink into the document and asks the editor for one undo step.
  void commit() override;

  // --- looks and modes -------------------------------------------------------------------
  void setTheme(bool dark, Argb editorTheme);
  MapTheme theme() const override;
  bool zoomBarDark() const override { return theme_.dark; }
  QColor zoomBarAccent() const override { return QColor::fromRgba(theme().effectiveTheme()); }
  // The map's canvas colour left out while it equals `color` (none: shown again).
  void setHiddenCanvasColor(std::optional<Argb> color);
  // The map's canvas colour changed: the whole frame is painted again.
  void canvasColorChanged() { refresh(); }
  void setReadOnly(bool readOnly);
  bool isReadOnly() const override { return readOnly_; }
  // Relationship-line drawing (switched on by the ribbon): two taps join two topics.
  void setRelationDrawingMode(bool on);
  bool relationDrawingMode() const { return relationMode_; }
  // Recitation: covers every topic but the tree tops until revealed by a tap.
  void setRecitation(bool on, QSet<QString> revealed = {});
  const QSet<QString>& revealedIds() const override { return revealed_; }
  // The find window's terms, highlighted in the topics it found (all when it found none).
  void setSearch(QStringList terms, QSet<QString> found);
  void setShowGrid(int style);
  // The node format painter of the editor is armed: the canvas shows a pointing hand.
  void setFormatPainterArmed(bool armed);
  bool isFormatPainterArmed() const { return formatPainterArmed_; }

  // --- selection and editing -------------------------------------------------------------
  // The selection it shows and changes (its editor's, or its own). Every change of it lays
  // the map out again and is passed on as selectionChanged().
  editing::SelectionOwner& selection() const { return *selection_; }
  const QStringList& selectedIds() const override;
  QString primaryId() const;
  // The topic alone (the canvas takes the keys unless a topic is being typed).
  void selectSingleNode(const QString& id);
  // Index of the selected relationship line in the document, or -1.
  int selectedConnection() const override { return selectedConnection_; }
  void setSelectedConnection(int index);
  void startEditing(const QString& id, std::optional<int> caret = std::nullopt, bool ensureVisible = true);
  void finishEditing() override;
  QString editingId() const override;
  richtext::MarkdownColorTextEditingController& textController() override { return *controller_; }
  NodeTextEditor* editor() const { return editor_; }

  // --- annotation cards (annotation_cards.cpp) --------------------------------------------
  const AnnotationBoxGeometry* annotationBox(const RavelNode& node) const override;
  // Opens a card for editing: a text card gets the card field over it, its text flowing into
  // the annotation as it is typed; a table card is marked edited (its cells are the table
  // editor's). Nothing on a read-only canvas.
  void beginAnnotationEditing(const QString& nodeId, const QString& annotationId, bool table);
  // Ends the card's editing; the field's final markup (empty for a table).
  QString endAnnotationEditing();
  const QString& editingAnnotationId() const override { return annotationEditing_.annotationId; }
  const QString& editingAnnotationNodeId() const { return annotationNodeId_; }
  bool isEditingAnnotationTable() const { return annotationEditing_.table; }
  AnnotationTextEditor* annotationEditor() const { return cardEditor_; }
  // A card's rectangle in the scene, when its topic is shown.
  std::optional<QRectF> annotationSceneRect(const QString& nodeId, const QString& annotationId) const;
  const AnnotationBoxMeasurer& annotationMeasurer() const { return *annotations_; }
  const CardDragView& cardDrag() const override { return cardDrag_; }
  // Drops the card being dragged where it came from.
  void cancelCardDrag() { endCardDrag(); }
  // The box of a topic's cards in the scene, when its topic is shown with cards.
  std::optional<QRectF> annotationBoxSceneRect(const QString& nodeId) const;
  // The box handle under a viewport point (what a press there would drag), with its topic.
  std::pair<QString, boxresize::Handle> annotationHandleAt(QPointF viewportPoint) const;
  bool isResizingAnnotationBox() const { return boxResize_.active; }

  // --- the view --------------------------------------------------------------------------
  const scene::ViewTransform& viewTransform() const override { return view_; }
  void setViewTransform(const scene::ViewTransform& t);
  // A stored view, clamped: a scale of 0, not a number or out of range becomes a bound.
  void restoreView(double scale, double dx, double dy);
  void zoomIn() override;
  void zoomOut() override;
  void zoomReset() override;
  void setZoomScale(double scale) override;
  void zoomResetAndCenter() override;
  void fitWholeMap() override { fitViewToCenter(); }
  // Centres a topic, or fits the whole map when none (or its card is not shown).
  void fitViewToCenter(const std::optional<QString>& nodeId = std::nullopt);
  void scrollToTopOrRoot();
  // Expands the topic's ancestors, selects it and centres it.
  void focusNode(const QString& nodeId);
  // Brings a topic's card into the safe area (after the next layout when it is not shown
  // yet: up to 8 retries 30 ms apart).
  void ensureNodeVisible(const QString& nodeId, bool centre = false);
  std::optional<QRectF> nodeSceneRect(const QString& nodeId) const { return scene_.cardRect(nodeId); }
  // Where voice memos play: the window's audio player, or none.
  media::AudioPlayer* audioPlayer() const { return services_.audio; }
  QPointF sceneAt(QPointF viewportPoint) const { return view_.unmap(viewportPoint); }

  // --- ink -------------------------------------------------------------------------------
  InkController& ink() override { return *ink_; }
  void undoLastStroke() override;
  void clearAllStrokes() override;  // asks first

  // --- the map's pictures ----------------------------------------------------------------
  // The whole map for an export, in scene coordinates, drawn as the canvas draws it.
  void paintMap(QPainter& p, const QRectF& area, double pixelScale);
  // Pictures or formulas of shown topics still on their way, or a layout not run yet.
  bool contentPending() const;

  // --- for tests and benchmarks ------------------------------------------------------------
  const MapScene& scene() const override { return scene_; }
  const TreeLayout& treeLayout() const { return layout_; }
  // Device pixels of the map painted afresh in the last frame (the rest was reused).
  qint64 lastPaintedPixels() const;
  // Finished ink strokes drawn afresh in the last frame (the rest of the ink was reused).
  int lastInkStrokesDrawn() const;
  // The bands the page of the last whole frame was painted in, on as many threads.
  int lastPageBands() const;
  scene::ZoomBar* zoomBar() const { return zoomBar_; }
  // Where time comes from for gestures (microseconds, monotonic).
  void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
  // The holds that have run out by the clock (a held press, a long press, a card's hold)
  // fire now, in the order they ran out, as their timers would: a test that moved the clock
  // says "the hold has run out" without waiting for it.
  void runDueHolds();
  // The snap target of the running drag.
  const SnapTarget& snapTarget() const override { return drag_.snap; }
  bool isDragging() const { return !drag_.nodeId.isEmpty(); }
  bool isMarqueeSelecting() const { return marquee_.selecting; }

 Q_SIGNALS:
  void selectionChanged();
  void editingChanged();
  void transformChanged();
  // A topic's text changed in the in-place editor (the node holds the new markup).
  void nodeTextEdited(const QString& nodeId);
  void connectionSelected(int index);
  void relationDrawingModeChanged(bool on);
  void revealedChanged();
  // The canvas changed the document without an undo step (expanding, collapsing, moving a
  // tree top, typing): the editor marks it modified.
  void documentModified();
  // Annotation cards: a single click on a text or table card, a double click, a secondary
  // click or a hold released in place (the card menu), a click on a logic chip.
  void annotationFocused(const QString& nodeId, const QString& annotationId);
  void annotationActivated(const QString& nodeId, const QString& annotationId);
  // A click (single or double) on a table card that is not being edited, at a scene point:
  // the page opens the table on the cell there.
  void annotationTableTapped(const QString& nodeId, const QString& annotationId, QPointF scenePoint);
  void annotationMenuRequested(QPoint global, const QString& nodeId, const QString& annotationId);
  void ravelChipActivated(const QString& annotationId);
  // The card field asks to end its editing (Escape, a press elsewhere) or for undo and redo.
  void annotationEditingEndRequested();
  void annotationUndoRequested();
  void annotationTextMenuRequested(QPoint global);
  void annotationRedoRequested();
  // The edited card's text changed (the annotation holds it).
  void annotationTextEdited(const QString& annotationId);
  // A card was dropped onto another topic.
  void annotationDropped(const QString& fromNodeId, const QString& toNodeId, const QString& annotationId);
  // A double click on a handle of a topic's card box: the page restores the sizes it names.
  void annotationBoxResetRequested(const QString& nodeId, hz::mindmap::boxresize::Handle handle);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void tabletEvent(QTabletEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void selectionOwnerChanged();
  bool inkDarkTheme() const override { return theme_.dark; }
  Argb inkAccent() const override { return theme_.editorTheme; }

  // What the painter sees.
  const MindMapDocument* paintedDocument() const override { return doc_; }
  QRect paintedArea() const override { return rect(); }
  qreal paintedPixelRatio() const override { return devicePixelRatioF(); }
  quint64 frameStamp() const override { return frameStamp_; }
  int gridStyleOverride() const override { return gridStyleOverride_; }
  const QStringList& searchTerms() const override { return searchTerms_; }
  const QSet<QString>& searchFound() const override { return searchFound_; }
  bool isReciting() const override { return recitation_; }
  richtext::FormulaRenderer* formulas() const override { return services_.formulas; }
  PictureCache& pictures() const override { return *pictures_; }
  const InkController& shownInk() const override { return *ink_; }
  const QString& draggedNodeId() const override { return drag_.nodeId; }
  const QStringList& draggedNodeIds() const override { return drag_.nodeIds; }
  QPointF dragPoint() const override { return drag_.point; }
  std::optional<QRectF> marqueeRect() const override {
    return marquee_.selecting ? marquee_.rect : std::nullopt;
  }
  void requestFrame() override { update(); }

  // What the in-place editor sees.
  qint64 editingStarted() const override { return editingStarted_; }
  void nodeTextChanged(const QString& nodeId) override;
  const CanvasHooks& hooks() const override { return hooks_; }

  // Something the frame shows changed (not only the view): repaints it whole. A frame after
  // a change of the view alone reuses the pixels of the last one.
  void refresh() {
    ++frameStamp_;
    update();
  }

  // Annotation cards.
  void wireAnnotationCards();
  bool annotationPress(int card, QPointF scene, QPointF global);
  void annotationMove(QPointF pos, QPointF global);
  void annotationRelease(QPointF global);
  void annotationSecondary(int card, QPointF scene, QPointF global, bool* handled);
  void cardHoldFired();
  void refreshCardDropTarget();
  void cardEdgeTick();
  void placeAnnotationEditor();
  void endCardDrag();
  // Resizing a card box by its handles (box_resize_gestures.cpp).
  struct BoxHandleHit {
    int card = -1;  // the scene card of the topic
    boxresize::Hit hit;
  };
  BoxHandleHit boxHandleAt(QPointF scene) const;
  bool beginBoxResize(QPointF pos, QPointF scene);
  void boxResizeMove(QPointF pos);
  // `released`: the pointer let go (not a cancel); a press that moved nothing is a tap there.
  void endBoxResize(bool released);
  bool boxHandleDoubleClicked(QPointF scene);
  bool pressesEditedCardHandle(QPointF scene) const;
  void wireBoxResize();
  void noteHandleFades();
  double annotationHandleOpacity(const RavelNode& node) const override;
  double annotationBoxScroll(const RavelNode& node) const override;
  // The wheel over a box whose fixed height hides cards scrolls them; true when it did.
  bool boxWheel(QPointF pos, QPointF delta);
  // A press in such a box that moves up or down before its card is held scrolls the box.
  void armBoxDragScroll(const RavelNode& node, QPointF global);
  // True when the move went to the box (the press is then no click and no card drag).
  bool boxDragScrollMove(QPointF global);

  // Layout. `placed`: the scene a layout made ahead placed for this document, placed again
  // only where this layout differs from it.
  void relayout(std::optional<MapScene> placed = std::nullopt);
  void adoptSizesAhead();
  void checkAdopted(const LayoutState& state);
  void checkShownAhead();
  // After typing changed one topic's text and nothing else: lays out only its path.
  void relayoutText(const QString& nodeId);
  // `moved`: only what moved or changed is placed again; `newMap`: all of it repainted.
  void placeScene(bool moved, bool newMap = false);
  // The scene placed: the view kept over it, the editors over their topics, repainted.
  void showPlacedScene(bool partly, bool newMap);
  // A large map's topic texts (unless measured ahead already), card texts and tables measured
  // on all cores before its first layout (annotation_cards.cpp).
  void measureMapAhead(bool topicsMeasured);
  void scheduleRelayout();
  LayoutState layoutState() const;
  void placeEditor();
  void applyView(const scene::ViewTransform& t);
  QSizeF viewportSize() const;
  void ensureVisibleAttempt(const QString& nodeId, bool centre, int retry);
  void onPictureChanged(const QString& address);
  void onFormulaReady();
  void readStrokes();
  void writeStrokes();
  void logUnavailable(const QString& what) const override;
  qint64 nowMicros() const override { return clock_ ? clock_() : monotonic_.nsecsElapsed() / 1000; }
  bool spaceHeld() const { return spaceHeld_; }

  // Input (canvas_input.cpp).
  void pointerDown(QPointF pos, QPointF global, Qt::MouseButton button, Qt::MouseButtons buttons,
                   InkController::Device device);
  void pointerMove(QPointF pos, QPointF global, Qt::MouseButtons buttons, InkController::Device device);
  void pointerUp(QPointF pos, QPointF global, Qt::MouseButton button, InkController::Device device);
  void pointerCancel();
  void cardPressed(int card, QPointF pos, QPointF global);
  void cardTapped(int card, QPointF pos, QPointF global);
  void cardPartTapped(int card, QPointF cardLocal, QPointF global, bool* handled);
  void emptyTapped(QPointF scene, QPointF global);
  void secondaryTap(QPointF pos, QPointF global);
  void buttonTapped(int card, int decoration);
  void longPressEnd(QPointF global);
  bool cardPartPressed(int card, QPointF local);
  void partDragMove(QPointF pos);
  void openPicture(const QString& address);
  void startNodeDrag(const QString& nodeId, QPointF global);
  void updateNodeDrag(QPointF global);
  void endNodeDrag(bool drop);
  void pressTimerFired();
  void longPressFired();
  void marqueeMove(QPointF pos, QPointF global, Qt::MouseButtons buttons, QPointF delta);
  void updateMarqueeSelection();
  void endMarquee(bool select);
  void edgeScrollTick();
  void marqueeScrollTick();
  void updateCursor(QPointF pos);
  void trackpadPan(QWheelEvent* e);
  void finishLasso(const std::vector<QPointF>& points);
  int caretOffsetAt(int card, QPointF cardLocal) const;
  void playVoiceMemo(const QString& path);

  CanvasServices services_;
  // The selection, with the topic being typed.
  std::unique_ptr<editing::SelectionOwner> ownSelection_;
  editing::SelectionOwner* selection_ = nullptr;
  bool relayoutFollows_ = false;  // a selection change needs no layout of its own
  CanvasHooks hooks_;
  MindMapDocument* doc_ = nullptr;
  MapTheme theme_;
  bool readOnly_ = false;
  int gridStyleOverride_ = -1;
  bool formatPainterArmed_ = false;

  // Layout and scene.
  std::unique_ptr<NodePictureSource> ownPictures_;
  std::unique_ptr<PictureCache> pictures_;
  QtTextMeasure textMeasure_;
  std::unique_ptr<CardMeasurer> measurer_;
  TreeLayout layout_;
  std::unique_ptr<LayoutAhead> layoutAhead_;
  std::unique_ptr<LayoutAhead> sizesAhead_;  // its sizes not yet taken into textMeasure_
  MapScene scene_;
  bool relayoutPending_ = false;
  // The layout adopted from ahead is shown but not yet checked against the document: the
  // next layout checks it first (posted after the first frame).
  bool aheadUnchecked_ = false;
  bool aheadUnchanged_ = false;
  bool aheadCheckPosted_ = false;
  int changeBatches_ = 0;
  std::unique_ptr<CanvasPainter> painter_;
  quint64 frameStamp_ = 0;

  // View.
  scene::ViewTransform view_;
  scene::PanInertia inertia_;
  QTimer inertiaTimer_;
  QElapsedTimer inertiaClock_;
  QPointF inertiaCarry_;  // device pixels of coasting not applied yet
  bool viewSet_ = false;

  // Selection, editing and modes.
  int selectedConnection_ = -1;
  bool relationMode_ = false;
  QString relationSource_;
  bool recitation_ = false;
  QSet<QString> revealed_;
  QStringList searchTerms_;
  QSet<QString> searchFound_;
  qint64 editingStarted_ = 0;
  std::unique_ptr<richtext::MarkdownColorTextEditingController> controller_;
  NodeTextEditor* editor_ = nullptr;
  scene::ZoomBar* zoomBar_ = nullptr;

  // Pointer state.
  struct Press {
    bool down = false;
    Qt::MouseButton button = Qt::NoButton;
    QPointF pos, global, scene;
    int card = -1;        // pressed card
    int decoration = -1;  // pressed button
    bool moved = false;   // beyond the tap slop
    bool handled = false;
    // A drag of a card part: the picture's corner handle (0 … 3) or the width handle (4).
    int partDrag = -1;
    double partStart = 0;
    bool inking = false;
    bool panning = false;  // Space held while moving
    bool longPress = false;  // the long-press delay passed while still
    bool longPressMoved = false;
    QPointF lastPos;
  } press_;
  scene::gestures::PressDrag pressDrag_;
  scene::gestures::CardTapMemory cardTaps_;
  scene::gestures::CanvasTapMemory canvasTaps_;
  QTimer pressTimer_;
  QTimer longPressTimer_;
  std::optional<qint64> lastNodePress_;
  std::optional<qint64> lastNodeSecondaryTap_;
  std::optional<qint64> lastInteractionEnd_;
  bool spaceHeld_ = false;
  QElapsedTimer monotonic_;
  std::function<qint64()> clock_;
  // When each hold's timer was started (nowMicros()).
  void startHold(QTimer& timer);
  QHash<const QTimer*, qint64> holdStarted_;

  struct Drag {
    QString nodeId;
    QStringList nodeIds;
    QPointF point;  // scene
    QPointF global;
    bool root = false;
    QPointF rootStart, pointerStart;
    SnapTarget snap;
    QPointF edgeVelocity;
  } drag_;
  QTimer edgeTimer_;

  struct Marquee {
    bool armed = false;
    bool selecting = false;
    bool justEnded = false;
    bool longPress = false;
    std::optional<QPointF> pressPoint, start, end;
    std::optional<QRectF> rect;
    QStringList base;
    QPointF pointer;
    QPointF velocity;
  } marquee_;
  QTimer marqueeTimer_;

  // Relationship-line handle drag: 0 none, 1 start, 2 end.
  int handleDrag_ = 0;

  // Where lookupNode() last found a topic: its tree (0 the root, 1 a floating topic, 2 a
  // summary's topic, with its index) and the child index at each level below.
  struct NodeAddress {
    QString id;
    int kind = 0;
    int tree = 0;
    std::vector<int> indices;
  } lookedUp_;

  // Annotation cards: the measured boxes, the card being edited and its field, the pressed
  // card and the card being dragged.
  std::unique_ptr<AnnotationBoxMeasurer> annotations_;
  AnnotationEditing annotationEditing_;
  QString annotationNodeId_;
  AnnotationTextEditor* cardEditor_ = nullptr;
  struct CardPress {
    QString nodeId;
    QString annotationId;
    QPointF global;
    bool active = false;
    QPointF scene;
  } cardPress_;
  struct CardTap {
    QString annotationId;
    qint64 at = 0;
  } lastCardTap_;
  CardDragView cardDrag_;
  QPointF cardDragGlobal_;
  QPointF cardEdgeVelocity_;
  QTimer cardHoldTimer_;
  QTimer cardEdgeTimer_;
  // The box handle being dragged, and the handles fading in or out after a selection change
  // (when each topic's fade began).
  struct BoxResize {
    QString nodeId;
    boxresize::Drag drag;
    QPointF pressPos;
    bool active = false;
    bool changed = false;
    bool swallowRelease = false;  // the release after a double click on a handle
  } boxResize_;
  QStringList handleShown_;
  QHash<QString, qint64> handleFadeAt_;
  // How far each topic's cards are scrolled inside a fixed box height.
  QHash<QString, double> boxScroll_;
  struct BoxDragScroll {
    QString nodeId;
    QPointF start;  // global
    double startScroll = 0;
    bool active = false;
  } boxDrag_;
  QTimer handleFadeTimer_;

  // Ink.
  std::unique_ptr<InkController> ink_;

};

}  // namespace hz::mindmap
