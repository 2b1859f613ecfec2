#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <deque>
#include <optional>

namespace hz::scene {

// The canvas transform: a scene point q is shown in the viewport at q × s + t.
struct ViewTransform {
  double s = 1;
  double tx = 0;
  double ty = 0;

  QPointF map(QPointF scene) const { return {scene.x() * s + tx, scene.y() * s + ty}; }
  QPointF unmap(QPointF view) const { return s > 0 ? QPointF((view.x() - tx) / s, (view.y() - ty) / s) : view; }
  QRectF mapRect(const QRectF& r) const { return {map(r.topLeft()), r.size() * s}; }
  QRectF unmapRect(const QRectF& r) const { return s > 0 ? QRectF(unmap(r.topLeft()), r.size() / s) : r; }
  QTransform toQTransform() const { return QTransform(s, 0, 0, s, tx, ty); }
  ViewTransform translated(QPointF d) const { return {s, tx + d.x(), ty + d.y()}; }
  friend bool operator==(const ViewTransform&, const ViewTransform&) = default;
};

// Every operation writes its final transform at once; those that may leave it unchanged
// answer nothing then.
namespace viewport {

inline constexpr double kMinScale = 0.2;
inline constexpr double kMaxScale = 3.5;

// The new transform keeping the viewport point `focal` fixed while the scale becomes
// `scale`.
ViewTransform zoomAbout(const ViewTransform& t, double scale, QPointF focal);
// Buttons, menus, wheel and trackpad zoom: scale × factor within 0.2 … 3.5, about `focal`;
// nothing for a change under 0.0001.
std::optional<ViewTransform> zoomByFactor(const ViewTransform& t, double factor, QPointF focal);
inline constexpr double kZoomInFactor = 1.2;
inline constexpr double kZoomOutFactor = 0.8333;
// The slider and 100 %: an absolute scale within 0.3 … 3.0 about the centre; nothing for a
// change under 0.001.
std::optional<ViewTransform> setZoomScale(const ViewTransform& t, double scale, QSizeF viewport);
// 120 % keeping the scene point under the centre; nothing when the scale is not positive.
std::optional<ViewTransform> zoomResetAndCenter(const ViewTransform& t, QSizeF viewport);
// A pinch or a drag held from where it began (its start transform and focal point): the scene
// point that lay under `startFocal` lies under `focal` at `scale`; a scale unchanged pans.
ViewTransform followGesture(const ViewTransform& start, QPointF startFocal, double scale, QPointF focal);
// A card centred at the current scale limited to 0.5 … 1.8.
ViewTransform centerOn(const ViewTransform& t, QPointF sceneCentre, QSizeF viewport, double minScale = 0.5,
                       double maxScale = 1.8);
// The whole map fitted with 80 px to spare on each side (at least 100 px available), the
// scale within 0.35 … 1.25; nothing for an empty box.
std::optional<ViewTransform> fitBounds(const QRectF& sceneBounds, QSizeF viewport);
// The root anchor in the centre at scale 1 (no card known yet).
ViewTransform anchorInCentre(QPointF anchor, QSizeF viewport);
// The root half-way across and a third down at 120 %.
ViewTransform rootNearTop(QPointF rootCentre, QSizeF viewport);

// Moves the transform so that a card (scene rectangle) lies inside the safe area: 32 px
// from the sides and the top, 24 px (plus `bottomInset`) from the bottom. Only the first
// 400 × 200 px of a card with annotations count. Centres the card with `centre`, else
// shifts by the least (left and top edges win when it does not fit), with 16 px more room
// below. Nothing when it already fits or the shift is 0.5 px or less.
std::optional<ViewTransform> ensureVisible(const ViewTransform& t, const QRectF& sceneCard, QSizeF viewport,
                                           bool hasAnnotations, bool centre, double bottomInset = 0);

// Keeps the scaled canvas over the viewport: centred when smaller, else its edges never
// inside the viewport. Nothing for corrections under 0.01 px or a scale not positive.
std::optional<ViewTransform> clampToCanvas(const ViewTransform& t, QSizeF viewport, QSizeF canvas);

// A stored view: a scale that is not a finite number within 0.2 … 3.5 becomes the nearest
// bound (1 when it is not a number), and a translation that is not finite becomes 0.
ViewTransform sanitizeStoredView(double scale, double dx, double dy);

// The factor of a Ctrl/Cmd wheel step (dy > 0.05 in size): 1 − dy × 0.0025 within
// 0.94 … 1.06; the trackpad's within 0.95 … 1.05.
std::optional<double> wheelZoomFactor(double dy);
std::optional<double> trackpadZoomFactor(double dy);

// Scroll velocity (px per tick) while a dragged node nears an edge of the viewport.
QPointF nodeDragEdgeVelocity(QPointF pointer, QSizeF viewport);
// The same for the marquee: margins 75 (top, bottom) and 65 (sides), up to 3× 24 px.
QPointF marqueeEdgeVelocity(QPointF pointer, QSizeF viewport);

// Background grid lines of a style (1 fine, 2 wide, 3 dots) in viewport coordinates.
struct GridSpec {
  bool dots = false;
  double spacing = 0;  // on screen
  double x0 = 0, y0 = 0;
  double penWidth = 1;
  double alpha = 0;  // of white (dark theme) or black
};
std::optional<GridSpec> gridSpec(int style, const ViewTransform& t, bool dark);

}  // namespace viewport

// Trackpad pan samples and the coasting after a fast release.
class PanInertia {
 public:
  void beginGesture();
  // A pan delta at a time stamp (ms); keeps about the last 120 ms (at least 2 samples).
  void addSample(QPointF delta, qint64 timeMs);
  // The gesture zoomed: it leaves no inertia.
  void markScaled() {
    scaled_ = true;
    samples_.clear();
  }
  // The release velocity (px/s) when the samples span 10 … 250 ms and nothing zoomed.
  std::optional<QPointF> endGesture();

  // Coasting: under 80 px/s nothing starts, above 5000 the speed is capped.
  void start(QPointF velocity);
  // One frame at elapsed time `seconds` since the start: the translation to add. The first
  // tick only records the time; a gap over 0.1 s is skipped. Stops under 25 px/s.
  QPointF tick(double seconds);
  void stop();
  bool running() const { return running_; }
  QPointF velocity() const { return velocity_; }

 private:
  struct Sample {
    QPointF delta;
    qint64 timeMs;
  };
  std::deque<Sample> samples_;
  bool scaled_ = false;
  bool running_ = false;
  QPointF velocity_;
  std::optional<double> lastTick_;
};

}  // namespace hz::scene
