/*
 * Lays a transparent widget over the text's viewport, paints the ink there and passes mouse
 * gestures to the ink controller. Positions are turned from viewport to document coordinates on
 * the way in and back when painting, both through view(). A gesture runs from an admitted press to
 * its release; beforeChange and afterChange frame it for whoever records the change. With no tool
 * chosen the mouse goes through to the text.
 */
#include "document/ui/docx_ink.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace hz::document {

DocxInkOverlay::DocxInkOverlay(ink::InkController& ink, QAbstractScrollArea& area)
    : QWidget(&area), ink_(ink), area_(area), viewport_(area.viewport()) {
  setObjectName(QStringLiteral("DocxInk"));
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(area.viewport()->geometry());
  // The overlay is a sibling of the viewport and is not resized with it, so it watches the
  // viewport's events to keep the same geometry.
  area.viewport()->installEventFilter(this);
  connect(area.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
  connect(&ink_, &ink::InkController::inkChanged, this, [this] { update(); });
  connect(&ink_, &ink::InkController::toolsChanged, this, [this] { followTool(); });
  followTool();
  raise();
}

void DocxInkOverlay::followTool() {
  const bool inking = ink_.tool() != ink::DrawingTool::none;
  setAttribute(Qt::WA_TransparentForMouseEvents, !inking);
  setCursor(inking ? Qt::CrossCursor : Qt::IBeamCursor);
}

bool DocxInkOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (viewport_ && watched == viewport_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    setGeometry(viewport_->geometry());
  // The event is only observed; the viewport still handles it.
  return QWidget::eventFilter(watched, event);
}

ink::InkView DocxInkOverlay::view() const {
  return ink::InkView{1, -static_cast<double>(area_.horizontalScrollBar()->value()),
                      -static_cast<double>(area_.verticalScrollBar()->value())};
}

// With the text scrolled down by 300, ty is -300 and a click at y 100 lands at 400 in the
// document.
QPointF DocxInkOverlay::sceneOf(QPointF viewport) const {
  const ink::InkView v = view();
  return QPointF(viewport.x() - v.tx, viewport.y() - v.ty);
}

void DocxInkOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  ink::InkLayer::Frame f;
  f.view = view();
  f.viewport = size();
  f.dpr = devicePixelRatioF();
  f.dark = ink_.darkTheme();
  layer_.paint(p, ink_.strokes(), f);
  // The stroke being drawn is painted apart from the layer. It is in document coordinates, so the
  // view is combined with the painter's transform rather than replacing it.
  if (const auto& current = ink_.currentStroke()) {
    p.save();
    p.setTransform(f.view.toQTransform(), true);
    ink::paintStroke(p, *current);
    p.restore();
  }
}

void DocxInkOverlay::mousePressEvent(QMouseEvent* event) {
  // Without a readOnly callback the ink counts as writable.
  const bool ro = readOnly && readOnly();
  if (!ink_.admit(ink::InkController::Device::mouse, event->button() == Qt::LeftButton, ro, false)) return;
  // Must come before pointerDown, while the strokes are still as they were.
  if (beforeChange) beforeChange();
  drawing_ = true;
  countAtDown_ = ink_.strokes().size();
  // The controller gets the time in microseconds, from a clock that counts milliseconds.
  ink_.pointerDown(sceneOf(event->position()), ro, false, QDateTime::currentMSecsSinceEpoch() * 1000);
  event->accept();
}

void DocxInkOverlay::mouseMoveEvent(QMouseEvent* event) {
  if (!drawing_) return;
  ink_.pointerMove(sceneOf(event->position()), readOnly && readOnly(), false);
  event->accept();
}

void DocxInkOverlay::mouseReleaseEvent(QMouseEvent* event) {
  if (!drawing_) return;
  drawing_ = false;
  const ink::InkController::Up up = ink_.pointerUp(readOnly && readOnly());
  // A gesture can change the strokes without reporting a commit: five at the press and four at the
  // release still count as a change.
  if ((up.commit || ink_.strokes().size() != countAtDown_) && afterChange) afterChange();
  event->accept();
  update();
}

}  // namespace hz::document
