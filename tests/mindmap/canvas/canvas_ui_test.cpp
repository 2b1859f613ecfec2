// The canvas driven with real mouse, wheel and key events on the offscreen platform.

#include "canvas_host_theme.h"
#include "canvas_samples.h"
#include "base/lanes.h"
#include "kit/core/kit_style.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/widget_style.h"
#include "mindmap/annotations/annotation_box.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/canvas/node_text_editor.h"
#include "scene/ui/zoom_bar.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "support/scripted_audio_player.h"
#include "support/test_env.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <functional>

namespace hz::mindmap {
namespace {

// A small map: root R with A (children a1, a2) and B, in the right layout.
MindMapDocument smallMap() {
  // The order of the topics matters: the tests below reach A as children[0] of the root and B as
  // children[1].
  MindMapDocument doc;
  doc.layout = MindMapLayout::right;
  doc.rootNode = RavelNode(QStringLiteral("R"), QStringLiteral("Root"));
  RavelNode a(QStringLiteral("A"), QStringLiteral("Alpha"));
  a.children = {RavelNode(QStringLiteral("a1"), QStringLiteral("one")), RavelNode(QStringLiteral("a2"), QStringLiteral("two"))};
  doc.rootNode.children = {a, RavelNode(QStringLiteral("B"), QStringLiteral("Beta"))};
  return doc;
}

// A shown canvas on the small map. The hooks only record what the canvas asks for, in the fields
// below, so a test reads a request from there instead of seeing it carried out. Time is the number
// nowUs, which the canvas reads through its clock; no test has to wait for a hold or a double tap
// to run out.
class CanvasUi : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = smallMap();
    canvas.resize(1000, 700);
    hooks.commit = [this] { ++commits; };
    hooks.dropNodes = [this](const QStringList& ids, const SnapTarget& t) {
      dropped = ids;
      dropTarget = t;
    };
    hooks.addFloatingNode = [this](QPointF at) { floatingAt = at; };
    hooks.showNodeMenu = [this](QPoint, const QString& id) { nodeMenu = id; };
    hooks.showCanvasMenu = [this](QPoint, QPointF) { ++canvasMenus; };
    hooks.addChild = [this](const QString& id) { childOf = id; };
    canvas.setHooks(hooks);
    canvas.setClock([this] { return nowUs; });
    canvas.setDocument(&doc);
    canvas.show();
    // A fatal failure in SetUp keeps the test body from running, so no test sends events to a
    // window that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    // Brings A to the middle of the view. The tests also use fixed points near the edges, such as
    // (20, 20) and (60, 600), which must be empty canvas; a larger map or another centre could put
    // a card there.
    canvas.setViewTransform(
        hz::scene::viewport::centerOn({1, 0, 0}, canvas.nodeSceneRect(QStringLiteral("A"))->center(), QSizeF(1000, 700), 1, 1));
  }
  // The centre of a card on screen.
  QPoint at(const QString& id, QPointF offset = {}) const {
    // The scene must show the topic, as the optional rectangle is read unchecked; a child of a
    // collapsed branch has none. The offset is added after the mapping, so it counts in screen
    // pixels.
    const QRectF r = canvas.viewTransform().mapRect(*canvas.nodeSceneRect(id));
    return (r.center() + offset).toPoint();
  }
  void click(QPoint p, Qt::KeyboardModifiers mods = {}) { QTest::mouseClick(&canvas, Qt::LeftButton, mods, p); }
  // The gestures' clock moves on; the holds it ran out fire.
  void later(int ms) {
    // The clock runs in microseconds: later(400) adds 400,000. Moving it alone fires nothing, so
    // the canvas is then told to run the holds that are due.
    nowUs += qint64(ms) * 1000;
    canvas.runDueHolds();
  }

  // Declared before the canvas and so destroyed after it: the canvas works on this document
  // through a pointer, and the tests read its edits from here.
  MindMapDocument doc;
  MindMapCanvas canvas;
  qint64 nowUs = 1'000'000'000;
  CanvasHooks hooks;
  int commits = 0;
  QStringList dropped;
  SnapTarget dropTarget;
  // Empty until the hook is called, which tells no request apart from one at (0, 0).
  std::optional<QPointF> floatingAt;
  QString nodeMenu;
  int canvasMenus = 0;
  QString childOf;
};

// Turning read-only changes no card but a selected picture's toolbar: only that lays out.
TEST_F(CanvasUi, ReadOnlySwitchLaysOutOnlyForAPictureToolbar) {
  // A reference to the canvas's own layout, so walks() read later shows the layouts run since. The
  // test compares that counter before and after each switch.
  const TreeLayout& layout = canvas.treeLayout();
  const QRectF plain = *canvas.nodeSceneRect(QStringLiteral("B"));
  quint32 walks = layout.walks();
  canvas.setReadOnly(true);
  canvas.setReadOnly(false);
  EXPECT_EQ(layout.walks(), walks);

  // A selected topic without a picture is the second case: B is selected, yet neither switch may
  // add a walk.
  canvas.selection().set({QStringLiteral("B")}, QStringLiteral("B"));
  walks = layout.walks();
  canvas.setReadOnly(true);
  EXPECT_EQ(layout.walks(), walks);
  EXPECT_EQ(canvas.nodeSceneRect(QStringLiteral("B"))->size(), plain.size());
  canvas.setReadOnly(false);
  EXPECT_EQ(layout.walks(), walks);

  // B is still selected, and now has a picture. The file need not exist: the path alone is enough
  // for the toolbar. The document is edited directly here, so the canvas has to be told before the
  // sizes are read.
  doc.rootNode.children[1].imageUrl = QStringLiteral("missing-picture.png");
  canvas.documentChanged();
  const QSizeF writable = canvas.nodeSceneRect(QStringLiteral("B"))->size();
  walks = layout.walks();
  canvas.setReadOnly(true);
  EXPECT_EQ(layout.walks(), walks + 1);
  // Without the toolbar the card is lower; switching back costs one more walk and must restore
  // exactly the writable size.
  EXPECT_LT(canvas.nodeSceneRect(QStringLiteral("B"))->height(), writable.height());
  canvas.setReadOnly(false);
  EXPECT_EQ(layout.walks(), walks + 2);
  EXPECT_EQ(canvas.nodeSceneRect(QStringLiteral("B"))->size(), writable);
}

TEST_F(CanvasUi, TapSelectsShiftTapAddsAndEmptyTapClears) {
  click(at(QStringLiteral("B")));
  EXPECT_EQ(canvas.selectedIds(), QStringList{QStringLiteral("B")});
  later(400);  // no double tap
  click(at(QStringLiteral("A")), Qt::ShiftModifier);
  // The selection keeps the order of the taps, and the topic added last becomes the primary one.
  EXPECT_EQ(canvas.selectedIds(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
  EXPECT_EQ(canvas.primaryId(), QStringLiteral("A"));
  later(400);  // out of the card-press shield
  click(QPoint(20, 20));
  EXPECT_TRUE(canvas.selectedIds().isEmpty());
}

TEST_F(CanvasUi, DoubleTapEditsWithTheCaretAtThePointerAndTypingGrowsTheCard) {
  const QRectF before = *canvas.nodeSceneRect(QStringLiteral("B"));
  const QRectF shown = canvas.viewTransform().mapRect(before);
  // Just right of the text's start: the caret goes before the first letter.
  const QPoint near(static_cast<int>(shown.left() + 14), static_cast<int>(shown.center().y()));
  // No time passes on the canvas's clock between the two clicks, so they count as a double tap.
  // They are plain clicks, not a double-click event, so the canvas has to pair them itself.
  click(near);
  click(near);
  ASSERT_EQ(canvas.editingId(), QStringLiteral("B"));
  ASSERT_TRUE(canvas.editor() && canvas.editor()->isVisible());
  EXPECT_EQ(canvas.textController().selection().baseOffset, 0);
  QTest::keyClicks(canvas.editor(), QStringLiteral("Very long "));
  // Each typed letter goes into the document at once, not when the edit ends, and the card is laid
  // out again around the longer text.
  EXPECT_EQ(doc.rootNode.children[1].text, QStringLiteral("Very long Beta"));
  EXPECT_GT(canvas.nodeSceneRect(QStringLiteral("B"))->width(), before.width());
  // Tab ends the edit (one undo step) and asks for a child.
  const int steps = commits;
  QTest::keyClick(canvas.editor(), Qt::Key_Tab);
  EXPECT_TRUE(canvas.editingId().isEmpty());
  // The count was taken after the typing, so this one step belongs to the end of the edit.
  EXPECT_EQ(commits, steps + 1);
  EXPECT_EQ(childOf, QStringLiteral("B"));
}

TEST_F(CanvasUi, EditorCutsAndSelectsAllOnADoubleClick) {
  canvas.startEditing(QStringLiteral("A"), 0);
  NodeTextEditor* editor = canvas.editor();
  ASSERT_TRUE(editor);
  QTextCursor c = editor->textCursor();
  // The first call sets position and anchor to 0, the second moves only the position, which
  // selects "Al". Cutting it leaves "pha", with the caret where the cut began.
  c.setPosition(0);
  c.setPosition(2, QTextCursor::KeepAnchor);
  editor->setTextCursor(c);
  QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(doc.rootNode.children[0].text, QStringLiteral("pha"));
  EXPECT_EQ(editor->textCursor().position(), 0);
  // A double click soon after editing started is ignored; later it selects everything.
  later(400);
  const QPoint inside(3, editor->height() / 2);
  // The clicks go to the viewport, because a Qt text edit takes its mouse events there and not on
  // the outer widget.
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, inside);
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, inside);
  EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("pha"));
}

TEST_F(CanvasUi, PressHeldStartsADragAndAMoveFirstDoesNot) {
  const QPoint from = at(QStringLiteral("a2"));
  QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
  // The move comes before the hold has run out and gives it up, so the 360 ms that follow start no
  // drag.
  QTest::mouseMove(&canvas, from + QPoint(7, 0));  // more than 6 px before 320 ms
  later(360);
  EXPECT_FALSE(canvas.isDragging());
  QTest::mouseRelease(&canvas, Qt::LeftButton, {}, from + QPoint(7, 0));

  // Sets the next press apart from the one just released, so that the two are not taken for a
  // double tap.
  later(400);
  QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
  // Exactly the hold time passes, so the drag must start at the limit itself and not only beyond
  // it. Starting it also selects the held topic.
  later(hz::scene::gestures::kPressDragMs);
  ASSERT_TRUE(canvas.isDragging());
  EXPECT_EQ(canvas.selectedIds(), QStringList{QStringLiteral("a2")});
  // Over B's middle: a child of B.
  const QPoint target = at(QStringLiteral("B"));
  // The pointer is over the middle of B, which means becoming its child. The snap target shown
  // during the drag is the one the drop hook must receive on release.
  QTest::mouseMove(&canvas, target);
  EXPECT_EQ(canvas.snapTarget().nodeId, QStringLiteral("B"));
  EXPECT_EQ(canvas.snapTarget().mode, SnapMode::child);
  QTest::mouseRelease(&canvas, Qt::LeftButton, {}, target);
  EXPECT_EQ(dropped, QStringList{QStringLiteral("a2")});
  EXPECT_EQ(dropTarget.nodeId, QStringLiteral("B"));
  EXPECT_FALSE(canvas.isDragging());
}

TEST_F(CanvasUi, LongPressWithoutMovingOpensTheTopicMenu) {
  QTest::mousePress(&canvas, Qt::LeftButton, {}, at(QStringLiteral("B")));
  later(hz::scene::gestures::kLongPressMs + 80);
  // By now the press has become a drag as well. What the release does depends on the pointer: it
  // never moved, so the topic's menu opens and nothing is dropped.
  EXPECT_TRUE(canvas.isDragging());
  QTest::mouseRelease(&canvas, Qt::LeftButton, {}, at(QStringLiteral("B")));
  EXPECT_EQ(nodeMenu, QStringLiteral("B"));
  EXPECT_EQ(canvas.selectedIds(), QStringList{QStringLiteral("B")});
  EXPECT_TRUE(dropped.isEmpty());
}

TEST_F(CanvasUi, MarqueeSelectsWhatItMeetsAndSwallowsTheNextTap) {
  const QRectF a1 = canvas.viewTransform().mapRect(*canvas.nodeSceneRect(QStringLiteral("a1")));
  const QRectF a2 = canvas.viewTransform().mapRect(*canvas.nodeSceneRect(QStringLiteral("a2")));
  // 10 px up and left of a1, on empty canvas; a press on a card would start a hold on that card
  // instead of a marquee.
  const QPoint start = (a1.topLeft() - QPointF(10, 10)).toPoint();
  QTest::mousePress(&canvas, Qt::LeftButton, {}, start);
  QTest::mouseMove(&canvas, start + QPoint(3, 3));
  // Ends 5 px inside a2's far corner, so a2 is met but not enclosed, and still has to be selected.
  QTest::mouseMove(&canvas, (a2.bottomRight() - QPointF(5, 5)).toPoint());
  EXPECT_TRUE(canvas.isMarqueeSelecting());
  QTest::mouseRelease(&canvas, Qt::LeftButton, {}, (a2.bottomRight() - QPointF(5, 5)).toPoint());
  EXPECT_EQ(canvas.selectedIds(), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
  later(400);
  click(QPoint(20, 20));  // swallowed
  EXPECT_EQ(canvas.selectedIds().size(), 2);
  // Keeps the next click from pairing with the swallowed one as a double tap. It is the first tap
  // to act on the canvas again, so it clears the selection.
  later(400);
  click(QPoint(20, 20));
  EXPECT_TRUE(canvas.selectedIds().isEmpty());
}

TEST_F(CanvasUi, WheelPansAndCtrlWheelZoomsAboutThePointer) {
  const hz::scene::ViewTransform before = canvas.viewTransform();
  // The pixel delta is left empty, so only the angle delta of -120 can drive the pan. One such
  // notch moves the view by 40, a third of the angle.
  QWheelEvent pan(QPointF(500, 350), canvas.mapToGlobal(QPointF(500, 350)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&canvas, &pan);
  EXPECT_DOUBLE_EQ(canvas.viewTransform().ty, before.ty - 40);
  const QPointF focus(300, 200);
  // The scene point under the pointer, read before the zoom. It must still map to the pointer
  // afterwards, which holds only if the pan is corrected along with the scale.
  const QPointF scene = canvas.sceneAt(focus);
  QWheelEvent zoom(focus, canvas.mapToGlobal(focus), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&canvas, &zoom);
  // One notch of 120 with Ctrl held multiplies the scale by 1.06.
  EXPECT_NEAR(canvas.viewTransform().s, before.s * 1.06, 1e-9);
  EXPECT_NEAR(canvas.viewTransform().map(scene).x(), focus.x(), 1e-6);
}

TEST_F(CanvasUi, DoubleTapOnEmptyCanvasAsksForAFreeTopicThere) {
  const QPoint p(60, 600);
  click(p);
  click(p);
  ASSERT_TRUE(floatingAt);
  // The hook receives scene coordinates, so the tapped screen point is mapped before the two are
  // compared.
  EXPECT_NEAR(floatingAt->x(), canvas.sceneAt(p).x(), 1);
  canvas.setReadOnly(true);
  // The earlier request is cleared, and time moves on so that the next two taps form a pair of
  // their own. In read-only mode that pair must ask for nothing.
  floatingAt.reset();
  later(400);
  click(p);
  click(p);
  EXPECT_FALSE(floatingAt);
}

TEST_F(CanvasUi, CollapseButtonAndBadgeToggleTheBranch) {
  // The cards are looked up by index in the scene as it stands now; the index and the reference
  // hold only until the scene changes.
  const int a = canvas.scene().cardIndex(QStringLiteral("A"));
  const SceneCard& card = canvas.scene().cards()[static_cast<size_t>(a)];
  QRectF button;
  for (const Decoration& d : card.block->decorations)
    if (d.kind == Decoration::Kind::collapseButton) button = d.rect.translated(card.origin);
  // Decoration rectangles are relative to their card, so the button was moved by the card's origin
  // before being mapped to the screen.
  click(canvas.viewTransform().mapRect(button).center().toPoint());
  EXPECT_FALSE(doc.rootNode.children[0].isExpanded);
  EXPECT_FALSE(canvas.nodeSceneRect(QStringLiteral("a1")));
  // Collapsing took a1 and a2 out of the scene, so A is looked up anew instead of using the
  // earlier index and card.
  const int collapsed = canvas.scene().cardIndex(QStringLiteral("A"));
  const SceneCard& c2 = canvas.scene().cards()[static_cast<size_t>(collapsed)];
  later(400);
  // On the collapsed card the first decoration is taken as the badge, and a tap on it expands the
  // branch again.
  click(canvas.viewTransform().mapRect(c2.block->decorations.front().rect.translated(c2.origin)).center().toPoint());
  EXPECT_TRUE(doc.rootNode.children[0].isExpanded);
  EXPECT_EQ(commits, 0);  // expanding and collapsing record no undo step
}

TEST_F(CanvasUi, TapNearARelationshipLineSelectsItAlongItsOwnCurve) {
  RavelConnection line;
  line.startNodeId = QStringLiteral("a1");
  line.endNodeId = QStringLiteral("B");
  line.curveType = QStringLiteral("orthogonal");
  // The line is added straight to the document, so the scene has no relation for it until
  // documentChanged() has run.
  doc.connections.push_back(line);
  canvas.documentChanged();
  const SceneRelation& r = canvas.scene().relations().front();
  // A point 20 px beside the vertical run of the orthogonal line (where no card is), far
  // from a Bezier curve through the same points.
  QPointF tap;
  // Tries points along the run in steps of a twentieth of its length and keeps the first one where
  // the hit test finds nothing.
  for (double t = 0.05; t < 1; t += 0.05) {
    tap = r.geometry.polyline[1] + (r.geometry.polyline[2] - r.geometry.polyline[1]) * t + QPointF(20, 0);
    if (canvas.scene().hitTest(tap).kind == SceneHit::Kind::none) break;
  }
  // The loop can also end without a free point, leaving its last try in tap; the test then stops
  // here. The hit test gives nothing even though the line is near, so the selection below has to
  // come from the line's own geometry.
  ASSERT_EQ(canvas.scene().hitTest(tap).kind, SceneHit::Kind::none);
  later(400);
  click(canvas.viewTransform().map(tap).toPoint());
  // The value is the line's index in the document's connections, and this is the only one.
  EXPECT_EQ(canvas.selectedConnection(), 0);
}

TEST_F(CanvasUi, ZoomBarStepsResetsAndShowsThePercentage) {
  // Sets the scale to exactly 1 and keeps the pan, so that the label and the steps start from a
  // known value.
  canvas.setViewTransform({1, canvas.viewTransform().tx, canvas.viewTransform().ty});
  hz::scene::ZoomBar* bar = canvas.zoomBar();
  EXPECT_EQ(bar->label(), QStringLiteral("100%"));
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->partRect(hz::scene::ZoomBar::Part::plus).center().toPoint());
  EXPECT_DOUBLE_EQ(canvas.viewTransform().s, 1.2);
  // One pixel inside the slider's right end and 10 below its top, which stands for its highest
  // value, 2.0.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->partRect(hz::scene::ZoomBar::Part::slider).topRight().toPoint() + QPoint(-1, 10));
  EXPECT_DOUBLE_EQ(canvas.viewTransform().s, 2.0);
  // The scale may go beyond the slider's range: at 3.0 the label tells the true 300%, while the
  // slider stays at its end, 2.0.
  canvas.setZoomScale(3.0);
  EXPECT_EQ(bar->label(), QStringLiteral("300%"));
  EXPECT_DOUBLE_EQ(bar->sliderValue(), 2.0);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->partRect(hz::scene::ZoomBar::Part::label).center().toPoint());
  EXPECT_DOUBLE_EQ(canvas.viewTransform().s, 1.0);
}

TEST_F(CanvasUi, InkStrokesAreDrawnErasedAndWrittenToTheDocument) {
  // With the pen selected, a left drag draws instead of panning or selecting.
  canvas.ink().selectTool(DrawingTool::pen);
  QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(100, 600));
  for (int i = 1; i <= 5; ++i) QTest::mouseMove(&canvas, QPoint(100 + 10 * i, 600));
  QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(150, 600));
  ASSERT_EQ(canvas.ink().strokes().size(), 1u);
  // The whole drag is one stroke and one undo step, written to the document when the button is
  // released.
  EXPECT_EQ(commits, 1);
  ASSERT_EQ(doc.drawingStrokes.size(), 1u);
  EXPECT_EQ(doc.drawingStrokes[0]["tool"], "pen");
  // A right-button drag never inks; the card under the pen is not selected either.
  QTest::mousePress(&canvas, Qt::RightButton, {}, QPoint(100, 500));
  QTest::mouseRelease(&canvas, Qt::RightButton, {}, QPoint(100, 500));
  EXPECT_EQ(canvas.ink().strokes().size(), 1u);
  canvas.ink().selectTool(DrawingTool::eraser);
  // The stroke lies at y = 600 and the eraser is pressed 10 px below it, so it erases within a
  // reach, not only on the line. A press without a move is enough.
  QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(120, 610));
  QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(120, 610));
  EXPECT_TRUE(canvas.ink().strokes().empty());
  // Erasing is an undo step of its own, after the one for drawing.
  EXPECT_EQ(commits, 2);
  EXPECT_TRUE(doc.drawingStrokes.empty());
}

// The finished ink is kept as a layer between frames: it must follow the view and every
// change of the strokes, never show a stale picture.
TEST_F(CanvasUi, PaintedInkFollowsThePanAndLeavesWithTheErasedStroke) {
  canvas.ink().selectTool(DrawingTool::pen);
  QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(100, 600));
  for (int i = 1; i <= 10; ++i) QTest::mouseMove(&canvas, QPoint(100 + 10 * i, 600));
  QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(200, 600));
  ASSERT_EQ(canvas.ink().strokes().size(), 1u);
  // The bare page's colour, taken 60 px below the stroke. No card may lie there, or every later
  // comparison would be made with the wrong colour.
  const QColor page = canvas.grab().toImage().pixelColor(150, 660);
  // Grabs a new picture on each call, so every check paints the canvas again and would show a
  // layer that was left behind.
  auto inked = [&](QPoint p) { return canvas.grab().toImage().pixelColor(p) != page; };
  // The steps build on each other. The stroke starts at y = 600; the pan by 40 moves it to 640,
  // where it stays for the hover and where the eraser then hits it. Each step names a point that
  // must show ink and one that must not.
  const struct {
    const char* step;
    std::function<void()> act;
    QPoint ink, bare;
  } steps[] = {
      {"drawn", [] {}, QPoint(150, 600), QPoint(150, 640)},
      {"panned down", [&] { canvas.setViewTransform(canvas.viewTransform().translated(QPointF(0, 40))); },
       QPoint(150, 640), QPoint(150, 600)},
      {"hovered", [&] { QTest::mouseMove(&canvas, QPoint(400, 300)); }, QPoint(150, 640), QPoint(150, 600)},
      {"erased",
       [&] {
         canvas.ink().selectTool(DrawingTool::eraser);
         QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(150, 640));
       },
       QPoint(), QPoint(150, 640)},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.act();
    // A null point means that no ink is expected anywhere; after the eraser only the bare point is
    // checked.
    if (!s.ink.isNull()) {
      EXPECT_TRUE(inked(s.ink));
    }
    EXPECT_FALSE(inked(s.bare));
  }
  EXPECT_TRUE(canvas.ink().strokes().empty());
}

TEST(CanvasDocument, UnreadableStrokesAreDroppedAloneAndStoredViewsClamped) {
  MindMapDocument doc = smallMap();
  // The second stroke has text where a number belongs. It must be left out without taking the
  // first stroke or the map with it.
  doc.drawingStrokes = {base::Json::parse(R"({"points":[{"x":1,"y":2}]})"), base::Json::parse(R"({"points":[{"x":"bad"}]})")};
  MindMapCanvas canvas;
  canvas.resize(800, 600);
  canvas.setDocument(&doc);
  EXPECT_EQ(canvas.ink().strokes().size(), 1u);
  EXPECT_TRUE(canvas.nodeSceneRect(QStringLiteral("R")));  // the map itself opened
  // A stored scale of 0 is raised to the lower limit, 0.2.
  canvas.restoreView(0, 10, 10);
  EXPECT_DOUBLE_EQ(canvas.viewTransform().s, 0.2);
  // NaN compares false with both limits, so clamping alone would let it through; it has to fall
  // back to 1.
  canvas.restoreView(std::nan(""), 10, 10);
  EXPECT_DOUBLE_EQ(canvas.viewTransform().s, 1.0);
}

TEST(CanvasDocument, ALargeMapsCardsMeasuredAheadMatchCardsMeasuredOneByOne) {
  // Large enough to be measured on several cores before its first layout.
  MindMapDocument doc = samples::generatedMap(1500);
  int index = 0, withCards = 0;
  std::vector<RavelNode*> stack{&doc.rootNode};
  while (!stack.empty()) {
    RavelNode* n = stack.back();
    stack.pop_back();
    ++index;
    // Every third topic gets a card with bold markup and one with only spaces. The index counts
    // from 1, so that is 500 of the 1500 topics.
    if (index % 3 == 0) {
      n->qeltAnnotations.push_back(QeltAnnotation::create(QeltType::vok, QStringLiteral("**%1** 的要点 %2").arg(n->text).arg(index)));
      n->qeltAnnotations.push_back(QeltAnnotation::create(QeltType::tesk, QStringLiteral("  ")));
    }
    // Every 40th topic gets a table, in addition to the cards above where both rules meet, as at
    // index 120.
    if (index % 40 == 0) {
      QeltAnnotation table = QeltAnnotation::create(QeltType::tesk);
      table.tableData = QStringLiteral(R"({"columns":[{"title":"%1"},{"title":"b"}],"rows":[{"0":"第 %2 行，较长的一段文字","1":"c"}]})")
                            .arg(n->text)
                            .arg(index);
      if (index % 80 == 0) table.fontSize = 17;
      n->qeltAnnotations.push_back(std::move(table));
    }
    // Comes to 525: 500 topics by the first rule and 37 by the second, less the 12 that both rules
    // pick.
    if (!n->qeltAnnotations.empty()) ++withCards;
    for (RavelNode& c : n->children) stack.push_back(&c);
  }
  MindMapCanvas canvas;
  canvas.resize(900, 600);
  canvas.setDocument(&doc);
  // A measure and a plain text helper of the test's own, so nothing the canvas measured before is
  // reused in the comparison.
  QtTextMeasure fresh;
  AnnotationPlainText plain;
  int boxes = 0;
  for (const SceneCard& card : canvas.scene().cards()) {
    const AnnotationBoxGeometry* box = canvas.annotationBox(*card.node);
    if (!box) continue;
    ++boxes;
    const AnnotationBoxGeometry one = computeAnnotationBox(*card.node, fresh, plain);
    ASSERT_EQ(box->cards.size(), one.cards.size());
    EXPECT_EQ(box->size, one.size) << card.node->id.toStdString();
    for (size_t i = 0; i < one.cards.size(); ++i) EXPECT_EQ(box->cards[i].rect, one.cards[i].rect);
  }
  // Topics without a box were skipped in the loop, so this count makes sure that none with cards
  // was among them.
  EXPECT_EQ(boxes, withCards);
}

// Every placed card and drawn item of two scenes, field by field.
void expectSameScene(const MapScene& a, const MapScene& b) {
  // The sizes are asserted first because the loop indexes both scenes. A fatal failure in this
  // function ends only the function, and the calling test goes on.
  ASSERT_EQ(a.cards().size(), b.cards().size());
  for (size_t i = 0; i < a.cards().size(); ++i) {
    const SceneCard& x = a.cards()[i];
    const SceneCard& y = b.cards()[i];
    SCOPED_TRACE(y.node->id.toStdString());
    ASSERT_EQ(x.node->id, y.node->id);
    EXPECT_EQ(x.origin, y.origin);
    EXPECT_EQ(x.cardRect(), y.cardRect());
    EXPECT_EQ(x.tree, y.tree);
    EXPECT_EQ(x.summary, y.summary);
    EXPECT_EQ(x.branch, y.branch);
    EXPECT_EQ(a.cardIndex(x.node->id), b.cardIndex(y.node->id));
  }
  // Items are compared index by index, so their order has to agree too.
  ASSERT_EQ(a.items().size(), b.items().size());
  for (size_t i = 0; i < a.items().size(); ++i) {
    EXPECT_EQ(a.items()[i].card, b.items()[i].card);
    EXPECT_EQ(a.items()[i].decoration, b.items()[i].decoration);
    EXPECT_EQ(a.itemBounds(static_cast<int>(i)), b.itemBounds(static_cast<int>(i)));
  }
  ASSERT_EQ(a.relations().size(), b.relations().size());
  for (size_t i = 0; i < a.relations().size(); ++i)
    EXPECT_EQ(a.relations()[i].geometry.bounds, b.relations()[i].geometry.bounds);
  EXPECT_EQ(a.canvasSize(), b.canvasSize());
  EXPECT_EQ(a.cardsBounds(), b.cardsBounds());
}

// A large map laid out and placed ahead, on a worker, is shown by a canvas as a canvas that
// placed it itself shows it: every card, item, line and the view fitted on it; the canvas
// places again only what differs (nothing for the map as read), and every topic it shows is
// found by its id, its topic and a tap.
TEST(CanvasDocument, ALargeMapPlacedAheadIsTheMapPlacedOnTheCanvas) {
  hz::base::Executor lanes;
  struct Case {
    const char* name;
    // Moving a document hands over the storage of its child lists, so those topics keep their
    // addresses, while a copy puts every topic at a new one. The cases expect this to decide how
    // much of the work done ahead is used: no card is placed again for a move, every card for a
    // copy.
    std::function<MindMapDocument(MindMapDocument&)> shown;  // the document the canvas shows
    std::function<void(MindMapDocument&)> changeAfterReading;
    int maxPlaced;  // cards the canvas places itself (-1: every card, -2: some, not most)
    std::function<void(MindMapDocument&)> asRead = [](MindMapDocument&) {};
  };
  const Case cases[] = {
      {"moved to its page as read", [](MindMapDocument& d) { return std::move(d); }, [](MindMapDocument&) {}, 0},
      {"a topic typed into since", [](MindMapDocument& d) { return std::move(d); },
       [](MindMapDocument& d) { d.rootNode.children[3].children[2].text = QStringLiteral("改过的 topic，长了很多很多"); },
       -2},
      {"a copy of it", [](MindMapDocument& d) { return d; }, [](MindMapDocument&) {}, -1},
      // Cards only a canvas measures in full: a picture, a formula, annotation cards beside
      // a topic.
      {"with a picture, a formula and annotation cards", [](MindMapDocument& d) { return std::move(d); },
       [](MindMapDocument&) {}, -2,
       [](MindMapDocument& d) {
         d.rootNode.children[2].children[1].imageUrl = QStringLiteral("missing-picture.png");
         d.rootNode.children[5].children[3].equation = QStringLiteral("E = mc^2");
         d.rootNode.children[6].children[2].qeltAnnotations.push_back(
             QeltAnnotation::create(QeltType::vok, QStringLiteral("**要点** 在旁边的卡片上")));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument read = samples::generatedMap(3000, 40);
    read.floatingNodes.push_back(RavelNode(QStringLiteral("free"), QStringLiteral("浮动 topic")));
    read.floatingNodes.back().position = QPointF(21000, 23000);
    c.asRead(read);
    // The worker reads the document through a reference. takeResult() waits for it, so the
    // document is neither moved nor changed until the layout is finished.
    std::unique_ptr<LayoutAhead> ahead = lanes.io().run([&read, &lanes] {
      return std::make_unique<LayoutAhead>(read, std::make_unique<QtTextMeasure>(), &lanes.layout(), 2);
    }).takeResult();
    MindMapDocument doc = c.shown(read);
    c.changeAfterReading(doc);
    // Copied after the change, so both canvases show equal content, each from topics of its own.
    MindMapDocument same = doc;

    CanvasServices laidOver;
    laidOver.layout = &lanes.layout();
    MindMapCanvas adopted(laidOver), itself;
    for (MindMapCanvas* canvas : {&adopted, &itself}) canvas->resize(1000, 700);
    // Handed over before setDocument(), which is where the canvas lays out and can make use of it.
    adopted.adoptLayoutAhead(std::move(ahead));
    adopted.setDocument(&doc, doc.rootNode.id);
    itself.setDocument(&same, same.rootNode.id);

    const int cards = static_cast<int>(itself.scene().cards().size());
    // The 3000 generated topics and the free one make 3001 cards, all expanded.
    ASSERT_GT(cards, 3000);
    if (c.maxPlaced == -1) EXPECT_EQ(adopted.scene().lastPlaced(), cards);
    else if (c.maxPlaced == -2) {
      // Some cards must be placed again, but fewer than a quarter: with 3001 cards, fewer than
      // 750.
      EXPECT_GT(adopted.scene().lastPlaced(), 0);
      EXPECT_LT(adopted.scene().lastPlaced(), cards / 4);
    } else EXPECT_EQ(adopted.scene().lastPlaced(), c.maxPlaced);
    expectSameScene(adopted.scene(), itself.scene());
    EXPECT_EQ(adopted.viewTransform().s, itself.viewTransform().s);
    EXPECT_EQ(adopted.viewTransform().tx, itself.viewTransform().tx);
    EXPECT_EQ(adopted.viewTransform().ty, itself.viewTransform().ty);

    // Each shown topic of the canvas's own document is known by its place in memory (what
    // keys, find and the outline look topics up by) and hit where it is drawn.
    std::vector<const RavelNode*> stack{&doc.rootNode};
    for (const RavelNode& f : doc.floatingNodes) stack.push_back(&f);
    int found = 0;
    while (!stack.empty()) {
      const RavelNode* n = stack.back();
      stack.pop_back();
      const int i = adopted.scene().cardIndex(n);
      ASSERT_GE(i, 0) << n->id.toStdString();
      EXPECT_EQ(adopted.scene().cards()[static_cast<size_t>(i)].node, n);
      // Hit testing takes every 97th topic, beginning with the first, which is 31 of the 3001; the
      // lookup by address covers them all.
      if (found++ % 97 == 0) {
        const SceneHit hit = adopted.scene().hitTest(adopted.scene().cards()[static_cast<size_t>(i)].cardRect().center());
        EXPECT_EQ(hit.card, i) << n->id.toStdString();
      }
      for (const RavelNode& k : n->children) stack.push_back(&k);
    }
    // As many topics were walked as there are cards, so the scene has no card beyond those of the
    // document.
    EXPECT_EQ(found, cards);

    // Fitting the whole map and centring a deep topic land on the same views.
    adopted.fitWholeMap();
    itself.fitWholeMap();
    EXPECT_EQ(adopted.viewTransform().s, itself.viewTransform().s);
    EXPECT_EQ(adopted.viewTransform().tx, itself.viewTransform().tx);
    const QString deep = doc.rootNode.children[7].children[1].id;
    adopted.fitViewToCenter(deep);
    itself.fitViewToCenter(deep);
    EXPECT_EQ(adopted.viewTransform().tx, itself.viewTransform().tx);
    EXPECT_EQ(adopted.viewTransform().ty, itself.viewTransform().ty);
  }
}

// A toast the canvas shows in a host window takes the window's theme, as the map does.
TEST(CanvasHost, ToastFollowsTheHostsTheme) {
  QColor cards[2];
  for (bool dark : {false, true}) {
    MindMapDocument doc = smallMap();
    QWidget window;
    // The window owns the canvas and deletes it. The document is declared before the window, so it
    // outlives both.
    auto* canvas = new MindMapCanvas({}, &window);
    samples::applyHostTheme(window, *canvas, dark);
    window.resize(1000, 700);
    canvas->resize(1000, 700);
    canvas->setDocument(&doc);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    canvas->fitViewToCenter();  // fits the map and says so
    kit::ToastCard* toast = kit::ToastHost::of(canvas)->current();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->message(), QStringLiteral("已自适应视野居中"));
    // The fade runs in real time, so this test does wait: the fade's own length and 150 ms to
    // spare.
    QTest::qWait(kit::styleFor(toast).metrics.toast.fadeMs + 150);  // faded in
    const QImage shot = toast->grab().toImage();
    // The card's rectangle is given relative to the toast's parent, and the grabbed picture starts
    // at the toast's own corner, so the toast's position is taken off.
    const QRect card = toast->cardGeometry().translated(-toast->pos());
    // Inside the card, past the end of its short message.
    const QColor seen(shot.pixel(card.right() - 12, card.center().y()));
    const QColor expected = kit::buildKitStyle(QColor::fromRgba(samples::kHostThemeColor), dark).colors.card;
    EXPECT_NEAR(seen.red(), expected.red(), 8) << dark;
    EXPECT_NEAR(seen.green(), expected.green(), 8) << dark;
    EXPECT_NEAR(seen.blue(), expected.blue(), 8) << dark;
    cards[dark ? 1 : 0] = seen;
  }
  // Compares the two runs with each other, so a toast that kept one colour in both themes fails
  // here as well.
  EXPECT_LT(cards[1].lightnessF() + 0.3, cards[0].lightnessF());  // the dark card is plainly darker
}

// Key pixels of the hand-made map in both themes: the page, the root's fill, a plain
// topic's fill, and a connector in its branch colour.
TEST(CanvasScreenshot, FeatureMapInLightAndDark) {
  QTemporaryDir pictures;
  for (bool dark : {false, true}) {
    MindMapDocument doc = samples::featureMap(pictures.path());
    MindMapCanvas canvas;
    canvas.setTheme(dark, 0xFF4C758F);
    canvas.resize(1200, 900);
    canvas.setDocument(&doc);
    canvas.setViewTransform(hz::scene::viewport::centerOn({1, 0, 0}, canvas.nodeSceneRect(QStringLiteral("root"))->center(),
                                               QSizeF(1200, 900), 1, 1));
    const QImage shot = canvas.grab().toImage();
    const hz::scene::ViewTransform v = canvas.viewTransform();
    // Samples the screenshot at a scene point, so each point has to lie within the part of the map
    // that the view shows.
    auto pixel = [&](QPointF scene) { return QColor(shot.pixel(v.map(scene).toPoint())); };
    // Allows a difference of up to 9 in each channel, so small rounding in the painting does not
    // count.
    auto near = [](QColor a, QColor b) {
      return std::abs(a.red() - b.red()) < 10 && std::abs(a.green() - b.green()) < 10 && std::abs(a.blue() - b.blue()) < 10;
    };
    EXPECT_TRUE(near(QColor(shot.pixel(5, 5)), QColor::fromRgba(dark ? 0xFF1E1E24 : 0xFFF8FAFC))) << dark;
    const QRectF root = *canvas.nodeSceneRect(QStringLiteral("root"));
    // 6 units in from the left edge at half height, where the card shows its fill and not its
    // text.
    EXPECT_TRUE(near(pixel(root.topLeft() + QPointF(6, root.height() / 2)), QColor::fromRgba(0xFF4C758F))) << dark;
    const QRectF plain = *canvas.nodeSceneRect(QStringLiteral("capillary"));
    EXPECT_TRUE(near(pixel(plain.bottomRight() - QPointF(6, 4)), QColor::fromRgba(dark ? 0xFF2D2D30 : 0xFFFFFFFF))) << dark;
    // The same frame drawn again is the same picture.
    EXPECT_EQ(canvas.grab().toImage(), shot);
  }
}

}  // namespace
// A voice memo plays through the window's audio player, in the place of whatever it played;
// a memo that is not a file on this device plays nothing.
TEST(CanvasVoiceMemo, ATappedMemoPlaysThroughTheWindowsAudioPlayer) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("memo.m4a"));
  {
    // The inner block closes the file before any case uses it. Its content is no real audio, as
    // the scripted player only records the calls made to it.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("memo");
  }
  struct Case {
    const char* what;
    QString path;
    QStringList calls;
  };
  // Both a plain path and a file address must reach the player in this one form.
  const QString url = QUrl::fromLocalFile(file).toString();
  const Case cases[] = {
      {"a file of this device", file, {"stop", "load " + url, "play"}},
      {"the same file as a file address", url, {"stop", "load " + url, "play"}},
      {"a memo on a server", QStringLiteral("https://m.example/memo.m4a"), {}},
      {"a file that is gone", dir.filePath(QStringLiteral("gone.m4a")), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new player for each case starts with no calls. It is declared before the canvas that uses
    // it, so it outlives the canvas.
    test::ScriptedAudioPlayer player;
    MindMapDocument doc = smallMap();
    doc.rootNode.children[1].voiceMemoPath = c.path;
    CanvasServices services;
    services.audio = &player;
    MindMapCanvas canvas(services);
    canvas.resize(1000, 700);
    canvas.setDocument(&doc);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    const MapScene& scene = canvas.scene();
    const SceneCard& card = scene.cards()[static_cast<size_t>(scene.cardIndex(QStringLiteral("B")))];
    // The memo's button is there in every case, even when the memo cannot be played. An empty list
    // of calls therefore comes from the tap itself and not from a tap that met no button.
    ASSERT_FALSE(card.block->parts.voice.isNull());
    // The parts of a card are measured from its top left corner, so that corner is added before
    // the point is mapped to the screen.
    const QPointF voice = card.cardRect().topLeft() + card.block->parts.voice.center();
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.viewTransform().map(voice).toPoint());
    // The order counts: what played before is stopped, then the memo is loaded, then played. For a
    // server address or a missing file not even the stop is sent.
    EXPECT_EQ(player.calls, c.calls);
  }
}

}  // namespace hz::mindmap
