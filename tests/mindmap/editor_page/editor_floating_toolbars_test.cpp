// The floating toolbars over the canvas: the relationship line's toolbar and the
// multi-selection's, when each shows, what their controls show and what they do.
#include "kit/kit_test_host.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/editor_page/opened_page.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/page_modules/map_floating_toolbars.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "kit/ui/context_menu.h"
#include "kit/menu_driver.h"
#include "mindmap/widgets/mind_map_selection_toolbar.h"
#include "support/test_env.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::mindmap;
using hz::test::waitUntil;

namespace {

// r ─ a, b, c; a line l1 from a to b (stored defaults), a line l2 from b to c in red, dotted.
const QString kToolbarMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心"},{"id":"b","text":"右心"},{"id":"c","text":"血管"}]},)"
    R"("connections":[{"id":"l1","startNodeId":"a","endNodeId":"b"},)"
    R"({"id":"l2","startNodeId":"b","endNodeId":"c","lineStyle":"dotted","colorValue":4293870660}],"title":"心脏"})");

// The base class opens the page on kToolbarMap and supplies page, open() and toasts. The helpers
// ask the live page at each call, so they stay right when a case opens the page again. Tests
// should not hold a bar or a line across an open().
class ToolbarPage : public hz::mindmap::test::OpenedPage {
 public:
  ToolbarPage() : OpenedPage(kToolbarMap, QSize(1200, 760)) {}
  MindMapSelectionToolbar* lineBar() { return page->toolbars().lineToolbar(); }
  MindMapSelectionToolbar* multiBar() { return page->toolbars().multiSelectionToolbar(); }
  // Finds a line by its id and not by its position, since positions shift when a line is deleted.
  // The pointer goes into the document's own list: use it at once, before another step changes the
  // lines. Null means that no line has this id, which is how the deletion test checks.
  const RavelConnection* line(const char* id) {
    for (const RavelConnection& c : page->document().connections)
      if (c.id == QString::fromUtf8(id)) return &c;
    return nullptr;
  }
  // The depth of the undo stack. Tests compare it before and after an action, so the number it
  // starts from does not matter.
  int steps() { return page->state().undoCount(); }
  // Runs the event loop for 20 ms, so that updates queued by a selection or a click are done
  // before the checks read the bars.
  void settle() { QTest::qWait(20); }
  // Finds the control by its tooltip and clicks its centre. The ASSERT leaves only this helper:
  // after a missing control the calling test goes on, and its later checks fail too.
  void click(const QString& tooltip, MindMapSelectionToolbar* bar) {
    QWidget* w = bar->control(tooltip);
    ASSERT_TRUE(w) << tooltip.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
};

}  // namespace

// When each toolbar shows.
TEST_F(ToolbarPage, ShownForALineOrSeveralTopics) {
  // One state of the page and the bars expected for it. The line is an index into the map's
  // connections, with -1 for none, and the last of the selected topics is the current one.
  struct Case {
    const char* name;
    bool readOnly;
    int line;
    QStringList selected;
    bool editing;
    bool lineShown;
    bool multiShown;
  };
  const Case cases[] = {
      {"nothing special selected", false, -1, {"a"}, false, false, false},
      {"a line", false, 0, {"a"}, false, true, false},
      {"two topics", false, -1, {"a", "b"}, false, false, true},
      {"a line and two topics: both, the line's above", false, 1, {"a", "b"}, false, true, true},
      {"two topics while one is typed", false, -1, {"a", "b"}, true, false, false},
      {"read-only: neither", true, 0, {"a", "b"}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.readOnly);
    // The list must not be empty, because last() needs an element. The same topic is the one typed
    // in the editing row.
    page->canvas()->selection().set(c.selected, c.selected.last());
    if (c.editing) page->startEditing(c.selected.last());
    page->canvas()->setSelectedConnection(c.line);
    settle();
    EXPECT_EQ(lineBar()->isVisible(), c.lineShown);
    EXPECT_EQ(multiBar()->isVisible(), c.multiShown);
    // The order matters only when both bars show. A strict "less than" means that the two share no
    // row of pixels.
    if (c.lineShown && c.multiShown) {
      EXPECT_LT(lineBar()->geometry().bottom(), multiBar()->geometry().top());
    }
    for (MindMapSelectionToolbar* bar : {lineBar(), multiBar()}) {
      if (!bar->isVisible()) continue;
      // QRect::bottom() is the last row inside the rectangle, so + 9 leaves 8 free rows. A line
      // bar at y 16 that is 40 high has its bottom at 55, and the other bar then starts at 64. A
      // bar that shows alone starts at 16.
      EXPECT_EQ(bar->y(), c.lineShown && bar == multiBar() ? lineBar()->geometry().bottom() + 9 : 16);
      // Both centres are rounded to whole pixels, so they can differ by one when a width is odd.
      EXPECT_NEAR(bar->geometry().center().x(), page->canvas()->width() / 2, 1);
    }
  }
}

// The line toolbar shows the line's values and stores what is tapped, one step each.
TEST_F(ToolbarPage, LineToolbarShowsAndSetsTheLine) {
  // A tap with a colon in its text is one of the options, a tap without one is a colour dot. The
  // stored check must look only at what the tap changes, because it is expected to turn false
  // again after the undo.
  struct Case {
    const char* name;
    int line;
    QStringList selectedBefore;
    QString selectedDotBefore;
    QString tap;
    std::function<bool(const RavelConnection&)> stored;
    int addedSteps;
  };
  const Case cases[] = {
      {"a stored default line: its values and the theme-colour dot", 0,
       {"线型: 虚线", "箭头: 单向 ➔", "形态: 曲线"}, "主题色", "线型: 实线",
       [](const RavelConnection& c) { return c.lineStyle == QStringLiteral("solid"); }, 1},
      {"both arrows", 0, {"线型: 虚线", "箭头: 单向 ➔", "形态: 曲线"}, "主题色", "箭头: 双向 ⇄",
       [](const RavelConnection& c) { return c.arrowStyle == QStringLiteral("both"); }, 1},
      {"a straight line", 0, {"线型: 虚线", "箭头: 单向 ➔", "形态: 曲线"}, "主题色", "形态: 直线",
       [](const RavelConnection& c) { return c.curveType == QStringLiteral("straight"); }, 1},
      {"a colour", 0, {"线型: 虚线", "箭头: 单向 ➔", "形态: 曲线"}, "主题色", "罗兰紫",
       [](const RavelConnection& c) { return c.colorValue == 0xFF8B5CF6u; }, 1},
      {"the theme colour stores none", 1, {"线型: 点线", "箭头: 单向 ➔", "形态: 曲线"}, "朱红", "主题色",
       [](const RavelConnection& c) { return !c.colorValue.has_value(); }, 1},
      {"the value already set adds no step", 1, {"线型: 点线", "箭头: 单向 ➔", "形态: 曲线"}, "朱红", "线型: 点线",
       [](const RavelConnection& c) { return c.lineStyle == QStringLiteral("dotted"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    page->canvas()->setSelectedConnection(c.line);
    settle();
    EXPECT_EQ(lineBar()->selectedOptions(), c.selectedBefore);
    EXPECT_EQ(lineBar()->selectedDot(), c.selectedDotBefore);
    // Counted after the page is open and the line selected, so only the tap can add to it.
    const int before = steps();
    click(c.tap, lineBar());
    EXPECT_TRUE(c.stored(page->document().connections[static_cast<size_t>(c.line)]));
    EXPECT_EQ(steps(), before + c.addedSteps);
    // The bar shows the new value at once.
    if (c.tap.contains(QLatin1Char(':'))) EXPECT_TRUE(lineBar()->selectedOptions().contains(c.tap));
    else EXPECT_EQ(lineBar()->selectedDot(), c.tap);
    page->undo();
    // Undo must take the tapped value back. The row without a step is left out, because its value
    // was there before the tap and remains.
    if (c.addedSteps) {
      EXPECT_FALSE(c.stored(page->document().connections[static_cast<size_t>(c.line)]));
    }
  }
}

// Closing and deleting run on the same page, one after the other, against one step count: closing
// must add nothing, so that deleting ends at exactly one more.
TEST_F(ToolbarPage, LineToolbarDeletesAndCloses) {
  open();
  page->canvas()->setSelectedConnection(0);
  settle();
  const int before = steps();
  click(QStringLiteral("完成 / 取消选中"), lineBar());
  EXPECT_EQ(page->canvas()->selectedConnection(), -1);
  EXPECT_FALSE(lineBar()->isVisible());
  EXPECT_EQ(steps(), before);
  EXPECT_NE(line("l1"), nullptr);

  // Closing has set the selected line to -1, so it is selected again before the deletion.
  page->canvas()->setSelectedConnection(0);
  settle();
  click(QStringLiteral("删除此关系线 (Delete)"), lineBar());
  EXPECT_EQ(line("l1"), nullptr);
  EXPECT_NE(line("l2"), nullptr);
  // When l1 goes, l2 moves from index 1 to index 0. A selection left at 0 would now mean l2, a
  // line nobody chose.
  EXPECT_EQ(page->canvas()->selectedConnection(), -1);
  EXPECT_FALSE(lineBar()->isVisible());
  EXPECT_EQ(steps(), before + 1);
  EXPECT_TRUE(toasts.contains(QStringLiteral("已删除关系线")));
  page->undo();
  EXPECT_NE(line("l1"), nullptr);
}

// The multi-selection toolbar's controls on the selected topics.
TEST_F(ToolbarPage, MultiSelectionToolbarActsOnTheSelection) {
  // The done check is polled until it holds, so it may run many times and must only read the page.
  // It gets the fixture, because a captureless lambda cannot reach its members.
  struct Case {
    const char* name;
    QString tap;
    std::function<bool(ToolbarPage&)> done;
    int addedSteps;
  };
  const Case cases[] = {
      {"numbering", "按顺序添加 1、2、3、 编号",
       [](ToolbarPage& t) {
         // Only the start is compared, since the topic's own text follows the number. Both topics
         // are numbered in one step.
         return t.page->document().findNode(QStringLiteral("a"))->text.startsWith(QStringLiteral("1、")) &&
                t.page->document().findNode(QStringLiteral("b"))->text.startsWith(QStringLiteral("2、"));
       },
       1},
      {"a summary bracket", "为选中的主题添加大括号概要 (Shift+])",
       [](ToolbarPage& t) { return t.page->document().summaries.size() == 1; }, 1},
      // The button's command has no key; Escape runs another one (clearing the whole selection).
      {"leaving the selection keeps the current topic", "取消多选",
       [](ToolbarPage& t) { return t.page->selection().ids() == QStringList{"b"} && !t.multiBar()->isVisible(); }, 0},
      {"more styles open the overflow menu", "更多编号样式",
       [](ToolbarPage& t) {
         // openMenu() can still be null on an early poll; the check then counts as not done and is
         // asked again.
         hz::kit::ContextMenu* m = t.page->menus().openMenu();
         return m && hz::kit::test::menuLabels(m).contains(QStringLiteral("① ② ③"));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    page->canvas()->selection().set({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b"));
    settle();
    ASSERT_TRUE(multiBar()->isVisible());
    // The clearing control is there even though neither topic has a number yet.
    EXPECT_TRUE(multiBar()->control(QStringLiteral("清除已有编号前缀")));
    const int before = steps();
    click(c.tap, multiBar());
    // A menu may open later than the short wait inside click(), so the result gets up to two
    // seconds.
    EXPECT_TRUE(waitUntil([&] { return c.done(*this); }, 2000));
    EXPECT_EQ(steps(), before + c.addedSteps);
  }
  // Clearing takes the numbers off again.
  open();
  page->canvas()->selection().set({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b"));
  settle();
  click(QStringLiteral("按顺序添加 1. 2. 3. 编号"), multiBar());
  click(QStringLiteral("清除已有编号前缀"), multiBar());
  // The two taps cancel out: 左心 gets its number and loses it, and the text must match the map's
  // exactly, with no space left in front.
  EXPECT_EQ(page->document().findNode(QStringLiteral("a"))->text, QStringLiteral("左心"));
}
