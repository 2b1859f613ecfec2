// The drawing tab, the ink menus, the pencil's radial menu and the picture viewer.

#include "kit/ui/glass_dialog.h"
#include "mindmap/pictures/node_picture_source.h"
#include "ink/ui/drawing_toolbar.h"
#include "mindmap/canvas/image_viewer.h"
#include "ink/ui/ink_menus.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "ink/ui/pencil_radial_menu.h"
#include "support/test_env.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace hz::mindmap {
namespace {

using ink::DrawingToolbar;
using ink::EraserSize;
using ink::EraserType;
using ink::InkPopup;
using ink::InkToolButton;
using ink::PencilRadialMenu;

// Toolbar and canvas are shown together in a real window over a document that holds just a root
// topic. The tests below tap the toolbar and read the result back from canvas->ink(), while a
// commit hook counts the recorded steps. Later tests drive the eraser panel, the radial menu and
// the picture viewer on windows of their own.
class DrawingTab : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.rootNode = RavelNode(QStringLiteral("R"), QStringLiteral("Root"));
    auto* column = new QVBoxLayout(&window);
    canvas = new MindMapCanvas({}, &window);
    // The toolbar takes the canvas by reference, so the canvas has to exist first. The window is
    // the parent of both and deletes them.
    toolbar = new DrawingToolbar(*canvas, &window);
    column->addWidget(toolbar);
    column->addWidget(canvas, 1);
    CanvasHooks hooks;
    hooks.commit = [this] { ++commits; };
    canvas->setHooks(hooks);
    canvas->setDocument(&doc);
    window.resize(1200, 800);
    window.show();
    // A fatal failure in SetUp skips the test body, so no test clicks on a window that never
    // appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // A null point means the centre, so (0, 0) itself can't be tapped. For a 40 x 20 widget the
  // default lands on (19, 9).
  void tap(QWidget* w, QPoint at = {}) { QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at); }

  // Declared before the window so that it is destroyed after it: the canvas holds a pointer to
  // this document until the window deletes it.
  MindMapDocument doc;
  QWidget window;
  MindMapCanvas* canvas = nullptr;
  DrawingToolbar* toolbar = nullptr;
  int commits = 0;
};

TEST_F(DrawingTab, ToolButtonsPresetsAndWidthLabel) {
  // Buttons are looked up by their Chinese label, so a changed label makes the lookup fail.
  InkToolButton* pen = toolbar->button(QStringLiteral("笔"));
  ASSERT_TRUE(pen);
  EXPECT_TRUE(toolbar->button(QStringLiteral("文本模式"))->isSelected());
  tap(toolbar->button(QStringLiteral("标记")));
  EXPECT_EQ(canvas->ink().tool(), DrawingTool::marker);
  EXPECT_TRUE(toolbar->button(QStringLiteral("标记"))->isSelected());
  // Finding a button with this text is the check: the width button's label shows the current
  // width, so it changes with the tool, from 1 mm for the marker to 0.35 mm for the pen below.
  EXPECT_TRUE(toolbar->button(QStringLiteral("1 毫米")));
  // A preset in text mode picks the pen with that colour.
  tap(toolbar->button(QStringLiteral("文本模式")));
  tap(toolbar->presetDot(3));
  EXPECT_EQ(canvas->ink().tool(), DrawingTool::pen);
  EXPECT_EQ(canvas->ink().currentColor(), 0xFFDC2626u);
  EXPECT_TRUE(toolbar->button(QStringLiteral("0.35 毫米")));
  // Undo and clear are disabled without strokes.
  EXPECT_FALSE(toolbar->button(QStringLiteral("撤销笔迹"))->enabled());
  EXPECT_FALSE(toolbar->button(QStringLiteral("清空墨迹"))->enabled());
}

TEST_F(DrawingTab, WidthMenuOffersTheToolsTableAndKeepsItsChoice) {
  tap(toolbar->button(QStringLiteral("荧光笔")));
  // This lookup also proves that the highlighter starts at 2 mm.
  InkToolButton* width = toolbar->button(QStringLiteral("2 毫米"));
  ASSERT_TRUE(width);
  tap(width);
  InkPopup* menu = toolbar->openMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->width(), 190);
  // Direct children only, so that widgets nested inside a row aren't counted as rows.
  const QList<QWidget*> rows = menu->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(rows.size(), 5);
  tap(rows[3]);  // 4.0 mm
  EXPECT_DOUBLE_EQ(canvas->ink().currentWidthMm(), 4.0);
  // 68 px for 4 mm is 17 px per millimetre for this tool.
  EXPECT_DOUBLE_EQ(canvas->ink().strokeWidthPx(), 68);
  EXPECT_TRUE(toolbar->button(QStringLiteral("4 毫米")));
}

TEST_F(DrawingTab, UndoStrokeAndClearAllRecordOneStepEach) {
  tap(toolbar->button(QStringLiteral("笔")));
  for (int i = 0; i < 3; ++i) {
    // Each press, move and release makes one stroke: three level lines at y = 100, 140 and 180.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(100, 100 + 40 * i));
    QTest::mouseMove(canvas, QPoint(160, 100 + 40 * i));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(160, 100 + 40 * i));
  }
  ASSERT_EQ(canvas->ink().strokes().size(), 3u);
  // Restart the count after drawing, so that only the two toolbar actions below are measured.
  commits = 0;
  tap(toolbar->button(QStringLiteral("撤销笔迹")));
  EXPECT_EQ(canvas->ink().strokes().size(), 2u);
  EXPECT_EQ(commits, 1);
  tap(toolbar->button(QStringLiteral("清空墨迹")));
  kit::AppGlassDialogAction* confirm = nullptr;
  // Clearing asks first, and the dialog may take a moment to appear. The button is matched by text
  // or accessible name; failing that, the last of exactly two actions is taken.
  ASSERT_TRUE(hz::test::waitUntil([&] {
    for (auto* a : window.findChildren<kit::AppGlassDialogAction*>())
      if (a->text() == QStringLiteral("确认清空") || a->accessibleName() == QStringLiteral("确认清空")) confirm = a;
    if (!confirm) {
      const auto actions = window.findChildren<kit::AppGlassDialogAction*>();
      if (actions.size() == 2) confirm = actions.back();
    }
    return confirm != nullptr;
  }));
  // Also guards the fallback above: a cancel button picked by mistake would stop here.
  EXPECT_TRUE(confirm->isDestructiveAction());
  tap(confirm);
  EXPECT_TRUE(canvas->ink().strokes().empty());
  // One step for the undo and one for the clear, although the clear removed two strokes.
  EXPECT_EQ(commits, 2);
}

TEST_F(DrawingTab, EraserMenuSelectsTheEraser) {
  InkToolButton* eraser = toolbar->button(QStringLiteral("橡皮擦"));
  // The arrow part of the button opens the menu, so the tap has to land there and not on the
  // centre.
  tap(eraser, eraser->arrowZone().center());
  InkPopup* menu = toolbar->openMenu();
  ASSERT_TRUE(menu);
  std::optional<QVariant> closedWith;
  QObject::connect(menu, &InkPopup::closed, [&](const std::optional<QVariant>& v) { closedWith = v; });
  const QList<QWidget*> rows = menu->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(rows.size(), 3);  // eraser, divider, clear
  tap(rows[0]);
  EXPECT_EQ(canvas->ink().tool(), DrawingTool::eraser);
  // Empty if the menu never closed, and also if it closed without a choice.
  ASSERT_TRUE(closedWith);
  EXPECT_EQ(closedWith->toString(), QStringLiteral("eraser"));
}

TEST(EraserSettings, ChoosingASizeSwitchesToCuttingOutSizeFirst) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  QStringList calls;
  InkPopup* panel = showEraserSettingsDropdown(
      QPoint(5, 40), &window, EraserSize::small, EraserType::stroke,
      [&](EraserSize s) { calls << QStringLiteral("size %1").arg(eraserDotSize(s)); },
      [&](EraserType t) { calls << (t == EraserType::pixel ? QStringLiteral("pixel") : QStringLiteral("stroke")); }, false,
      QColor(0x4C, 0x75, 0x8F));
  QWidget* medium = nullptr;
  for (QWidget* w : panel->findChildren<QWidget*>())
    if (w->toolTip() == QStringLiteral("中号 (16px)")) medium = w;
  ASSERT_TRUE(medium);
  QTest::mouseClick(medium, Qt::LeftButton, {}, medium->rect().center());
  // Order matters here: the size is reported first, then the switch from whole strokes to pixels.
  EXPECT_EQ(calls, (QStringList{QStringLiteral("size 16"), QStringLiteral("pixel")}));
  // The anchor is at x = 5, so this checks that the panel keeps 16 px from the window's left edge.
  EXPECT_GE(panel->x(), window.geometry().left() + 16);
  panel->close();
}

TEST(RadialMenu, OpensAwayFromEdgesAndRoutesTheEraserItem) {
  // With y pointing down, a positive angle opens downwards. Near the top the menu opens down, near
  // the left edge up and right, near the right edge up and left, and elsewhere straight up.
  EXPECT_DOUBLE_EQ(PencilRadialMenu::baseAngle({500, 100}, 1400), M_PI / 2);
  EXPECT_DOUBLE_EQ(PencilRadialMenu::baseAngle({100, 600}, 1400), -M_PI / 4);
  EXPECT_DOUBLE_EQ(PencilRadialMenu::baseAngle({1300, 600}, 1400), -3 * M_PI / 4);
  EXPECT_DOUBLE_EQ(PencilRadialMenu::baseAngle({500, 600}, 1400), -M_PI / 2);
  QWidget host;
  host.resize(1000, 800);
  host.show();
  QStringList calls;
  bool closed = false;
  PencilRadialMenu::Actions actions;
  actions.onSelectEraser = [&] { calls << QStringLiteral("select eraser"); };
  actions.onToggleEraserType = [&] { calls << QStringLiteral("toggle"); };
  actions.onColorSelected = [&](QColor c) { calls << c.name(); };
  actions.onClose = [&] { closed = true; };
  auto* menu = new PencilRadialMenu(QPointF(500, 600), actions, true, true, Qt::black, false, &host);
  EXPECT_EQ(menu->toolLabel(2), QStringLiteral("整笔擦"));
  EXPECT_TRUE(menu->toolActive(2));
  EXPECT_FALSE(menu->toolActive(0));
  // The items travel outwards while the menu opens, so wait until this one is nearly in place; its
  // centre is read again for the click.
  ASSERT_TRUE(hz::test::waitUntil([&] { return QLineF(menu->toolCentre(2), QPointF(500, 600)).length() > 87; }, 2000));
  QTest::qWait(300);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->toolCentre(2).toPoint());
  // The eraser is already the active tool, so tapping it changes its type and doesn't select it
  // again.
  EXPECT_EQ(calls, QStringList{QStringLiteral("toggle")});
  EXPECT_TRUE(hz::test::waitUntil([&] { return closed; }, 2000));
}

TEST(PictureViewer, DoubleTapZoomsAboutThePointAndRotationSurvivesReset) {
  QTemporaryDir dir;
  NodePictureSource source(dir.path(), nullptr);
  PictureCache cache(source);
  // Declared after the cache, so the viewer, a child of this window, goes before the cache it
  // refers to.
  QWidget window;
  window.resize(1000, 800);
  window.show();
  auto* viewer = new ImageViewer(cache, QStringLiteral("/not/here.png"), &window);
  viewer->open();
  viewer->handleDoubleTap(QPointF(200, 100));
  ASSERT_TRUE(hz::test::waitUntil([&] { return std::abs(viewer->zoom().m11() - 2.5) < 1e-6; }, 2000));
  // The tapped point stays put: 2.5 * 200 - 300 = 200.
  EXPECT_NEAR(viewer->zoom().map(QPointF(200, 100)).x(), 200, 1e-6);
  viewer->handleDoubleTap(QPointF(10, 10));  // above 1.3: back to 1:1
  ASSERT_TRUE(hz::test::waitUntil([&] { return viewer->zoom().isIdentity(); }, 2000));
  for (int i = 0; i < 3; ++i) QTest::mouseClick(viewer, Qt::LeftButton, {}, viewer->rotateButton().center().toPoint());
  EXPECT_EQ(viewer->quarterTurns(), 3);
  QTest::mouseClick(viewer, Qt::LeftButton, {}, viewer->resetButton().center().toPoint());
  EXPECT_EQ(viewer->quarterTurns(), 3);
  viewer->rotate();
  // The fourth quarter turn wraps round to 0.
  EXPECT_EQ(viewer->quarterTurns(), 0);
  // Closing may delete the viewer, and this pointer then turns null where a raw one would dangle.
  // Either a deleted or a hidden viewer counts as closed.
  QPointer<ImageViewer> alive(viewer);
  QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(30, 700));  // an empty spot closes it
  EXPECT_TRUE(hz::test::waitUntil([&] { return !alive || !alive->isVisible(); }, 2000));
}

}  // namespace
}  // namespace hz::mindmap
