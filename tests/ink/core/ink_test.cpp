/*
 * Tests strokes as JSON and as paint, the width, eraser and polygon rules, the controller that
 * turns pointer events into strokes, and the service that turns channel calls into signals. The
 * stroke and rule tests call value types and free functions directly and share no state. The
 * controller tests use a fixture whose controller writes to a preference store in a temporary
 * directory, so settings can be read back from the store or through a second controller over it. A
 * gesture there is a press, then moves, then a release or a cancel, and what that last call
 * returns tells whether there is a step to record.
 */
#include "base/json.h"
#include "channel/method_channel.h"
#include "ink/core/apple_pencil_service.h"
#include "ink/core/ink_controller.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QCborMap>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hz::ink {
namespace {

base::Json parse(const char* text) { return base::Json::parse(text); }

TEST(StrokeJson, MissingKeysTakeTheirDefaults) {
  // The second argument stands in for a missing id, written in decimal.
  const auto s = DrawingStroke::fromJson(parse("{}"), 1234567);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->id, QStringLiteral("1234567"));
  EXPECT_TRUE(s->points.empty());
  EXPECT_EQ(s->color, 0xFF000000u);
  EXPECT_DOUBLE_EQ(s->strokeWidth, 2.5);
  EXPECT_EQ(s->tool, DrawingTool::pen);
  EXPECT_FALSE(s->isHighlighter);
  // A null counts as a missing key and not as a wrong type: the stroke still reads, and its id
  // falls back to 9.
  const auto nulls = DrawingStroke::fromJson(parse(R"({"id":null,"color":null,"tool":null})"), 9);
  EXPECT_EQ(nulls->id, QStringLiteral("9"));
  EXPECT_EQ(DrawingStroke::fromJson(parse(R"({"tool":"highlighter"})"), 0)->isHighlighter, true);
  // An unknown tool name reads as the pen; it does not cost the stroke.
  EXPECT_EQ(DrawingStroke::fromJson(parse(R"({"tool":"crayon"})"), 0)->tool, DrawingTool::pen);
  // 4294901760 is 0xFFFF0000, above the signed 32-bit range, so colours have to be read as wider
  // or unsigned numbers.
  EXPECT_EQ(DrawingStroke::fromJson(parse(R"({"color":4294901760})"), 0)->color, 0xFFFF0000u);
}

TEST(StrokeJson, AStrokeThatFailsToReadIsDroppedAlone) {
  // A value of the wrong type, or a point without one of its coordinates, fails the whole stroke.
  // Nothing is converted: "2" is no number, 1 is no boolean and 1.5 is no colour.
  for (const char* bad : {R"({"points":[{"x":1}]})", R"({"points":[{"x":1,"y":"2"}]})", R"({"points":[3]})",
                          R"({"id":5})", R"({"color":"red"})", R"({"points":{"x":1}})", R"({"strokeWidth":"2"})",
                          R"({"isHighlighter":1})", R"({"color":1.5})", "[]"}) {
    EXPECT_FALSE(DrawingStroke::fromJson(parse(bad), 0)) << bad;
  }
  // The middle stroke has a point without x. The two around it keep their order, and the loss
  // shows only in the count.
  const StrokeRead read =
      readStrokes({parse(R"({"id":"a","points":[{"x":1,"y":2}]})"), parse(R"({"points":[{"y":2}]})"),
                   parse(R"({"id":"c"})")},
                  0);
  ASSERT_EQ(read.strokes.size(), 2u);
  EXPECT_EQ(read.strokes[0].id, QStringLiteral("a"));
  EXPECT_EQ(read.strokes[1].id, QStringLiteral("c"));
  EXPECT_EQ(read.dropped, 1);
}

TEST(StrokeJson, WritesKeysInOrderWithOneDecimal) {
  DrawingStroke s;
  s.id = QStringLiteral("17");
  s.points = {QPointF(12.345, 7.06)};
  s.color = 0xFFFF0000;
  s.strokeWidth = 2.46;
  s.tool = DrawingTool::marker;
  // Compared as text, so the order of the keys counts too. Coordinates and width are rounded on
  // writing: 12.345 to 12.3, 7.06 to 7.1 and 2.46 to 2.5.
  EXPECT_EQ(s.toJson().dump(),
            R"({"id":"17","points":[{"x":12.3,"y":7.1}],"color":4294901760,"strokeWidth":2.5,"tool":"marker","isHighlighter":false})");
  EXPECT_DOUBLE_EQ(roundOneDecimal(0.25), 0.3);  // an exact half goes away from zero
  EXPECT_DOUBLE_EQ(roundOneDecimal(-0.25), -0.3);
  EXPECT_DOUBLE_EQ(roundOneDecimal(1.15), 1.1);  // 1.1499999… in binary
  // What is read back is the rounded point, so a stroke loses its finer decimals when it is
  // written.
  const auto back = DrawingStroke::fromJson(s.toJson(), 0);
  EXPECT_EQ(back->points.front(), QPointF(12.3, 7.1));
}

TEST(StrokePaintTest, KindsSetWidthAlphaAndEnds) {
  DrawingStroke s;
  s.color = 0x80123456;
  s.strokeWidth = 10;
  s.tool = DrawingTool::highlighter;
  StrokePaint p = strokePaint(s);
  EXPECT_DOUBLE_EQ(p.width, 22);
  // 0.38 × 255 is 96.9, rounded to 97, which is 0x61.
  EXPECT_EQ(p.color, 0x61123456u);  // alpha 0.38 replaces the colour's own
  EXPECT_TRUE(p.squareCaps);
  s.tool = DrawingTool::marker;
  s.isHighlighter = true;  // the flag wins
  EXPECT_DOUBLE_EQ(strokePaint(s).width, 22);
  s.isHighlighter = false;
  s.strokeWidth = 4;
  EXPECT_DOUBLE_EQ(strokePaint(s).width, 6);
  // 209 of 255 is an alpha of about 0.82.
  EXPECT_EQ(strokePaint(s).color >> 24, 209u);
  s.tool = DrawingTool::pen;
  s.strokeWidth = 1.5;
  EXPECT_DOUBLE_EQ(strokePaint(s).width, 1.5);
  // A pen stroke is painted opaque: the colour's own alpha of 0x80 gives way to 0xFF.
  EXPECT_EQ(strokePaint(s).color, 0xFF123456u);
}

TEST(InkRules, MillimetresMapToFixedPixelWidths) {
  // Widths go by steps and not in proportion: 0.3 and 0.35 both give 2.5.
  EXPECT_DOUBLE_EQ(convertMmToPx(DrawingTool::pen, 0.35), 2.5);
  EXPECT_DOUBLE_EQ(convertMmToPx(DrawingTool::pen, 0.3), 2.5);
  EXPECT_DOUBLE_EQ(convertMmToPx(DrawingTool::pen, 0.8), 8.5);
  EXPECT_DOUBLE_EQ(convertMmToPx(DrawingTool::lasso, 0.25), 1.5);
  EXPECT_DOUBLE_EQ(convertMmToPx(DrawingTool::marker, 2.0), 24);
  EXPECT_DOUBLE_EQ(convertMmToPx(DrawingTool::highlighter, 1.0), 24);
  EXPECT_DOUBLE_EQ(convertMmToPx(DrawingTool::highlighter, 4.5), 84);
  // Every menu entry lands on its own row.
  for (DrawingTool t : {DrawingTool::pen, DrawingTool::marker, DrawingTool::highlighter}) {
    double last = 0;
    for (const WidthChoice& c : widthChoices(t, false)) {
      // Strictly greater, so no two entries of a menu may share a pixel width, and the first must
      // be above 0.
      EXPECT_GT(convertMmToPx(t, c.mm), last);
      last = convertMmToPx(t, c.mm);
    }
  }
  EXPECT_EQ(widthLabel(0.35), QStringLiteral("0.35 毫米"));
  EXPECT_EQ(widthLabel(1.0), QStringLiteral("1 毫米"));
  EXPECT_EQ(widthLabel(2.5), QStringLiteral("2.5 毫米"));
}

TEST(InkRules, EraserTestsStoredPointsOnly) {
  StrokeList list;
  DrawingStroke s;
  s.strokeWidth = 4;
  s.points = {QPointF(0, 0), QPointF(100, 0)};
  list.append(s);
  // The reach is 22 here, and a distance of exactly 22 still hits. (50, 5) is 5 away from the line
  // but about 50 from either stored point, so it misses.
  EXPECT_EQ(list.eraseNear({50, 5}), 0);  // between two distant points
  EXPECT_EQ(list.eraseNear({0, 23}), 0);
  EXPECT_EQ(list.eraseNear({0, 22}), 1);  // 4 / 2 + 20
  EXPECT_TRUE(list.empty());
}

TEST(InkRules, PointInPolygonUsesTheEvenOddRule) {
  const std::vector<QPointF> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(isPointInPolygon({5, 5}, square));
  EXPECT_FALSE(isPointInPolygon({15, 5}, square));
  // Two points enclose nothing.
  EXPECT_FALSE(isPointInPolygon({5, 5}, {{0, 0}, {10, 0}}));
}

// The order of the members matters: the store's file lies in the directory and the controller
// holds a pointer to the store, so each is built after, and destroyed before, what it relies on.
class InkControllerTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
  InkController ink{&prefs};
  using Device = InkController::Device;

  // One whole gesture with the active tool. The 1 becomes the stroke's id, so strokes drawn
  // through this helper all share it.
  void stroke(QPointF from, QPointF to) {
    ink.pointerDown(from, false, false, 1);
    ink.pointerMove(to, false, false);
    ink.pointerUp(false);
  }
};

// The flags after the device are the primary button, read-only and Space held. The calls depend on
// their order, as admitting a stylus also changes the tool: the mouse is refused before it and
// admitted after it.
TEST_F(InkControllerTest, AdmissionByDeviceToolAndKeys) {
  EXPECT_FALSE(ink.admit(Device::mouse, true, false, false));  // no tool
  ink.setDarkTheme(true);
  EXPECT_TRUE(ink.admit(Device::stylus, false, false, false));  // a stylus switches to the pen
  EXPECT_EQ(ink.tool(), DrawingTool::pen);
  EXPECT_EQ(ink.currentColor(), 0xFFFFFFFFu);  // white in the dark theme
  EXPECT_TRUE(ink.admit(Device::mouse, true, false, false));
  EXPECT_FALSE(ink.admit(Device::mouse, false, false, false));  // right or middle button only
  EXPECT_FALSE(ink.admit(Device::touch, true, false, false));
  EXPECT_FALSE(ink.admit(Device::trackpad, true, false, false));
  EXPECT_FALSE(ink.admit(Device::stylus, false, true, false));   // read-only
  EXPECT_FALSE(ink.admit(Device::stylus, false, false, true));   // Space held
}

TEST_F(InkControllerTest, SpaceHeldAddsNoPointsButTheStrokeStillEnds) {
  ink.selectTool(DrawingTool::pen);
  ink.pointerDown({0, 0}, false, false, 42);
  ink.pointerMove({5, 5}, false, true);
  ink.pointerMove({6, 6}, false, false);
  const InkController::Up up = ink.pointerUp(false);
  EXPECT_TRUE(up.commit);
  ASSERT_EQ(ink.strokes().size(), 1u);
  // The press and the second move; the move made with Space held left no point.
  EXPECT_EQ(ink.strokes().strokes()[0].points.size(), 2u);
  EXPECT_EQ(ink.strokes().strokes()[0].id, QStringLiteral("42"));
  EXPECT_DOUBLE_EQ(ink.strokes().strokes()[0].strokeWidth, 2.5);
  ink.pointerDown({0, 0}, false, true, 43);  // Space held at the press: nothing starts
  EXPECT_FALSE(ink.currentStroke());
}

TEST_F(InkControllerTest, OneUndoStepPerEraserGestureAndCancelledErasuresGetTheirOwn) {
  ink.selectTool(DrawingTool::pen);
  // Three strokes 10 apart at y 0, 10 and 20, and a fourth far from them, kept for the cancelled
  // erasure.
  for (int i = 0; i < 3; ++i) stroke({0, i * 10.0}, {10, i * 10.0});
  stroke({500, 500}, {510, 500});
  ink.selectTool(DrawingTool::eraser);
  ink.pointerDown({1000, 1000}, false, false, 1);
  EXPECT_FALSE(ink.pointerUp(false).commit);  // erased nothing
  ink.pointerDown({0, 0}, false, false, 1);
  ink.pointerMove({0, 10}, false, false);
  ink.pointerMove({0, 20}, false, false);
  // Three strokes went in one gesture, and the single release below commits them together.
  EXPECT_EQ(ink.strokes().size(), 1u);
  EXPECT_TRUE(ink.pointerUp(false).commit);
  // The system takes the pointer in the middle of an erasure.
  ink.pointerDown({500, 500}, false, false, 1);
  EXPECT_TRUE(ink.strokes().empty());
  // The erased stroke does not come back, so the cancel itself reports a step to record. The
  // release after it reports none, or the same erasure would be recorded twice.
  EXPECT_TRUE(ink.pointerCancel());
  EXPECT_FALSE(ink.pointerUp(false).commit);
  // A cancelled stroke leaves nothing.
  ink.selectTool(DrawingTool::marker);
  ink.pointerDown({0, 0}, false, false, 1);
  EXPECT_FALSE(ink.pointerCancel());
  EXPECT_FALSE(ink.currentStroke());
  EXPECT_TRUE(ink.strokes().empty());
}

TEST_F(InkControllerTest, ColoursAndWidthsPickThePenWhenNoPenLikeToolIsActive) {
  ink.updateColor(0xFF000000);  // black in a light theme: not a custom colour
  EXPECT_EQ(ink.tool(), DrawingTool::pen);
  EXPECT_EQ(prefs.getBool(InkController::kPenColorIsCustom), false);
  ink.updateColor(0xFFDC2626);
  EXPECT_EQ(prefs.getBool(InkController::kPenColorIsCustom), true);
  EXPECT_EQ(prefs.getInt(InkController::kPenColor), 0xFFDC2626);
  ink.selectTool(DrawingTool::eraser);
  // The eraser has no width of its own to set: the pen becomes active and takes the width.
  ink.updateWidth(0.7);
  EXPECT_EQ(ink.tool(), DrawingTool::pen);
  EXPECT_EQ(prefs.getDouble(InkController::kPenWidth), 0.7);
  // The marker keeps its own width; red chosen in text mode goes to the pen with the pen's.
  ink.selectTool(DrawingTool::marker);
  EXPECT_DOUBLE_EQ(ink.currentWidthMm(), 1.0);
  ink.selectTool(DrawingTool::none);
  ink.updateColor(0xFFFF0000);
  EXPECT_EQ(ink.tool(), DrawingTool::pen);
  EXPECT_DOUBLE_EQ(ink.currentWidthMm(), 0.7);
  // A second editor starts with no tool but the stored colours and widths.
  InkController second(&prefs);
  second.loadSettings();
  // The active tool does not carry over to another editor, although colours and widths do.
  EXPECT_EQ(second.tool(), DrawingTool::none);
  EXPECT_EQ(second.penColor(), 0xFFFF0000u);
  EXPECT_DOUBLE_EQ(second.penWidthMm(), 0.7);
  // The theme rule: a custom colour survives a theme switch, black and white do not.
  second.setDarkTheme(true);
  EXPECT_EQ(second.penColor(), 0xFFFF0000u);
  // Text where a number is expected makes the marker's width fail to load.
  prefs.setString(InkController::kMarkerWidth, QStringLiteral("wide"));
  InkController third(&prefs);
  third.loadSettings();  // logs and keeps its defaults from there on
  EXPECT_DOUBLE_EQ(third.markerWidthMm(), 1.0);
}

// One end of the pair goes to the service; the other plays the host and sends the calls.
TEST(PencilService, ChannelCallsBecomeSignals) {
  channel::MessengerPair pair;
  ApplePencilService service;
  service.initialize(pair.first());
  service.initialize(pair.first());  // a second call installs nothing new
  // The spies have to be connected before the calls go out, as a signal sent earlier would not be
  // counted.
  QSignalSpy taps(&service, &ApplePencilService::doubleTap);
  QSignalSpy squeezes(&service, &ApplePencilService::squeeze);
  channel::MethodChannel host(pair.second(), ApplePencilService::kChannel);
  host.invokeMethod(QStringLiteral("onDoubleTap"));
  host.invokeMethod(QStringLiteral("onDoubleTap"), QCborMap{{QStringLiteral("preferredAction"), 3}});
  host.invokeMethod(QStringLiteral("onDoubleTap"), QCborMap{{QStringLiteral("preferredAction"), QStringLiteral("x")}});
  host.invokeMethod(QStringLiteral("onSqueeze"));
  host.invokeMethod(QStringLiteral("onSqueeze"),
                    QCborMap{{QStringLiteral("phase"), 0}, {QStringLiteral("x"), 100}, {QStringLiteral("y"), 300}});
  // The second squeeze is the last call sent, so waiting for it lets the earlier calls arrive
  // first.
  ASSERT_TRUE(test::waitUntil([&] { return squeezes.size() == 2; }));
  // Three calls give two signals: the one whose action is text is dropped. A call without
  // arguments counts as action 1.
  ASSERT_EQ(taps.size(), 2);
  EXPECT_EQ(taps[0][0].toInt(), 1);
  EXPECT_EQ(taps[1][0].toInt(), 3);
  EXPECT_TRUE(squeezes[0][0].toMap().isEmpty());
  EXPECT_EQ(squeezes[1][0].toMap().value(QStringLiteral("y")).toInt(), 300);
}

}  // namespace
}  // namespace hz::ink
