// The canvas's side of the annotation cards: their measured boxes, the card field of the
// card being edited, and the pointer on cards (clicks, the card menu, logic chips, and
// dragging a card to another topic).
#include "base/lanes.h"
#include "base/object_thread.h"
#include "mindmap/annotations/annotation_table_seam.h"
#include "mindmap/annotations/card_drag_rules.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/canvas/mind_map_canvas.h"


#include <algorithm>
#include <functional>

namespace hz::mindmap {

namespace {

// Below this many shown topics a map lays out in a few milliseconds: measuring ahead would
// not pay.
constexpr size_t kMeasureAheadCards = 1000;

// Two clicks on one card this close together are a double click.
constexpr qint64 kCardDoubleTapUs = 400 * 1000;

// Searches the topic's own list, so the pointer stays valid only while that list is unchanged;
// null when no card has the id.
const QeltAnnotation* annotationOf(const RavelNode& node, const QString& id) {
  for (const QeltAnnotation& a : node.qeltAnnotations)
    if (a.id == id) return &a;
  return nullptr;
}

}  // namespace

// Connects the measurer, the layout and the drag timers. The sizer reads annotationEditing_ each
// time it is called, so a layout run after editing starts or ends measures the card in its new
// state without being wired again.
void MindMapCanvas::wireAnnotationCards() {
  annotations_ = std::make_unique<AnnotationBoxMeasurer>(textMeasure_);
  pictures_->setAnnotationSizer([this](const RavelNode& n) { return annotations_->size(n, annotationEditing_); });
  pictures_->setAnnotationTexts([this](const RavelNode& n, std::vector<TextRequest>& out) {
    collectAnnotationTextRequests(n, annotations_->plainText(), out);
  });
  // The hold fires once per press, while the edge timer below repeats until the pointer leaves the
  // edge or the drag ends.
  cardHoldTimer_.setSingleShot(true);
  cardHoldTimer_.setInterval(carddrag::kHoldMs);
  connect(&cardHoldTimer_, &QTimer::timeout, this, &MindMapCanvas::cardHoldFired);
  cardEdgeTimer_.setInterval(carddrag::kEdgeTickMs);
  connect(&cardEdgeTimer_, &QTimer::timeout, this, &MindMapCanvas::cardEdgeTick);
  wireBoxResize();
}

// Collects the table cards, and when asked the card texts, of the topics that are shown, then
// hands them over to be measured on several threads. Nothing is measured during the walk itself,
// so a small map costs only the count.
void MindMapCanvas::measureMapAhead(bool topicsMeasured) {
  if (!doc_) return;
  // Laid out from nothing, the layout measures every card's texts ahead itself; after a
  // layout made ahead (which leaves annotation cards to the canvas) their texts are left.
  std::vector<TextRequest> texts;
  // These hold pointers into the document, so the map must not change while they are in use.
  std::vector<TableCardRef> tables;
  size_t shown = 0;
  // An explicit stack instead of recursion: a very deep map cannot exhaust the call stack.
  std::vector<const RavelNode*> stack{&doc_->rootNode};
  for (const RavelNode& f : doc_->floatingNodes) stack.push_back(&f);
  while (!stack.empty()) {
    const RavelNode* n = stack.back();
    stack.pop_back();
    ++shown;
    if (!n->qeltAnnotations.empty()) {
      if (topicsMeasured) collectAnnotationTextRequests(*n, annotations_->plainText(), texts);
      for (const QeltAnnotation& a : n->qeltAnnotations)
        if (isTableCard(a)) tables.push_back({n, &a});
    }
    // Topics under a collapsed one are not shown and do not count: a collapsed root with 5000
    // topics below it adds 1 to `shown`.
    if (n->isExpanded)
      for (const RavelNode& c : n->children) stack.push_back(&c);
  }
  // With 999 shown topics the work ends here; with 1000 it goes on.
  if (shown < kMeasureAheadCards) return;
  // Texts the cache already holds are dropped first, so only new ones are handed to the threads.
  std::erase_if(texts, [this](const TextRequest& r) { return textMeasure_.holds(r.markup, r.font, r.maxWidth); });
  // One thread is left free, but one is always used: 8 gives 7, and 1 gives max(1, 0) = 1.
  const int threads = std::max(1, base::idealThreadCount() - 1);
  measureTableCardsAhead(tables, threads, services_.layout);
  if (!texts.empty()) measureTextsAhead(texts, textMeasure_, services_.layout, services_.layout ? services_.layout->size() : 0);
}

// The geometry belongs to the measurer, not to the caller. Null stands for a topic without cards,
// so every caller has to test it before looking up a card.
const AnnotationBoxGeometry* MindMapCanvas::annotationBox(const RavelNode& node) const {
  if (node.qeltAnnotations.empty()) return nullptr;
  return &annotations_->box(node, annotationEditing_);
}

// Empty when the topic is not placed in the scene, has no cards, or has none with this id.
std::optional<QRectF> MindMapCanvas::annotationSceneRect(const QString& nodeId, const QString& annotationId) const {
  const int i = scene_.cardIndex(nodeId);
  if (i < 0) return std::nullopt;
  const SceneCard& card = scene_.cards()[static_cast<size_t>(i)];
  const AnnotationBoxGeometry* box = annotationBox(*card.node);
  if (!box) return std::nullopt;
  const int k = box->indexOf(annotationId);
  if (k < 0) return std::nullopt;
  // A card's rect is relative to its box, the box to the topic's block, and the block to the
  // card's origin; scrolling moves the content up. A card at y 40 in a box at y 10, with origin y
  // 200 and scroll 15, lies at 40 + 10 + 200 - 15 = 235.
  return box->cards[static_cast<size_t>(k)].rect.translated(card.block->annotation.topLeft() + card.origin -
                                                            QPointF(0, annotationBoxScroll(*card.node)));
}

// Opens a card for editing. Text cards get the field over the canvas; for a table card only the
// editing state is set here and no field is shown. Nothing happens on a read-only map or when the
// topic or card is gone.
void MindMapCanvas::beginAnnotationEditing(const QString& nodeId, const QString& annotationId, bool table) {
  if (readOnly_ || !doc_) return;
  RavelNode* node = doc_->findNode(nodeId);
  const QeltAnnotation* a = node ? annotationOf(*node, annotationId) : nullptr;
  if (!a) return;
  endCardDrag();
  // Set before the relayout below, because the sizer measures the card according to this state.
  annotationEditing_ = {annotationId, table};
  annotationNodeId_ = nodeId;
  if (!table) {
    // The field is made at the first text card and reused for later ones, so its signals are
    // connected once; as a child of the canvas it is deleted with it.
    if (!cardEditor_) {
      cardEditor_ = new AnnotationTextEditor(this);
      connect(cardEditor_, &AnnotationTextEditor::finishRequested, this, &MindMapCanvas::annotationEditingEndRequested);
      connect(cardEditor_, &AnnotationTextEditor::undoRequested, this, &MindMapCanvas::annotationUndoRequested);
      connect(cardEditor_, &AnnotationTextEditor::textMenuRequested, this, &MindMapCanvas::annotationTextMenuRequested);
      connect(cardEditor_, &AnnotationTextEditor::redoRequested, this, &MindMapCanvas::annotationRedoRequested);
      // Each edit is written straight into the document, laid out again so the box grows with the
      // text, and only then announced, so listeners find the new text and geometry in place.
      connect(cardEditor_, &AnnotationTextEditor::textEdited, this, [this] {
        if (annotationEditing_.annotationId.isEmpty() || annotationEditing_.table || !doc_) return;
        RavelNode* n = doc_->findNode(annotationNodeId_);
        if (!n) return;
        for (QeltAnnotation& x : n->qeltAnnotations)
          if (x.id == annotationEditing_.annotationId) x.content = cardEditor_->markup();
        // A copy, so the signal still names this card if a listener ends the editing meanwhile.
        const QString id = annotationEditing_.annotationId;
        relayout();
        Q_EMIT annotationTextEdited(id);
        Q_EMIT documentModified();
      });
    }
    const AnnotationCardStyle style = annotationCardStyle(*node, *a);
    cardEditor_->begin(a->content, style, QColor::fromRgba(style.color(a->type, theme_.dark)));
  }
  relayout();
  // The field can be placed only now: its position comes from the geometry the relayout has just
  // produced.
  if (!table) {
    placeAnnotationEditor();
    cardEditor_->show();
    cardEditor_->setFocus(Qt::OtherFocusReason);
  }
}

// Returns the field's text and closes the editing. An empty result is not proof that nothing was
// edited: it is also returned for a table card and for a text card that was emptied.
QString MindMapCanvas::endAnnotationEditing() {
  if (annotationEditing_.annotationId.isEmpty()) return {};
  const bool table = annotationEditing_.table;
  const QString text = !table && cardEditor_ ? cardEditor_->markup() : QString();
  // Cleared before the relayout, so the card is measured as an ordinary one again.
  annotationEditing_ = {};
  annotationNodeId_.clear();
  if (cardEditor_) {
    // Asked before hiding, since a hidden widget loses the focus. The canvas takes it over only if
    // the field had it, so focus elsewhere is not pulled away.
    const bool hadFocus = cardEditor_->hasFocus();
    cardEditor_->hide();
    if (hadFocus) setFocus(Qt::OtherFocusReason);
  }
  relayout();
  return text;
}

// Puts the field over the edited card's text; to be called again whenever the layout, the view or
// the box's scroll changes.
void MindMapCanvas::placeAnnotationEditor() {
  if (!cardEditor_ || annotationEditing_.annotationId.isEmpty() || annotationEditing_.table) return;
  const int i = scene_.cardIndex(annotationNodeId_);
  // A topic that is not placed, for instance inside a collapsed branch, hides the field but keeps
  // the editing state; the last line shows it again once the topic is back.
  if (i < 0) {
    cardEditor_->hide();
    return;
  }
  const SceneCard& card = scene_.cards()[static_cast<size_t>(i)];
  const AnnotationBoxGeometry* box = annotationBox(*card.node);
  const int k = box ? box->indexOf(annotationEditing_.annotationId) : -1;
  if (k < 0) {
    cardEditor_->hide();
    return;
  }
  const AnnotationCardGeometry& g = box->cards[static_cast<size_t>(k)];
  // A style written while the card is typed (its alignment, say) shows in the field.
  if (const QeltAnnotation* a = annotationOf(*card.node, annotationEditing_.annotationId)) {
    const AnnotationCardStyle style = annotationCardStyle(*card.node, *a);
    cardEditor_->restyle(style, QColor::fromRgba(style.color(a->type, theme_.dark)));
  }
  const QPointF at = card.block->annotation.topLeft() + card.origin - QPointF(0, annotationBoxScroll(*card.node));
  QRectF text = g.text.translated(at);
  // The field is at least as wide as the card may become, so typing does not wrap at the current
  // text's narrow width: a 60 wide text with a limit of 200 gets 197.5, the width the painter lays
  // text out with.
  text.setWidth(std::max(text.width(), annotationTextWidthLimit(*card.node) - 2.5));
  cardEditor_->place(view_.mapRect(text), view_.s);
  if (!cardEditor_->isVisible()) cardEditor_->show();
}

// --- the pointer on cards -------------------------------------------------------------------

bool MindMapCanvas::annotationPress(int cardIndex, QPointF scenePoint, QPointF global) {
  // True means the press belongs to the box and the caller should not treat it as one on the
  // topic. The card, if any, is only remembered here; the hold timer, a move or the release
  // decides what the press becomes.
  const SceneCard& card = scene_.cards()[static_cast<size_t>(cardIndex)];
  const QRectF boxRect = card.block->annotation.translated(card.origin);
  if (boxRect.isEmpty() || !boxRect.contains(scenePoint)) return false;
  // Covered cards are part of their covered topic: a tap reveals it.
  if (recitation_ && !card.block->rootOrFloating && !revealed_.contains(card.node->id)) return false;
  const AnnotationBoxGeometry* box = annotationBox(*card.node);
  const QPointF scrolled(0, annotationBoxScroll(*card.node));
  // The scene point is turned into one inside the scrolled content: 30 below the box's top with a
  // scroll of 50 looks for a card at 80.
  const int k = box ? box->cardAt(scenePoint - boxRect.topLeft() + scrolled) : -1;
  lastNodePress_ = nowMicros();
  // Forgets the previous press, so a release after pressing between the cards clicks none.
  cardPress_ = {};
  armBoxDragScroll(*card.node, global);
  if (k < 0) {
    // The box around the cards selects its topic.
    if (!selection_->contains(card.node->id)) selectSingleNode(card.node->id);
    return true;
  }
  cardPress_ = {card.node->id, box->cards[static_cast<size_t>(k)].id, global, true, scenePoint};
  // The card being edited cannot be picked up, nor can a card on a read-only map.
  if (!readOnly_ && cardPress_.annotationId != annotationEditing_.annotationId) startHold(cardHoldTimer_);
  return true;
}

// Turns a press that was held still into a drag. Topic and card are looked up again by id, because
// the map may have changed during the hold.
void MindMapCanvas::cardHoldFired() {
  if (!cardPress_.active || readOnly_ || !doc_) return;
  const RavelNode* node = doc_->findNode(cardPress_.nodeId);
  const QeltAnnotation* a = node ? annotationOf(*node, cardPress_.annotationId) : nullptr;
  if (!a) return;
  // Editing ends before a card is picked up (the page ends it on this request).
  if (!annotationEditing_.annotationId.isEmpty()) Q_EMIT annotationEditingEndRequested();
  if (!selection_->editingId().isEmpty()) finishEditing();
  cardDrag_ = {};
  // A non-empty id here is what marks a drag as running; the move, release and edge scrolling code
  // all test it.
  cardDrag_.annotationId = a->id;
  cardDrag_.sourceNodeId = cardPress_.nodeId;
  cardDrag_.type = a->type;
  cardDrag_.label = annotationDragLabel(*a, isTableCard(*a));
  cardDrag_.point = view_.unmap(mapFromGlobal(cardPress_.global));
  cardDragGlobal_ = cardPress_.global;
  refresh();
}

void MindMapCanvas::annotationMove(QPointF pos, QPointF global) {
  if (cardDrag_.annotationId.isEmpty()) {
    // Moved before the hold: not a drag, and not a click.
    if (carddrag::hasMoved(cardPress_.global, global)) {
      cardHoldTimer_.stop();
      cardPress_.active = false;
    }
    return;
  }
  cardDragGlobal_ = global;
  // Once set this stays set: bringing the card back to where it was pressed is still a drag and
  // not a request for the menu.
  if (!cardDrag_.moved && carddrag::hasMoved(cardPress_.global, global)) cardDrag_.moved = true;
  cardEdgeVelocity_ = carddrag::edgeScrollVelocity(pos, QSizeF(size()), cardDrag_.moved);
  // The timer keeps the map scrolling while the pointer rests near an edge and sends no more
  // moves.
  if (cardEdgeVelocity_.isNull()) cardEdgeTimer_.stop();
  else if (!cardEdgeTimer_.isActive()) cardEdgeTimer_.start();
  refreshCardDropTarget();
}

void MindMapCanvas::refreshCardDropTarget() {
  if (cardDrag_.annotationId.isEmpty() || !doc_) return;
  // Worked out from the screen position each time, since scrolling changes the scene point under a
  // pointer that does not move.
  cardDrag_.point = view_.unmap(mapFromGlobal(cardDragGlobal_.toPoint()));
  // Candidates in document order: the root tree, the floating trees, then summary topics;
  // hidden topics are not placed, so they are none.
  std::vector<carddrag::Candidate> candidates;
  for (int i : scene_.cardsInDocumentOrder(*doc_)) {
    const SceneCard& c = scene_.cards()[static_cast<size_t>(i)];
    candidates.push_back({c.node->id, c.cardRect()});
  }
  for (const SceneCard& c : scene_.cards())
    if (c.summary) candidates.push_back({c.node->id, c.cardRect()});
  // The current target is passed along with the candidates; a negative result means no target,
  // which clears both the id and the rect.
  const int best = carddrag::chooseTarget(cardDrag_.point, candidates, cardDrag_.targetNodeId, cardDrag_.moved);
  cardDrag_.targetNodeId = best >= 0 ? candidates[static_cast<size_t>(best)].nodeId : QString();
  cardDrag_.targetRect = best >= 0 ? candidates[static_cast<size_t>(best)].rect : QRectF();
  refresh();
}

void MindMapCanvas::cardEdgeTick() {
  if (cardDrag_.annotationId.isEmpty() || cardEdgeVelocity_.isNull()) {
    cardEdgeTimer_.stop();
    return;
  }
  // The map has moved under a still pointer, so the drop target has to be chosen anew after each
  // step.
  applyView(view_.translated(cardEdgeVelocity_));
  refreshCardDropTarget();
}

// Ends a drag without dropping the card. It may be called when none is running: the timers stop in
// any case, and the canvas is redrawn only if there was a drag to remove.
void MindMapCanvas::endCardDrag() {
  cardHoldTimer_.stop();
  cardEdgeTimer_.stop();
  cardEdgeVelocity_ = {};
  if (cardDrag_.annotationId.isEmpty()) return;
  cardDrag_ = {};
  refresh();
}

// Decides what a press has become: a drop, the card menu (held but not moved), or a click. A drop
// on the card's own topic or on empty canvas does nothing.
void MindMapCanvas::annotationRelease(QPointF global) {
  cardHoldTimer_.stop();
  const CardPress press = cardPress_;
  cardPress_ = {};
  if (!cardDrag_.annotationId.isEmpty()) {
    // Copied because ending the drag clears it, and it has to end before the signals go out.
    const CardDragView drag = cardDrag_;
    endCardDrag();
    if (!drag.moved) Q_EMIT annotationMenuRequested(global.toPoint(), drag.sourceNodeId, drag.annotationId);
    else if (!drag.targetNodeId.isEmpty() && drag.targetNodeId != drag.sourceNodeId)
      Q_EMIT annotationDropped(drag.sourceNodeId, drag.targetNodeId, drag.annotationId);
    return;
  }
  // A press that moved before the hold was made inactive by annotationMove and ends here without a
  // click.
  if (!press.active || !doc_) return;
  const RavelNode* node = doc_->findNode(press.nodeId);
  const QeltAnnotation* a = node ? annotationOf(*node, press.annotationId) : nullptr;
  if (!a) return;
  if (a->type == QeltType::ravel) {
    Q_EMIT ravelChipActivated(a->id);
    return;
  }
  // A click on a table's cell edits that cell (a hold still drags the whole card).
  if (!readOnly_ && isTableCard(*a) && annotationEditing_.annotationId != a->id) {
    // A click on a table breaks off a pending double click, so clicks on either side of it do not
    // pair up.
    lastCardTap_ = {};
    Q_EMIT annotationTableTapped(press.nodeId, a->id, press.scene);
    return;
  }
  const qint64 now = nowMicros();
  // Both clicks must hit the same card: 300 ms apart counts as a double click, exactly 400 ms no
  // longer does.
  const bool twice = lastCardTap_.annotationId == a->id && now - lastCardTap_.at < kCardDoubleTapUs;
  lastCardTap_ = {a->id, now};
  if (twice) {
    // A third quick click starts a new pair instead of activating the card again.
    lastCardTap_ = {};
    Q_EMIT annotationActivated(press.nodeId, a->id);
    return;
  }
  if (annotationEditing_.annotationId == a->id) return;
  selectSingleNode(press.nodeId);
  Q_EMIT annotationFocused(press.nodeId, a->id);
}

// Asks for the card menu. `handled` becomes true only on a card, so a click between the cards or
// outside the box is left to the caller.
void MindMapCanvas::annotationSecondary(int cardIndex, QPointF scenePoint, QPointF global, bool* handled) {
  *handled = false;
  const SceneCard& card = scene_.cards()[static_cast<size_t>(cardIndex)];
  const QRectF boxRect = card.block->annotation.translated(card.origin);
  if (boxRect.isEmpty() || !boxRect.contains(scenePoint)) return;
  const AnnotationBoxGeometry* box = annotationBox(*card.node);
  const int k = box ? box->cardAt(scenePoint - boxRect.topLeft() + QPointF(0, annotationBoxScroll(*card.node))) : -1;
  if (k < 0) return;
  *handled = true;
  Q_EMIT annotationMenuRequested(global.toPoint(), card.node->id, box->cards[static_cast<size_t>(k)].id);
}

}  // namespace hz::mindmap
