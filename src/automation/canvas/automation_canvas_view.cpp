#include "automation/canvas/automation_canvas_view.h"

#include "automation/core/automation_graph.h"
#include "kit/ui/widget_style.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace hz::automation::canvas {

AutomationCanvasView::AutomationCanvasView(AutomationGraph& graph, QWidget* parent) : QWidget(parent), graph_(graph) {
  setMouseTracking(false);
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  anim_ = new QVariantAnimation(this);
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  anim_->setDuration(kAnimationMs);
  anim_->setLoopCount(-1);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPhase(v.toDouble()); });
  kit::onThemeChange(this, [this] { update(); });
}

void AutomationCanvasView::setView(double scale, QPointF offset) {
  scale_ = std::clamp(scale, kMinScale, kMaxScale);
  offset_ = offset;
  update();
  Q_EMIT viewChanged();
}

void AutomationCanvasView::zoomBy(double step) {
  // Rounded so that repeated steps land on the decimal grid (1.15, 1.3 …).
  const double z = std::round((scale_ + step) * 1000.0) / 1000.0;
  setView(z, offset_);
}

void AutomationCanvasView::beginGesture(QPointF focal) {
  gestureStartScale_ = scale_;
  gestureStartOffset_ = offset_;
  gestureStartFocal_ = focal;
}

void AutomationCanvasView::updateGesture(double cumulativeScale, QPointF focal) {
  // Pinches are damped; a pure pan has factor 1.
  const double z = std::clamp(gestureStartScale_ * std::pow(cumulativeScale, 0.7), kMinScale, kMaxScale);
  const QPointF c = (gestureStartFocal_ - gestureStartOffset_) / gestureStartScale_;
  scale_ = z;
  offset_ = focal - c * z;
  update();
  Q_EMIT viewChanged();
}

std::optional<QString> AutomationCanvasView::nodeAt(QPointF screen, CardPart* part) const {
  const QPointF at = toCanvas(screen);
  const auto& nodes = graph_.nodes();
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    const CardPart hit = cardPartAt(*it, at);
    if (hit != CardPart::none) {
      if (part) *part = hit;
      return it->id;
    }
  }
  if (part) *part = CardPart::none;
  return std::nullopt;
}

void AutomationCanvasView::setRun(bool running, std::optional<QString> runningNodeId, QSet<QString> completed) {
  running_ = running;
  runningNodeId_ = std::move(runningNodeId);
  completed_ = std::move(completed);
  // The dots move only while a run is shown; an idle canvas draws no frames of its own.
  if (running_ && anim_->state() != QAbstractAnimation::Running) anim_->start();
  if (!running_ && anim_->state() == QAbstractAnimation::Running) {
    anim_->stop();
    phase_ = 0;
  }
  update();
}

bool AutomationCanvasView::isAnimating() const { return anim_->state() == QAbstractAnimation::Running; }

void AutomationCanvasView::setPhase(double phase) {
  phase_ = phase;
  update();
}

bool AutomationCanvasView::dark() const { return kit::styleFor(this).colors.dark; }

void AutomationCanvasView::renderFrame(QPainter& p) {
  const bool isDark = dark();
  const QRectF area = rect();
  p.fillRect(area, isDark ? QColor(0x0B, 0x12, 0x20) : QColor(0xF8, 0xFA, 0xFC));
  grid_.paint(p, area, offset_, scale_, isDark, devicePixelRatioF());
  p.save();
  p.setClipRect(area);
  p.translate(offset_);
  p.scale(scale_, scale_);
  LinkLook links{runningNodeId_, phase_, running_, isDark};
  paintLinks(p, graph_.nodes(), graph_.connections(), links);
  // Only cards that meet the visible area are painted.
  const QRectF visible = QRectF(toCanvas(area.topLeft()), toCanvas(area.bottomRight())).adjusted(-12, -12, 12, 12);
  const auto& selected = graph_.selectedNodeId();
  for (const WorkflowNode& n : graph_.nodes()) {
    if (!cardRect(n).intersects(visible)) continue;
    CardLook look;
    look.selected = selected && *selected == n.id;
    look.running = runningNodeId_ && *runningNodeId_ == n.id;
    look.completed = completed_.contains(n.id);
    look.dark = isDark;
    paintCard(p, n, look);
  }
  p.restore();
}

void AutomationCanvasView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  renderFrame(p);
}

void AutomationCanvasView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  setFocus(Qt::MouseFocusReason);
  pressAt_ = lastAt_ = e->position();
  dragging_ = false;
  CardPart part = CardPart::none;
  const auto id = nodeAt(e->position(), &part);
  pressedId_ = id.value_or(QString());
  switch (part) {
    case CardPart::outputPort: press_ = Press::port; break;
    case CardPart::close: press_ = Press::close; break;
    case CardPart::configure: press_ = Press::configure; break;
    case CardPart::body: press_ = Press::card; break;
    case CardPart::none:
      press_ = Press::canvas;
      beginGesture(e->position());
      break;
  }
}

void AutomationCanvasView::mouseMoveEvent(QMouseEvent* e) {
  if (press_ == Press::none) return;
  const QPointF at = e->position();
  if (!dragging_ && (at - pressAt_).manhattanLength() < 4) return;
  dragging_ = true;
  if (press_ == Press::canvas) {
    updateGesture(1.0, at);
  } else if (press_ == Press::card || press_ == Press::configure) {
    Q_EMIT dragged(pressedId_, at - lastAt_);
  }
  lastAt_ = at;
}

void AutomationCanvasView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || press_ == Press::none) return;
  const Press press = press_;
  press_ = Press::none;
  if (dragging_) {
    if (press == Press::card || press == Press::configure) Q_EMIT dragEnded();
    dragging_ = false;
    return;
  }
  switch (press) {
    case Press::port: Q_EMIT addNextRequested(pressedId_); break;
    case Press::close: Q_EMIT deleteRequested(pressedId_); break;
    case Press::configure: Q_EMIT configureRequested(pressedId_); break;
    case Press::card: Q_EMIT tapped(pressedId_); break;
    case Press::canvas: Q_EMIT emptyTapped(); break;
    case Press::none: break;
  }
}

void AutomationCanvasView::mouseDoubleClickEvent(QMouseEvent* e) {
  CardPart part = CardPart::none;
  const auto id = nodeAt(e->position(), &part);
  if (id && (part == CardPart::body || part == CardPart::configure)) {
    press_ = Press::none;
    Q_EMIT configureRequested(*id);
    return;
  }
  mousePressEvent(e);
}

void AutomationCanvasView::wheelEvent(QWheelEvent* e) {
  // A wheel with Ctrl (or a trackpad pinch reported as one) zooms about the pointer; else it pans.
  if (e->modifiers() & Qt::ControlModifier) {
    beginGesture(e->position());
    updateGesture(std::pow(1.0015, e->angleDelta().y()), e->position());
  } else {
    const QPoint delta = e->pixelDelta().isNull() ? e->angleDelta() / 2 : e->pixelDelta();
    setView(scale_, offset_ + QPointF(delta));
  }
  e->accept();
}

bool AutomationCanvasView::event(QEvent* e) {
  if (e->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(e);
    if (g->gestureType() == Qt::BeginNativeGesture) {
      beginGesture(g->position());
      pinch_ = 1.0;
    } else if (g->gestureType() == Qt::ZoomNativeGesture) {
      pinch_ *= 1.0 + g->value();
      updateGesture(pinch_, g->position());
    }
    return true;
  }
  return QWidget::event(e);
}

}  // namespace hz::automation::canvas
