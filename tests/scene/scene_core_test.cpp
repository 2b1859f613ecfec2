#include "scene/core/gesture_rules.h"
#include "scene/core/marquee.h"
#include "scene/core/spatial_grid.h"
#include "scene/core/viewport_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hz::scene {
namespace {

using namespace viewport;

const QSizeF kView(1000, 800);

TEST(ViewportMath, ZoomAboutAPointKeepsItInPlace) {
  const ViewTransform t{0.5, -300, 120};
  const QPointF f(420, 333);
  const QPointF scene = t.unmap(f);
  const ViewTransform z = zoomAbout(t, 2.25, f);
  EXPECT_DOUBLE_EQ(z.s, 2.25);
  EXPECT_NEAR(z.map(scene).x(), f.x(), 1e-9);
  EXPECT_NEAR(z.map(scene).y(), f.y(), 1e-9);
}

// A pinch or a pan held from its start keeps the scene point first under the fingers under
// them, wherever they go and whatever scale the pinch reached.
TEST(ViewportMath, AGestureKeepsItsStartingPointUnderTheFingers) {
  struct Case {
    ViewTransform start;
    QPointF startFocal, focal;
    double scale;
  };
  const Case cases[] = {
      {{1.0, 40, 60}, {300, 200}, {300, 200}, 1.62},  // a pinch in place
      {{1.5, -20, 10}, {300, 200}, {320, 260}, 2.0},  // a pinch that moves
      {{0.8, 0, 0}, {100, 100}, {160, 40}, 0.8},      // a pure pan
  };
  for (const Case& c : cases) {
    const QPointF held = c.start.unmap(c.startFocal);
    const ViewTransform t = followGesture(c.start, c.startFocal, c.scale, c.focal);
    EXPECT_DOUBLE_EQ(t.s, c.scale);
    EXPECT_NEAR(t.map(held).x(), c.focal.x(), 1e-9);
    EXPECT_NEAR(t.map(held).y(), c.focal.y(), 1e-9);
  }
  // A pan moves the view by the fingers' way and nothing else.
  const ViewTransform pan = followGesture({0.8, 5, 7}, {100, 100}, 0.8, {130, 90});
  EXPECT_NEAR(pan.tx, 35, 1e-9);
  EXPECT_NEAR(pan.ty, -3, 1e-9);
}

TEST(ViewportMath, ZoomStepsClampAndSkipTinyChanges) {
  EXPECT_DOUBLE_EQ(zoomByFactor({3.4, 0, 0}, kZoomInFactor, {}).value().s, 3.5);
  EXPECT_FALSE(zoomByFactor({3.5, 0, 0}, kZoomInFactor, {}));
  EXPECT_DOUBLE_EQ(zoomByFactor({0.21, 0, 0}, kZoomOutFactor, {}).value().s, 0.2);
  EXPECT_DOUBLE_EQ(setZoomScale({3.5, 0, 0}, 1, kView).value().s, 1.0);
  EXPECT_FALSE(setZoomScale({1.0005, 0, 0}, 1, kView));
  EXPECT_DOUBLE_EQ(setZoomScale({1, 0, 0}, 9, kView).value().s, 3.0);
  // 120 % keeping the scene point under the centre.
  const ViewTransform t{0.8, -100, 50};
  const QPointF centre = t.unmap({500, 400});
  const ViewTransform r = zoomResetAndCenter(t, kView).value();
  EXPECT_DOUBLE_EQ(r.s, 1.2);
  EXPECT_NEAR(r.map(centre).x(), 500, 1e-9);
  EXPECT_FALSE(zoomResetAndCenter({0, 0, 0}, kView));
}

TEST(ViewportMath, WheelAndTrackpadZoomFactors) {
  EXPECT_DOUBLE_EQ(wheelZoomFactor(40).value(), 0.94);  // the limit, not 0.9
  EXPECT_DOUBLE_EQ(wheelZoomFactor(-8).value(), 1.02);
  EXPECT_FALSE(wheelZoomFactor(0.04));
  EXPECT_DOUBLE_EQ(trackpadZoomFactor(-100).value(), 1.05);
}

TEST(ViewportMath, FitUsesTheMarginsAndTheScaleLimits) {
  EXPECT_DOUBLE_EQ(fitBounds(QRectF(0, 0, 120, 44), kView).value().s, 1.25);
  EXPECT_DOUBLE_EQ(fitBounds(QRectF(0, 0, 50000, 3000), kView).value().s, 0.35);
  // 1000 × 800 leaves 840 × 640: a 1680 × 640 map fits at 0.5, centred.
  const ViewTransform t = fitBounds(QRectF(100, 100, 1680, 640), kView).value();
  EXPECT_DOUBLE_EQ(t.s, 0.5);
  EXPECT_NEAR(t.map({940, 420}).x(), 500, 1e-9);
  // Narrower than 260 px: 100 px are taken as available.
  EXPECT_DOUBLE_EQ(fitBounds(QRectF(0, 0, 200, 10), QSizeF(200, 800)).value().s, 0.5);
  EXPECT_FALSE(fitBounds(QRectF(), kView));
  EXPECT_DOUBLE_EQ(centerOn({3, 0, 0}, {0, 0}, kView).s, 1.8);
  EXPECT_DOUBLE_EQ(centerOn({0.1, 0, 0}, {0, 0}, kView, 0.4, 2.0).s, 0.4);
}

TEST(ViewportMath, EnsureVisibleShiftsByTheLeastOrCentres) {
  const ViewTransform t{1, 0, 0};
  EXPECT_FALSE(ensureVisible(t, QRectF(100, 100, 100, 40), kView, false, false));
  // Wider than the safe area, starting left of it: its left edge goes 32 px inside.
  EXPECT_DOUBLE_EQ(ensureVisible(t, QRectF(-50, 100, 2000, 40), kView, false, false)->tx, 82);
  // Starting inside: moved until its right edge is 32 px inside the right edge.
  EXPECT_DOUBLE_EQ(ensureVisible(t, QRectF(100, 100, 2000, 40), kView, false, false)->tx, 1000 - 32 - 2100);
  // Below the safe area: 16 px more room underneath.
  EXPECT_DOUBLE_EQ(ensureVisible(t, QRectF(100, 900, 100, 40), kView, false, false)->ty, 800 - 24 - 940 - 16);
  // With annotations only the first 400 × 200 px count.
  EXPECT_FALSE(ensureVisible(t, QRectF(100, 100, 600, 900), kView, true, false));
  // Centring puts the card's centre in the safe area's centre at the current scale.
  const ViewTransform c = ensureVisible({2, 0, 0}, QRectF(1000, 1000, 100, 40), kView, false, true).value();
  EXPECT_NEAR(c.map({1050, 1020}).x(), 500, 1e-9);
  EXPECT_NEAR(c.map({1050, 1020}).y(), (32 + 776) / 2.0, 1e-9);
  // The card's shown size counts, not its scene size.
  EXPECT_TRUE(ensureVisible({2, 0, 0}, QRectF(400, 100, 100, 40), kView, false, false));
}

TEST(ViewportMath, ClampKeepsTheCanvasOverTheViewport) {
  const QSizeF canvas(40000, 40000);
  EXPECT_DOUBLE_EQ(clampToCanvas({1, 500, -10}, kView, canvas)->tx, 0);
  EXPECT_DOUBLE_EQ(clampToCanvas({1, -50000, -10}, kView, canvas)->tx, 1000 - 40000);
  EXPECT_FALSE(clampToCanvas({1, -100, -100}, kView, canvas));
  // Smaller than the viewport: centred.
  const ViewTransform small = clampToCanvas({0.01, 0, 0}, kView, canvas).value();
  EXPECT_DOUBLE_EQ(small.tx, (1000 - 400) / 2.0);
  EXPECT_FALSE(clampToCanvas({0, 0, 0}, kView, canvas));
}

TEST(ViewportMath, StoredViewsAreClampedWhenRestored) {
  EXPECT_DOUBLE_EQ(sanitizeStoredView(0, 1, 2).s, 0.2);
  EXPECT_DOUBLE_EQ(sanitizeStoredView(-3, 1, 2).s, 0.2);
  EXPECT_DOUBLE_EQ(sanitizeStoredView(std::nan(""), 1, 2).s, 1);
  EXPECT_DOUBLE_EQ(sanitizeStoredView(1e9, 1, 2).s, 3.5);
  const ViewTransform t = sanitizeStoredView(1.5, std::numeric_limits<double>::infinity(), std::nan(""));
  EXPECT_EQ(t, (ViewTransform{1.5, 0, 0}));
}

TEST(ViewportMath, GridSpacingDoublesWhenTooDense) {
  EXPECT_FALSE(gridSpec(0, {}, false));
  EXPECT_FALSE(gridSpec(4, {}, false));
  EXPECT_DOUBLE_EQ(gridSpec(1, {0.2, 0, 0}, false)->spacing, 4);
  EXPECT_NEAR(gridSpec(3, {0.2, 0, 0}, false)->spacing, 11.2, 1e-9);
  const auto wide = gridSpec(2, {1, -5, 7}, true).value();
  EXPECT_DOUBLE_EQ(wide.x0, -5);
  EXPECT_DOUBLE_EQ(wide.y0, -33);
  EXPECT_DOUBLE_EQ(wide.alpha, 0.06);
}

TEST(ViewportMath, EdgeScrollGrowsTowardsTheEdge) {
  EXPECT_EQ(nodeDragEdgeVelocity({500, 400}, kView), QPointF(0, 0));
  EXPECT_DOUBLE_EQ(nodeDragEdgeVelocity({500, 35}, kView).y(), 16);  // (85 − 35) / 50
  EXPECT_DOUBLE_EQ(nodeDragEdgeVelocity({500, 84}, kView).y(), 0.2 * 16);
  EXPECT_DOUBLE_EQ(nodeDragEdgeVelocity({1100, 400}, kView).x(), -2.5 * 16);
  EXPECT_DOUBLE_EQ(marqueeEdgeVelocity({500, 0}, kView).y(), 1.5 * 24);
}

TEST(PanInertiaTest, ReleaseVelocityComesFromTheLastSamples) {
  PanInertia inertia;
  inertia.beginGesture();
  for (int i = 0; i <= 10; ++i) inertia.addSample({10, 0}, 1000 + i * 10);
  // Samples older than 120 ms are gone; the velocity is the sum after the first over the span.
  EXPECT_NEAR(inertia.endGesture()->x(), 100 / 0.1, 1e-9);
  inertia.beginGesture();
  inertia.addSample({10, 0}, 0);
  inertia.addSample({10, 0}, 300);  // spans 0.3 s
  EXPECT_FALSE(inertia.endGesture());
  inertia.beginGesture();
  inertia.addSample({10, 0}, 0);
  inertia.addSample({10, 0}, 10);  // 0.01 s
  EXPECT_FALSE(inertia.endGesture());
  inertia.beginGesture();
  inertia.addSample({10, 0}, 0);
  inertia.markScaled();
  inertia.addSample({10, 0}, 50);
  inertia.addSample({10, 0}, 60);
  EXPECT_FALSE(inertia.endGesture());
}

TEST(PanInertiaTest, AFastFlickCoastsFromTheCapAndStopsAfterAboutOnePointSixSeconds) {
  PanInertia inertia;
  inertia.start({9000, 0});
  EXPECT_DOUBLE_EQ(inertia.velocity().x(), 5000);
  double t = 0, travelled = 0;
  inertia.tick(t);  // the first tick only records the time
  while (inertia.running() && t < 5) {
    t += 1.0 / 60;
    travelled += inertia.tick(t).x();
  }
  EXPECT_NEAR(t, std::log(200) / std::log(25), 0.02);
  EXPECT_GT(travelled, 1400);
  inertia.start({60, 0});
  EXPECT_FALSE(inertia.running());
  // A stall over 0.1 s moves nothing.
  inertia.start({1000, 0});
  inertia.tick(0);
  EXPECT_EQ(inertia.tick(0.5), QPointF(0, 0));
}

TEST(SpatialGridTest, QueriesAgreeWithAWalkOverEveryItemAfterInsertsAndMoves) {
  SpatialGrid grid(100);
  std::vector<QRectF> boxes = {
      {10, 10, 50, 30},        {-250, -40, 80, 80},   {90, 90, 30, 30},  // spans four cells
      {-5000, -5000, 10000, 10000},                                     // large: kept apart
      {420, 10, 10, 10},       {1e6, 1e6, 5, 5},
  };
  for (int i = 0; i < static_cast<int>(boxes.size()); ++i) grid.insert(i, boxes[static_cast<size_t>(i)]);
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const QRectF& q : {QRectF(0, 0, 100, 100), QRectF(-300, -100, 100, 100), QRectF(400, 0, 40, 40),
                            QRectF(-1e7, -1e7, 2e7, 2e7), QRectF(2000, 2000, 10, 10), QRectF(115, 115, 2, 2)}) {
      std::vector<int> want;
      for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
        if (boxes[static_cast<size_t>(i)].intersects(q)) want.push_back(i);
      std::vector<int> got;
      grid.query(q, got);
      EXPECT_EQ(got, want) << q.x() << "," << q.y();
    }
  };
  check("inserted");
  boxes[0] = QRectF(410, 20, 5, 5);  // into other cells
  grid.move(0, boxes[0]);
  boxes[2] = QRectF(95, 95, 20, 20);  // within the same cells
  grid.move(2, boxes[2]);
  boxes[3] = QRectF(-260, -30, 10, 10);  // a large item becomes a small one
  grid.move(3, boxes[3]);
  check("moved");
  EXPECT_EQ(grid.itemCount(), static_cast<int>(boxes.size()));
  grid.clear();
  std::vector<int> none;
  grid.query(QRectF(-1e7, -1e7, 2e7, 2e7), none);
  EXPECT_TRUE(none.empty());
}

TEST(GestureRules, PressBecomesADragOnlyWhenHeldStill) {
  gestures::PressDrag press;
  press.arm("a", {100, 100});
  EXPECT_FALSE(press.moved("a", {105, 103}));
  EXPECT_TRUE(press.fire("a", true, false));
  EXPECT_FALSE(press.fire("a", false, false));  // released before the timer
  EXPECT_FALSE(press.fire("b", true, false));
  EXPECT_TRUE(press.moved("a", {107, 100}));  // 7 px: the canvas gets the pointer
  EXPECT_FALSE(press.fire("a", true, false));
}

TEST(GestureRules, SecondTapOnTheSameCardSoonAndNearIsADoubleTap) {
  gestures::CardTapMemory taps;
  EXPECT_FALSE(taps.tap("a", 0, {10, 10}, true));
  EXPECT_TRUE(taps.tap("a", 299999, {60, 10}, true));
  EXPECT_FALSE(taps.tap("a", 310000, {60, 10}, true));  // the third tap starts afresh
  EXPECT_FALSE(taps.tap("a", 610000, {60, 10}, true));  // exactly 300 ms later
  EXPECT_FALSE(taps.tap("b", 620000, {60, 10}, true));  // another card
  EXPECT_FALSE(taps.tap("b", 630000, {200, 10}, true));  // 140 px away
  EXPECT_FALSE(taps.tap("b", 640000, {200, 10}, false));  // ruled out (e.g. being edited)
  gestures::CanvasTapMemory canvas;
  EXPECT_FALSE(canvas.tap({0, 0}, 1000));
  EXPECT_TRUE(canvas.tap({99, 0}, 1299));
  EXPECT_FALSE(canvas.tap({99, 0}, 1350));
}

TEST(GestureRules, EditorDoubleClickWaitsForTheFieldToSettle) {
  gestures::EditorClickMemory clicks;
  using P = gestures::EditorClickMemory::Press;
  EXPECT_EQ(clicks.press(300000, {5, 5}, 0), P::ignored);
  EXPECT_EQ(clicks.press(400000, {5, 5}, 0), P::single);
  EXPECT_EQ(clicks.press(600000, {20, 5}, 0), P::doubleClick);
  EXPECT_EQ(clicks.press(700000, {20, 5}, 0), P::single);
  EXPECT_EQ(clicks.press(1300000, {20, 5}, 0), P::single);  // 600 ms apart
  EXPECT_EQ(clicks.press(1400000, {60, 5}, 0), P::single);  // 40 px apart
}

TEST(Marquee, EdgeScrollSpeedGrowsWithTheDepthIntoTheBand) {
  struct Case {
    QPointF pointer;
    QSizeF viewport;
    QPointF velocity;
  } cases[] = {
      {{400, 75}, {800, 600}, {0, 0}},       {{400, 74}, {800, 600}, {0, 4.8}},
      {{400, 0}, {800, 600}, {0, 36}},       {{400, -75}, {800, 600}, {0, 72}},
      {{400, -300}, {800, 600}, {0, 72}},    {{400, 526}, {800, 600}, {0, -4.8}},
      {{400, 600}, {800, 600}, {0, -36}},    {{64, 300}, {800, 600}, {4.8, 0}},
      {{0, 300}, {800, 600}, {24 * 65.0 / 45, 0}}, {{800, 0}, {800, 600}, {-24 * 65.0 / 45, 36}},
      {{400, 60}, {800, 100}, {0, 7.2}},  // bands overlap in a low viewport: the top rule
      {{10, 10}, {0, 600}, {0, 0}},
  };
  const QPointF origin(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer.y());
    // The viewport may sit anywhere on the screen: only the offset counts.
    for (const QPointF shift : {QPointF(0, 0), QPointF(300, 120)}) {
      const QPointF v =
          Marquee::calculateEdgeScrollVelocity(c.pointer + shift, origin + shift, c.viewport);
      EXPECT_NEAR(v.x(), c.velocity.x(), 1e-9);
      EXPECT_NEAR(v.y(), c.velocity.y(), 1e-9);
    }
  }
}

TEST(Marquee, PointsAndRectangles) {
  QTransform view;
  view.translate(10, 20);
  view.scale(2, 2);
  struct Case {
    MarqueeBoxes boxes;
    QPointF global;
    QPointF scene;
  } cases[] = {
      {{QPointF(100, 50), QPointF(7, 7), view}, {130, 90}, {10, 10}},  // through the viewport and the zoom
      {{std::nullopt, QPointF(5, 5), view}, {130, 90}, {125, 85}},     // the canvas box only
      {{std::nullopt, std::nullopt, view}, {130, 90}, {130, 90}},
  };
  for (const Case& c : cases) {
    const QPointF p = Marquee::globalToScene(c.boxes, c.global);
    EXPECT_NEAR(p.x(), c.scene.x(), 1e-9);
    EXPECT_NEAR(p.y(), c.scene.y(), 1e-9);
  }
  EXPECT_EQ(Marquee::normalizeRect({10, 20}, {0, 5}), QRectF(0, 5, 10, 15));
  EXPECT_EQ(Marquee::normalizeRect({0, 5}, {10, 20}), QRectF(0, 5, 10, 15));
}

}  // namespace
}  // namespace hz::scene
