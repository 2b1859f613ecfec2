// Resizing a topic's card box with the pointer: its right edge, bottom edge and corner, and
// the width handle on a text card's right edge. A drag changes the topic's fixed box size as
// the pointer moves and makes one undo step when it ends; a double click asks the page to
// restore the size the handle sets. The handles fade with the topic's selection. The wheel,
// or a press moved up or down, scrolls the cards of a box whose fixed height hides some.
#include "mindmap/annotations/card_drag_rules.h"
#include "mindmap/canvas/mind_map_canvas.h"

#include <QTimer>

#include <cmath>

namespace hz::mindmap {

namespace {

// Handles reach this far beyond a box: the scene is searched that much around a point.
constexpr double kHandleSearch = 12;

}  // namespace

std::optional<QRectF> MindMapCanvas::annotationBoxSceneRect(const QString& nodeId) const {
  const int i = scene_.cardIndex(nodeId);
  if (i < 0) return std::nullopt;
  const SceneCard& card = scene_.cards()[static_cast<size_t>(i)];
  if (card.node->qeltAnnotations.empty() || card.block->annotation.isEmpty()) return std::nullopt;
  return card.block->annotation.translated(card.origin);
}

MindMapCanvas::BoxHandleHit MindMapCanvas::boxHandleAt(QPointF scene) const {
  if (readOnly_ || !doc_) return {};
  std::vector<int> items;
  scene_.itemsIn(QRectF(scene - QPointF(kHandleSearch, kHandleSearch), QSizeF(2 * kHandleSearch, 2 * kHandleSearch)),
                 items);
  // Topmost first, as drawn.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const SceneItem& item = scene_.items()[static_cast<size_t>(*it)];
    if (item.decoration >= 0) continue;
    const SceneCard& card = scene_.cards()[static_cast<size_t>(item.card)];
    if (card.node->qeltAnnotations.empty() || card.block->annotation.isEmpty()) continue;
    const AnnotationBoxGeometry* box = annotationBox(*card.node);
    if (!box) continue;
    const bool editsHere = !annotationEditing_.annotationId.isEmpty() && annotationNodeId_ == card.node->id &&
                           box->indexOf(annotationEditing_.annotationId) >= 0;
    const int editedText = editsHere && !annotationEditing_.table ? box->indexOf(annotationEditing_.annotationId) : -1;
    const QPointF local = scene - card.block->annotation.topLeft() - card.origin;
    const boxresize::Hit hit = boxresize::handleAt(*box, local, !editsHere, selection_->contains(card.node->id),
                                                   editedText, annotationBoxScroll(*card.node));
    if (hit.handle != boxresize::Handle::none) return {item.card, hit};
  }
  return {};
}

std::pair<QString, boxresize::Handle> MindMapCanvas::annotationHandleAt(QPointF viewportPoint) const {
  const BoxHandleHit h = boxHandleAt(view_.unmap(viewportPoint));
  if (h.card < 0) return {QString(), boxresize::Handle::none};
  return {scene_.cards()[static_cast<size_t>(h.card)].node->id, h.hit.handle};
}

bool MindMapCanvas::pressesEditedCardHandle(QPointF scene) const {
  const BoxHandleHit h = boxHandleAt(scene);
  return h.hit.handle == boxresize::Handle::cardWidth &&
         scene_.cards()[static_cast<size_t>(h.card)].node->id == annotationNodeId_;
}

bool MindMapCanvas::beginBoxResize(QPointF pos, QPointF scene) {
  const BoxHandleHit h = boxHandleAt(scene);
  if (h.card < 0) return false;
  const RavelNode& node = *scene_.cards()[static_cast<size_t>(h.card)].node;
  const AnnotationBoxGeometry* box = annotationBox(node);
  if (!box) return false;
  // The handle takes the pointer: no coasting, no pending topic drag or hold, no marquee.
  inertia_.stop();
  inertiaTimer_.stop();
  pressDrag_.disarm();
  pressTimer_.stop();
  longPressTimer_.stop();
  cardHoldTimer_.stop();
  marquee_.armed = false;
  lastNodePress_ = nowMicros();
  boxResize_ = {};
  boxResize_.nodeId = node.id;
  boxResize_.drag = boxresize::startDrag(h.hit.handle, node, *box);
  boxResize_.pressPos = pos;
  boxResize_.active = true;
  return true;
}

void MindMapCanvas::boxResizeMove(QPointF pos) {
  RavelNode* node = doc_ ? lookupNode(boxResize_.nodeId) : nullptr;
  if (!node || readOnly_) return;
  const double scale = view_.s > 0 ? view_.s : 1;
  const boxresize::Sizes before{node->qeltCustomWidth, node->qeltCustomHeight};
  const boxresize::Sizes after = boxresize::dragTo(boxResize_.drag, (pos - boxResize_.pressPos) / scale, before);
  if (after == before) return;
  node->qeltCustomWidth = after.width;
  node->qeltCustomHeight = after.height;
  boxResize_.changed = true;
  relayout();
  Q_EMIT documentModified();
}

void MindMapCanvas::endBoxResize(bool released) {
  const BoxResize ended = boxResize_;
  boxResize_ = {};
  if (!ended.active) return;
  // One step for the drag. A press that changed nothing is a tap on the box: it selects the
  // topic, as a tap elsewhere on the box does.
  if (ended.changed) commit();
  else if (released && !selection_->contains(ended.nodeId)) selectSingleNode(ended.nodeId);
}

bool MindMapCanvas::boxHandleDoubleClicked(QPointF scene) {
  const BoxHandleHit h = boxHandleAt(scene);
  if (h.card < 0) return false;
  const QString id = scene_.cards()[static_cast<size_t>(h.card)].node->id;
  if (boxResize_.active) endBoxResize(false);
  boxResize_ = {};
  boxResize_.swallowRelease = true;
  lastNodePress_ = nowMicros();
  Q_EMIT annotationBoxResetRequested(id, h.hit.handle);
  return true;
}

void MindMapCanvas::wireBoxResize() {
  handleFadeTimer_.setInterval(16);
  connect(&handleFadeTimer_, &QTimer::timeout, this, [this] {
    // Only a topic with an annotation box has handles: a fade of any other (a map's root
    // selected as it opens) changes no pixel and repaints nothing.
    bool shown = false;
    for (auto it = handleFadeAt_.cbegin(); !shown && it != handleFadeAt_.cend(); ++it) {
      const int i = scene_.cardIndex(it.key());
      shown = i >= 0 && annotationBox(*scene_.cards()[static_cast<size_t>(i)].node);
    }
    const qint64 t = nowMicros();
    handleFadeAt_.removeIf([t](const auto& e) { return t - e.value() > boxresize::kHandleFadeMs * 1000; });
    if (handleFadeAt_.isEmpty()) handleFadeTimer_.stop();
    if (shown) refresh();
  });
}

void MindMapCanvas::noteHandleFades() {
  const qint64 now = nowMicros();
  const QStringList& selected = selection_->ids();
  for (const QString& id : selected)
    if (!handleShown_.contains(id)) handleFadeAt_.insert(id, now);
  for (const QString& id : handleShown_)
    if (!selected.contains(id)) handleFadeAt_.insert(id, now);
  handleShown_ = selected;
  if (!handleFadeAt_.isEmpty() && !handleFadeTimer_.isActive()) handleFadeTimer_.start();
}

double MindMapCanvas::annotationBoxScroll(const RavelNode& node) const {
  const auto at = boxScroll_.constFind(node.id);
  if (at == boxScroll_.constEnd()) return 0;
  const AnnotationBoxGeometry* box = annotationBox(node);
  return box ? box->clampScroll(at.value()) : 0;
}

bool MindMapCanvas::boxWheel(QPointF pos, QPointF delta) {
  if (delta.y() == 0) return false;
  const QPointF scene = view_.unmap(pos);
  const SceneHit hit = scene_.hitTest(scene);
  if (hit.kind != SceneHit::Kind::card) return false;
  const SceneCard& card = scene_.cards()[static_cast<size_t>(hit.card)];
  const auto boxRect = annotationBoxSceneRect(card.node->id);
  const AnnotationBoxGeometry* box = boxRect && boxRect->contains(scene) ? annotationBox(*card.node) : nullptr;
  if (!box || box->clampScroll(1e9) <= 0) return false;
  // The field over an edited card stays where it is: its box does not scroll meanwhile.
  if (!annotationEditing_.annotationId.isEmpty() && box->indexOf(annotationEditing_.annotationId) >= 0) return true;
  // Scrolling stops at either end; the wheel moves the cards the way it moves the map.
  const double next = box->clampScroll(annotationBoxScroll(*card.node) - delta.y() / std::max(view_.s, 0.01));
  boxScroll_.insert(card.node->id, next);
  refresh();
  return true;
}

void MindMapCanvas::armBoxDragScroll(const RavelNode& node, QPointF global) {
  boxDrag_ = {};
  const AnnotationBoxGeometry* box = annotationBox(node);
  if (!box || box->clampScroll(1e9) <= 0) return;
  if (!annotationEditing_.annotationId.isEmpty() && box->indexOf(annotationEditing_.annotationId) >= 0) return;
  boxDrag_ = {node.id, global, annotationBoxScroll(node), false};
}

bool MindMapCanvas::boxDragScrollMove(QPointF global) {
  if (boxDrag_.nodeId.isEmpty()) return false;
  const RavelNode* node = doc_ ? doc_->findNode(boxDrag_.nodeId) : nullptr;
  const AnnotationBoxGeometry* box = node ? annotationBox(*node) : nullptr;
  // A card already held is being dragged to another topic.
  if (!box || !cardDrag_.annotationId.isEmpty()) {
    boxDrag_ = {};
    return false;
  }
  const QPointF d = global - boxDrag_.start;
  if (!boxDrag_.active) {
    if (!carddrag::hasMoved(boxDrag_.start, global)) return false;
    if (std::abs(d.x()) > std::abs(d.y())) {
      // Sideways: the map pans as from any card.
      boxDrag_ = {};
      return false;
    }
    boxDrag_.active = true;
    cardHoldTimer_.stop();
    cardPress_ = {};
  }
  // The cards follow the pointer and stop at either end.
  boxScroll_.insert(boxDrag_.nodeId, box->clampScroll(boxDrag_.startScroll - d.y() / std::max(view_.s, 0.01)));
  refresh();
  return true;
}

double MindMapCanvas::annotationHandleOpacity(const RavelNode& node) const {
  const auto at = handleFadeAt_.constFind(node.id);
  const std::optional<qint64> since =
      at == handleFadeAt_.constEnd() ? std::nullopt : std::optional<qint64>((nowMicros() - at.value()) / 1000);
  return boxresize::handleOpacity(selection_->contains(node.id), since);
}

}  // namespace hz::mindmap
