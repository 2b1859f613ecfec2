/*
 * Turns viewport events into strokes, masks and erasures. The event filter feeds mouse and tablet
 * input to pointerDown, pointerMove and pointerUp: a press records an undo snapshot, moves change
 * the gesture state, and the release edits and commits the document or drops the snapshot. The
 * eraser differs in committing while the pointer is still down. A gesture runs while active_,
 * maskPage_ or eraserAt_ is set, and updateLive copies that state into live_ for the view to
 * paint.
 */
#include "pdf/reader/pdf_reader_tools.h"

#include "kit/ui/app_toast.h"
#include "pdf/core/pdf_ink_tools.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/reader/pdf_reader_view.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>

#include <cmath>

namespace hz::pdf {

PdfReaderTools::PdfReaderTools(PdfReaderDocument& doc, PdfReaderView& view, QWidget* toastContext)
    : QObject(&view), doc_(doc), view_(view), toastContext_(toastContext) {
  view_.viewport()->installEventFilter(this);
  view_.viewport()->setAttribute(Qt::WA_TabletTracking, false);
  // The view keeps this address and reads it in paintEvent, so later changes are made to live_ in
  // place.
  view_.setLiveInk(&live_);
}

PdfReaderTools::~PdfReaderTools() = default;

// Cancels before switching: once the tool is pan, pointerMove and pointerUp return at once, and a
// gesture left open could not finish.
void PdfReaderTools::setTool(PdfTool tool) {
  if (tool == s_.tool) return;
  pointerCancel();
  s_.tool = tool;
  view_.viewport()->setCursor(tool == PdfTool::pan ? Qt::ArrowCursor : Qt::CrossCursor);
  Q_EMIT settingsChanged();
}
void PdfReaderTools::setPenWidthMm(double mm) {
  s_.penWidthMm = mm;
  Q_EMIT settingsChanged();
}
void PdfReaderTools::setHighlighterWidthMm(double mm) {
  s_.highlighterWidthMm = mm;
  Q_EMIT settingsChanged();
}
void PdfReaderTools::setColor(Argb color) {
  s_.color = color;
  Q_EMIT settingsChanged();
}
void PdfReaderTools::setMaskColor(Argb color) {
  s_.maskColor = color;
  Q_EMIT settingsChanged();
}
void PdfReaderTools::setEraserType(ink::EraserType type) {
  s_.eraserType = type;
  updateLive();
  Q_EMIT settingsChanged();
}
void PdfReaderTools::setEraserSize(ink::EraserSize size) {
  s_.eraserSize = size;
  updateLive();
  Q_EMIT settingsChanged();
}

// Takes the zoom out of the page scale: 3 pixels per point at zoom 2 gives 1.5. Stroke widths
// therefore do not depend on the zoom they were drawn at.
double PdfReaderTools::unitScaleOf(const PdfPagePlacement& placement) const {
  const double zoom = view_.zoom();
  return placement.scale() / (zoom > 0 ? zoom : 1.0);
}

double PdfReaderTools::eraserRadius() const { return ink::eraserDotSize(s_.eraserSize); }

// A press that misses the pages leaves no gesture and no snapshot. Otherwise one snapshot is
// recorded, which pointerUp or pointerCancel must keep or drop.
void PdfReaderTools::pointerDown(const Pointer& e) {
  if (s_.tool == PdfTool::pan) return;
  doc_.migrateLegacyIfReady(view_.locator());
  const std::optional<PdfPagePoint> hit = view_.locator().locate(e.pos);
  if (!hit) return;
  const int page = hit->placement.pageNumber;
  switch (s_.tool) {
    case PdfTool::pen:
    case PdfTool::highlighter: {
      doc_.recordSnapshot();
      const bool highlighter = s_.tool == PdfTool::highlighter;
      active_ = std::make_shared<PdfDrawingStroke>();
      active_->id = newAnnotationId();
      active_->pageNumber = page;
      active_->points.push_back({hit->point.x(), hit->point.y(), e.pressure, e.tilt});
      active_->color = highlighter ? PdfInkGeometry::highlighterColor(s_.color).rgba() : s_.color;
      // Millimetres become pixels at zoom 1, then page points: a 0.5 mm pen is 1.89 pixels, stored
      // as 1.26 points at a unit scale of 1.5.
      double width = (highlighter ? s_.highlighterWidthMm : s_.penWidthMm) * kPixelsPerMm;
      const double unit = unitScaleOf(hit->placement);
      if (unit > 0) width /= unit;
      active_->strokeWidth = width;
      active_->isHighlighter = highlighter;
      break;
    }
    case PdfTool::mask:
      doc_.recordSnapshot();
      maskPage_ = page;
      maskStart_ = hit->point;
      maskRect_ = QRectF(hit->point, QSizeF(0, 0));
      break;
    case PdfTool::eraser:
      doc_.recordSnapshot();
      // Cleared before eraseAt, which sets it when the press itself already hits a stroke.
      erasedInGesture_ = false;
      eraserAt_ = e.pos;
      eraseAt(page, hit->point, hit->placement.scale());
      break;
    case PdfTool::pan:
      break;
  }
  updateLive();
}

void PdfReaderTools::pointerMove(const Pointer& e) {
  if (s_.tool == PdfTool::pan) return;
  const PdfPageLocator& locator = view_.locator();
  if (active_) {
    const auto placement = locator.placementOf(active_->pageNumber);
    if (!placement) return;
    // The stroke stays on its page even when the pointer crosses onto another one.
    const QPointF p = placement->toPage(e.pos);
    const PdfDrawingPoint& last = active_->points.back();
    // Measured in view pixels so that thinning does not depend on zoom: 0.4 points at scale 2 is
    // 0.8 pixels, too short for a mouse but kept for a tablet.
    const double pixels = std::hypot(p.x() - last.x, p.y() - last.y) * placement->scale();
    if (pixels < (e.mouse ? 1.0 : 0.3)) return;
    active_->points.push_back({p.x(), p.y(), e.pressure, e.tilt});
  } else if (maskPage_) {
    const auto placement = locator.placementOf(*maskPage_);
    if (!placement) return;
    // Dragging up or left gives negative sizes: from (100,100) to (60,80) it is -40 by -20, which
    // normalized() later turns into 40 by 20 at (60,80).
    maskRect_ = QRectF(maskStart_, placement->toPage(e.pos));
  } else if (s_.tool == PdfTool::eraser && eraserAt_) {
    eraserAt_ = e.pos;
    if (const auto hit = locator.locate(e.pos)) eraseAt(hit->placement.pageNumber, hit->point, hit->placement.scale());
  } else {
    return;
  }
  updateLive();
}

void PdfReaderTools::pointerUp(const Pointer& e) {
  if (s_.tool == PdfTool::pan) return;
  const PdfPageLocator& locator = view_.locator();
  if (active_) {
    if (const auto placement = locator.placementOf(active_->pageNumber)) {
      const QPointF p = placement->toPage(e.pos);
      const PdfDrawingPoint last = active_->points.back();
      const double dx = p.x() - last.x, dy = p.y() - last.y;
      // The limit is on the squared distance, so 0.001 points. The last pressure is repeated
      // instead of using the release event's.
      if (dx * dx + dy * dy > 1e-6) active_->points.push_back({p.x(), p.y(), last.pressure, e.tilt});
    }
    StrokePtr done = std::move(active_);
    active_.reset();
    doc_.edit().strokes.push_back(std::move(done));
    // active_ is empty by now, so this clears the raw pointer in live_ and ends the preview before
    // the commit.
    updateLive();
    doc_.commit();
    return;
  }
  if (maskPage_) {
    const auto placement = locator.placementOf(*maskPage_);
    const double s = placement ? placement->scale() : 1.0;
    const QRectF r = maskRect_.normalized();
    const int page = *maskPage_;
    maskPage_.reset();
    maskRect_ = {};
    updateLive();
    // Compared in view pixels, so a stray click leaves no mask: 4 by 6 points at scale 2 is 8 by
    // 12 pixels, dropped for its width.
    if (r.width() * s > 10 && r.height() * s > 8) {
      PdfMaskRect m;
      m.id = newAnnotationId();
      m.pageNumber = page;
      m.x = r.x();
      m.y = r.y();
      m.width = r.width();
      m.height = r.height();
      m.color = s_.maskColor;
      doc_.edit().masks.push_back(m);
      doc_.commit();
    } else {
      doc_.dropSnapshot();
    }
    return;
  }
  if (s_.tool == PdfTool::eraser && eraserAt_) {
    if (!erasedInGesture_) doc_.dropSnapshot();
    eraserAt_.reset();
    updateLive();
  }
}

// Strokes already erased stay erased and keep their snapshot for undo. erasedInGesture_ may still
// be true from an earlier eraser pass, so it counts only together with eraserAt_, read before the
// resets.
void PdfReaderTools::pointerCancel() {
  if (!gestureActive()) return;
  // The gesture's snapshot goes too: nothing was added.
  const bool changed = erasedInGesture_ && eraserAt_;
  active_.reset();
  maskPage_.reset();
  maskRect_ = {};
  eraserAt_.reset();
  if (!changed) doc_.dropSnapshot();
  updateLive();
}

// The eraser's size is in view pixels: a radius of 12 at scale 2 reaches 6 points. Each hit
// commits at once, yet all hits of a gesture share the snapshot from its press.
void PdfReaderTools::eraseAt(int pageNumber, QPointF at, double scale) {
  const double r = scale > 0 ? eraserRadius() / scale : eraserRadius();
  auto erased = eraseStrokesAt(doc_.annotations().strokes, pageNumber, at, r, s_.eraserType == ink::EraserType::pixel);
  if (!erased) return;
  erasedInGesture_ = true;
  doc_.edit().strokes = std::move(*erased);
  doc_.commit();
}

// Has to follow changes to the gesture state or the eraser settings, because live_ is a separate
// copy that would otherwise be painted stale.
void PdfReaderTools::updateLive() {
  live_.stroke = active_.get();
  live_.mask = maskPage_ ? std::optional<std::pair<int, QRectF>>(std::pair(*maskPage_, maskRect_.normalized()))
                         : std::nullopt;
  live_.eraserAt = eraserAt_;
  live_.eraserRadius = eraserRadius();
  live_.strokeEraser = s_.eraserType == ink::EraserType::stroke;
  view_.viewport()->update();
}

std::optional<QString> PdfReaderTools::maskUnder(QPointF pos) const {
  const auto hit = view_.locator().locate(pos);
  if (!hit) return std::nullopt;
  if (!hit->placement.rect.contains(pos)) return std::nullopt;
  const auto& masks = doc_.annotations().masks;
  for (auto it = masks.rbegin(); it != masks.rend(); ++it)
    if (it->pageNumber == hit->placement.pageNumber && it->bounds().contains(hit->point)) return it->id;
  return std::nullopt;
}

void PdfReaderTools::tapMask(const QString& id) {
  bool revealed = false;
  for (PdfMaskRect& m : doc_.edit().masks)
    if (m.id == id) revealed = m.isRevealed = !m.isRevealed;
  // No undo step and no save of its own: the next save writes it.
  Q_EMIT doc_.annotationsChanged();
  kit::AppToast::showInfo(toastContext_, revealed ? QStringLiteral("已临时掀开考点 (再次点击盖上)") : QStringLiteral("已重新遮挡考点"));
}

namespace {

// Joins both tilt angles into one angle from upright, in radians: 45 and 0 degrees give 0.785, 30
// and 30 give about 0.685.
double tiltOf(const QTabletEvent* e) {
  const double tx = std::tan(e->xTilt() * M_PI / 180.0), ty = std::tan(e->yTilt() * M_PI / 180.0);
  return std::atan(std::sqrt(tx * tx + ty * ty));
}

}  // namespace

// Returning true keeps an event from the viewport, so a drawing tool also blocks the other mouse
// buttons, while browsing lets them through.
bool PdfReaderTools::eventFilter(QObject*, QEvent* event) {
  const bool drawing = s_.tool != PdfTool::pan;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt reports the second press of a quick pair as a double click; it has to start a stroke like
    // any press.
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton) return drawing;
      pressPos_ = m->position();
      moved_ = false;
      tapMask_ = maskUnder(m->position());
      Pointer p;
      p.pos = m->position();
      p.mouse = m->pointingDevice() == nullptr || m->pointingDevice()->type() == QInputDevice::DeviceType::Mouse;
      if (drawing && !gestureActive()) pointerDown(p);
      return drawing;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (QLineF(m->position(), pressPos_).length() > 4) moved_ = true;
      Pointer p;
      p.pos = m->position();
      p.mouse = m->pointingDevice() == nullptr || m->pointingDevice()->type() == QInputDevice::DeviceType::Mouse;
      if (drawing) pointerMove(p);
      return drawing;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton) return drawing;
      Pointer p;
      p.pos = m->position();
      if (drawing) pointerUp(p);
      const std::optional<QString> tapped = std::exchange(tapMask_, std::nullopt);
      // A tap needs the same mask under press and release, with the pointer never more than 4
      // pixels from the press.
      if (tapped && !moved_ && maskUnder(m->position()) == tapped) tapMask(*tapped);
      return drawing;
    }
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
      if (!drawing) return false;  // browsing takes the mouse events Qt makes of them
      auto* t = static_cast<QTabletEvent*>(event);
      Pointer p;
      p.pos = t->position();
      p.mouse = false;
      p.pressure = t->pressure();
      p.tilt = tiltOf(t);
      if (event->type() == QEvent::TabletPress) {
        pressPos_ = p.pos;
        moved_ = false;
        tapMask_ = maskUnder(p.pos);
        if (!gestureActive()) pointerDown(p);
      } else if (event->type() == QEvent::TabletMove) {
        if (QLineF(p.pos, pressPos_).length() > 4) moved_ = true;
        if (t->buttons() != Qt::NoButton || gestureActive()) pointerMove(p);
      } else {
        pointerUp(p);
        const std::optional<QString> tapped = std::exchange(tapMask_, std::nullopt);
        if (tapped && !moved_ && maskUnder(p.pos) == tapped) tapMask(*tapped);
      }
      // Accepting stops Qt from making a mouse event of the same input, which would feed the
      // gesture twice.
      event->accept();
      return true;
    }
    case QEvent::TouchCancel:
    case QEvent::Leave:
      if (event->type() == QEvent::TouchCancel) pointerCancel();
      return false;
    default:
      return false;
  }
}

}  // namespace hz::pdf
