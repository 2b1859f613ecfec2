// What the pointer does on a card: select, press-to-drag, long press, double tap to edit,
// the card's own parts (to-do box, tags, picture, width handle), relationship lines and
// recitation; taps on empty canvas and secondary taps.

#include "base/log.h"
#include "kit/ui/app_toast.h"
#include "media/audio/audio_player.h"
#include "mindmap/layout/snap_target.h"
#include "mindmap/canvas/image_viewer.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "richtext/core/markdown_color_builder.h"
#include "richtext/core/rich_text_layout.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <vector>

namespace hz::mindmap {

namespace {

// Turns presses, holds, drags and taps on the canvas into selection, moves and edits of the
// document. A press on a card first looks for a resize handle, and otherwise arms the hold timers,
// which lead into the node drag functions. A tap is offered to the card's own parts before the
// double tap, relation, recitation and selection rules get it. These steps share press_, drag_ and
// marquee_, plus microsecond timestamps that keep a card press from also counting as one on empty
// canvas. Cards are addressed by their index in scene_, which a relayout can change, so topic ids
// are what is kept across one.
bool shiftHeld() { return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier; }

// The picture's corner handles reach 12 px beyond each corner.
int pictureCorner(const QRectF& frame, QPointF p) {
  // The order matters: the index returned becomes press_.partDrag and picks the signs in
  // partDragMove().
  const QPointF corners[] = {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()};
  for (int i = 0; i < 4; ++i)
    if (std::abs(p.x() - corners[i].x()) <= 12 && std::abs(p.y() - corners[i].y()) <= 12) return i;
  return -1;
}

}  // namespace

// Claims a press for a resize handle and stores what partDragMove() needs: which handle, and the
// size at the start. Only an editable, selected card has handles. Corners are tried before the
// width strip, so they win where both overlap.
bool MindMapCanvas::cardPartPressed(int cardIndex, QPointF local) {
  const SceneCard& card = scene_.cards()[static_cast<size_t>(cardIndex)];
  if (readOnly_ || !selection_->contains(card.node->id)) return false;
  const CardParts& parts = card.block->parts;
  if (!parts.picture.isNull()) {
    const int corner = pictureCorner(parts.picture, local);
    if (corner >= 0) {
      press_.partDrag = corner;
      // A picture without a height of its own counts as 120 high, the same fallback used when
      // tapping its size button and when painting.
      press_.partStart = card.node->imageHeight.value_or(120);
      return true;
    }
  }
  // The width handle: from 11 px inside to 5 px outside the right edge.
  if (local.x() >= parts.size.width() - 11 && local.x() <= parts.size.width() + 5) {
    // 0 to 3 are the picture's corners, 4 is the width handle. Only x was tested, so the strip
    // runs along the card's whole height.
    press_.partDrag = 4;
    press_.partStart = card.node->customWidth.value_or(card.block->card.width());
    return true;
  }
  return false;
}

// Resizes from the total distance since the press rather than step by step, so a pointer that
// overshoots a limit and comes back meets the handle where it left it.
void MindMapCanvas::partDragMove(QPointF pos) {
  if (!doc_ || press_.card < 0) return;
  RavelNode* node = doc_->findNode(scene_.cards()[static_cast<size_t>(press_.card)].node->id);
  if (!node) return;
  const QPointF d = pos - press_.pos;
  if (press_.partDrag == 4) {
    const double scale = view_.s > 0 ? view_.s : 1;
    // The pointer moves in screen pixels, the width is in scene units: from 200, a move of 60 px
    // at zoom 2 gives 230.
    node->customWidth = std::clamp(press_.partStart + d.x() / scale, 80.0, 1500.0);
  } else {
    // Away from the picture enlarges it; the change is the mean of both directions.
    static constexpr double sx[] = {-1, 1, -1, 1}, sy[] = {-1, -1, 1, 1};
    // Example for the top-left corner: a move of (-30, -10) gives (30 + 10) / 2 = 20, so at zoom 1
    // a height of 120 becomes 140.
    double change = (sx[press_.partDrag] * d.x() + sy[press_.partDrag] * d.y()) / 2;
    change /= view_.s > 0.05 ? view_.s : 1;
    node->imageHeight = std::clamp(press_.partStart + change, 40.0, 2400.0);
  }
  // Taken before relayout(), after which the old card index may belong to another topic.
  const QString id = node->id;
  relayout();
  // Cards are found again after the layout: keep pointing at the same topic.
  press_.card = scene_.cardIndex(id);
  Q_EMIT documentModified();
}

// Starts everything a press on a card may become. Any marquee ends first, then a handle is tried,
// and only if none was hit are the topic drag and the long press prepared.
void MindMapCanvas::cardPressed(int cardIndex, QPointF pos, QPointF global) {
  const SceneCard& card = scene_.cards()[static_cast<size_t>(cardIndex)];
  const QString id = card.node->id;
  press_.card = cardIndex;
  // emptyTapped() and longPressFired() read this to ignore the empty canvas shortly after a card
  // was pressed.
  lastNodePress_ = nowMicros();
  marquee_.armed = false;
  if (marquee_.selecting) endMarquee(false);
  // Scene units from the card's top-left corner, the frame in which the rectangles in CardParts
  // are given.
  const QPointF local = view_.unmap(pos) - card.cardRect().topLeft();
  if (cardPartPressed(cardIndex, local)) {
    // No hold is started on this path, so resizing cannot turn into a topic drag or a long press.
    inertia_.stop();
    pressDrag_.disarm();
    return;
  }
  // Neither hold starts on the topic being edited, so holding the pointer in its text does not
  // pick it up. A read-only map still gets the long press, but not the press-to-drag.
  if (!readOnly_ && selection_->editingId() != id) {
    pressDrag_.arm(id, global);
    startHold(pressTimer_);
  }
  if (selection_->editingId() != id) startHold(longPressTimer_);
}

// Notes the start next to the timer, so that runDueHolds() can work out the deadline without the
// timer's own event.
void MindMapCanvas::startHold(QTimer& timer) {
  holdStarted_.insert(&timer, nowMicros());
  timer.start();
}

// Fires the holds whose time is up by the clock, earliest deadline first, whether or not their
// timer events have arrived.
void MindMapCanvas::runDueHolds() {
  struct Hold {
    QTimer* timer;
    void (MindMapCanvas::*fire)();
    qint64 due = 0;
  };
  std::vector<Hold> holds{{&pressTimer_, &MindMapCanvas::pressTimerFired},
                          {&longPressTimer_, &MindMapCanvas::longPressFired},
                          {&cardHoldTimer_, &MindMapCanvas::cardHoldFired}};
  // Intervals are in milliseconds, the clock in microseconds: a 300 ms hold is due 300000 after
  // its start.
  for (Hold& h : holds) h.due = holdStarted_.value(h.timer) + qint64(h.timer->interval()) * 1000;
  // Stable, so holds due at the same moment fire in the order listed above, press-to-drag before
  // long press.
  std::stable_sort(holds.begin(), holds.end(), [](const Hold& a, const Hold& b) { return a.due < b.due; });
  for (const Hold& h : holds) {
    // An earlier hold's firing may have stopped this one.
    if (!h.timer->isActive() || nowMicros() < h.due) continue;
    // Stopped before the call, so the timeout does not run the same hold again and the handler may
    // restart the timer.
    h.timer->stop();
    (this->*h.fire)();
  }
}

// Lets pressDrag_ decide whether the hold becomes a drag, telling it whether the pointer is still
// down and whether a drag already runs.
void MindMapCanvas::pressTimerFired() {
  if (press_.card < 0 || !press_.down) return;
  const QString id = scene_.cards()[static_cast<size_t>(press_.card)].node->id;
  if (pressDrag_.fire(id, press_.down, !drag_.nodeId.isEmpty())) startNodeDrag(id, press_.global);
}

void MindMapCanvas::longPressFired() {
  if (!press_.down || press_.moved) return;
  // Set on read-only maps as well, although no drag or marquee starts there.
  press_.longPress = true;
  if (press_.card >= 0) {
    // On a card: a drag (or, released without moving, the card's menu).
    const QString id = scene_.cards()[static_cast<size_t>(press_.card)].node->id;
    // The shorter press hold may have started the drag already; starting again would reset drag_.
    if (drag_.nodeId.isEmpty() && !readOnly_) startNodeDrag(id, press_.global);
    return;
  }
  // On empty canvas: a marquee from here.
  if (readOnly_ || ink_->tool() != DrawingTool::none || !drag_.nodeId.isEmpty()) return;
  if (lastNodePress_ && nowMicros() - *lastNodePress_ < scene::gestures::kCardPressShieldMs * 1000) return;
  const QPointF q = press_.scene;
  marquee_.armed = false;
  marquee_.longPress = true;
  marquee_.selecting = true;
  // The marquee starts as an empty rectangle at the pressed scene point and with an empty base, so
  // it does not build on the earlier selection.
  marquee_.start = marquee_.end = q;
  marquee_.pointer = press_.global;
  marquee_.rect = QRectF(q, QSizeF(0, 0));
  marquee_.base.clear();
  if (!selection_->editingId().isEmpty()) finishEditing();
  selection_->clear();
  updateCursor(press_.pos);
}

// Settles what a long press on a card meant at release: a drop if the pointer moved or a landing
// place was found, otherwise the topic's menu.
void MindMapCanvas::longPressEnd(QPointF global) {
  // Copied because endNodeDrag() resets drag_.
  const QString id = drag_.nodeId;
  if (press_.longPressMoved || drag_.snap.mode != SnapMode::none) {
    endNodeDrag(true);
    return;
  }
  endNodeDrag(false);
  // A topic already in the selection leaves it untouched, so the menu can open over a selection of
  // several topics.
  if (!selection_->contains(id)) selectSingleNode(id);
  if (hooks_.showNodeMenu) hooks_.showNodeMenu(global.toPoint(), id);
  else logUnavailable(QStringLiteral("the topic menu"));
}

// --- node drags -----------------------------------------------------------------------------

void MindMapCanvas::startNodeDrag(const QString& nodeId, QPointF global) {
  if (readOnly_ || !doc_) return;
  inertia_.stop();
  if (marquee_.selecting) endMarquee(false);
  // Starts from a blank state, so no snap target or edge velocity of an earlier drag is carried
  // over.
  drag_ = Drag{};
  drag_.nodeId = nodeId;
  drag_.global = global;
  if (nodeId == doc_->rootNode.id) {
    // The root moves the whole tree: only the root offset changes.
    drag_.root = true;
    // The root is moved by its offset from these two starting values; nodeIds stays empty for it.
    drag_.rootStart = QPointF(doc_->rootOffsetX, doc_->rootOffsetY);
    drag_.pointerStart = global;
    return;
  }
  const QStringList& selected = selection_->ids();
  // Several topics move together only when the one grabbed is among the selected. Grabbing any
  // other topic drags that one alone.
  if (selected.size() > 1 && selected.contains(nodeId)) {
    // The top-level selected topics (none inside another selected one).
    for (const QString& id : selected) {
      bool inside = false;
      for (const QString& other : selected) {
        if (other == id) continue;
        // A topic under another selected topic travels with it. With A and its child B selected,
        // only A is listed, so B keeps its place under A.
        const RavelNode* o = doc_->findNode(other);
        if (o && o->findNode(id)) inside = true;
      }
      if (!inside) drag_.nodeIds.append(id);
    }
  } else {
    // The armed format painter paints the topic whose drag begins instead of selecting it.
    if (!(formatPainterArmed_ && hooks_.paintNode && hooks_.paintNode(nodeId))) selectSingleNode(nodeId);
    drag_.nodeIds = QStringList{nodeId};
  }
  drag_.point = view_.unmap(mapFromGlobal(global));
  refresh();
}

// Follows the pointer: sets the edge scrolling, then moves the root, or looks for a landing place,
// or moves a free topic.
void MindMapCanvas::updateNodeDrag(QPointF global) {
  if (drag_.nodeId.isEmpty() || readOnly_ || !doc_) return;
  const QPointF local = mapFromGlobal(global);
  drag_.global = global;
  drag_.edgeVelocity = scene::viewport::nodeDragEdgeVelocity(local, viewportSize());
  // The timer runs only while the pointer is near enough to an edge to give a velocity, and keeps
  // the view moving even when the pointer rests.
  if (drag_.edgeVelocity.isNull()) edgeTimer_.stop();
  else if (!edgeTimer_.isActive()) edgeTimer_.start();
  if (drag_.root) {
    // The total distance since the grab, in scene units: 100 px at zoom 0.5 shifts the tree by
    // 200. The lower bound of 0.01 keeps the division finite.
    const QPointF d = (global - drag_.pointerStart) / std::max(view_.s, 0.01);
    doc_->rootOffsetX = drag_.rootStart.x() + d.x();
    doc_->rootOffsetY = drag_.rootStart.y() + d.y();
    relayout();
    Q_EMIT documentModified();
    return;
  }
  const QPointF previous = drag_.point;
  drag_.point = view_.unmap(local);
  // The dragged topics and all below them are handed over as a set, so that they can be told apart
  // from possible targets.
  const SnapTarget snap = detectSnapTarget(*doc_, scene_, drag_.point, withDescendants(*doc_, drag_.nodeIds));
  drag_.snap = snap;
  // A dragged floating topic with nowhere to land follows the pointer.
  if (snap.mode == SnapMode::none && drag_.nodeIds.size() == 1) {
    for (RavelNode& f : doc_->floatingNodes) {
      if (f.id != drag_.nodeId) continue;
      // Moved by the step since the last event, which keeps the spot where the topic was grabbed
      // under the pointer.
      f.position += drag_.point - previous;
      relayout();
      Q_EMIT documentModified();
      return;
    }
  }
  refresh();
}

// Ends the drag and, when drop is set, makes its result final: the root and free topics are
// committed where they are, others go to the dropNodes hook.
void MindMapCanvas::endNodeDrag(bool drop) {
  edgeTimer_.stop();
  drag_.edgeVelocity = {};
  if (drag_.nodeId.isEmpty()) return;
  // The live state is cleared before a hook or commit runs, so a repaint or relayout they cause no
  // longer sees a drag.
  const Drag drag = drag_;
  drag_ = Drag{};
  refresh();
  if (!drop) return;
  if (drag.root) {
    commit();
    return;
  }
  if (drag.snap.mode != SnapMode::none) {
    if (hooks_.dropNodes) hooks_.dropNodes(drag.nodeIds, drag.snap);
    else logUnavailable(QStringLiteral("dropping topics"));
    relayout();
    return;
  }
  // Only a free topic has moved by itself during the drag. An ordinary topic released with no
  // target changed nothing, so nothing is committed.
  for (const RavelNode& f : doc_->floatingNodes)
    if (f.id == drag.nodeId) commit();
}

// Scrolls the view while the pointer rests near an edge, and stops its own timer once the drag,
// the velocity or the canvas's visibility is gone.
void MindMapCanvas::edgeScrollTick() {
  if (drag_.nodeId.isEmpty() || drag_.edgeVelocity.isNull() || !isVisible()) {
    edgeTimer_.stop();
    return;
  }
  applyView(view_.translated(drag_.edgeVelocity));
  if (!drag_.root) {
    // The view has moved under a resting pointer, so its scene point and landing place are worked
    // out anew from the last global position. The root needs neither, being placed by global
    // distance.
    drag_.point = view_.unmap(mapFromGlobal(drag_.global));
    drag_.snap = detectSnapTarget(*doc_, scene_, drag_.point, withDescendants(*doc_, drag_.nodeIds));
    refresh();
  }
}

// --- taps -----------------------------------------------------------------------------------

int MindMapCanvas::caretOffsetAt(int cardIndex, QPointF local) const {
  const SceneCard& card = scene_.cards()[static_cast<size_t>(cardIndex)];
  const RavelNode& n = *card.node;
  if (n.text.isEmpty() || card.block->parts.text.isNull()) return 0;
  // Font, alignment, line height and width are set from the card's own values, so that lines break
  // here as they do on the card and the hit finds the right character.
  const NodeFontSpec font = nodeFont(n, card.block->rootOrFloating);
  richtext::TextStyle style{font.font};
  style.alignment = cardAlignment(n, card.block->rootOrFloating);
  style.forcedLineHeight = font.linePx();
  // Positions count the characters shown (as the editor's controller does), not markup.
  const QString shown = displayText(n).markup;
  richtext::NodeTextLayout layout(shown, style);
  layout.layout(card.block->parts.textLayoutWidth < 0 ? -1 : card.block->parts.textLayoutWidth);
  const QString plain = richtext::parseMarkup(n.text).text;
  const int at = layout.positionAt(local - card.block->parts.text.topLeft());
  // A negative position means no character was hit; the caret then goes to the end of the text.
  if (at < 0) return static_cast<int>(plain.size());
  // The first-line indent adds characters to the view only: step over them.
  const QString shownPlain = richtext::parseMarkup(shown).text;
  // Walks both texts and advances j only on matching characters. With two indent characters before
  // "abc", position 3 in the view passes the indent and "a" and gives offset 1.
  int i = 0, j = 0;
  while (i < at && i < shownPlain.size()) {
    if (j < plain.size() && shownPlain[i] == plain[j]) ++j;
    ++i;
  }
  return j;
}

// Tries the card's parts in a fixed order and acts on the first one hit. When handled comes back
// true, cardTapped() neither selects the card nor counts the tap towards a double tap.
void MindMapCanvas::cardPartTapped(int cardIndex, QPointF local, QPointF, bool* handled) {
  *handled = false;
  const SceneCard& card = scene_.cards()[static_cast<size_t>(cardIndex)];
  const CardParts& parts = card.block->parts;
  const QString id = card.node->id;
  // The change is made to the document's node, found by id, as the scene's card is only read here.
  RavelNode* node = doc_ ? doc_->findNode(id) : nullptr;
  if (!node) return;
  if (!parts.todo.isNull() && parts.todo.adjusted(-3, -3, 3, 3).contains(local)) {
    // The to-do box toggles on read-only maps too.
    node->isTodoCompleted = !node->isTodoCompleted;
    refresh();
    commit();
    *handled = true;
    return;
  }
  for (size_t i = 0; i < parts.tags.size(); ++i) {
    if (!parts.tags[i].contains(local)) continue;
    *handled = true;
    // On a read-only map the tap is still used up, so touching a tag there does not select the
    // topic.
    if (readOnly_) return;
    if (hooks_.showTagDialog) hooks_.showTagDialog(id);
    else logUnavailable(QStringLiteral("the tag dialog"));
    return;
  }
  for (size_t i = 0; i < parts.toolbarItems.size(); ++i) {
    if (!parts.toolbarItems[i].contains(local)) continue;
    *handled = true;
    // The indices follow the toolbar as paintPicture() draws it: enlarge, size, replace, delete.
    switch (i) {
      case 0: openPicture(*node->imageUrl); break;
      case 1:
        // Each tap steps on to the next preset height. The card changes size with it, hence the
        // relayout before the commit.
        node->imageHeight = nextPictureHeight(node->imageHeight.value_or(120));
        relayout();
        commit();
        break;
      case 2:
        if (hooks_.promptAddImage) hooks_.promptAddImage(id);
        else logUnavailable(QStringLiteral("choosing a picture"));
        break;
      default:
        if (hooks_.removeImage) hooks_.removeImage(id);
        else logUnavailable(QStringLiteral("removing a picture"));
        break;
    }
    return;
  }
  if (!parts.picture.isNull() && parts.picture.contains(local) && node->imageUrl) {
    openPicture(*node->imageUrl);
    *handled = true;
    return;
  }
  if (!parts.link.isNull() && parts.link.adjusted(-3, -3, 3, 3).contains(local) && node->hyperlink) {
    // Opening a link changes nothing: read-only maps open them too.
    *handled = true;
    if (hooks_.openLink) hooks_.openLink(id);
    else logUnavailable(QStringLiteral("opening a link"));
    return;
  }
  if (!parts.voice.isNull() && parts.voice.contains(local) && node->voiceMemoPath) {
    playVoiceMemo(*node->voiceMemoPath);
    *handled = true;
  }
}

// Decides what a tap on a card means. The order is the rule: card parts, double tap, relation
// mode, recitation, format painter, and last selection or moving the editor.
void MindMapCanvas::cardTapped(int cardIndex, QPointF pos, QPointF global) {
  const qint64 now = nowMicros();
  lastNodePress_ = now;
  const SceneCard& card = scene_.cards()[static_cast<size_t>(cardIndex)];
  const QString id = card.node->id;
  const bool rootOrFloating = card.block->rootOrFloating;
  const QPointF local = view_.unmap(pos) - card.cardRect().topLeft();
  bool handled = false;
  cardPartTapped(cardIndex, local, global, &handled);
  if (handled) return;
  // In these modes a tap has another meaning, so cardTaps_ is told that this one may not open the
  // editor.
  const bool eligible =
      selection_->editingId() != id && !recitation_ && !relationMode_ && drag_.nodeId.isEmpty() && !formatPainterArmed_;
  if (cardTaps_.tap(id, now, global, eligible)) {
    startEditing(id, caretOffsetAt(cardIndex, local));
    return;
  }
  if (!drag_.nodeId.isEmpty()) return;
  if (relationMode_) {
    // The first tap sets the source and a tap on a different card draws the line. Tapping the
    // source again just keeps it as the source.
    if (!relationSource_.isEmpty() && relationSource_ != id && doc_) {
      RavelConnection line;
      line.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
      line.startNodeId = relationSource_;
      line.endNodeId = id;
      doc_->connections.push_back(line);
      relationMode_ = false;
      relationSource_.clear();
      scene_.rebuildRelations(*doc_);
      // The new line was appended, so its index is the last one. The relations are rebuilt before
      // it is selected, so the scene already knows it.
      setSelectedConnection(static_cast<int>(doc_->connections.size()) - 1);
      Q_EMIT relationDrawingModeChanged(false);
      commit();
    } else {
      relationSource_ = id;
    }
    return;
  }
  if (selection_->editingId() == id) return;
  // The tap that ends a pan is not meant for the card. The limit is in milliseconds, the clock in
  // microseconds.
  if (lastInteractionEnd_ && now - *lastInteractionEnd_ < scene::gestures::kCardTapAfterPanMs * 1000) return;
  // The root and free topics are never covered in recitation, so a tap on them goes on to the
  // selection below.
  if (recitation_ && !rootOrFloating) {
    if (revealed_.contains(id)) revealed_.remove(id);
    else revealed_.insert(id);
    refresh();
    Q_EMIT revealedChanged();
    return;
  }
  if (formatPainterArmed_ && hooks_.paintNode && hooks_.paintNode(id)) return;
  if (selection_->editingId().isEmpty()) {
    if (selection_->multiSelectMode() || shiftHeld()) selection_->toggle(id);
    else selectSingleNode(id);
    if (selectedConnection_ >= 0) setSelectedConnection(-1);
  } else {
    // While another topic is being edited, a single tap moves the editor here instead of
    // selecting.
    startEditing(id);
  }
}

void MindMapCanvas::emptyTapped(QPointF p, QPointF) {
  const qint64 now = nowMicros();
  if (lastNodePress_ && now - *lastNodePress_ < scene::gestures::kCardPressShieldMs * 1000) return;
  // This detector takes milliseconds, unlike cardTaps_, which is given microseconds. A double tap
  // ends here even when the map is read-only or a drawing tool is active.
  if (canvasTaps_.tap(p, now / 1000)) {
    if (!readOnly_ && ink_->tool() == DrawingTool::none) {
      if (hooks_.addFloatingNode) hooks_.addFloatingNode(p);
      else logUnavailable(QStringLiteral("adding a free topic"));
    }
    return;
  }
  // The release that ends a marquee can also arrive as a tap. It is swallowed once, or it would
  // clear the selection just made.
  if (marquee_.justEnded) {
    marquee_.justEnded = false;
    return;
  }
  if (lastInteractionEnd_ && now - *lastInteractionEnd_ < scene::gestures::kInteractionShieldMs * 1000) return;
  setFocus(Qt::MouseFocusReason);
  // A relationship line near the tap, hit along its own curve.
  for (const SceneRelation& r : scene_.relations()) {
    // The distance is in scene units, so the reach on screen grows with the zoom. The first line
    // within it wins, not the nearest.
    if (distanceToRelation(r.geometry, p) < 40) {
      setSelectedConnection(r.connection);
      return;
    }
  }
  if (shiftHeld()) return;
  const bool anything = !selection_->isEmpty() || !selection_->editingId().isEmpty() || relationMode_ ||
                        selectedConnection_ >= 0;
  // In multi-select mode a stray tap on the canvas does not lose the topics gathered so far.
  if (selection_->multiSelectMode() || !anything) return;
  selection_->clear();
  if (relationMode_) setRelationDrawingMode(false);
  if (selectedConnection_ >= 0) setSelectedConnection(-1);
  if (!selection_->editingId().isEmpty()) finishEditing();
}

void MindMapCanvas::secondaryTap(QPointF pos, QPointF global) {
  if (readOnly_) return;
  const qint64 now = nowMicros();
  const QPointF scene = view_.unmap(pos);
  const SceneHit hit = scene_.hitTest(scene);
  if (hit.kind == SceneHit::Kind::card) {
    bool onAnnotation = false;
    annotationSecondary(hit.card, scene, global, &onAnnotation);
    if (onAnnotation) {
      // The stamp makes a secondary tap on empty canvas that follows at once be ignored, so the
      // canvas menu does not open over the topic's.
      lastNodeSecondaryTap_ = now;
      return;
    }
    const QString id = scene_.cards()[static_cast<size_t>(hit.card)].node->id;
    lastNodeSecondaryTap_ = now;
    setFocus(Qt::MouseFocusReason);
    if (!selection_->contains(id)) selectSingleNode(id);
    if (hooks_.showNodeMenu) hooks_.showNodeMenu(global.toPoint(), id);
    else logUnavailable(QStringLiteral("the topic menu"));
    return;
  }
  if (lastNodeSecondaryTap_ && now - *lastNodeSecondaryTap_ < scene::gestures::kSecondaryShieldMs * 1000) return;
  setFocus(Qt::MouseFocusReason);
  if (!selection_->ids().isEmpty() || !selection_->editingId().isEmpty()) {
    selection_->clear();
    if (!selection_->editingId().isEmpty()) finishEditing();
  }
  if (hooks_.showCanvasMenu) hooks_.showCanvasMenu(global.toPoint(), scene);
  else logUnavailable(QStringLiteral("the canvas menu"));
}

// Folds or unfolds a topic from the button drawn beside it. The collapse button only folds, the
// child badge only unfolds, and the tree handle does either.
void MindMapCanvas::buttonTapped(int cardIndex, int decoration) {
  if (!doc_) return;
  const SceneCard& card = scene_.cards()[static_cast<size_t>(cardIndex)];
  const Decoration& d = card.block->decorations[static_cast<size_t>(decoration)];
  RavelNode* node = doc_->findNode(card.node->id);
  if (!node) return;
  lastNodePress_ = nowMicros();
  switch (d.kind) {
    case Decoration::Kind::collapseButton: node->isExpanded = false; break;
    case Decoration::Kind::childBadge: node->isExpanded = true; break;
    case Decoration::Kind::treeHandle: {
      // Flips the state the handle was drawn with, so the result matches the icon that was tapped.
      node->isExpanded = !d.expanded;
      if (!node->isExpanded) {
        // Selected descendants of a collapsed topic leave the selection; the topic takes it
        // when nothing else is left.
        QSet<QString> below = withDescendants(*doc_, {node->id});
        // withDescendants() includes the topic itself, which stays visible and may stay selected.
        below.remove(node->id);
        const bool before = !selection_->ids().isEmpty();
        QStringList left = selection_->ids();
        left.removeIf([&](const QString& id) { return below.contains(id); });
        if (left.isEmpty() && before) {
          selection_->selectSingle(node->id);
        } else {
          // The primary topic is kept if it is still selected, otherwise the last one left takes
          // over. With X elsewhere and a hidden child selected, X remains and becomes primary.
          const QString primary = left.contains(selection_->primaryId()) ? selection_->primaryId()
                                  : left.isEmpty()                       ? QString()
                                                                         : left.last();
          selection_->set(left, primary);
        }
      }
      break;
    }
    default: return;
  }
  relayout();
  Q_EMIT documentModified();
}

// --- pictures, voice memos, lasso, ink ----------------------------------------------------------

void MindMapCanvas::openPicture(const QString& address) {
  auto* viewer = new ImageViewer(*pictures_, address, window());
  viewer->open();
}

void MindMapCanvas::playVoiceMemo(const QString& path) {
  // Only a file on this device; one player, so a second tap starts the memo again.
  const QUrl url(path);
  // A one-letter scheme is a Windows drive: "C:/memo.m4a" parses with scheme "c" and is still a
  // local path, whereas "https" is remote.
  const bool remote = url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1 && url.scheme() != QLatin1String("file");
  const QString local = url.scheme() == QLatin1String("file") ? url.toLocalFile() : path;
  if (remote || !QFileInfo(local).isFile()) {
    base::logLine(QStringLiteral("MindMapCanvas"), QStringLiteral("voice memo is not a local file: ") + path);
    return;
  }
  // The window's one player: a memo takes the place of whatever else was playing.
  if (!services_.audio) {
    logUnavailable(QStringLiteral("playing a voice memo"));
    return;
  }
  services_.audio->stop();
  services_.audio->load(QUrl::fromLocalFile(local));
  services_.audio->play();
}

// Selects the topics whose card centre lies inside the drawn loop. Fewer than three points enclose
// no area and change nothing.
void MindMapCanvas::finishLasso(const std::vector<QPointF>& points) {
  if (points.size() <= 2 || !doc_) {
    refresh();
    return;
  }
  QStringList ids;
  // Document order makes the last id, which becomes the primary topic, independent of how the loop
  // was drawn.
  for (int i : scene_.cardsInDocumentOrder(*doc_)) {
    const SceneCard& card = scene_.cards()[static_cast<size_t>(i)];
    if (isPointInPolygon(card.cardRect().center(), points) && !ids.contains(card.node->id)) ids.append(card.node->id);
  }
  refresh();
  // A loop around nothing leaves the current selection as it was.
  if (ids.isEmpty()) return;
  selection_->set(ids, ids.last());
  kit::AppToast::showSuccess(this, QStringLiteral("套索圈选了 %1 个节点").arg(ids.size()));
}

}  // namespace hz::mindmap
