// The canvas editor driven as a user would: keys, clicks on cards and ports, the docked
// library, the inspector's controls and leaving with unsaved edits.
#include "automation/canvas/automation_canvas_page.h"
#include "automation/canvas/automation_canvas_view.h"
#include "automation/canvas/canvas_painters.h"
#include "automation/canvas/canvas_sheets.h"
#include "automation/canvas/node_inspector_dialog.h"
#include "automation/canvas/workflow_run_result_dialog.h"
#include "automation/core/custom_block.h"
#include "automation/core/official_automations.h"
#include "base/await.h"
#include "kit/core/app_theme.h"
#include "kit/core/kit_style.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_dialog.h"
#include "engine/command_registry.h"
#include "engine/ui/navigator.h"
#include "extensions/core/extension_manager.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"
#include "support/widget_input.h"
#include "kit/ui/app_toast.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <QHash>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace hz::automation;
using namespace hz::automation::canvas;
using hz::extensions::ExtensionItem;
using hz::extensions::ExtensionManager;

namespace {

// Returns a copy, so a test may change its id, type and params without touching the catalogue. An
// unknown type records a failure but does not stop the test: the caller goes on with a default
// node.
WorkflowNode catalogue(const QString& type) {
  for (const WorkflowNode& b : OfficialAutomations::availableBuildingBlocks())
    if (b.type == type) return b;
  ADD_FAILURE() << type.toStdString();
  return {};
}

// Takes the part of the id after the common prefix: "daily_review" finds
// "official.automation.daily_review". It returns a reference and so has no empty value to give
// back; an unknown key throws, which ends the test.
const ExtensionItem& official(const QString& key) {
  for (const ExtensionItem& t : OfficialAutomations::all())
    if (t.id == QStringLiteral("official.automation.") + key) return t;
  throw std::runtime_error("no template");
}

// The open glass dialog or sheet of `w`'s window with that name (one closing does not count).
hz::kit::GlassRoute* openRoute(QWidget* w, const QString& name) {
  // Null means either that no route has the name or that the one with it is already closing. Tests
  // can therefore check right after a click that a dialog is gone, without waiting for its closing
  // to finish.
  for (hz::kit::GlassRoute* r : hz::kit::GlassRoute::routesOf(w))
    if (r->objectName() == name && !r->isClosing()) return r;
  return nullptr;
}

// Clicks a control of a glass route once the route shows it.
void clickShown(hz::kit::GlassRoute* route, const QString& name) {
  // A failed ASSERT in this helper leaves the helper and not the test that called it, so the
  // checks after the call still run and fail on their own terms.
  ASSERT_TRUE(route);
  QAbstractButton* b = nullptr;
  // The button is looked up again at each poll, because it may be created or shown after the route
  // itself. A click sent before it is visible would not be what a user can do.
  ASSERT_TRUE(hz::test::waitUntil([&] {
    b = route->findChild<QAbstractButton*>(name);
    return b && b->isVisible();
  })) << name.toStdString();
  QTest::mouseClick(b, Qt::LeftButton);
}

// Opens a canvas page on a fresh preference store, with counters and canned answers in place of
// the host's callbacks. The page gets raw pointers to the manager and the registry, so it is
// declared after them: members are destroyed in reverse order, and the page has to go first.
class CanvasPage : public hz::test::PrefsFixture {
 protected:
  std::unique_ptr<ExtensionManager> manager;
  hz::engine::CommandRegistry registry;
  std::unique_ptr<AutomationCanvasPage> page;
  // The base of the page's clock. Each reading adds one before it returns, so no two readings are
  // equal and time never stands still or runs back within a test.
  qint64 now = 1'700'000'000'000;
  int closed = 0;
  int runs = 0;
  QStringList asked;
  // What the question about unsaved edits answers. An empty value stands for a question dismissed
  // without a choice, which is a different case from LeaveChoice::Cancel although both keep the
  // page.
  std::optional<hz::editing::LeaveChoice> answer;

  // The base class goes first because it creates the preference store that the manager is built
  // on. One test calls this again in mid-test to start over with an empty store, so it must not
  // count on running once.
  void SetUp() override {
    PrefsFixture::SetUp();
    ExtensionManager::Services s;
    s.builtinAutomations = [] { return OfficialAutomations::all(); };
    s.nowMillis = [] { return qint64(7); };
    manager = std::make_unique<ExtensionManager>(hz::extensions::ExtensionStorageService(*prefs, QStringLiteral("u1")), s);
    manager->init();
  }

  // Replaces the page of an earlier call; the new page is built before the old one is destroyed,
  // so loops that want one page at a time reset it first. The default width of 1200 lies above the
  // docking limit of 640, so panels dock unless a test asks for a narrow page.
  void open(std::optional<ExtensionItem> item = std::nullopt, int width = 1200) {
    AutomationCanvasPage::Deps d;
    d.commands = &registry;
    d.manager = manager.get();
    d.item = std::move(item);
    d.clock = [this] { return ++now; };
    d.close = [this] { ++closed; };
    // Counts the run and finishes without awaiting anything, so a test can check the counter and
    // isRunning() straight after the key press. The result is empty, which the page takes as a run
    // without a record.
    d.run = [this](ExtensionItem, WorkflowRunOptions) -> hz::base::Task<WorkflowRunResult> {
      ++runs;
      co_return WorkflowRunResult{};
    };
    // Records the name it was asked about and answers at once with the fixture's value, so no
    // dialog opens. The value is read when the question comes, so a test may set it before or
    // after open().
    d.askLeave = [this](QWidget*, QString name) -> hz::base::Task<std::optional<hz::editing::LeaveChoice>> {
      asked << name;
      co_return answer;
    };
    page = std::make_unique<AutomationCanvasPage>(std::move(d));
    page->resize(width, 800);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }

  // Sends the key to the page itself, whichever child has the focus. The combination is split
  // because QTest takes the key and its modifiers apart.
  void key(QKeyCombination k) { QTest::keyClick(page.get(), k.key(), k.keyboardModifiers()); }
  // The result is in the view's own widget coordinates, as QTest's mouse functions want, not in
  // those of the screen. It is rounded to whole pixels, so a canvas point may be off by up to half
  // a pixel.
  QPoint screenOf(QPointF canvas) const { return page->view()->toScreen(canvas).toPoint(); }
  void clickCanvas(QPointF canvasPoint) { QTest::mouseClick(page->view(), Qt::LeftButton, {}, screenOf(canvasPoint)); }
  // Aims 60 right and 60 below the card's top left corner: on the card, but clear of the close
  // mark near (206, 18), a click on which would remove the block.
  void clickCard(const QString& id) {
    const WorkflowNode* n = page->graph().find(id);
    ASSERT_TRUE(n);
    clickCanvas(QPointF(n->x + 60, n->y + 60));
  }
  // The port's place comes from the same function the canvas code offers for it, so this keeps
  // working if the card's shape changes. The click goes through the view, and so has the page's
  // side effects too, such as docking the library.
  void clickPort(const QString& id) {
    const WorkflowNode* n = page->graph().find(id);
    ASSERT_TRUE(n);
    clickCanvas(outputPort(*n));
  }
  // One "from->to" string per link in the order the graph stores them. Tests rely on that order:
  // they compare whole lists and take the last entry as the newest link.
  QStringList links() const {
    QStringList out;
    for (const WorkflowConnection& c : page->graph().connections()) out << c.fromNodeId + "->" + c.toNodeId;
    return out;
  }
};

TEST_F(CanvasPage, KeysRunTheirCommandsAndEveryEditUndoes) {
  open();
  // A new automation starts as the first template.
  const ExtensionItem& first = OfficialAutomations::all().front();
  // The baseline of the whole test: the template's blocks are there, yet nothing can be undone, so
  // loading them for a new automation is not an edit. The last undo below has to come back to
  // exactly this.
  ASSERT_EQ(page->graph().nodes(), first.workflowDefinition->nodes);
  const std::size_t n0 = first.workflowDefinition->nodes.size();
  struct Step {
    QKeyCombination keys;
    std::size_t nodes;
    bool canUndo;
  };
  // Each row expects the result of all rows above it, so rows cannot be moved. The two pastes, one
  // undone and redone, and the delete leave three edits in the history. The delete also drops what
  // could be redone, so Ctrl+Y changes nothing. Three undos then lead through n0 + 2 and n0 + 1 to
  // n0, where canUndo turns false.
  const std::vector<Step> steps = {
      {Qt::CTRL | Qt::Key_A, n0, false},                // selects the first block
      {Qt::CTRL | Qt::Key_C, n0, false},                // copies it
      {Qt::CTRL | Qt::Key_V, n0 + 1, true},             // pastes a copy
      {Qt::CTRL | Qt::Key_V, n0 + 2, true},             // and another
      {Qt::CTRL | Qt::Key_Z, n0 + 1, true},             // undo
      {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, n0 + 2, true}, // redo
      {Qt::Key_Delete, n0 + 1, true},                   // deletes the selected paste
      {Qt::CTRL | Qt::Key_Y, n0 + 1, true},             // nothing left to redo
      {Qt::CTRL | Qt::Key_Z, n0 + 2, true},
      {Qt::CTRL | Qt::Key_Z, n0 + 1, true},
      {Qt::CTRL | Qt::Key_Z, n0, false},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    key(steps[i].keys);
    EXPECT_EQ(page->graph().nodes().size(), steps[i].nodes);
    EXPECT_EQ(page->graph().canUndo(), steps[i].canUndo);
  }
  // Compares the blocks themselves and not just their number, so an undo that put back a block
  // with another id, place or setting would fail here.
  EXPECT_EQ(page->graph().nodes(), first.workflowDefinition->nodes);
  EXPECT_EQ(page->statusText(), QStringLiteral("自动化工作台 · %1 个组块 · %2 条连线")
                                    .arg(n0)
                                    .arg(first.workflowDefinition->connections.size()));

  // Zoom steps from 1.0, clamped at 2.0; reset restores scale and offset.
  page->view()->setView(1.0, QPointF(10, 10));
  // Five equal steps from 1.0 to 1.75 make 0.15 a step. The sum of such steps is not exact in
  // floating point, hence the tolerance. Of the next four steps, the second would reach 2.05 and
  // is held at 2.0, which is exact again. Ten steps down are 1.5, which ends at 0.5.
  for (int i = 0; i < 5; ++i) key(Qt::CTRL | Qt::Key_Equal);
  EXPECT_NEAR(page->view()->scale(), 1.75, 1e-9);
  for (int i = 0; i < 4; ++i) key(Qt::CTRL | Qt::Key_Equal);
  EXPECT_DOUBLE_EQ(page->view()->scale(), 2.0);
  for (int i = 0; i < 10; ++i) key(Qt::CTRL | Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(page->view()->scale(), 0.5);
  // The view was put at offset (10, 10) before zooming, so finding (40, 60) here shows that the
  // reset sets the offset as well as the scale.
  key(Qt::CTRL | Qt::Key_0);
  EXPECT_DOUBLE_EQ(page->view()->scale(), 1.0);
  EXPECT_EQ(page->view()->offset(), QPointF(40, 60));
}

// The top bar's tooltips, the keys chip and the copy and paste messages name the keys as
// bound now: the user's own, none for a command left without one; they follow a change.
TEST_F(CanvasPage, HintsAndMessagesNameTheBoundKeys) {
  struct Case {
    const char* name;
    // From a command's id to the user's keys for it. An id that is missing keeps its default keys,
    // while an id with an empty list has no key at all; the third case depends on this difference.
    QHash<QString, QList<QKeySequence>> custom;
    QString undo, redo, chip, emptyPaste;
  };
  const Case cases[] = {
      {"the defaults", {}, QStringLiteral("撤销 (Ctrl+Z)"), QStringLiteral("重做 (Ctrl+Shift+Z / Ctrl+Y)"),
       QStringLiteral("⌨️ 快捷键 (Ctrl+/)"), QStringLiteral("剪贴板为空，请先按 Ctrl+C 复制组块")},
      {"the user's own",
       {{QStringLiteral("undo"), {QKeySequence(Qt::Key_F6)}},
        {QStringLiteral("redo"), {QKeySequence(Qt::Key_F7), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Y)}},
        {QStringLiteral("automation_shortcuts"), {QKeySequence(Qt::Key_F1)}},
        {QStringLiteral("copy"), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)}}},
       QStringLiteral("撤销 (F6)"), QStringLiteral("重做 (F7 / Ctrl+Alt+Y)"), QStringLiteral("⌨️ 快捷键 (F1)"),
       QStringLiteral("剪贴板为空，请先按 Ctrl+Alt+C 复制组块")},
      {"none",
       {{QStringLiteral("undo"), {}}, {QStringLiteral("redo"), {}}, {QStringLiteral("automation_shortcuts"), {}},
        {QStringLiteral("copy"), {}}},
       QStringLiteral("撤销"), QStringLiteral("重做"), QStringLiteral("⌨️ 快捷键"), QStringLiteral("剪贴板为空，请先复制组块")},
  };
  // Looks the widgets up on the current page at each call, so the same check serves a page just
  // opened and one whose keys changed while it was open.
  const auto shown = [this](const Case& c) {
    EXPECT_EQ(page->findChild<QToolButton*>("canvasUndo")->toolTip(), c.undo);
    EXPECT_EQ(page->findChild<QToolButton*>("canvasRedo")->toolTip(), c.redo);
    EXPECT_EQ(page->findChild<QAbstractButton*>("shortcutChip")->text(), c.chip);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The keys are set before the page is opened here, so this loop covers what the page reads
    // when it is built. The lines after the loop cover a change on an open page.
    registry.setCustomShortcuts(c.custom);
    open();
    shown(c);
    // Nothing is copied in this test, so the paste has just its message about the empty clipboard
    // to show, and that message names the keys of the copy command. It is run by id and not by
    // key, so it does not depend on what is bound to paste.
    ASSERT_TRUE(page->commands().run(QStringLiteral("paste")));
    hz::kit::ToastCard* toast = hz::kit::ToastHost::of(page.get())->current();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->message(), c.emptyPaste);
  }
  // While the page is open.
  registry.setCustomShortcuts(cases[1].custom);
  // The page is not opened again between these checks, so the texts can be right only if the page
  // listens to the registry.
  shown(cases[1]);
  registry.setCustomShortcuts({});
  shown(cases[0]);

  // The guide names the user's own keys and leaves out a row whose commands have none.
  registry.setCustomShortcuts({{QStringLiteral("undo"), {QKeySequence(Qt::Key_F6)}},
                               {QStringLiteral("zoom_in"), {}},
                               {QStringLiteral("zoom_out"), {}}});
  ASSERT_TRUE(page->commands().run(QStringLiteral("automation_shortcuts")));
  hz::kit::GlassRoute* guide = nullptr;
  ASSERT_TRUE(hz::test::waitUntil([&] { return (guide = openRoute(page.get(), "shortcutHelp")) != nullptr; }));
  QStringList keys, what;
  for (auto* l : guide->findChildren<QLabel*>("shortcutKeys")) keys << l->text();
  for (auto* l : guide->findChildren<QLabel*>("shortcutDescription")) what << l->text();
  // One row fewer than the eleven of the default guide. Zooming in and out share a row, which goes
  // because both commands are without a key here; undo still has F6, so its row stays.
  ASSERT_EQ(keys.size(), 10);
  EXPECT_EQ(keys.front(), "F6");
  EXPECT_FALSE(what.contains("放大 / 缩小画布视野"));
  // The guide and the commands speak Chinese: no English labels.
  static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
  // Three Latin letters in a row count as an English word. The rule is applied to the descriptions
  // and not to the keys, where "Ctrl" and "Delete" belong.
  for (const QString& w : what) EXPECT_FALSE(w.contains(english)) << w.toStdString();
  EXPECT_EQ(page->commands().label(QStringLiteral("automation_layout")), QStringLiteral("自动整理排版"));
  registry.setCustomShortcuts({});
}

TEST_F(CanvasPage, PortsCardsAndTheDockedLibraryBuildTheGraph) {
  // The ids are copied out now because adding and removing blocks changes the list they come from,
  // and later checks need them after such changes.
  open(official("daily_planner"));
  ASSERT_EQ(page->graph().nodes().size(), 3u);
  const QString trigger = page->graph().nodes().at(0).id;
  const QString pacing = page->graph().nodes().at(1).id;
  const QString todo = page->graph().nodes().at(2).id;
  const QStringList before = links();

  // The output port starts a link and docks the library; a pick adds the block linked.
  clickPort(todo);
  // One click on a port does two things: it makes the block the source of a pending link, and it
  // docks the library from which the other end can be picked.
  EXPECT_EQ(page->graph().linkSourceNodeId(), todo);
  EXPECT_TRUE(page->findChild<QWidget*>("pendingLinkBanner")->isVisible());
  ASSERT_EQ(page->sidePanel(), CanvasSidePanel::nodeLibrary);
  auto* library = qobject_cast<NodeLibrarySheet*>(page->dockedSheet());
  ASSERT_TRUE(library);
  // Entries are named "entry_" followed by the block's id, so a test can pick a block without
  // knowing its label or its place in the list.
  auto* notification = library->findChild<QAbstractButton*>("entry_output_notification");
  ASSERT_TRUE(notification);
  QTest::mouseClick(notification, Qt::LeftButton);
  ASSERT_EQ(page->graph().nodes().size(), 4u);
  // A copy and not a reference, since the second pick below adds to the list and the id is still
  // needed after the first.
  const WorkflowNode added = page->graph().nodes().back();
  EXPECT_EQ(added.type, "output_notification");
  {
    // Beside its source where there is room, else in the nearest free place the user sees:
    // inside the view, left of the docked library, on no other card.
    const QRectF card(page->view()->toScreen(QPointF(added.x, added.y)),
                      page->view()->toScreen(QPointF(added.x + AutomationGraph::kCardWidth, added.y + AutomationGraph::kCardHeight)));
    EXPECT_TRUE(QRectF(page->view()->rect()).contains(card));
    const QWidget* panel = page->findChild<QWidget*>("canvasSidePanel");
    // The panel and the card have different parents, so the panel's left edge is taken through
    // global coordinates into those of the view. In the view's terms the card has to end before
    // that edge.
    EXPECT_LT(card.right(), page->view()->mapFromGlobal(panel->mapToGlobal(QPoint())).x()) << "not under the library";
  }
  EXPECT_EQ(links(), before + QStringList{todo + "->" + added.id});
  EXPECT_EQ(page->sidePanel(), CanvasSidePanel::nodeLibrary) << "the docked library stays open";

  // A second pick without a source lands unlinked; the pending link from the port stays
  // until a card is tapped.
  QTest::mouseClick(library->findChild<QAbstractButton*>("entry_output_weekly_report"), Qt::LeftButton);
  ASSERT_EQ(page->graph().nodes().size(), 5u);
  const QString report = page->graph().nodes().back().id;
  // Still one link more than at the start: the second block came in without one. The tap on its
  // card then ties it to the port clicked at the beginning, and that completes the pending link.
  EXPECT_EQ(links().size(), before.size() + 1);
  clickCard(report);
  EXPECT_EQ(links().back(), todo + "->" + report);
  EXPECT_FALSE(page->graph().linkSourceNodeId());
  // A link back into its own chain is refused (the port also closes the docked library).
  clickPort(report);
  EXPECT_EQ(page->sidePanel(), CanvasSidePanel::none);
  clickCard(trigger);
  // The refused link would have run from the report back to the trigger, whose chain leads to the
  // report, and so closed a loop. The count stays at the two links added above. The pending source
  // is dropped all the same, so the next tap on a card does not link by surprise.
  EXPECT_EQ(links().size(), before.size() + 2);
  EXPECT_FALSE(page->graph().linkSourceNodeId());

  // Escape closes the panel, then clears the selection.
  QTest::mouseClick(page->findChild<QAbstractButton*>("canvasAddBlock"), Qt::LeftButton);
  ASSERT_EQ(page->sidePanel(), CanvasSidePanel::nodeLibrary);
  // The selection is made on the graph directly, so that the first Escape finds both an open panel
  // and a selected block. Each press may undo just one of them; a press that did both would fail
  // the check on the selected id.
  page->graph().select(pacing);
  key(Qt::Key_Escape);
  EXPECT_EQ(page->sidePanel(), CanvasSidePanel::none);
  EXPECT_EQ(page->graph().selectedNodeId(), pacing);
  key(Qt::Key_Escape);
  EXPECT_FALSE(page->graph().selectedNodeId());

  // Dragging a card at zoom 2 moves its block half the distance, as one undo step.
  page->view()->setView(2.0, QPointF(40, 60));
  // A copy of the block as it was, because the drag changes the one in the graph and both the drag
  // and its undo are measured against the old x.
  const WorkflowNode moved = *page->graph().find(trigger);
  const QPoint from = screenOf(QPointF(moved.x + 50, moved.y + 60));
  QTest::mousePress(page->view(), Qt::LeftButton, {}, from);
  // Two moves, so that the drag has a step in between. The pointer goes 100 pixels in all, which
  // at zoom 2 is 50 canvas units. A single undo then has to restore the first x; if each move were
  // its own step, the block would stop at x + 25.
  QTest::mouseMove(page->view(), from + QPoint(50, 0));
  QTest::mouseMove(page->view(), from + QPoint(100, 0));
  QTest::mouseRelease(page->view(), Qt::LeftButton, {}, from + QPoint(100, 0));
  EXPECT_DOUBLE_EQ(page->graph().find(trigger)->x, moved.x + 50);
  key(Qt::CTRL | Qt::Key_Z);
  EXPECT_DOUBLE_EQ(page->graph().find(trigger)->x, moved.x);

  // The close mark removes a block with its links.
  const WorkflowNode* t = page->graph().find(trigger);
  // The view is still at zoom 2; clickCanvas converts the mark's place on the card. The pointer to
  // the block is used for the last time here, as the click removes what it points to.
  clickCanvas(QPointF(t->x + 206, t->y + 18));
  EXPECT_FALSE(page->graph().find(trigger));
  for (const QString& l : links()) EXPECT_FALSE(l.contains(trigger));
}

// A link is drawn whatever its shape, the flat one between cards laid out at one height
// (what the automatic layout makes of a chain) included.
TEST_F(CanvasPage, LinksAreDrawnBetweenCardsAtOneHeight) {
  // A level link is the special case: its bounding box has no height, and QRectF::intersects() is
  // false for an empty rectangle, so painting code that skips links by that test would drop it.
  // The lower card gives an ordinary curve to compare with.
  struct Case {
    const char* name;
    double dy;  // the second card's height below the first's
  };
  for (const Case& c : {Case{"level", 0.0}, Case{"lower", 120.0}}) {
    SCOPED_TRACE(c.name);
    open(official("daily_review"));
    while (!page->graph().nodes().empty()) page->graph().removeNode(page->graph().nodes().front().id);
    // Added without a link source, so the two blocks start unlinked. Where the page puts them does
    // not matter, as the second one is moved to a known distance below.
    page->addBlock(catalogue("trigger_schedule"), std::nullopt);
    page->addBlock(catalogue("output_notification"), std::nullopt);
    const WorkflowNode a = page->graph().nodes().at(0);
    const WorkflowNode b0 = page->graph().nodes().at(1);
    // The shift is the wanted place less the present one, so the block's own x and y cancel out
    // and it lands at a.x + 420 and a.y + dy. The scale of 1.0 makes the shift count in canvas
    // units, whatever the view's zoom. endMove() then closes the move as a drag's release would.
    page->graph().moveBy(b0.id, a.x + 420 - b0.x, a.y + c.dy - b0.y, 1.0);
    page->graph().endMove();
    const WorkflowNode b = *page->graph().find(b0.id);
    ASSERT_EQ(b.y, a.y + c.dy);
    const QPointF port = outputPort(a);
    // The strip between the two cards, 12 pixels in from the port and from the second card's edge,
    // so that neither is in the picture and a difference can come from the link alone. For the
    // level case it is 13 pixels high: 6 above the line, 6 below, and the line's own row.
    const QRect between(screenOf(port) + QPoint(12, -6), screenOf(QPointF(b.x, port.y() + c.dy)) + QPoint(-12, 6));
    // Guards the comparison itself: with a strip of no width both pictures would be empty and the
    // failure would say nothing about the link.
    ASSERT_GT(between.width(), 40);
    page->view()->update();
    const QImage before = page->view()->grab().toImage().copy(between);
    // The link is made on the graph and not by clicks, since a click on the port would also dock
    // the library and change the view between the two pictures.
    page->graph().startLink(a.id);
    page->graph().tapNode(b.id);
    ASSERT_EQ(page->graph().connections().size(), 1u);
    page->view()->update();
    const QImage after = page->view()->grab().toImage().copy(between);
    EXPECT_NE(before, after) << "the link shows between the cards";
    page.reset();
  }
}

TEST_F(CanvasPage, PanelsDockFromSixHundredFortyAndOpenAsSheetsBelow) {
  struct Case {
    int width;
    bool docked;
  };
  // The widths stand on either side of the limit, one pixel apart, so a comparison that is off by
  // one shows up. The page is its own window here, so its width is the width that counts.
  for (const Case& c : {Case{639, false}, Case{640, true}}) {
    SCOPED_TRACE(c.width);
    open(official("daily_review"), c.width);
    EXPECT_EQ(page->findChild<QWidget*>("canvasHint")->isVisible(), c.docked);
    QTest::mouseClick(page->findChild<QAbstractButton*>("canvasAddBlock"), Qt::LeftButton);
    if (c.docked) {
      EXPECT_EQ(page->sidePanel(), CanvasSidePanel::nodeLibrary);
      auto* panel = page->findChild<QWidget*>("canvasSidePanel");
      EXPECT_EQ(panel->width(), AutomationCanvasPage::kPanelWidth);
      // The panel shows exactly the sheet asked for, filling it, from the moment it is asked
      // (no turn of the event loop between: the one replaced leaves at once).
      auto shownSheets = [&] {
        // A sheet that was replaced may live on as a hidden child until the event loop deletes it.
        // Counting visible ones tells what the user sees, and a second visible sheet would show up
        // as a second name.
        QStringList names;
        for (auto* s : panel->findChildren<CanvasSheet*>())
          if (s->isVisible()) names << s->objectName();
        return names;
      };
      EXPECT_EQ(shownSheets(), QStringList{"nodeLibrary"});
      QTest::qWait(0);
      // The templates button switches the panel; pressing it again closes it.
      QTest::mouseClick(page->findChild<QAbstractButton*>("canvasTemplates"), Qt::LeftButton);
      EXPECT_EQ(page->sidePanel(), CanvasSidePanel::officialTemplates);
      EXPECT_EQ(shownSheets(), QStringList{"officialTemplates"});
      EXPECT_EQ(panel->layout()->count(), 1) << "the library left the panel's column";
      // Lays the column out now and not at the next turn of the event loop, so that the height
      // checked on the next line is the final one.
      panel->layout()->activate();
      EXPECT_EQ(page->dockedSheet()->height(), panel->contentsRect().height()) << "the templates fill the panel";
      auto* sheet = page->dockedSheet();
      ASSERT_TRUE(sheet);
      QTest::mouseClick(sheet->findChild<QAbstractButton*>("template_official.automation.exam_sprint"), Qt::LeftButton);
      EXPECT_EQ(page->graph().document().workflowId, "official.automation.exam_sprint");
      EXPECT_EQ(page->sidePanel(), CanvasSidePanel::officialTemplates) << "the docked sheet stays open";
      QTest::mouseClick(page->findChild<QAbstractButton*>("canvasTemplates"), Qt::LeftButton);
      EXPECT_EQ(page->sidePanel(), CanvasSidePanel::none);
      // Loading a template is an undo step like any edit.
      key(Qt::CTRL | Qt::Key_Z);
      // The workflow's id comes back with its blocks, so the undo step covers the whole document
      // and a save after it would not go to the wrong template.
      EXPECT_EQ(page->graph().document().workflowId, "official.automation.daily_review");
    } else {
      // Narrow: the kit's glass bottom sheets, closed by a pick.
      EXPECT_EQ(page->sidePanel(), CanvasSidePanel::none);
      // The sheets must be routes inside the page's own window. A QDialog among the page's
      // children would mean that a separate window had been opened.
      EXPECT_EQ(page->findChild<QDialog*>(), nullptr) << "no plain Qt dialog";
      hz::kit::GlassRoute* library = openRoute(page.get(), "libraryDialog");
      ASSERT_TRUE(library);
      EXPECT_TRUE(library->findChild<NodeLibrarySheet*>());
      const std::size_t before = page->graph().nodes().size();
      clickShown(library, "entry_learning_case_thinker");
      EXPECT_EQ(page->graph().nodes().size(), before + 1);
      {
        // The new card is on screen in free space: inside the view, on no other card.
        const WorkflowNode& added = page->graph().nodes().back();
        auto onScreen = [&](const WorkflowNode& n) {
          return QRectF(page->view()->toScreen(QPointF(n.x, n.y)),
                        page->view()->toScreen(QPointF(n.x + AutomationGraph::kCardWidth, n.y + AutomationGraph::kCardHeight)));
        };
        EXPECT_TRUE(QRectF(page->view()->rect()).contains(onScreen(added))) << "inside the view";
        // Stops one short of the end, because the last block is the new one and would intersect
        // itself. Written as j + 1 < size, the test also holds for an empty list, where size - 1
        // would wrap round.
        for (size_t j = 0; j + 1 < page->graph().nodes().size(); ++j)
          EXPECT_FALSE(onScreen(added).intersects(onScreen(page->graph().nodes()[j]))) << page->graph().nodes()[j].id.toStdString();
      }
      EXPECT_EQ(openRoute(page.get(), "libraryDialog"), nullptr) << "a modal sheet closes on a pick";
      QTest::mouseClick(page->findChild<QAbstractButton*>("canvasTemplates"), Qt::LeftButton);
      EXPECT_EQ(page->sidePanel(), CanvasSidePanel::none);
      hz::kit::GlassRoute* templates = openRoute(page.get(), "templatesDialog");
      ASSERT_TRUE(templates);
      clickShown(templates, "template_official.automation.exam_sprint");
      EXPECT_EQ(page->graph().document().workflowId, "official.automation.exam_sprint");
      EXPECT_EQ(openRoute(page.get(), "templatesDialog"), nullptr);
      // Its close control closes it without a pick.
      QTest::mouseClick(page->findChild<QAbstractButton*>("canvasAddBlock"), Qt::LeftButton);
      // Fetched again, since the pointer from before belongs to the route that the pick has
      // closed.
      library = openRoute(page.get(), "libraryDialog");
      ASSERT_TRUE(library);
      auto* sheet = library->findChild<CanvasSheet*>();
      ASSERT_TRUE(sheet);
      // Sends the sheet's own signal in place of a click on its close control. What is checked is
      // that the route around the sheet listens to it and goes.
      Q_EMIT sheet->closeRequested();
      EXPECT_EQ(openRoute(page.get(), "libraryDialog"), nullptr);
      // Exactly the template's blocks: loading it replaced the earlier graph together with the
      // block picked before, and closing the library without a pick added nothing.
      EXPECT_EQ(page->graph().nodes().size(), official("exam_sprint").workflowDefinition->nodes.size());
    }
    page.reset();
  }
}

TEST_F(CanvasPage, RenamingAndEscapeOnAPendingLink) {
  open(official("daily_review"));
  // The rename is a glass dialog: a blank name or "取消" changes nothing; "确定" and Enter
  // take the trimmed text.
  enum class How { ok, cancel, enter };
  struct Rename {
    const char* typed;
    How how;
    QString want;
  };
  const QString original = official("daily_review").name;
  // The rows share one page, so each starts from the name the row before left. The blank and the
  // cancelled one leave the original, the third is stored without its outer spaces, and the last
  // replaces the third.
  const std::vector<Rename> renames = {
      {"   ", How::ok, original},
      {"不要这个名字", How::cancel, original},
      {"  考前冲刺  ", How::ok, QStringLiteral("考前冲刺")},
      {"晨间复盘", How::enter, QStringLiteral("晨间复盘")},
  };
  for (const Rename& c : renames) {
    SCOPED_TRACE(c.typed);
    const QString before = page->graph().document().workflowName;
    QTest::mouseClick(page->findChild<QAbstractButton*>("canvasName"), Qt::LeftButton);
    hz::kit::GlassRoute* dialog = openRoute(page.get(), "renameDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(page->findChild<QDialog*>(), nullptr) << "no plain Qt dialog";
    auto* field = dialog->findChild<QLineEdit*>("renameField");
    ASSERT_TRUE(field);
    // The field opens with the present name, so a user who confirms without typing keeps it.
    // setText() below then replaces the whole of it.
    EXPECT_EQ(field->text(), before);
    EXPECT_EQ(field->placeholderText(), "输入自动化名称...");
    field->setText(QString::fromUtf8(c.typed));
    switch (c.how) {
      case How::ok: clickShown(dialog, "renameOk"); break;
      case How::cancel: clickShown(dialog, "renameCancel"); break;
      // Goes to the field and not to the dialog, which is where the key lands when a user has just
      // typed the name.
      case How::enter: QTest::keyClick(field, Qt::Key_Return); break;
    }
    EXPECT_EQ(page->graph().document().workflowName, c.want);
    EXPECT_EQ(openRoute(page.get(), "renameDialog"), nullptr) << "the dialog closes in every case";
    EXPECT_EQ(page->findChild<QAbstractButton*>("canvasName")->text(), c.want + QStringLiteral(" ✎"));
  }
  // A new name counts as an unsaved change even though no block or link was touched.
  EXPECT_TRUE(page->graph().hasUnsavedChanges());
  // A port, then Escape: the link is cancelled before the panel closes.
  clickPort(page->graph().nodes().front().id);
  ASSERT_TRUE(page->graph().linkSourceNodeId());
  key(Qt::Key_Escape);
  EXPECT_FALSE(page->graph().linkSourceNodeId());
  EXPECT_EQ(page->sidePanel(), CanvasSidePanel::nodeLibrary);
  key(Qt::Key_Escape);
  EXPECT_EQ(page->sidePanel(), CanvasSidePanel::none);
  // A run with an empty canvas runs nothing.
  while (!page->graph().nodes().empty()) page->graph().removeNode(page->graph().nodes().front().id);
  // The loop above takes the first block out until none is left. The run command still exists on
  // an empty canvas, but must stop before it reaches the callback, which the counter would show.
  key(Qt::CTRL | Qt::Key_R);
  EXPECT_FALSE(page->isRunning());
  EXPECT_EQ(runs, 0);
  // With a block, the run goes to the engine; one that returns no record ends silently.
  page->addBlock(catalogue("learning_flashcard"), std::nullopt);
  key(Qt::CTRL | Qt::Key_R);
  EXPECT_EQ(runs, 1);
  // The fixture's run ends without awaiting anything, so the running state has already been
  // cleared when the key press returns. Were it left set, the page would look busy for good.
  EXPECT_FALSE(page->isRunning());
  EXPECT_EQ(page->findChild<QDialog*>("runResult"), nullptr);
}

TEST_F(CanvasPage, TheLibraryListsTheUsersCustomBlocksFirstInTheStoredOrder) {
  CustomBlockService store(*prefs);
  WorkflowNode mine = catalogue("learning_quiz_generate").copyWith(
      {.id = QStringLiteral("custom_learning_1"), .name = QStringLiteral("心衰易错点"), .params = Json{{"isCustom", true}}});
  // The custom block gets the same string as id and type, as the catalogue blocks used here have.
  // It keeps the category of the block it was copied from.
  mine.type = QStringLiteral("custom_learning_1");
  ASSERT_TRUE(store.saveCustomBlock(mine));
  // Names two catalogue blocks and leaves the custom one out, so the list below shows both rules
  // at once: the stored ids come first in their order, then the custom block, then the rest of the
  // catalogue.
  store.saveLibraryOrder({"learning_quiz_generate", "trigger_schedule"});
  std::vector<std::optional<WorkflowNodeCategory>> created;
  QStringList edited;
  // One callback serves two requests. With a block it asks to edit that block; without one it asks
  // for a new block in the category given, which may be empty. The lists keep the two apart.
  NodeLibrarySheet sheet(&store, [&](std::optional<WorkflowNode> block, std::optional<WorkflowNodeCategory> c) {
    if (block) edited << block->id;
    else created.push_back(c);
  });
  sheet.show();
  // Reads the order on show from the order of the child widgets. The prefix with its underscore
  // leaves out the buttons inside an entry, such as "entryEdit", and mid(6) cuts the prefix off.
  auto shownIds = [&] {
    QStringList ids;
    for (auto* e : sheet.findChildren<QAbstractButton*>())
      if (e->objectName().startsWith("entry_")) ids << e->objectName().mid(6);
    return ids;
  };
  QStringList ids = shownIds();
  ASSERT_GE(ids.size(), 3);
  EXPECT_EQ(ids.mid(0, 3), (QStringList{"learning_quiz_generate", "trigger_schedule", "custom_learning_1"}));
  {
    // The custom block's ✎ and 🗑 stand clear of its texts.
    sheet.resize(380, 1600);
    QCoreApplication::processEvents();
    auto* entry = sheet.findChild<SheetEntry*>("entry_custom_learning_1");
    ASSERT_TRUE(entry);
    for (const char* name : {"entryEdit", "entryDelete"}) {
      auto* button = entry->findChild<QToolButton*>(QLatin1String(name));
      ASSERT_TRUE(button) << name;
      EXPECT_GE(button->geometry().left(), entry->textRight()) << name << " covers the text";
    }
  }
  // The twenty blocks of the catalogue and the one custom block.
  EXPECT_EQ(ids.size(), 21);
  EXPECT_TRUE(sheet.findChild<QWidget*>("libraryResetOrder")->isVisible());
  // A block saved elsewhere shows at once; custom-only lists just the user's.
  WorkflowNode second = mine.copyWith({.id = QStringLiteral("custom_output_2"), .name = QStringLiteral("周报")});
  second.type = QStringLiteral("custom_output_2");
  ASSERT_TRUE(store.saveCustomBlock(second));
  // Nothing tells the sheet to refresh here; it shows the new block because it follows the store.
  // One more entry makes 22.
  EXPECT_EQ(shownIds().size(), 22);
  sheet.setFilter({std::nullopt, true, {}});
  EXPECT_EQ(sheet.shownCount(), 2);
  // Reset returns the default order: custom blocks first, then the catalogue.
  sheet.setFilter({});
  sheet.resetOrder();
  // The stored order is removed and not replaced by a written-out default, so blocks added later
  // still take their default places. With nothing left to reset, the button hides.
  EXPECT_TRUE(store.loadLibraryOrder().isEmpty());
  EXPECT_FALSE(sheet.findChild<QWidget*>("libraryResetOrder")->isVisible());
  EXPECT_EQ(shownIds().front(), "custom_learning_1");
  // Dragging an entry's handle while a category is shown stores only the shown ids.
  sheet.resize(400, 2000);
  sheet.setFilter({WorkflowNodeCategory::output, false, {}});
  QCoreApplication::processEvents();
  QStringList outputs = shownIds();
  ASSERT_GE(outputs.size(), 3);
  auto* firstEntry = sheet.findChild<QAbstractButton*>("entry_" + outputs.at(0));
  auto* thirdEntry = sheet.findChild<QAbstractButton*>("entry_" + outputs.at(2));
  ASSERT_TRUE(firstEntry && thirdEntry);
  // Ten pixels in from the right edge, where the entry has its handle; a press elsewhere on the
  // entry would pick the block.
  const QPoint handle(firstEntry->width() - 10, firstEntry->height() / 2);
  QTest::mousePress(firstEntry, Qt::LeftButton, {}, handle);
  // Qt sends the release to the widget that took the press, wherever the pointer is. The drop
  // point on the third entry therefore has to be given in the first entry's coordinates, by way of
  // global ones.
  const QPoint dropOnThird = firstEntry->mapFromGlobal(thirdEntry->mapToGlobal(QPoint(20, thirdEntry->height() / 2)));
  QTest::mouseRelease(firstEntry, Qt::LeftButton, {}, dropOnThird);
  QStringList want = outputs;
  // Moves the first id behind the third: a, b, c, d becomes b, c, a, d. Dropping on the third
  // entry thus takes its place and does not stop in front of it.
  want.move(0, 2);
  EXPECT_EQ(store.loadLibraryOrder(), want);
  EXPECT_EQ(shownIds(), want);
  sheet.setFilter({});
  EXPECT_EQ(shownIds().mid(0, want.size()), want) << "the ordered blocks come first, the rest in default order";
  // "新建组块" opens the editor for the category filtered on.
  sheet.setFilter({WorkflowNodeCategory::logic, false, {}});
  QTest::mouseClick(sheet.findChild<QAbstractButton*>("libraryNewBlock"), Qt::LeftButton);
  EXPECT_EQ(created, (std::vector<std::optional<WorkflowNodeCategory>>{WorkflowNodeCategory::logic}));
  // A custom entry opens the editor on its block, and is deleted after the question.
  sheet.setFilter({std::nullopt, true, {}});
  auto* mineEntry = sheet.findChild<QAbstractButton*>("entry_custom_learning_1");
  ASSERT_TRUE(mineEntry);
  QTest::mouseClick(mineEntry->findChild<QAbstractButton*>("entryEdit"), Qt::LeftButton);
  EXPECT_EQ(edited, QStringList{"custom_learning_1"});
  // The question is the kit's glass dialog: "取消" keeps the block, "删除" removes it.
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    QTest::mouseClick(mineEntry->findChild<QAbstractButton*>("entryDelete"), Qt::LeftButton);
    hz::kit::GlassRoute* question = openRoute(&sheet, "deleteCustomBlock");
    ASSERT_TRUE(question);
    EXPECT_EQ(sheet.findChild<QDialog*>(), nullptr) << "no plain Qt dialog";
    EXPECT_EQ(store.blocks().size(), 2u) << "nothing goes before the answer";
    clickShown(question, confirm ? "confirmDelete" : "cancelDelete");
    EXPECT_EQ(openRoute(&sheet, "deleteCustomBlock"), nullptr);
    EXPECT_EQ(store.blocks().size(), confirm ? 1u : 2u);
  }
  EXPECT_EQ(sheet.shownCount(), 1);
}

// The shortcut guide is a glass dialog with its eleven rows, closed by "我知道了", reached by
// the status-bar chip and by its key.
TEST_F(CanvasPage, TheShortcutGuideIsAGlassDialogWithElevenRows) {
  open(official("daily_review"));
  struct Road {
    const char* name;
    std::function<void()> open;
  };
  const std::vector<Road> roads = {
      {"chip", [this] { QTest::mouseClick(page->findChild<QAbstractButton*>("shortcutChip"), Qt::LeftButton); }},
      {"key", [this] { key(Qt::CTRL | Qt::Key_Slash); }},
  };
  for (const Road& r : roads) {
    SCOPED_TRACE(r.name);
    // Each way opens the guide on the same page, and each round ends by closing it, so the second
    // cannot pass by finding the first one's guide.
    r.open();
    hz::kit::GlassRoute* guide = openRoute(page.get(), "shortcutHelp");
    ASSERT_TRUE(guide);
    EXPECT_EQ(page->findChild<QDialog*>(), nullptr) << "no plain Qt dialog";
    QStringList keys, what;
    for (auto* l : guide->findChildren<QLabel*>("shortcutKeys")) keys << l->text();
    for (auto* l : guide->findChildren<QLabel*>("shortcutDescription")) what << l->text();
    // The two lists are matched by position, a key with its description, so their lengths have to
    // agree. With the default bindings no row is left out.
    ASSERT_EQ(keys.size(), 11);
    ASSERT_EQ(what.size(), 11);
    // The keys as a Linux desktop writes them, from the commands' bindings.
    EXPECT_EQ(keys, (QStringList{"Ctrl+Z", "Ctrl+Shift+Z / Ctrl+Y", "Ctrl+C", "Ctrl+V", "Delete / Backspace", "Ctrl+S",
                                 "Ctrl+L", "Ctrl+R", "Ctrl+0", "Ctrl+= / Ctrl+-", "Esc"}));
    EXPECT_EQ(what.front(), "撤销上一步操作");
    EXPECT_EQ(keys.back(), "Esc");
    EXPECT_EQ(what.back(), "取消连线 / 关闭侧栏 / 取消选中");
    auto* title = qobject_cast<hz::kit::AppGlassAlertDialog*>(guide->findChild<hz::kit::AppGlassAlertDialog*>());
    ASSERT_TRUE(title);
    bool titled = false;
    // The title widget may hold more labels than the text, so one match among them is enough.
    for (auto* l : title->titleWidget()->findChildren<QLabel*>()) titled |= l->text() == "自动化画布快捷键速查指南";
    EXPECT_TRUE(titled);
    // "我知道了" is the canvas's green with a label that reads on it, in either theme.
    auto* ok = guide->findChild<QAbstractButton*>("shortcutOk");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), "我知道了");
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(dark ? "dark" : "light");
      hz::kit::setThemeIsDark(ok, dark);
      // At least 160 wide, so that the pixel at a tenth of the width, 16 in from the edge, lies on
      // the plain fill left of the centred label and well inside the rounded corner.
      ok->resize(std::max(ok->width(), 160), ok->sizeHint().height());
      const QImage shot = ok->grab().toImage();
      EXPECT_EQ(shot.pixelColor(shot.width() / 10, shot.height() / 2).rgb(), QColor(0x10, 0xB9, 0x81).rgb());
      // Runs along the middle row and keeps the strongest contrast with the fill. Edge pixels of
      // the letters are blended and score lower, so the maximum stands for the full ink of the
      // label. It starts at 1, the ratio of a colour with itself.
      double best = 1;
      for (int x = 0; x < shot.width(); ++x)
        best = std::max(best, hz::kit::contrastRatio(shot.pixelColor(x, shot.height() / 2), QColor(0x10, 0xB9, 0x81)));
      EXPECT_GE(best, 4.5);
    }
    clickShown(guide, "shortcutOk");
    EXPECT_EQ(openRoute(page.get(), "shortcutHelp"), nullptr);
  }
}

TEST_F(CanvasPage, LeavingWithUnsavedEditsAsks) {
  using hz::editing::LeaveChoice;
  struct Case {
    const char* name;
    bool edit;
    std::optional<LeaveChoice> answer;
    bool asks, closes, saved;
  };
  // Saving comes last for a reason: the rows share one manager, and a stored copy would then open
  // in place of the template and be found by the check for a copy in any row after it.
  const std::vector<Case> cases = {
      {"no edit leaves at once", false, std::nullopt, false, true, false},
      {"cancel stays", true, LeaveChoice::Cancel, true, false, false},
      {"a dismissed question stays", true, std::nullopt, true, false, false},
      {"discard leaves unsaved", true, LeaveChoice::Discard, true, true, false},
      {"save stores then leaves", true, LeaveChoice::Save, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    closed = 0;
    asked.clear();
    answer = c.answer;
    open(official("daily_review"));
    if (c.edit) page->addBlock(catalogue("output_notification"), std::nullopt);
    auto* back = page->findChild<QAbstractButton*>("canvasBack");
    ASSERT_TRUE(back);
    QTest::mouseClick(back, Qt::LeftButton);
    // Counts the questions as well as the outcome, since asking about a page without edits would
    // be as wrong as leaving an edited one in silence.
    EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
    EXPECT_EQ(closed, c.closes ? 1 : 0);
    const ExtensionItem* copy = manager->userCopyOf(official("daily_review").id);
    EXPECT_EQ(copy != nullptr, c.saved);
    // The copy must hold the edited graph with its added block and not just exist.
    if (copy) EXPECT_EQ(copy->workflowDefinition->nodes, page->graph().nodes());
    page.reset();
  }
}

// Every road away from the page asks the same question, not only the back arrow: a pop of
// its navigator (the tab's back, another command, a tab returned to its first page) and the
// window closing. The page stays until the answer lets it go.
TEST_F(CanvasPage, EveryRoadAwayAsksAboutUnsavedEdits) {
  using hz::editing::LeaveChoice;
  enum class Road { backArrow, navigatorPop, windowClose };
  struct RoadCase {
    const char* name;
    Road road;
  };
  struct Answer {
    const char* name;
    bool edit;
    std::optional<LeaveChoice> answer;
    bool goes, saved;
  };
  const std::vector<RoadCase> roads = {
      {"back arrow", Road::backArrow}, {"navigator pop", Road::navigatorPop}, {"window close", Road::windowClose}};
  const std::vector<Answer> answers = {
      {"no edit", false, std::nullopt, true, false},
      {"cancel", true, LeaveChoice::Cancel, false, false},
      {"discard", true, LeaveChoice::Discard, true, false},
      {"save", true, LeaveChoice::Save, true, true},
  };
  // Every way out is tried with every answer, twelve cases in all. The outcome depends on the
  // answer alone, so one set of expectations serves all three ways.
  for (const RoadCase& r : roads) {
    for (const Answer& a : answers) {
      SCOPED_TRACE(std::string(r.name) + " / " + a.name);
      // A fresh store each case: a saved copy would open in place of the template.
      manager.reset();
      prefs.reset();
      // The manager and the store are released first, so nothing has the file open. SQLite may
      // keep recent writes in the -wal file beside the database, so both side files go with it;
      // otherwise a copy saved in one case could turn up in the next.
      for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(dir.filePath(QStringLiteral("p.sqlite") + suffix));
      SetUp();
      // Declared before the host because the page's question writes to it: the host, and the page
      // with it, is destroyed first.
      QStringList questions;
      auto host = std::make_unique<QWidget>();
      host->resize(1200, 800);
      auto* layout = new QVBoxLayout(host.get());
      layout->setContentsMargins(0, 0, 0, 0);
      auto* nav = new hz::engine::ui::Navigator(host.get());
      layout->addWidget(nav);
      // A page to return to. A depth of 1 then means that the canvas has left and this one is on
      // top.
      nav->push(new QLabel(QStringLiteral("root")));
      // No close callback is given, unlike in open(), so the back arrow has to leave by way of the
      // navigator that holds the page.
      AutomationCanvasPage::Deps d;
      d.commands = &registry;
      d.manager = manager.get();
      d.item = official("daily_review");
      d.clock = [this] { return ++now; };
      const std::optional<LeaveChoice> answer = a.answer;
      d.askLeave = [&questions, answer](QWidget*, QString name) -> hz::base::Task<std::optional<LeaveChoice>> {
        questions << name;
        co_return answer;
      };
      // A guarded pointer, as the page may be deleted during the test: it turns null then, which
      // is how the test tells that the page has really gone.
      QPointer<AutomationCanvasPage> canvas = new AutomationCanvasPage(std::move(d));
      nav->push(canvas);
      host->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
      if (a.edit) canvas->addBlock(catalogue("output_notification"), std::nullopt);

      switch (r.road) {
        case Road::backArrow:
          QTest::mouseClick(canvas->findChild<QAbstractButton*>("canvasBack"), Qt::LeftButton);
          break;
        case Road::navigatorPop: {
          // With an edit the pop is refused even where the answer is to discard or save: the page
          // stays for the moment, asks, and leaves by itself once it has the answer. The return
          // value therefore depends on the edit and not on the answer.
          const bool popped = nav->pop();
          EXPECT_EQ(popped, !a.edit) << "an edited page keeps itself while it asks";
          break;
        }
        case Road::windowClose: {
          // The same rule for the window: its close is turned down while the question is open, and
          // an answer that lets the page go closes the window afterwards.
          const bool closed = host->close();
          EXPECT_EQ(closed, !a.edit) << "an edited page keeps the window while it asks";
          break;
        }
      }
      // After a close the host still exists, held by this test, so being hidden is the sign. After
      // a pop the page must be both off the stack and deleted.
      const auto gone = [&] {
        return r.road == Road::windowClose ? !host->isVisible() : nav->depth() == 1 && canvas.isNull();
      };
      if (a.goes) {
        EXPECT_TRUE(QTest::qWaitFor(gone));
      } else {
        // Gives a wrong departure the chance to happen before it is denied: a removal still
        // waiting in the queue would otherwise pass unseen. Deferred deletions are sent by name
        // because processEvents() alone may leave them undone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_FALSE(gone());
        EXPECT_EQ(nav->top(), canvas.data());
      }
      EXPECT_EQ(questions.size(), a.edit ? 1 : 0);
      const ExtensionItem* copy = manager->userCopyOf(official("daily_review").id);
      EXPECT_EQ(copy != nullptr, a.saved);
      // One block more than the template has, the one added by the edit.
      if (copy) EXPECT_EQ(copy->workflowDefinition->nodes.size(), official("daily_review").workflowDefinition->nodes.size() + 1);
      if (canvas && !a.goes) {
        // A second road while the first question is answered "cancel" asks again.
        (void)nav->pop();
        // The first "cancel" must not be remembered as an answer for later: the page asks afresh
        // and stays again.
        EXPECT_EQ(questions.size(), 2);
        EXPECT_EQ(nav->top(), canvas.data());
      }
    }
  }
}

TEST_F(CanvasPage, SavingAnEditedTemplateAndOpeningItAgainShowsTheCopy) {
  open(official("daily_review"));
  page->addBlock(catalogue("output_weekly_report"), std::nullopt);
  key(Qt::CTRL | Qt::Key_S);
  const ExtensionItem* copy = manager->userCopyOf(official("daily_review").id);
  ASSERT_TRUE(copy);
  // The copy remembers the template it came from, which is how opening the template can lead to
  // the copy.
  EXPECT_EQ(copy->localConfig.value("basedOn", ""), official("daily_review").id.toStdString());
  EXPECT_FALSE(page->graph().hasUnsavedChanges());
  EXPECT_FALSE(manager->isEnabled(official("daily_review").id)) << "the template it replaces is switched off";
  page.reset();
  open(official("daily_review"));
  // The template's own item is passed in again, yet the page shows the copy's blocks.
  EXPECT_EQ(page->graph().nodes(), copy->workflowDefinition->nodes);
  // A further save goes to the copy under its own id, so repeated saving does not pile up copies.
  EXPECT_EQ(page->graph().itemToSave().id, copy->id);
}

TEST_F(CanvasPage, ScreenshotsLightAndDark) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  // Runs just on request: without a directory to write to the test is skipped, as it makes
  // pictures for the eye and checks little.
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  for (bool dark : {false, true}) {
    QWidget host;
    hz::kit::setThemeIsDark(&host, dark);
    host.setPalette(hz::kit::buildAppTheme(hz::kit::themeSeed(nullptr, dark), dark).palette());
    host.resize(1400, 820);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    AutomationCanvasPage::Deps d;
    d.commands = &registry;
    d.manager = manager.get();
    d.item = official("morning_quiz");
    auto* p = new AutomationCanvasPage(std::move(d), &host);
    layout->addWidget(p);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    p->graph().select(p->graph().nodes().at(1).id);
    p->toggleNodeLibrary(std::nullopt);
    // Puts the view into its running look by hand, without a run, so that the picture shows this
    // state as well. The phase is set to a fixed value for the same reason.
    p->view()->setRun(true, p->graph().nodes().at(2).id, {p->graph().nodes().at(1).id});
    p->view()->setPhase(0.3);
    QCoreApplication::processEvents();
    host.grab().save(out + (dark ? "/canvas_dark.png" : "/canvas_light.png"));
    p->openInspector(p->graph().nodes().at(0).id);
    ASSERT_TRUE(p->inspector());
    // The inspector is given the theme and the host's palette itself, so that its picture matches
    // the canvas picture of the same round.
    hz::kit::setThemeIsDark(p->inspector(), dark);
    p->inspector()->setPalette(host.palette());
    QCoreApplication::processEvents();
    p->inspector()->grab().save(out + (dark ? "/inspector_dark.png" : "/inspector_light.png"));
    p->inspector()->reject();
    p->view()->setRun(false, std::nullopt, {});
  }
}

// The inspector's controls write the keys the engine reads; untouched keys stay as stored.
class Inspector : public ::testing::Test {};

TEST_F(Inspector, SavingUntouchedKeepsEveryCatalogueBlock) {
  for (const WorkflowNode& b : OfficialAutomations::availableBuildingBlocks()) {
    SCOPED_TRACE(b.type.toStdString());
    // Spaces are put round the name and the description, so the checks below can tell that both
    // are trimmed on saving while the params go through unchanged.
    WorkflowNode node = b.copyWith({.id = QStringLiteral("n1"), .name = QStringLiteral("  ") + b.name + QStringLiteral(" "),
                                    .description = QStringLiteral(" 说明 ")});
    NodeInspectorDialog dialog(node);
    std::vector<WorkflowNode> saved;
    QObject::connect(&dialog, &NodeInspectorDialog::saved, [&](const WorkflowNode& n) { saved.push_back(n); });
    dialog.submit();
    ASSERT_EQ(saved.size(), 1u);
    // Controls show a fallback for a param that is missing. Equality here means that opening and
    // saving does not write those fallbacks into the block.
    EXPECT_EQ(saved[0].params, b.params);
    EXPECT_EQ(saved[0].name, b.name);
    EXPECT_EQ(saved[0].description, "说明");
    EXPECT_EQ(saved[0].id, "n1");
    EXPECT_EQ(saved[0].type, b.type);
  }
}

// The inspector names a block's kind in words, never by its internal id.
TEST_F(Inspector, NamesTheBlocksKindInWords) {
  // Matches lower-case words joined by an underscore, the form of the internal ids such as
  // learning_flashcard, which no label meant for a reader has.
  static const QRegularExpression id(QStringLiteral("[a-z]+_[a-z_]+"));
  for (const WorkflowNode& b : OfficialAutomations::availableBuildingBlocks()) {
    SCOPED_TRACE(b.type.toStdString());
    NodeInspectorDialog dialog(b.copyWith({.id = QStringLiteral("n1")}));
    auto* type = dialog.findChild<QLabel*>(QStringLiteral("inspectorType"));
    ASSERT_TRUE(type);
    EXPECT_FALSE(type->text().contains(id)) << type->text().toStdString();
    EXPECT_TRUE(type->text().startsWith(QStringLiteral("类型: ") + b.name)) << type->text().toStdString();
  }
  // A type that is not in the catalogue, so there is no catalogue name to show; the general word
  // for custom blocks stands in for it.
  WorkflowNode custom = OfficialAutomations::availableBuildingBlocks().front().copyWith({.id = QStringLiteral("custom_learning_1")});
  custom.type = QStringLiteral("custom_learning_1");
  custom.params = Json{{"isCustom", true}};
  NodeInspectorDialog dialog(custom);
  EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("inspectorType"))->text().startsWith(QStringLiteral("类型: 自定义组块")));
}

TEST_F(Inspector, ControlsWriteWhatTheEngineReads) {
  struct Case {
    const char* type;
    Json startParams;
    std::function<void(NodeInspectorDialog&)> use;
    Json want;  // the params the engine then gets (without the "_" keys it adds)
  };
  // Counts in slider positions, not in the param's unit: four steps take the card count from 6 to
  // 10, while one step takes the daily time from 60 to 65 minutes.
  auto slider = [](NodeInspectorDialog& d, const char* key, int steps) {
    auto* s = d.findChild<QSlider*>(QStringLiteral("param_") + key);
    ASSERT_TRUE(s);
    s->setValue(s->value() + steps);
  };
  // Pending events run before the lookup because an earlier click may have changed which controls
  // there are: the weekday chips are used right after the custom repeat is chosen.
  auto chip = [](NodeInspectorDialog& d, const QString& name) {
    QCoreApplication::processEvents();
    auto* c = d.findChild<QPushButton*>(name);
    ASSERT_TRUE(c) << name.toStdString();
    QTest::mouseClick(c, Qt::LeftButton);
    QCoreApplication::processEvents();
  };
  // Triggers the entry without opening the menu, so no popup takes the input. If no entry has the
  // text nothing is triggered, and the case fails when the params are compared.
  auto menu = [](NodeInspectorDialog& d, const char* key, const QString& entry) {
    auto* box = d.findChild<QPushButton*>(QStringLiteral("param_") + key);
    ASSERT_TRUE(box && box->menu());
    for (QAction* a : box->menu()->actions())
      if (a->text() == entry) a->trigger();
    QCoreApplication::processEvents();
  };
  const std::vector<Case> cases = {
      {"learning_flashcard", Json::object(),
       [&](NodeInspectorDialog& d) {
         slider(d, "count", 4);
         chip(d, "chip_strategy_forgetting_risk");
         menu(d, "subject", QStringLiteral("儿科学"));
       },
       Json{{"count", 10}, {"strategy", "forgetting_risk"}, {"subject", "儿科学"}}},
      {"learning_quiz_generate", Json{{"subject", "生理学"}, {"difficulty", "自定难度"}},
       [&](NodeInspectorDialog& d) {
         auto* box = d.findChild<QPushButton*>("param_difficulty");
         EXPECT_TRUE(box->text().startsWith("自定难度"));
         EXPECT_TRUE(d.findChild<QPushButton*>("param_subject")->text().startsWith("内科学"));
         menu(d, "difficulty", QStringLiteral("进阶拔高"));
       },
       Json{{"subject", "生理学"}, {"difficulty", "进阶拔高"}}},
      {"logic_pacing_calculator", Json{{"dailyTimeMinutes", 60}},
       [&](NodeInspectorDialog& d) { slider(d, "dailyTimeMinutes", 1); }, Json{{"dailyTimeMinutes", 65}}},
      {"trigger_forgetting_alert", Json{{"threshold", 0.43}},
       [&](NodeInspectorDialog& d) {
         EXPECT_EQ(d.findChild<QLabel*>("value_threshold")->text(), "43 %");
         // QSlider reports a change just when its value really changes. The stored 0.43 may
         // already have put the slider at 5, so it goes to 4 first to make sure the second call
         // counts as an edit.
         d.findChild<QSlider*>("param_threshold")->setValue(4);
         d.findChild<QSlider*>("param_threshold")->setValue(5);
       },
       Json{{"threshold", 0.45}}},
      {"trigger_schedule", Json{{"time", "20:30"}},
       [&](NodeInspectorDialog& d) {
         // Custom days start as Monday, Wednesday and Friday, that is 1, 3, 5. Taking out 1 and
         // adding 7 gives the expected 3, 5, 7.
         chip(d, "chip_repeat_custom");
         chip(d, "weekday_1");  // Monday off
         chip(d, "weekday_7");  // Sunday on
       },
       Json{{"time", "20:30"}, {"repeat", "custom"}, {"custom_weekdays", {3, 5, 7}}}},
      {"output_study_pack", Json{{"packName", "今日个性化复习包"}},
       [&](NodeInspectorDialog& d) {
         auto* f = d.findChild<QLineEdit*>("param_targetScope");
         ASSERT_TRUE(f);
         // There is no targetScope in the stored params, so the field falls back to packName. An
         // edit writes both keys with the same text, spaces included, whereas the notification's
         // title below comes out trimmed.
         EXPECT_EQ(f->text(), "今日个性化复习包");
         f->selectAll();
         hz::test::typeText(f, " 心衰包 ");
       },
       Json{{"packName", " 心衰包 "}, {"targetScope", " 心衰包 "}}},
      {"output_notification", Json::object(),
       [&](NodeInspectorDialog& d) { hz::test::typeText(d.findChild<QLineEdit*>("param_title"), " 晚间提醒 "); },
       Json{{"title", "晚间提醒"}}},
      {"learning_mistake_review", Json{{"subject", "外科学"}},
       [&](NodeInspectorDialog& d) { d.findChild<QCheckBox*>("param_includeVariant")->setChecked(false); },
       Json{{"subject", "外科学"}, {"includeVariant", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    WorkflowNode node = catalogue(c.type).copyWith({.id = QStringLiteral("n1"), .params = c.startParams});
    auto dialog = std::make_unique<NodeInspectorDialog>(node);
    dialog->show();
    c.use(*dialog);
    QCoreApplication::processEvents();
    std::optional<WorkflowNode> saved;
    QObject::connect(dialog.get(), &NodeInspectorDialog::saved, [&](const WorkflowNode& n) { saved = n; });
    QTest::mouseClick(dialog->findChild<QPushButton*>("inspectorSave"), Qt::LeftButton);
    ASSERT_TRUE(saved);
    // The graph the engine orders hands these params to the step.
    WorkflowNode trigger = catalogue("trigger_manual").copyWith({.id = QStringLiteral("t")});
    WorkflowDefinition d;
    d.nodes = {trigger, *saved};
    d.connections = {{"t", "n1"}};
    // Hangs the saved block on a manual trigger and asks for the steps, as the engine would. The
    // trigger itself is not a step, so a single one is expected, and the params compared are those
    // a run would receive and not just those the dialog stored.
    const auto steps = d.resolveExecutableActions();
    Json got = Json::object();
    if (c.type == std::string("trigger_schedule") || c.type == std::string("trigger_forgetting_alert")) {
      got = saved->params;  // trigger blocks are read by the scheduler, not run as steps
    } else {
      ASSERT_EQ(steps.size(), 1u);
      for (auto it = steps[0].params.begin(); it != steps[0].params.end(); ++it)
        if (!it.key().starts_with('_')) got[it.key()] = it.value();
    }
    EXPECT_EQ(got, c.want) << got.dump();
  }
}

// Every slider's value shows whole beside its label, at each width the dialog takes, with
// the largest value (and one stored far outside the range) too.
TEST_F(Inspector, SliderValuesShowWholeAtEveryWidth) {
  struct Case {
    const char* type;
    const char* key;
  };
  const Case cases[] = {{"learning_flashcard", "count"},         {"learning_quiz_generate", "count"},
                        {"learning_mistake_review", "count"},    {"learning_case_thinker", "count"},
                        {"logic_weakness_analyzer", "periodDays"}, {"logic_weakness_analyzer", "maxWeakPoints"},
                        {"logic_forgetting_curve", "topN"},      {"logic_pacing_calculator", "dailyTimeMinutes"},
                        {"trigger_forgetting_alert", "threshold"}};
  for (const Case& c : cases) {
    for (const double stored : {-1.0, 1e6}) {
      WorkflowNode node = catalogue(c.type).copyWith({.id = QStringLiteral("n1")});
      // A negative value means that nothing extra is stored and the slider goes to its maximum
      // instead. The positive one is stored as it is, far beyond any slider; the threshold is a
      // fraction shown in percent, so it gets 99.99, which is already 9999 %.
      if (stored > 0) node.params[c.key] = std::string(c.key) == "threshold" ? 99.99 : stored;
      NodeInspectorDialog dialog(node);
      dialog.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      auto* slider = dialog.findChild<QSlider*>(QStringLiteral("param_") + c.key);
      auto* value = dialog.findChild<QLabel*>(QStringLiteral("value_") + c.key);
      ASSERT_TRUE(slider && value);
      if (stored < 0) slider->setValue(slider->maximum());
      // Starts with the narrowest width the dialog's layout allows, where the label and the value
      // compete most for room.
      for (const int width : {dialog.minimumSizeHint().width(), 360, 420, 480, 500}) {
        SCOPED_TRACE(std::string(c.type) + " " + c.key + " " + std::to_string(width) + " " + value->text().toStdString());
        dialog.resize(width, 640);
        QCoreApplication::processEvents();
        // Settles the dialog's layout before measuring; sizes left from the width before would
        // make the checks meaningless.
        dialog.layout()->activate();
        const QFontMetrics fm(value->font());
        EXPECT_GE(value->contentsRect().width(), fm.horizontalAdvance(value->text())) << "the value is cut";
        EXPECT_GE(value->height(), fm.height()) << "one whole line";
        const QRect oneLine = fm.boundingRect(QRect(0, 0, 100000, 1000), 0, value->text());
        // Lays the text out with word wrap in the space the label really has. If it needs more
        // height than a single unbroken line, a space such as the one in "43 %" has become a line
        // break.
        EXPECT_LE(fm.boundingRect(value->contentsRect(), Qt::TextWordWrap, value->text()).height(), oneLine.height())
            << "the value is not broken over lines";
        EXPECT_GE(value->contentsRect().height(), oneLine.height());
        const QRect shown(value->mapTo(&dialog, QPoint(0, 0)), value->size());
        // Assumes the nesting of the dialog: the label sits on the scrolled content, whose parent
        // is the viewport. Putting another widget between them would make this the wrong widget.
        const QWidget* viewport = value->parentWidget()->parentWidget();
        EXPECT_TRUE(QRect(viewport->mapTo(&dialog, QPoint(0, 0)), viewport->size()).contains(shown)) << "inside the dialog";
      }
    }
  }
}

TEST_F(Inspector, ACustomBlockNamesItsSlotsFromTheCatalogue) {
  const BlockCapabilitySlot* mistakes = findSlot(QStringLiteral("bind_mistakes"));
  ASSERT_TRUE(mistakes);
  struct Case {
    Json params;
    QString type;
    QString firstLine;
  };
  // The first block has no isCustom flag and the second has a catalogue type, yet both belong in
  // the custom section. In the first, the unknown slot is dropped and the repeated one is named
  // once; in the second, no slots and no output mode lead to the fallback words.
  const std::vector<Case> cases = {
      {Json{{"capabilitySlots", {"bind_nowhere", "bind_mistakes", "bind_mistakes"}}, {"outputMode", "quiz"}},
       QStringLiteral("custom_learning_1"), QStringLiteral("资料来源：") + mistakes->label + QStringLiteral(" · 产出：出选择题存进题库")},
      {Json{{"isCustom", true}}, QStringLiteral("learning_flashcard"), QStringLiteral("资料来源：无 · 产出：生成内容")},
  };
  for (const Case& c : cases) {
    WorkflowNode node;
    node.id = QStringLiteral("n1");
    node.type = c.type;
    node.name = QStringLiteral("自定义");
    node.params = c.params;
    EXPECT_EQ(NodeInspectorDialog::sectionOf(node), "custom");
    NodeInspectorDialog dialog(node);
    auto* summary = dialog.findChild<QLabel*>("customSummary");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->text().section('\n', 0, 0), c.firstLine);
    // The fallbacks show without being written.
    EXPECT_TRUE(dialog.findChild<QPushButton*>("param_subject")->text().startsWith("全部科目"));
    EXPECT_EQ(dialog.findChild<QLabel*>("value_count")->text(), "5 项");
    EXPECT_EQ(dialog.editedNode().params, c.params);
  }
}

TEST_F(Inspector, CancelDropsTheWorkingCopy) {
  WorkflowNode node = catalogue("learning_flashcard").copyWith({.id = QStringLiteral("n1")});
  NodeInspectorDialog dialog(node);
  dialog.show();
  bool saved = false;
  QObject::connect(&dialog, &NodeInspectorDialog::saved, [&] { saved = true; });
  // Makes an edit first, so that there is a changed working copy to drop. Without it the test
  // would pass even if cancelling saved.
  dialog.findChild<QSlider*>("param_count")->setValue(20);
  QTest::mouseClick(dialog.findChild<QPushButton*>("inspectorCancel"), Qt::LeftButton);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(dialog.isVisible());
}

TEST(CanvasParts, CycleSummaryKeyParamsAndResultTitles) {
  // A missing repeat means every day, and a missing time 20:30. A missing list of weekdays stands
  // for Monday, Wednesday and Friday, but an empty list means that no day is chosen. Days are
  // named in the stored order, so 3, 1 is not sorted. A repeat value the dialog does not know is
  // shown as it is.
  const std::vector<std::pair<Json, QString>> summaries = {
      {Json::object(), "每天 20:30 准时触发"},
      {Json{{"repeat", "custom"}}, "每 周一、周三、周五 的 20:30 准时触发"},
      {Json{{"repeat", "custom"}, {"custom_weekdays", Json::array()}}, "未选星期（暂不自动触发）"},
      {Json{{"repeat", "custom"}, {"custom_weekdays", {3, 1}}, {"time", "07:05"}}, "每 周三、周一 的 07:05 准时触发"},
      {Json{{"repeat", "weekly_monday"}, {"time", "09:00"}}, "weekly_monday 09:00"},
  };
  for (const auto& [params, want] : summaries) EXPECT_EQ(NodeInspectorDialog::cycleSummary(params), want);

  // The rows fall back step by step: the values of known params, else the block's description,
  // else the name of its category. A param such as the case's mode is left out of the chips.
  const std::vector<std::pair<WorkflowNode, QStringList>> chips = {
      {catalogue("trigger_schedule"), {"20:30"}},
      {catalogue("learning_flashcard"), {"全部科目", "6 张卡"}},
      {catalogue("learning_case_thinker").copyWith({.params = Json{{"count", 1}, {"mode", "emergency"}}}), {"1 例"}},
      {catalogue("trigger_manual").copyWith({.params = Json::object()}), {catalogue("trigger_manual").description}},
      {catalogue("trigger_manual").copyWith({.description = QString(), .params = Json::object()}), {"触发条件"}},
  };
  for (const auto& [node, want] : chips) EXPECT_EQ(keyParams(node), want) << node.type.toStdString();

  // One record is changed step by step, so each check builds on the fields set before it. At the
  // end it has both failed and not finished its preparation, and the failure decides the title.
  WorkflowExecutionRecord r;
  r.isSuccess = true;
  EXPECT_EQ(WorkflowRunResultDialog::titleFor(r), "工作流已完成");
  EXPECT_EQ(WorkflowRunResultDialog::detailLabelFor(r), "");
  r.outputs = {{"a", "x"}, {"b", "y"}};
  EXPECT_EQ(WorkflowRunResultDialog::detailLabelFor(r), "查看产出（2）");
  r.preparationFinished = false;
  EXPECT_EQ(WorkflowRunResultDialog::titleFor(r), "内容已准备，学习待继续");
  EXPECT_EQ(WorkflowRunResultDialog::detailLabelFor(r), "继续学习");
  r.isSuccess = false;
  EXPECT_EQ(WorkflowRunResultDialog::titleFor(r), "运行存在异常");

  // The library: custom blocks first, filters and a trimmed, case-blind search.
  WorkflowNode custom = catalogue("learning_quiz_generate").copyWith(
      {.id = QStringLiteral("custom_learning_1"), .name = QStringLiteral("My Block"), .params = Json{{"isCustom", true}}});
  // Twenty catalogue blocks and the custom one, the same count the library sheet shows.
  EXPECT_EQ(libraryEntries({custom}, {}, {}).size(), 21u);
  EXPECT_EQ(libraryEntries({custom}, {}, {}).front().id, custom.id);
  EXPECT_EQ(libraryEntries({custom}, {}, {std::nullopt, true, {}}).size(), 1u);
  EXPECT_EQ(libraryEntries({custom}, {}, {std::nullopt, false, QStringLiteral("  my bLOCK ")}).size(), 1u);
  EXPECT_EQ(libraryEntries({}, {"learning_quiz_generate", "trigger_schedule"}, {}).at(1).id, "trigger_schedule");
  EXPECT_EQ(templatesMatching({}).size(), 12u);
}

TEST(CanvasParts, PinchesAreDampedAndKeepTheFocalPointUnderTheFingers) {
  AutomationGraph graph;
  AutomationCanvasView view(graph);
  struct Case {
    double startScale, pinch;
    QPointF focal, moveTo;
    double wantScale;
  };
  // A pinch multiplies the scale by its factor to the power 0.7, held between 0.5 and 2.0.
  // Doubling from 1.0 gives about 1.62; from 1.5 it would give 2.44 and stops at 2.0; 0.1 would
  // give about 0.2 and stops at 0.5. A factor of 1 leaves the scale alone while the fingers move.
  const std::vector<Case> cases = {
      {1.0, 2.0, {300, 200}, {300, 200}, std::pow(2.0, 0.7)},
      {1.5, 2.0, {300, 200}, {320, 260}, 2.0},  // clamped
      {1.0, 0.1, {100, 100}, {100, 100}, 0.5},  // clamped
      {1.2, 1.0, {100, 100}, {160, 40}, 1.2},   // a pure pan
  };
  for (const Case& c : cases) {
    view.setView(c.startScale, QPointF(40, 60));
    // The canvas point under the fingers at the start. However the scale ends up, clamped or not,
    // this point has to lie where the fingers are at the end.
    const QPointF under = view.toCanvas(c.focal);
    view.beginGesture(c.focal);
    view.updateGesture(c.pinch, c.moveTo);
    EXPECT_NEAR(view.scale(), c.wantScale, 1e-9);
    const QPointF now = view.toScreen(under);
    EXPECT_NEAR(now.x(), c.moveTo.x(), 1e-9);
    EXPECT_NEAR(now.y(), c.moveTo.y(), 1e-9);
  }
}

TEST(CanvasParts, TheDotGridComesFromOneTilePerZoom) {
  // The spacing is 28 times the zoom, so 14 at half size and 56 at double. The radius does not
  // follow in the same proportion: four times the zoom gives it 2.5 times the size.
  EXPECT_DOUBLE_EQ(DotGrid::spacing(0.5), 14);
  EXPECT_DOUBLE_EQ(DotGrid::radius(0.5), 0.8);
  EXPECT_DOUBLE_EQ(DotGrid::spacing(2.0), 56);
  EXPECT_DOUBLE_EQ(DotGrid::radius(2.0), 2.0);
  QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  DotGrid grid;
  {
    QPainter p(&img);
    // The offset changes with each frame while the zoom does not, so one tile must do for all
    // five. The painter's block ends before pixels are read.
    for (int frame = 0; frame < 5; ++frame) grid.paint(p, img.rect(), QPointF(frame * 7, 3), 1.0, false, 1.0);
  }
  EXPECT_EQ(grid.tilesMade(), 1) << "panning reuses the tile";
  // A dot sits on the canvas point (28, 28) + offset of the last frame.
  EXPECT_NE(img.pixelColor(28 + 28, 28 + 3), QColor(Qt::white));
  // Half a spacing away in both directions, between the dots. The five frames lie on top of one
  // another, but all have the y offset 3, so their dots are in rows 3, 31 and 59 and row 45 stays
  // white.
  EXPECT_EQ(img.pixelColor(28 + 28 + 14, 28 + 3 + 14), QColor(Qt::white));
}

}  // namespace

namespace {

// `count` catalogue blocks on a grid of ten columns, each linked to its right neighbour.
ExtensionItem gridOfBlocks(int count) {
  const auto& blocks = OfficialAutomations::availableBuildingBlocks();
  WorkflowDefinition d;
  for (int i = 0; i < count; ++i) {
    // Goes round the catalogue as often as needed, so the count may exceed it. Block 23, for
    // instance, stands in column 3 of row 2, at (720, 240), and is linked from block 22. The first
    // block of a row has no link.
    WorkflowNode n = blocks[static_cast<std::size_t>(i) % blocks.size()];
    n.id = QStringLiteral("n%1").arg(i);
    n.x = (i % 10) * 240.0;
    n.y = (i / 10) * 120.0;
    d.nodes.push_back(n);
    if (i % 10 != 0) d.connections.push_back({QStringLiteral("n%1").arg(i - 1), n.id});
  }
  ExtensionItem item;
  item.id = QStringLiteral("user.automation.grid");
  item.name = QStringLiteral("grid");
  item.workflowDefinition = d;
  return item;
}

// Mean difference per colour channel of two frames of one size.
double meanDifference(const QImage& a, const QImage& b) {
  // Both frames must have one size and at least one pixel, since the sum is divided by the number
  // of pixels. The result runs from 0 for equal pictures to 255.
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
    }
  return sum / (3.0 * a.width() * a.height());
}

}  // namespace

// A pinch does not paint every card anew at each step: the cards come from sprites kept at
// zoom levels, scaled between them, and look like the sharp frame; once the pinch ends the
// frame is the sharp one again. A zoom by the wheel ends by itself.
TEST(CanvasParts, APinchScalesCardsFromZoomLevelsAndEndsSharp) {
  constexpr int kCards = 60;
  AutomationGraph graph;
  graph.open(gridOfBlocks(kCards));
  AutomationCanvasView view(graph);
  view.resize(1300, 500);
  view.setView(0.5, QPointF(20, 20));
  // Paints the view straight into an image, without showing it. The image is not filled first, so
  // the comparisons count on renderFrame() covering every pixel.
  auto frameOf = [](AutomationCanvasView& v) {
    QImage img(v.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    v.renderFrame(p);
    return img;
  };
  frameOf(view);
  // The count after one still frame. At zoom 0.5 the last column starts at 20 + 9 × 120 = 1100 and
  // the last row at 20 + 5 × 60 = 320, so the whole grid is in the view and each of the sixty
  // cards was painted.
  const quint64 idle = view.cardsRendered();
  EXPECT_EQ(idle, quint64(kCards));

  const QPointF focal(300, 200);
  view.beginGesture(focal);
  QImage during;
  // Ends at a pinch of 1.96, which after damping is a scale of about 0.8. A frame is drawn at each
  // step, as on screen: painting every card each time would make 24 × 60 = 1440, against the limit
  // of 180 below.
  for (int step = 1; step <= 24; ++step) {
    view.updateGesture(1.0 + step * 0.04, focal);
    during = frameOf(view);
  }
  EXPECT_TRUE(view.isZooming());
  EXPECT_GT(view.scale(), 0.75);
  // From 0.5 to 0.8 the pinch passes three levels (0.59, 0.71 and 0.84): each card painted at
  // most once for each, where every step would paint them all.
  EXPECT_LE(view.cardsRendered() - idle, quint64(3 * kCards));

  // A second view that never zoomed by a gesture, at the same scale and offset, gives the sharp
  // frame to compare with.
  AutomationCanvasView sharpView(graph);
  sharpView.resize(view.size());
  sharpView.setView(view.scale(), view.offset());
  const QImage sharp = frameOf(sharpView);
  AutomationCanvasView shiftedView(graph);
  shiftedView.resize(view.size());
  // The same sharp frame a few pixels off serves as the yardstick. Scaled cards differ a little
  // from sharp ones in any case, so the limit is relative: less than half of what such a small
  // shift makes.
  shiftedView.setView(view.scale(), view.offset() + QPointF(6, 4));
  const double wrong = meanDifference(frameOf(shiftedView), sharp);
  const double scaled = meanDifference(during, sharp);
  EXPECT_LT(scaled, wrong / 2) << "the scaled cards stand where the sharp ones do";

  view.endGesture();
  EXPECT_FALSE(view.isZooming());
  // Exact equality, unlike the comparison during the pinch: no scaled card may remain once the
  // gesture has ended.
  EXPECT_EQ(frameOf(view), sharp) << "sharp again once the pinch ends";

  // Ctrl and the wheel zoom about the pointer and settle into a sharp frame.
  QWheelEvent wheel(QPointF(300, 200), view.mapToGlobal(QPointF(300, 200)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  // One notch of the wheel. A wheel has no event for the end of a zoom, so the view has to end it
  // by itself after a while, which the wait below checks.
  QCoreApplication::sendEvent(&view, &wheel);
  EXPECT_TRUE(view.isZooming());
  EXPECT_TRUE(hz::test::waitUntil([&] { return !view.isZooming(); }));
}

namespace {

// The graph is the document of the page's session: unsaved work follows the graph's history,
// a save by its key leaves none, an undo past it brings it back.
TEST_F(CanvasPage, TheGraphIsTheDocumentOfThePagesSession) {
  open(official("daily_review"));
  EXPECT_FALSE(page->session().hasUnsavedWork());
  page->addBlock(catalogue("output_notification"), std::nullopt);
  EXPECT_TRUE(page->session().hasUnsavedWork());
  key(Qt::CTRL | Qt::Key_S);
  EXPECT_FALSE(page->session().hasUnsavedWork());
  EXPECT_TRUE(page->session().saveSession().hasSavedThisSession());
  ASSERT_TRUE(manager->userCopyOf(official("daily_review").id));
  // Undoing past the save leaves the graph different from what is stored, so the work is unsaved
  // again. Being unsaved is thus measured against the saved state and not by whether there is
  // something to undo.
  key(Qt::CTRL | Qt::Key_Z);
  EXPECT_TRUE(page->session().hasUnsavedWork());
}

}  // namespace
