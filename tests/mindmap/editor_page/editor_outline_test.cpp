// The outline panel on the editor page, driven with the mouse offscreen: a 10,000-topic map
// listed without a widget per topic, the selection kept in step both ways, a row jumping to
// its topic, folding without undo steps, and the panel's header buttons.
#include "kit/kit_test_host.h"
#include "support/window_registry.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/page_modules/map_outline_module.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/outline/outline_model.h"
#include "mindmap/outline_ui/mind_map_outline_panel.h"
#include "engine/command_registry.h"
#include "support/test_env.h"
#include "support/widget_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::mindmap;
using hz::test::waitUntil;

namespace {

// A root with `branches` children of `leaves` children each: "b<i>" and "b<i>_<j>".
QString outlineSampleMap(int branches, int leaves) {
  MindMapDocument d;
  d.rootNode = RavelNode(QStringLiteral("r"), QStringLiteral("总论"));
  for (int i = 0; i < branches; ++i) {
    RavelNode b(QStringLiteral("b%1").arg(i), QStringLiteral("章节 %1").arg(i));
    for (int j = 0; j < leaves; ++j) b.children.emplace_back(QStringLiteral("b%1_%2").arg(i).arg(j), QStringLiteral("考点 %1.%2").arg(i).arg(j));
    d.rootNode.children.push_back(std::move(b));
  }
  d.floatingNodes.emplace_back(QStringLiteral("f"), QStringLiteral("自由主题"));
  d.title = QStringLiteral("大纲");
  return QString::fromUtf8(d.toJsonText());
}

class OutlinePage : public ::testing::Test {
 protected:
  kit::test::Host host{false, QSize(1280, 800)};
  std::unique_ptr<RavelMindMapEditor> page;

  void open(const QString& content, bool readOnly = false) {
    seams::MindMapEditorParams p;
    p.content = content;
    p.title = QStringLiteral("大纲");
    p.readOnly = readOnly;
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [](const QString&, kit::ToastKind) {};
    s.close = [](QWidget*) {};
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    if (!host.layout()) new QVBoxLayout(&host);
    host.layout()->addWidget(page.get());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(30);
  }
  void TearDown() override { page.reset(); }

  MindMapOutlinePanel* outline() { return page->outline().panel(); }
  OutlineModel& model() { return outline()->model(); }
  QListView* view() { return outline()->view(); }
  void showOutline() {
    ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("toggle_outline")));
    ASSERT_TRUE(waitUntil([&] { return outline()->isVisible(); }, 2000));
    QTest::qWait(20);
  }
  // The row of a topic lies inside the list's viewport.
  bool rowOnScreen(const QString& id) {
    const int r = model().rowOf(id);
    return r >= 0 && view()->viewport()->rect().intersects(view()->visualRect(model().index(r)));
  }
  // The topic's card lies inside the canvas.
  bool cardOnScreen(const QString& id) {
    const auto rect = page->canvas()->nodeSceneRect(id);
    return rect && page->canvas()->rect().contains(page->canvas()->viewTransform().mapRect(*rect).center().toPoint());
  }
  void clickRow(const QString& id, bool twice = false) {
    const int r = model().rowOf(id);
    ASSERT_GE(r, 0);
    view()->scrollTo(model().index(r));
    const QPoint at = view()->visualRect(model().index(r)).center();
    if (twice) QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, at);
    // Apart from the last click, so that two clicks are never taken for a double click.
    else QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, at, QApplication::doubleClickInterval() + 20);
    QTest::qWait(20);
  }
};

}  // namespace

TEST_F(OutlinePage, TenThousandTopicsListedLazilyAndKeptInStepWithTheCanvas) {
  open(outlineSampleMap(100, 98));  // 1 + 100 + 9800 + 1 free topic = 9902; and the rest below
  const int topics = 1 + 100 + 100 * 98 + 1;
  EXPECT_FALSE(outline()->isVisible());
  showOutline();
  EXPECT_EQ(model().rowCount(), topics);
  EXPECT_EQ(outline()->footer()->text(), QStringLiteral("共 %1 个考点主题").arg(topics));

  // One list view over the model: no widget per topic, and only the rows on screen painted.
  EXPECT_LT(outline()->findChildren<QWidget*>().size(), 40);
  outline()->resetPaintedRows();
  view()->viewport()->repaint();
  const int onScreen = view()->viewport()->height() / view()->visualRect(model().index(0)).height() + 2;
  EXPECT_GT(outline()->paintedRows(), 0);
  EXPECT_LE(outline()->paintedRows(), onScreen);

  // The canvas's selection is highlighted and scrolled to.
  struct Case {
    const char* id;
  };
  for (const Case& c : {Case{"b73_50"}, Case{"b2_1"}, Case{"f"}}) {
    SCOPED_TRACE(c.id);
    const QString id = QString::fromUtf8(c.id);
    page->canvas()->selectSingleNode(id);
    EXPECT_EQ(model().selectedId(), id);
    EXPECT_TRUE(rowOnScreen(id));
  }

  // A row jumps to its topic: selected alone and brought into the canvas's view.
  for (const Case& c : {Case{"b90_97"}, Case{"b5"}, Case{"r"}}) {
    SCOPED_TRACE(c.id);
    const QString id = QString::fromUtf8(c.id);
    page->canvas()->selection().set({QStringLiteral("b1"), QStringLiteral("b2")}, QStringLiteral("b2"));
    clickRow(id);
    EXPECT_EQ(page->selection().ids(), QStringList{id});
    EXPECT_EQ(model().selectedId(), id);
    EXPECT_TRUE(cardOnScreen(id));
  }
}

TEST_F(OutlinePage, FoldingIsAViewSettingWithoutUndoSteps) {
  open(outlineSampleMap(3, 2));  // r, b0..b2 each with two leaves, f: 11 topics
  showOutline();
  ASSERT_EQ(model().rowCount(), 11);
  const int steps = page->state().undoCount();
  struct Case {
    const char* name;
    std::function<void()> act;
    int rows;
    bool b1Expanded;
  };
  const Case cases[] = {
      {"triangle folds a branch",
       [&] { QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, outline()->triangleRect(model().rowOf(QStringLiteral("b1"))).center()); },
       9, false},
      {"triangle unfolds it again",
       [&] { QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, outline()->triangleRect(model().rowOf(QStringLiteral("b1"))).center()); },
       11, true},
      {"collapse all leaves the root and the free topic", [&] { outline()->collapseAllButton()->click(); }, 2, false},
      {"expand all", [&] { outline()->expandAllButton()->click(); }, 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    QTest::qWait(20);
    EXPECT_EQ(model().rowCount(), c.rows);
    EXPECT_EQ(page->document().findNode(QStringLiteral("b1"))->isExpanded, c.b1Expanded);
    EXPECT_EQ(outline()->footer()->text(), QStringLiteral("共 11 个考点主题"));
    EXPECT_EQ(page->state().undoCount(), steps);
  }
  // The canvas shows what the outline folded.
  outline()->collapseAllButton()->click();
  QTest::qWait(20);
  EXPECT_FALSE(page->canvas()->nodeSceneRect(QStringLiteral("b1")).has_value());
}

TEST_F(OutlinePage, RowsFollowEditsAndTheHeaderButtons) {
  open(outlineSampleMap(2, 1));
  showOutline();
  // A topic added on the canvas is listed, selected.
  page->canvas()->selectSingleNode(QStringLiteral("b0"));
  page->edits().addChild(QStringLiteral("b0"));
  page->finishEditing();
  QTest::qWait(20);
  EXPECT_EQ(model().rowCount(), 7);
  EXPECT_EQ(model().row(model().rowOf(page->selection().primaryId())).label, QStringLiteral("新节点"));
  // A double click starts typing the topic.
  clickRow(QStringLiteral("b1_0"), true);
  EXPECT_EQ(page->selection().editingId(), QStringLiteral("b1_0"));
  page->finishEditing();
  // Close hides it; the command shows it again.
  outline()->closeButton()->click();
  EXPECT_FALSE(outline()->isVisible());
  EXPECT_FALSE(page->commandsModule().scope().registry().isChecked(page->commandsModule().scope().id(), QStringLiteral("toggle_outline")));
  showOutline();
  EXPECT_TRUE(page->commandsModule().scope().registry().isChecked(page->commandsModule().scope().id(), QStringLiteral("toggle_outline")));
}

TEST_F(OutlinePage, ReadOnlyPageStillShowsTheOutline) {
  open(outlineSampleMap(2, 1), true);
  showOutline();
  EXPECT_EQ(model().rowCount(), 6);
  clickRow(QStringLiteral("b1_0"));
  EXPECT_EQ(page->selection().primaryId(), QStringLiteral("b1_0"));
  clickRow(QStringLiteral("b1_0"), true);
  EXPECT_TRUE(page->selection().editingId().isEmpty());
}
