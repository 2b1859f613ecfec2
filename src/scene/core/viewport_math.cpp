/*
 * Computes the canvas's pan and zoom as plain values: a scene point p appears at p * s + (tx, ty).
 * The viewport functions take a transform and return a new one, and many return nothing when the
 * change would be too small or the input is unusable, so the caller can skip the update.
 * PanInertia holds the state of a fling: samples gathered during a gesture give a release
 * velocity, which start() takes and tick() turns into moves until it fades.
 */
#include "scene/core/viewport_math.h"

#include <algorithm>
#include <cmath>

namespace hz::scene {

namespace viewport {

// Keeps the scene point under focal in place: from scale 1 without offset to scale 2 about 100,
// the offset becomes 100 - 100 * 2 = -100, and 100 * 2 - 100 is 100 again.
ViewTransform zoomAbout(const ViewTransform& t, double scale, QPointF focal) {
  const double ratio = t.s > 0 ? scale / t.s : 1;
  const QPointF tr = focal - (focal - QPointF(t.tx, t.ty)) * ratio;
  return {scale, tr.x(), tr.y()};
}

// Works from the gesture's start, so rounding does not add up over updates. The scene point first
// under startFocal stays under the moving focal: with an untouched start, 100 held, scale 2 and
// focal 150, the offset is 150 - 200 = -50.
ViewTransform followGesture(const ViewTransform& start, QPointF startFocal, double scale, QPointF focal) {
  const QPointF held = start.unmap(startFocal);
  return {scale, focal.x() - held.x() * scale, focal.y() - held.y() * scale};
}

std::optional<ViewTransform> zoomByFactor(const ViewTransform& t, double factor, QPointF focal) {
  const double next = std::clamp(factor * t.s, kMinScale, kMaxScale);
  // Also covers a further zoom at a limit, where the clamp gives back the current scale.
  if (std::abs(next - t.s) < 0.0001) return std::nullopt;
  return zoomAbout(t, next, focal);
}

std::optional<ViewTransform> setZoomScale(const ViewTransform& t, double scale, QSizeF viewport) {
  const double next = std::clamp(scale, 0.3, 3.0);
  if (std::abs(next - t.s) < 0.001) return std::nullopt;
  return zoomAbout(t, next, QPointF(viewport.width() / 2, viewport.height() / 2));
}

std::optional<ViewTransform> zoomResetAndCenter(const ViewTransform& t, QSizeF viewport) {
  if (t.s <= 0) return std::nullopt;
  const QPointF c(viewport.width() / 2, viewport.height() / 2);
  // Dividing by t.s gives the scene point now at the viewport's centre, which stays there at scale
  // 1.2. For width 800, scale 2 and tx -400 that is 400, and the new tx is 400 - 480 = -80.
  const QPointF tr = c - (c - QPointF(t.tx, t.ty)) / t.s * 1.2;
  return ViewTransform{1.2, tr.x(), tr.y()};
}

// Puts scene point c in the middle; minScale must not exceed maxScale, as std::clamp requires.
ViewTransform centerOn(const ViewTransform& t, QPointF c, QSizeF v, double minScale, double maxScale) {
  const double s = std::clamp(t.s, minScale, maxScale);
  return {s, v.width() / 2 - c.x() * s, v.height() / 2 - c.y() * s};
}

std::optional<ViewTransform> fitBounds(const QRectF& b, QSizeF v) {
  if (b.isNull() || b.width() <= 0 || b.height() <= 0) return std::nullopt;
  // Leaves 80 px free on each side. Bounds of 1000 × 500 in a 960 × 760 viewport give min(0.8,
  // 1.2) = 0.8. At the lower limit of 0.35 large bounds can still overrun the viewport.
  const double aw = std::max(v.width() - 160, 100.0), ah = std::max(v.height() - 160, 100.0);
  const double cw = std::max(b.width(), 1.0), ch = std::max(b.height(), 1.0);
  const double s = std::clamp(std::min(aw / cw, ah / ch), 0.35, 1.25);
  const QPointF c = b.center();
  return ViewTransform{s, v.width() / 2 - c.x() * s, v.height() / 2 - c.y() * s};
}

ViewTransform anchorInCentre(QPointF anchor, QSizeF v) {
  return {1, v.width() / 2 - anchor.x(), v.height() / 2 - anchor.y()};
}

ViewTransform rootNearTop(QPointF c, QSizeF v) { return {1.2, v.width() / 2 - 1.2 * c.x(), v.height() / 3 - 1.2 * c.y()}; }

std::optional<ViewTransform> ensureVisible(const ViewTransform& t, const QRectF& sceneCard, QSizeF v,
                                           bool hasAnnotations, bool centre, double bottomInset) {
  const double left = 32, top = 32, right = v.width() - 32;
  const double bottom = v.height() - std::max(bottomInset, 0.0) - 24;
  const QRectF shown = t.mapRect(sceneCard);
  double w = shown.width(), h = shown.height();
  // With annotations, showing the top-left 400 × 200 px of the card is enough.
  if (hasAnnotations) {
    w = std::min(w, 400.0);
    h = std::min(h, 200.0);
  }
  const QPointF p = shown.topLeft();
  if (p.x() >= left && p.x() + w <= right && p.y() >= top && p.y() + h <= bottom) return std::nullopt;
  if (centre) {
    const QPointF c = sceneCard.center();
    return ViewTransform{t.s, (left + right) / 2 - c.x() * t.s, (top + bottom) / 2 - c.y() * t.s};
  }
  double dx = 0, dy = 0;
  if (p.x() < left) dx = left - p.x();
  else if (p.x() + w > right) dx = right - (p.x() + w);
  // A card past the bottom gets 16 px extra: with the limit at 576 and its lower edge at 600, dy
  // is -24 - 16 = -40.
  if (p.y() < top) dy = top - p.y();
  else if (p.y() + h > bottom) dy = bottom - (p.y() + h) - 16;
  if (std::abs(dx) <= 0.5 && std::abs(dy) <= 0.5) return std::nullopt;
  return t.translated(QPointF(dx, dy));
}

std::optional<ViewTransform> clampToCanvas(const ViewTransform& t, QSizeF v, QSizeF canvas) {
  if (t.s <= 0 || v.isEmpty()) return std::nullopt;
  auto axis = [&](double viewExtent, double canvasExtent, double tr) {
    // A canvas smaller than the viewport is centred; a larger one may not leave a gap at either
    // end. For extent 1000, canvas 3000 and scale 0.5, free is -500, so an offset of 50 becomes 0
    // and -700 becomes -500.
    const double free = viewExtent - canvasExtent * t.s;
    return free > 0 ? free / 2 : std::clamp(tr, free, 0.0);
  };
  const double tx = axis(v.width(), canvas.width(), t.tx);
  const double ty = axis(v.height(), canvas.height(), t.ty);
  if (std::abs(tx - t.tx) < 0.01 && std::abs(ty - t.ty) < 0.01) return std::nullopt;
  return ViewTransform{t.s, tx, ty};
}

ViewTransform sanitizeStoredView(double scale, double dx, double dy) {
  // NaN has to be caught first, as std::clamp would pass it through; infinite scales end at a
  // limit.
  double s = std::isnan(scale) ? 1.0 : std::clamp(scale, kMinScale, kMaxScale);
  if (!std::isfinite(dx)) dx = 0;
  if (!std::isfinite(dy)) dy = 0;
  return {s, dx, dy};
}

std::optional<double> wheelZoomFactor(double dy) {
  if (std::abs(dy) <= 0.05) return std::nullopt;
  // Positive dy zooms out: 10 gives 0.975, and from 24 on the factor stays at 0.94.
  return std::clamp(1 - dy * 0.0025, 0.94, 1.06);
}

std::optional<double> trackpadZoomFactor(double dy) {
  if (std::abs(dy) <= 0.05) return std::nullopt;
  return std::clamp(1 - dy * 0.0025, 0.95, 1.05);
}

namespace {

// Positive in the band at the near edge, negative at the far one, zero between. With margin 65,
// divisor 45 and step 16, a pointer at 20 gives 45 / 45 * 16 = 16.
double edgePart(double at, double extent, double margin, double divisor, double lo, double hi, double step) {
  if (at < margin) return std::clamp((margin - at) / divisor, lo, hi) * step;
  if (at > extent - margin) return -std::clamp((at - (extent - margin)) / divisor, lo, hi) * step;
  return 0;
}

}  // namespace

QPointF nodeDragEdgeVelocity(QPointF p, QSizeF v) {
  return {edgePart(p.x(), v.width(), 65, 45, 0.2, 2.5, 16), edgePart(p.y(), v.height(), 85, 50, 0.2, 2.5, 16)};
}

QPointF marqueeEdgeVelocity(QPointF p, QSizeF v) {
  return {edgePart(p.x(), v.width(), 65, 45, 0.2, 3.0, 24), edgePart(p.y(), v.height(), 75, 50, 0.2, 3.0, 24)};
}

std::optional<GridSpec> gridSpec(int style, const ViewTransform& t, bool dark) {
  double base = 0, minimum = 0;
  GridSpec g;
  switch (style) {
    case 1: base = 20, minimum = 4, g.alpha = dark ? 0.04 : 0.035; break;
    case 2: base = 40, minimum = 4, g.alpha = dark ? 0.06 : 0.055; break;
    case 3: base = 28, minimum = 8, g.alpha = 0.12, g.dots = true; break;
    default: return std::nullopt;
  }
  // A scale of zero would leave d at 0 and the doubling below would never end.
  const double s = t.s > 0 ? t.s : 1;
  double d = base * s;
  while (d < minimum) d *= 2;
  // Gives the first line at or before the viewport's edge, from -d up to 0: for d = 20, an offset
  // of 50 gives -10 and -5 gives -5.
  auto start = [&](double tr) {
    double m = std::fmod(tr, d);
    if (m < 0) m += d;
    return m - d;
  };
  g.spacing = d;
  g.x0 = start(t.tx);
  g.y0 = start(t.ty);
  g.penWidth = g.dots ? 2.4 * s : s;
  return g;
}

}  // namespace viewport

void PanInertia::beginGesture() {
  samples_.clear();
  scaled_ = false;
  stop();
}

// Drops samples older than 120 ms so that the release velocity reflects the latest movement, but
// keeps at least two, which endGesture() needs.
void PanInertia::addSample(QPointF delta, qint64 timeMs) {
  samples_.push_back({delta, timeMs});
  while (samples_.size() > 2 && timeMs - samples_.front().timeMs > 120) samples_.pop_front();
}

std::optional<QPointF> PanInertia::endGesture() {
  std::optional<QPointF> out;
  if (!scaled_ && samples_.size() >= 2) {
    const double T = (samples_.back().timeMs - samples_.front().timeMs) / 1000.0;
    if (T > 0.01 && T < 0.25) {
      QPointF sum;
      // The first delta is skipped because it happened before the measured time began. Samples at
      // 0, 10 and 20 ms moving 5 px each give 10 / 0.02 = 500 px/s.
      for (size_t i = 1; i < samples_.size(); ++i) sum += samples_[i].delta;
      out = sum / T;
    }
  }
  samples_.clear();
  return out;
}

void PanInertia::start(QPointF v) {
  // Comes before the speed check, so a slow release also ends a running fling.
  stop();
  const double speed = std::hypot(v.x(), v.y());
  if (speed < 80) return;
  // Scales both parts, which keeps the direction: (6000, 8000) becomes (3000, 4000).
  if (speed > 5000) v = v * (5000 / speed);
  velocity_ = v;
  lastTick_.reset();
  running_ = true;
}

QPointF PanInertia::tick(double seconds) {
  if (!running_) return {};
  // The first tick just sets the time base, as there is no interval to move over yet.
  if (!lastTick_) {
    lastTick_ = seconds;
    return {};
  }
  const double dt = seconds - *lastTick_;
  lastTick_ = seconds;
  // After a pause of more than 0.1 s the fling neither jumps nor slows; lastTick_ has already
  // advanced, so the next tick goes on normally.
  if (dt <= 0 || dt > 0.1) return {};
  const QPointF move = velocity_ * dt;
  // The power makes the decay independent of the frame rate: 4 % of the speed is left after a
  // second, however it is divided.
  velocity_ *= std::pow(0.04, dt);
  if (std::hypot(velocity_.x(), velocity_.y()) < 25) stop();
  return move;
}

void PanInertia::stop() {
  running_ = false;
  velocity_ = {};
  lastTick_.reset();
}

}  // namespace hz::scene
