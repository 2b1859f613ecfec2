// Pointer routing on the canvas: which input pans, zooms, selects by marquee, inks, or goes
// to a card (card_gestures.cpp).

#include "base/log.h"
#include "base/time.h"
#include "ink/core/ink_device.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/canvas/node_text_editor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWheelEvent>

#include <cmath>

#include <utility>

namespace hz::mindmap {

namespace {

// Viewport pixels a press may wander and still count as a tap. The test is strictly greater, so 8
// is still a tap and 8.1 is a move. It is measured on screen, so zoom does not change it.
constexpr double kTapSlop = 8;

}  // namespace

void MindMapCanvas::mousePressEvent(QMouseEvent* e) {
  pointerDown(e->position(), e->globalPosition(), e->button(), e->buttons(), ink::inkDeviceOf(e->pointingDevice()));
}

void MindMapCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
  // A card box handle takes its own double click; elsewhere double taps are recognised from
  // two taps, and the second press is an ordinary press.
  if (e->button() == Qt::LeftButton && boxHandleDoubleClicked(view_.unmap(e->position()))) return;
  mousePressEvent(e);
}

void MindMapCanvas::mouseMoveEvent(QMouseEvent* e) {
  pointerMove(e->position(), e->globalPosition(), e->buttons(), ink::inkDeviceOf(e->pointingDevice()));
}

void MindMapCanvas::mouseReleaseEvent(QMouseEvent* e) {
  pointerUp(e->position(), e->globalPosition(), e->button(), ink::inkDeviceOf(e->pointingDevice()));
}

// Pen input takes this path only while ink admits it. An unadmitted press is left unaccepted, so
// Qt sends it again as a mouse press. An admitted one sets press_.inking, and its release goes
// through pointerUp so that commit and lasso are handled in one place.
void MindMapCanvas::tabletEvent(QTabletEvent* e) {
  const auto device = ink::inkDeviceOf(e->pointingDevice(), e->pointerType() == QPointingDevice::PointerType::Eraser);
  // Only the pen's tip draws; its side buttons are the pencil service's.
  if (e->button() != Qt::NoButton && e->button() != Qt::LeftButton) return;
  switch (e->type()) {
    case QEvent::TabletPress:
      if (!ink_->admit(device, true, readOnly_, spaceHeld_)) return;  // the synthesised mouse press follows
      inertia_.stop();
      press_ = Press{};
      press_.down = true;
      press_.inking = true;
      press_.pos = e->position();
      ink_->pointerDown(view_.unmap(e->position()), readOnly_, spaceHeld_, base::Timestamp::now().micros());
      e->accept();
      return;
    case QEvent::TabletMove:
      if (!press_.inking) return;
      ink_->pointerMove(view_.unmap(e->position()), readOnly_, spaceHeld_);
      e->accept();
      return;
    case QEvent::TabletRelease:
      if (!press_.inking) return;
      pointerUp(e->position(), e->globalPosition(), Qt::LeftButton, device);
      e->accept();
      return;
    default: return;
  }
}

// Offers the press to one claimant after another; the first that takes it returns: ink, box
// handles, the selected line's control points, buttons, annotation cards, topic cards, then the
// marquee. The order decides who wins where targets overlap. pointerMove and pointerUp later read
// the state left here to know which gesture is running.
void MindMapCanvas::pointerDown(QPointF pos, QPointF global, Qt::MouseButton button, Qt::MouseButtons,
                                InkController::Device device) {
  inertia_.stop();
  inertiaTimer_.stop();
  // A double click on a box handle sets this flag and never reaches pointerDown, so the flag lasts
  // until its release. Clearing it here keeps a stale one from eating the release of a new press.
  boxResize_.swallowRelease = false;
  const QPointF scene = view_.unmap(pos);
  // A press anywhere but on the card being edited (or its width handle) ends its editing.
  if (!annotationEditing_.annotationId.isEmpty() && !(button == Qt::LeftButton && pressesEditedCardHandle(scene))) {
    // No rectangle means the edited card is not in the scene now; that ends the editing just as a
    // press outside the card does.
    const auto edited = annotationSceneRect(annotationNodeId_, annotationEditing_.annotationId);
    if (!edited || !edited->contains(scene)) Q_EMIT annotationEditingEndRequested();
  }
  if (button == Qt::RightButton) {
    secondaryTap(pos, global);
    return;
  }
  // A second button while one is down ends a marquee in progress.
  if (press_.down && marquee_.selecting) endMarquee(false);
  // Starts from a blank Press so that no flag of an earlier gesture (moved, longPress, a card
  // index) can steer this one.
  press_ = Press{};
  press_.down = true;
  press_.button = button;
  press_.pos = press_.lastPos = pos;
  press_.global = global;
  press_.scene = scene;
  if (ink_->admit(device, button == Qt::LeftButton, readOnly_, spaceHeld_)) {
    marquee_.armed = false;
    press_.inking = true;
    ink_->pointerDown(scene, readOnly_, spaceHeld_, base::Timestamp::now().micros());
    return;
  }
  // Other buttons stay recorded as down but arm no gesture, and pointerUp makes no tap of them.
  if (button != Qt::LeftButton) return;
  // Asked before the hit test because handles reach beyond their box, where the scene may report
  // empty canvas or something else.
  if (beginBoxResize(pos, scene)) return;
  // The control handles of the selected relationship line.
  if (selectedConnection_ >= 0 && !readOnly_) {
    for (const SceneRelation& r : scene_.relations()) {
      if (r.connection != selectedConnection_) continue;
      // The reach is 30 scene units, so it shrinks on screen with the view: 15 px at scale 0.5.
      // The first control point wins when both are near: 28 from c1 and 10 from c2 still picks c1.
      if (scene::gestures::distance(scene, r.geometry.c1) < 30) handleDrag_ = 1;
      else if (scene::gestures::distance(scene, r.geometry.c2) < 30) handleDrag_ = 2;
    }
    if (handleDrag_) return;
  }
  const SceneHit hit = scene_.hitTest(scene);
  if (hit.kind == SceneHit::Kind::button) {
    // Only remembered here; the button acts on release, in buttonTapped, and only if the pointer
    // stayed within the tap slop.
    press_.card = hit.card;
    press_.decoration = hit.decoration;
    lastNodePress_ = nowMicros();
    return;
  }
  if (hit.kind == SceneHit::Kind::card && annotationPress(hit.card, scene, global)) return;
  if (hit.kind == SceneHit::Kind::card) {
    cardPressed(hit.card, pos, global);
    return;
  }
  // Empty canvas: a primary press may become a marquee (not while Space pans).
  if (readOnly_ || spaceHeld_) return;
  // Reached with a tool chosen when ink did not admit this press. It must not turn into a
  // selection.
  if (ink_->tool() != DrawingTool::none) {
    marquee_.armed = false;
    return;
  }
  // Armed is not yet selecting: marqueeMove starts the rectangle once the pointer has gone far
  // enough, and that stops the hold timer started below. The pointer is kept in global coordinates
  // because the edge scroll has to map it again after each view change.
  marquee_.armed = true;
  marquee_.pressPoint = marquee_.start = marquee_.end = scene;
  marquee_.pointer = global;
  startHold(longPressTimer_);
}

void MindMapCanvas::pointerMove(QPointF pos, QPointF global, Qt::MouseButtons buttons, InkController::Device) {
  if (press_.inking) {
    ink_->pointerMove(view_.unmap(pos), readOnly_, spaceHeld_);
    return;
  }
  if (!press_.down) {
    updateCursor(pos);
    return;
  }
  if (boxResize_.active) {
    boxResizeMove(pos);
    return;
  }
  // Comes before the card branch because a mostly vertical move over a scrollable box clears
  // cardPress_ and takes the gesture over. When it declines, the press goes on as a card press or
  // drag.
  if (boxDragScrollMove(global)) return;
  if (cardPress_.active || !cardDrag_.annotationId.isEmpty()) {
    annotationMove(pos, global);
    return;
  }
  // The step since the last move that got this far. The branches above measure from their own
  // starting points and do not use lastPos.
  const QPointF delta = pos - press_.lastPos;
  press_.lastPos = pos;
  // Once set, moved stays set for the whole press, so coming back to the starting point does not
  // make it a tap again.
  if (!press_.moved && scene::gestures::distance(pos, press_.pos) > kTapSlop) {
    press_.moved = true;
    if (!press_.longPress) longPressTimer_.stop();
  }
  if (press_.longPress && scene::gestures::distance(global, press_.global) > scene::gestures::kLongPressMoveSlop) press_.longPressMoved = true;
  if (handleDrag_ && doc_ && selectedConnection_ >= 0) {
    // The pointer step is divided by the scale to get scene units: 10 px at scale 0.5 moves the
    // control point by 20. The lower bound of 0.01 keeps the division finite.
    RavelConnection& line = doc_->connections[static_cast<size_t>(selectedConnection_)];
    (handleDrag_ == 1 ? line.cp1 : line.cp2) += delta / std::max(view_.s, 0.01);
    // Only the relationship lines are rebuilt on each move; the commit waits for the release, so
    // the drag does not commit at every step.
    scene_.rebuildRelations(*doc_);
    refresh();
    return;
  }
  if (press_.partDrag >= 0) {
    partDragMove(pos);
    return;
  }
  if (press_.card >= 0 && press_.decoration < 0) {
    const QString id = scene_.cards()[static_cast<size_t>(press_.card)].node->id;
    if (!drag_.nodeId.isEmpty()) {
      if (drag_.nodeId == id || drag_.nodeIds.contains(id)) updateNodeDrag(global);
      return;
    }
    if (pressDrag_.moved(id, global)) pressTimer_.stop();
    return;
  }
  // A press that began on a button never turns into a marquee.
  if (press_.decoration >= 0) return;
  marqueeMove(pos, global, buttons, delta);
}

// Finishes whichever gesture is running; the first matching branch returns, and only a release
// that no gesture claims can become a tap. The branches that hand over to an end function clear
// their state so that the next press starts clean.
void MindMapCanvas::pointerUp(QPointF pos, QPointF global, Qt::MouseButton button, InkController::Device) {
  pressTimer_.stop();
  longPressTimer_.stop();
  // A copy, because press_ is reset before the handlers are called, while its values are still
  // needed to choose among them.
  const Press press = press_;
  press_.down = false;
  if (press.inking) {
    press_ = Press{};
    const InkController::Up up = ink_->pointerUp(readOnly_);
    if (up.commit) commit();
    if (up.lasso) finishLasso(*up.lasso);
    return;
  }
  if (button == Qt::RightButton) return;
  // Clears the box drag whether or not it scrolled. Only a drag that did scroll ends here; an
  // undecided one falls through, so a plain tap still reaches the card release.
  const bool boxScrolled = std::exchange(boxDrag_, {}).active;
  if (boxScrolled) {
    press_ = Press{};
    return;
  }
  // After a double click there is no active resize, so endBoxResize only clears the flag and
  // neither commits nor selects.
  if (boxResize_.active || boxResize_.swallowRelease) {
    press_ = Press{};
    endBoxResize(true);
    return;
  }
  if (cardPress_.active || !cardDrag_.annotationId.isEmpty()) {
    press_ = Press{};
    annotationRelease(global);
    return;
  }
  if (handleDrag_) {
    handleDrag_ = 0;
    commit();
    press_ = Press{};
    return;
  }
  if (press.partDrag >= 0) {
    press_ = Press{};
    commit();
    return;
  }
  if (press.longPress && !drag_.nodeId.isEmpty() && press.card >= 0) {
    press_ = Press{};
    longPressEnd(global);
    return;
  }
  if (!drag_.nodeId.isEmpty()) {
    press_ = Press{};
    endNodeDrag(true);
    return;
  }
  if (marquee_.longPress) {
    press_ = Press{};
    marquee_.longPress = false;
    marquee_.rect.reset();
    marqueeTimer_.stop();
    if (marquee_.selecting) {
      // Worked out before selecting is cleared. A held press that was hardly dragged asks for the
      // canvas menu; a longer one just keeps what it selected.
      const bool still = marquee_.start && marquee_.end && scene::gestures::distance(*marquee_.start, *marquee_.end) < scene::gestures::kStillMarquee;
      marquee_.selecting = false;
      refresh();
      if (still && !readOnly_) {
        if (hooks_.showCanvasMenu) hooks_.showCanvasMenu(global.toPoint(), view_.unmap(pos));
        else logUnavailable(QStringLiteral("the canvas menu"));
      }
    }
    return;
  }
  if (marquee_.selecting) {
    marquee_.end = view_.unmap(pos);
    endMarquee(true);
    press_ = Press{};
    return;
  }
  marquee_.armed = false;
  marquee_.pressPoint.reset();
  marquee_.rect.reset();
  marqueeTimer_.stop();
  press_ = Press{};
  if (press.moved || button != Qt::LeftButton) return;
  // Tested before the card, since a button press also records the index of its card.
  if (press.decoration >= 0) buttonTapped(press.card, press.decoration);
  else if (press.card >= 0) cardTapped(press.card, pos, global);
  else emptyTapped(view_.unmap(pos), global);
}

// Ends every gesture without a tap or a drop. Work already done to the document is still
// committed: ink when its cancel reports a change, and a box resize whose size has changed, where
// false only prevents the selection of the topic.
void MindMapCanvas::pointerCancel() {
  pressTimer_.stop();
  longPressTimer_.stop();
  if (press_.inking && ink_->pointerCancel()) commit();
  if (!drag_.nodeId.isEmpty()) endNodeDrag(false);
  if (marquee_.selecting) endMarquee(false);
  handleDrag_ = 0;
  press_ = Press{};
  cardPress_ = {};
  boxDrag_ = {};
  endCardDrag();
  endBoxResize(false);
}

// The cursor is kept while a press is down, so a drag that leaves the widget does not lose its
// shape.
void MindMapCanvas::leaveEvent(QEvent*) {
  if (!press_.down) unsetCursor();
}

// --- marquee --------------------------------------------------------------------------------

void MindMapCanvas::marqueeMove(QPointF pos, QPointF global, Qt::MouseButtons buttons, QPointF delta) {
  // A tool chosen in mid-drag ends the marquee.
  if (ink_->tool() != DrawingTool::none) {
    if (marquee_.selecting) endMarquee(false);
    marquee_.armed = false;
    return;
  }
  if (marquee_.longPress) {
    marquee_.end = view_.unmap(pos);
    marquee_.pointer = global;
    // Normalized because a drag up or to the left gives a negative width or height.
    marquee_.rect = QRectF(*marquee_.start, *marquee_.end).normalized();
    updateMarqueeSelection();
    // The velocity is null when no edge scroll is due. Otherwise the timer keeps the view moving
    // through marqueeScrollTick even while the pointer rests.
    marquee_.velocity = scene::viewport::marqueeEdgeVelocity(pos, viewportSize());
    if (marquee_.velocity.isNull()) marqueeTimer_.stop();
    else if (!marqueeTimer_.isActive()) marqueeTimer_.start();
    refresh();
    return;
  }
  if (!marquee_.armed || readOnly_) return;
  if (spaceHeld_) {
    // Space held after the press: the pointer pans.
    applyView(view_.translated(delta));
    press_.panning = true;
    return;
  }
  // The left button is no longer down although the marquee is still armed, so it ends here,
  // keeping its selection.
  if (!(buttons & Qt::LeftButton)) {
    marquee_.armed = false;
    marqueeTimer_.stop();
    marquee_.rect.reset();
    if (marquee_.selecting) {
      updateMarqueeSelection();
      marquee_.justEnded = true;
      marquee_.selecting = false;
    }
    refresh();
    return;
  }
  if (!marquee_.pressPoint) return;
  const QPointF q = view_.unmap(pos);
  if (!marquee_.selecting) {
    if (scene::gestures::distance(q, *marquee_.pressPoint) <= scene::gestures::kMarqueeStart) return;
    longPressTimer_.stop();
    const bool additive = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    marquee_.selecting = true;
    // The rectangle starts where the press was, not where the threshold was crossed, so the first
    // stretch of the drag is included.
    marquee_.start = marquee_.pressPoint;
    if (additive) {
      // With Shift the present selection becomes the base that every update adds to; without it
      // the selection is emptied first.
      marquee_.base = selection_->ids();
    } else {
      marquee_.base.clear();
      selection_->clear();
    }
  }
  marquee_.end = q;
  marquee_.pointer = global;
  marquee_.rect = QRectF(*marquee_.start, q).normalized();
  updateMarqueeSelection();
  marquee_.velocity = scene::viewport::marqueeEdgeVelocity(pos, viewportSize());
  if (marquee_.velocity.isNull()) marqueeTimer_.stop();
  else if (!marqueeTimer_.isActive()) marqueeTimer_.start();
  refresh();
}

// Rebuilds the selection from the base each time, so a shrinking rectangle lets cards go. With
// base A and a rectangle over B and C the result is A, B, C; drawn back to B alone it is A, B. A
// card in both appears once.
void MindMapCanvas::updateMarqueeSelection() {
  if (!marquee_.rect || !doc_) return;
  QStringList next = marquee_.base;
  for (int i : scene_.cardsMeeting(*marquee_.rect, *doc_)) {
    const QString& id = scene_.cards()[static_cast<size_t>(i)].node->id;
    if (!next.contains(id)) next.append(id);
  }
  // Most pointer moves change nothing; returning here avoids setting the same selection again.
  if (next == selection_->ids()) return;
  selection_->set(next, next.isEmpty() ? QString() : next.last());
}

// With false the selection stays as the last update left it; it is not put back to what it was
// before the marquee.
void MindMapCanvas::endMarquee(bool select) {
  marqueeTimer_.stop();
  if (select && marquee_.selecting) {
    updateMarqueeSelection();
    marquee_.justEnded = true;
  }
  marquee_.selecting = false;
  marquee_.armed = false;
  marquee_.longPress = false;
  marquee_.rect.reset();
  marquee_.pressPoint.reset();
  marquee_.base.clear();
  refresh();
}

void MindMapCanvas::marqueeScrollTick() {
  if (!marquee_.selecting || marquee_.velocity.isNull() || readOnly_) {
    marqueeTimer_.stop();
    return;
  }
  // The view moves first, and the resting pointer is then mapped through the new view, so the far
  // corner advances. The start is in scene coordinates and stays on its spot.
  applyView(view_.translated(marquee_.velocity));
  marquee_.end = view_.unmap(mapFromGlobal(marquee_.pointer));
  marquee_.rect = QRectF(*marquee_.start, *marquee_.end).normalized();
  updateMarqueeSelection();
  refresh();
}

// --- wheel, trackpad and keys ------------------------------------------------------------------

void MindMapCanvas::wheelEvent(QWheelEvent* e) {
  inertia_.stop();
  inertiaTimer_.stop();
  if (marquee_.selecting || marquee_.armed) {
    marquee_.selecting = false;
    marquee_.armed = false;
    marquee_.rect.reset();
    refresh();
  }
  const bool trackpad = e->phase() != Qt::NoScrollPhase ||
                        (e->pointingDevice() && e->pointingDevice()->type() == QInputDevice::DeviceType::TouchPad);
  if (trackpad) {
    trackpadPan(e);
    return;
  }
  QPointF delta = e->pixelDelta();
  if (delta.isNull()) delta = QPointF(e->angleDelta()) / 3.0;  // 40 px a notch
  const bool zoom = e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  // A box with hidden cards takes the wheel before the map does, but never while a zoom modifier
  // is held.
  if (!zoom && boxWheel(e->position(), delta)) return;
  if (!zoom) {
    applyView(view_.translated(delta));  // the content follows the wheel's direction of scroll
    return;
  }
  if (auto factor = scene::viewport::wheelZoomFactor(-delta.y())) {
    if (auto t = scene::viewport::zoomByFactor(view_, *factor, e->position())) applyView(*t);
  }
}

void MindMapCanvas::trackpadPan(QWheelEvent* e) {
  const qint64 now = nowMicros() / 1000;
  if (e->phase() == Qt::ScrollBegin) {
    inertia_.beginGesture();
    return;
  }
  // Momentum events from the system are dropped because the canvas coasts by its own inertia
  // timer; using both would add up.
  if (e->phase() == Qt::ScrollEnd || e->phase() == Qt::ScrollMomentum) {
    lastInteractionEnd_ = nowMicros();
    if (e->phase() == Qt::ScrollEnd) {
      if (auto v = inertia_.endGesture()) {
        inertia_.start(*v);
        if (inertia_.running()) {
          inertiaClock_.start();
          inertiaTimer_.start();
        }
      }
    }
    return;
  }
  if (marquee_.selecting) return;
  const QPointF delta = e->pixelDelta().isNull() ? QPointF(e->angleDelta()) / 8.0 : QPointF(e->pixelDelta());
  if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
    inertia_.markScaled();
    if (auto factor = scene::viewport::trackpadZoomFactor(-delta.y()))
      if (auto t = scene::viewport::zoomByFactor(view_, *factor, e->position())) applyView(*t);
    return;
  }
  // Returns before the sample is recorded, so scrolling a box gives the map no speed to coast
  // with.
  if (boxWheel(e->position(), delta)) return;
  inertia_.addSample(delta, now);
  if (!delta.isNull()) applyView(view_.translated(delta));
}

bool MindMapCanvas::event(QEvent* e) {
  if (e->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(e);
    switch (g->gestureType()) {
      case Qt::BeginNativeGesture:
        inertia_.stop();
        inertia_.beginGesture();
        break;
      case Qt::ZoomNativeGesture: {
        inertia_.markScaled();
        if (marquee_.selecting) break;
        // The gesture value is a relative step: 0.1 at scale 1 asks for 1.1, then the limits
        // apply. At a limit the difference is zero and the view is left alone.
        const double next = std::clamp(view_.s * (1 + g->value()), scene::viewport::kMinScale, scene::viewport::kMaxScale);
        if (std::abs(next - view_.s) > 0.0001) applyView(scene::viewport::zoomAbout(view_, next, g->position()));
        break;
      }
      case Qt::EndNativeGesture:
        lastInteractionEnd_ = nowMicros();
        // The returned velocity is not used, so a pinch ends without coasting.
        inertia_.endGesture();
        break;
      default: break;
    }
    return true;
  }
  if (e->type() == QEvent::TouchCancel || e->type() == QEvent::TabletLeaveProximity) {
    if (press_.down) pointerCancel();
  }
  return QWidget::event(e);
}

bool MindMapCanvas::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(e);
    // Auto-repeat is skipped, since some platforms send release and press pairs while a key is
    // held, which would make the flag flicker.
    if (key->key() == Qt::Key_Space && !key->isAutoRepeat()) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && w->window() == window()) {
        // Space typed into the in-place editor is text, not panning.
        const bool typing = editor_ && editor_->hasFocus();
        // A release always clears the flag, even when the text editor has gained focus since the
        // press. The event itself is passed on, so the key still reaches its widget.
        spaceHeld_ = e->type() == QEvent::KeyPress && !typing;
      }
    }
  } else if (e->type() == QEvent::ApplicationDeactivate) {
    // The release may go to another application, which would leave panning stuck on.
    spaceHeld_ = false;
  }
  return QWidget::eventFilter(watched, e);
}

// Follows the precedence of a press, so the shape shown matches what a press would do: an armed
// painter first, then the ink tool, a running marquee, box handles, and last the card or button
// under the pointer.
void MindMapCanvas::updateCursor(QPointF pos) {
  if (formatPainterArmed_) {
    setCursor(Qt::PointingHandCursor);
    return;
  }
  switch (ink_->tool()) {
    case DrawingTool::pen: setCursor(Qt::CrossCursor); return;
    case DrawingTool::marker: setCursor(Qt::DragLinkCursor); return;
    case DrawingTool::highlighter: setCursor(Qt::IBeamCursor); return;
    case DrawingTool::eraser: setCursor(Qt::CrossCursor); return;
    case DrawingTool::lasso: setCursor(Qt::OpenHandCursor); return;
    case DrawingTool::insertSpace: setCursor(Qt::SizeVerCursor); return;
    case DrawingTool::none: break;
  }
  if (marquee_.selecting) {
    setCursor(Qt::CrossCursor);
    return;
  }
  const QPointF scene = view_.unmap(pos);
  switch (boxHandleAt(scene).hit.handle) {
    case boxresize::Handle::right: setCursor(Qt::SizeHorCursor); return;
    case boxresize::Handle::bottom: setCursor(Qt::SizeVerCursor); return;
    case boxresize::Handle::corner: setCursor(Qt::SizeFDiagCursor); return;
    case boxresize::Handle::cardWidth: setCursor(Qt::SplitHCursor); return;
    case boxresize::Handle::none: break;
  }
  const SceneHit hit = scene_.hitTest(scene);
  if (hit.kind == SceneHit::Kind::card) {
    const SceneCard& card = scene_.cards()[static_cast<size_t>(hit.card)];
    const QPointF local = scene - card.cardRect().topLeft();
    const bool selected = selection_->contains(card.node->id);
    const QRectF r(QPointF(0, 0), card.block->parts.size);
    // The last 11 scene units at the right edge of a selected card: for a width of 200, from x =
    // 189 on. It is tested before the picture, so the edge wins where they overlap.
    if (selected && !readOnly_ && local.x() >= r.right() - 11) {
      setCursor(Qt::SizeHorCursor);
      return;
    }
    if (!card.block->parts.picture.isNull() && card.block->parts.picture.contains(local)) {
      setCursor(Qt::PointingHandCursor);
      return;
    }
  }
  if (hit.kind == SceneHit::Kind::button) {
    setCursor(Qt::PointingHandCursor);
    return;
  }
  unsetCursor();
}

}  // namespace hz::mindmap
