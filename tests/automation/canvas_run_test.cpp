// An official template opened on the canvas, changed in the inspector and from the library,
// saved as the user's copy and test-run from the canvas with the AI through the gateway
// against the stand-in.
#include "ai/ai_stand_in.h"
#include "automation/automation_fixture.h"
#include "automation/canvas/automation_canvas_page.h"
#include "automation/canvas/automation_canvas_view.h"
#include "automation/canvas/canvas_painters.h"
#include "automation/canvas/canvas_sheets.h"
#include "automation/canvas/node_inspector_dialog.h"
#include "automation/core/official_automations.h"
#include "engine/command_registry.h"
#include "extensions/core/extension_manager.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_dialog.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hz::automation::test {
namespace {

using canvas::AutomationCanvasPage;

// Drives the automation canvas page as a user would, with synthetic mouse and key events, and then
// checks the graph, the extension manager and the run record it leaves behind. The page gets the
// engine only through its run callback, and the engine reaches the AI through the gateway.
// Gateway, manager, engine and registry belong to the fixture, so they outlive the pages, which
// live in the test bodies.
class CanvasRun : public ai::test::AiStandIn, public EngineFixture {
 protected:
  // Declared ahead of the engine so that it is destroyed after it: the engine's AI callback calls
  // through this pointer.
  std::unique_ptr<ai::MedicalAiParserService> gateway;
  std::unique_ptr<extensions::ExtensionManager> manager;
  std::unique_ptr<WorkflowEngine> engine;
  engine::CommandRegistry registry;
  // Raised on entry to the AI callback, before the gateway answers, so a call that fails counts as
  // well.
  int aiCalls = 0;

  // Overriding SetUp hides the base version, so AiStandIn::SetUp() has to be called by hand, and
  // before gatewayDeps() is used. The stores are seeded with three mistakes, w0 to w2, each dated
  // one day before the fixture's clock.
  void SetUp() override {
    AiStandIn::SetUp();
    gateway = std::make_unique<ai::MedicalAiParserService>(gatewayDeps());
    for (int i = 0; i < 3; ++i)
      stores.wrong.push_back({FixtureStores::question(QStringLiteral("w%1").arg(i), QStringLiteral("内科学"),
                                                      QStringLiteral("心衰%1").arg(i)),
                              clock.addDays(-1).toMSecsSinceEpoch()});
    stores.answers.push_back({clock.addDays(-1).toMSecsSinceEpoch(), false});
    // A coroutine lambda keeps its captures in the closure and not in the frame, so the closure
    // and the fixture must still exist when the body starts. The options and the pending call are
    // locals of the frame and survive the suspension.
    AiCaller ai = [this](QString prompt, std::optional<QString> system) -> base::Task<QString> {
      ++aiCalls;
      ai::AiCallOptions options;
      auto call = gateway->callAi(std::move(prompt), std::move(system), options);
      QString reply = co_await std::move(call);
      co_return reply;
    };
    // Only the AI caller is supplied here; the second argument, the quiz caller, stays empty.
    engine = std::make_unique<WorkflowEngine>(services(ai, {}));
    extensions::ExtensionManager::Services s;
    s.builtinAutomations = [] { return OfficialAutomations::all(); };
    // A constant time keeps whatever the manager stamps the same from run to run.
    s.nowMillis = [] { return qint64(11); };
    manager = std::make_unique<extensions::ExtensionManager>(
        extensions::ExtensionStorageService(*EngineFixture::prefs, QStringLiteral("u1")), s);
    manager->init();
  }
};

TEST_F(CanvasRun, ATemplateChangedSavedAndRunFromTheCanvas) {
  // The pointer refers into the list returned by all() and is read again after the save, so it
  // relies on that list outliving the loop.
  const extensions::ExtensionItem* catchup = nullptr;
  for (const auto& t : OfficialAutomations::all())
    if (t.id == QStringLiteral("official.automation.course_catchup")) catchup = &t;
  ASSERT_TRUE(catchup);
  AutomationCanvasPage::Deps d;
  d.commands = &registry;
  d.manager = manager.get();
  d.item = *catchup;
  WorkflowEngine* e = engine.get();
  // Captures the plain engine pointer, since the unique_ptr stays with the fixture. The item and
  // options are taken by value, so the coroutine frame owns them while the run is suspended.
  d.run = [e](extensions::ExtensionItem item, WorkflowRunOptions options) -> base::Task<WorkflowRunResult> {
    auto run = e->runWorkflow(std::move(item), std::move(options));
    WorkflowRunResult r = co_await std::move(run);
    co_return r;
  };
  AutomationCanvasPage page(std::move(d));
  page.resize(1500, 900);
  page.show();
  // The window has to be on screen before positions are computed and clicks are sent to it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

  // The pacing block plans 90 minutes a day: double-click its card, move the slider, save.
  const WorkflowNode* analyzer = nullptr;
  for (const WorkflowNode& n : page.graph().nodes())
    if (n.type == QStringLiteral("logic_pacing_calculator")) analyzer = &n;
  ASSERT_TRUE(analyzer);
  // The id is copied out because the node pointer is only good until the graph changes; the later
  // checks look the block up by id.
  const QString analyzerId = analyzer->id;
  // Node positions are canvas coordinates. An offset of 60 in both directions lands inside the
  // card, and toScreen() turns it into the view pixel that the mouse event needs.
  const QPoint at = page.view()->toScreen(QPointF(analyzer->x + 60, analyzer->y + 60)).toPoint();
  QTest::mouseDClick(page.view(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(page.inspector());
  auto* days = page.inspector()->findChild<QSlider*>(QStringLiteral("param_dailyTimeMinutes"));
  ASSERT_TRUE(days);
  // The slider counts steps of 5 from a minimum of 15, so 90 minutes is position (90 - 15) / 5 =
  // 15. Passing 90 itself would ask for a different quota.
  days->setValue((90 - 15) / 5);
  QTest::mouseClick(page.inspector()->findChild<QPushButton*>(QStringLiteral("inspectorSave")), Qt::LeftButton);
  EXPECT_EQ(page.graph().find(analyzerId)->params.value("dailyTimeMinutes", 0), 90);

  // A to-do list after the last block, from its output port and the docked library.
  const WorkflowNode last = page.graph().nodes().back();
  // Clicking an output port opens the docked library with that port as the source, so the entry
  // picked next is both added and linked. The source node was copied beforehand because adding a
  // block can move the graph's nodes in memory.
  QTest::mouseClick(page.view(), Qt::LeftButton, {}, page.view()->toScreen(canvas::outputPort(last)).toPoint());
  ASSERT_TRUE(page.dockedSheet());
  QTest::mouseClick(page.dockedSheet()->findChild<QAbstractButton*>(QStringLiteral("entry_output_daily_todo")), Qt::LeftButton);
  const QString todo = page.graph().nodes().back().id;
  ASSERT_EQ(page.graph().connections().back(), (WorkflowConnection{last.id, todo}));

  // Saved as the user's copy of the template.
  QTest::keyClick(&page, Qt::Key_S, Qt::ControlModifier);
  // The copy is looked up by the template's id, which shows that saving made an entry tied to the
  // template. It must hold the same nodes in the same order as the page, and the save must clear
  // the unsaved mark.
  const extensions::ExtensionItem* copy = manager->userCopyOf(catchup->id);
  ASSERT_TRUE(copy);
  ASSERT_TRUE(copy->workflowDefinition);
  EXPECT_EQ(copy->workflowDefinition->nodes, page.graph().nodes());
  EXPECT_FALSE(page.graph().hasUnsavedChanges());

  // The test run: every step succeeds, each card is marked, the record holds the changes.
  QSignalSpy finished(&page, &AutomationCanvasPage::runFinished);
  // The spy is connected before the shortcut is sent, so the signal cannot slip by. The run is
  // expected to be still going when the key click returns, which is why isRunning() can be checked
  // right away.
  QTest::keyClick(&page, Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(page.isRunning());
  EXPECT_TRUE(page.view()->isAnimating()) << "the links move while the run is shown";
  // wait() spins the event loop until the next emission or for 60 seconds. It would not notice a
  // signal emitted before it was entered, so the run must not finish inside the key click.
  ASSERT_TRUE(finished.wait(60000));
  EXPECT_FALSE(page.isRunning());
  EXPECT_FALSE(page.view()->isAnimating()) << "an idle canvas draws no frames of its own";
  // The first argument of the first emission, unpacked from its QVariant. A type mismatch would
  // give a null pointer, which the next assertion catches.
  auto record = finished.at(0).at(0).value<std::shared_ptr<WorkflowExecutionRecord>>();
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->isSuccess) << record->summary.toStdString();
  ASSERT_TRUE(record->definition);
  // The expected steps come from the definition stored in the record, not from the page. The same
  // set is then compared with the marked cards and with the number of log lines.
  QSet<QString> steps;
  for (const WorkflowActionItem& s : record->definition->resolveExecutableActions()) steps.insert(*s.nodeId);
  EXPECT_TRUE(steps.contains(todo));
  EXPECT_EQ(page.completedNodeIds(), steps);
  EXPECT_EQ(record->stepLogs.size(), steps.size());
  EXPECT_GT(aiCalls, 0) << "the breakdown was written by the stand-in's AI";
  for (const ActionResult& r : record->actionResults) EXPECT_TRUE(r.isSuccess) << r.message.toStdString();
  // The pacing block ran with the edited quota.
  bool sawDays = false;
  // Reads the parameter from the definition that was run, not from the page's graph. The flag
  // starts out false, so the check also fails if the block is not in the record at all.
  for (const WorkflowNode& n : record->definition->nodes)
    if (n.id == analyzerId) sawDays = n.params.value("dailyTimeMinutes", 0) == 90;
  EXPECT_TRUE(sawDays);
  // The result dialog shows each step's log line.
  auto* dialog = page.findChild<QDialog*>(QStringLiteral("runResult"));
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  const auto* title = dialog->findChild<QLabel*>(QStringLiteral("runTitle"));
  ASSERT_TRUE(title);
  // Either title is accepted: the workflow is complete, or its content is ready and the studying
  // is still to be done.
  EXPECT_TRUE(title->text() == QStringLiteral("工作流已完成") || title->text() == QStringLiteral("内容已准备，学习待继续"));
  // findChildren() searches the whole subtree, so this holds only while each log line is exactly
  // one label and the container has no other labels.
  EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("runLogs"))->findChildren<QLabel*>().size(), record->stepLogs.size());
}

// As a student builds one by hand, in light and dark: four blocks from the docked library
// (a schedule, flashcards, a quiz, a notification), linked port to card, one configured in
// the inspector, laid out and test-run, each step's result read in the result dialog; then an
// unsaved change asks on the way out. With HZ_SHOT_DIR set, each stage is saved as a picture.
TEST_F(CanvasRun, BuiltFromTheLibraryLinkedConfiguredLaidOutAndRun) {
  // Empty when the variable is not set, and then no picture is taken.
  const QString shots = qEnvironmentVariable("HZ_SHOT_DIR");
  // Six cards dated one day before the clock. They are added once, outside the theme loop, so both
  // passes work on the same stores, manager and engine, while the host and the page are new each
  // time.
  for (int i = 0; i < 6; ++i)
    stores.cards.push_back(FixtureStores::card(QStringLiteral("c%1").arg(i), QStringLiteral("内科学"),
                                               QStringLiteral("心衰分级%1").arg(i), clock.addDays(-1), 1));
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    QWidget host;
    // The theme flag and palette are put on the host before the page is created as its child.
    kit::setThemeIsDark(&host, dark);
    host.setPalette(kit::buildAppTheme(kit::themeSeed(nullptr, dark), dark).palette());
    host.resize(1400, 860);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    AutomationCanvasPage::Deps d;
    d.commands = &registry;
    // No item is given, unlike in the template test, so the page opens as a new automation.
    d.manager = manager.get();
    WorkflowEngine* e = engine.get();
    d.run = [e](extensions::ExtensionItem item, WorkflowRunOptions options) -> base::Task<WorkflowRunResult> {
      auto run = e->runWorkflow(std::move(item), std::move(options));
      WorkflowRunResult r = co_await std::move(run);
      co_return r;
    };
    int closed = 0;
    // Counts requests to close, so the test can later prove that staying did not trigger one.
    d.close = [&closed] { ++closed; };
    // The host is the parent and deletes the page at the end of each pass.
    auto* page = new AutomationCanvasPage(std::move(d), &host);
    layout->addWidget(page);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Pending events are processed first so that the grab shows the current state. The name
    // combines step and theme: "1_library" in the dark pass becomes walk_1_library_dark.png. The
    // result of save() is ignored, so a failed write does not fail the test.
    const auto shot = [&](const QString& name) {
      if (shots.isEmpty()) return;
      QCoreApplication::processEvents();
      host.grab().save(shots + QStringLiteral("/walk_") + name + QLatin1Char('_') + theme + QStringLiteral(".png"));
    };
    // Looks the node up on each call because laying out moves the cards. The check is EXPECT,
    // since ASSERT cannot be used in a lambda that returns a value; an unknown id therefore yields
    // an empty point instead of a null dereference.
    const auto cardAt = [&](const QString& id) {
      const WorkflowNode* n = page->graph().find(id);
      EXPECT_TRUE(n);
      return n ? page->view()->toScreen(QPointF(n->x + 60, n->y + 60)).toPoint() : QPoint();
    };
    // A new automation starts from a template: clear it, then add from the library.
    while (!page->graph().nodes().empty()) page->graph().removeNode(page->graph().nodes().front().id);
    QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("canvasAddBlock")), Qt::LeftButton);
    ASSERT_TRUE(page->dockedSheet());
    const QStringList types = {"trigger_schedule", "learning_flashcard", "learning_quiz_generate", "output_notification"};
    // The sheet is fetched again for every click, so no pointer is kept across a change to the
    // graph. The order of clicks matters: ids follows it, and the chain is built from ids.
    for (const QString& t : types)
      QTest::mouseClick(page->dockedSheet()->findChild<QAbstractButton*>(QStringLiteral("entry_") + t), Qt::LeftButton);
    ASSERT_EQ(page->graph().nodes().size(), 4u);
    QStringList ids;
    for (const WorkflowNode& n : page->graph().nodes()) ids << n.id;
    EXPECT_EQ(ids.size(), QSet<QString>(ids.begin(), ids.end()).size()) << "every new block has its own id";
    shot(QStringLiteral("1_library"));
    QTest::keyClick(page, Qt::Key_Escape);
    // Arranges the cards while they are still unlinked, because the clicks below must hit the
    // intended card and not one lying over it.
    QTest::keyClick(page, Qt::Key_L, Qt::ControlModifier);
    // Port to card, three times: a chain trigger → cards → quiz → notification.
    for (int i = 0; i + 1 < ids.size(); ++i) {
      const WorkflowNode* from = page->graph().find(ids[i]);
      ASSERT_TRUE(from);
      QTest::mouseClick(page->view(), Qt::LeftButton, {}, page->view()->toScreen(canvas::outputPort(*from)).toPoint());
      // The first click leaves a pending source and the second, on the target card, uses it up.
      // Checking both states shows which half of the gesture failed.
      ASSERT_EQ(page->graph().linkSourceNodeId(), ids[i]);
      if (i == 0) shot(QStringLiteral("2_pending_link"));
      QTest::mouseClick(page->view(), Qt::LeftButton, {}, cardAt(ids[i + 1]));
      ASSERT_FALSE(page->graph().linkSourceNodeId());
      // A side panel left open by the click is closed before the next port is used; otherwise no
      // key is sent.
      if (page->sidePanel() != canvas::CanvasSidePanel::none) QTest::keyClick(page, Qt::Key_Escape);
    }
    ASSERT_EQ(page->graph().connections().size(), 3u);
    for (int i = 0; i + 1 < ids.size(); ++i)
      EXPECT_EQ(page->graph().connections()[i], (WorkflowConnection{ids[i], ids[i + 1]}));
    // Twelve cards a review, set in the inspector.
    QTest::mouseDClick(page->view(), Qt::LeftButton, {}, cardAt(ids[1]));
    ASSERT_TRUE(page->inspector());
    auto* count = page->inspector()->findChild<QSlider*>(QStringLiteral("param_count"));
    ASSERT_TRUE(count);
    // This slider counts single steps from 3, so twelve cards is position 12 - 3 = 9.
    count->setValue(12 - 3);
    if (!shots.isEmpty()) page->inspector()->grab().save(shots + QStringLiteral("/walk_3_inspector_") + theme + QStringLiteral(".png"));
    QTest::mouseClick(page->inspector()->findChild<QPushButton*>(QStringLiteral("inspectorSave")), Qt::LeftButton);
    EXPECT_EQ(page->graph().find(ids[1])->params.value("count", 0), 12);
    // Laid out left to right in link order.
    QTest::keyClick(page, Qt::Key_L, Qt::ControlModifier);
    // Each card must lie strictly to the right of the one before it; for four blocks that makes
    // three comparisons.
    for (int i = 0; i + 1 < ids.size(); ++i)
      EXPECT_LT(page->graph().find(ids[i])->x, page->graph().find(ids[i + 1])->x) << i;
    shot(QStringLiteral("4_laid_out"));
    // The test run: each step's result in the dialog.
    QSignalSpy finished(page, &AutomationCanvasPage::runFinished);
    QTest::keyClick(page, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(finished.wait(60000));
    auto record = finished.at(0).at(0).value<std::shared_ptr<WorkflowExecutionRecord>>();
    ASSERT_TRUE(record);
    // Four blocks give three results because the schedule trigger starts the flow and yields none
    // of its own. Only the number is checked here, not whether each step succeeded.
    EXPECT_EQ(record->actionResults.size(), 3u) << "the flashcards, the quiz and the notification ran";
    auto* dialog = page->findChild<QDialog*>(QStringLiteral("runResult"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("runLogs"))->findChildren<QLabel*>().size(), record->stepLogs.size());
    if (!shots.isEmpty()) dialog->grab().save(shots + QStringLiteral("/walk_5_result_") + theme + QStringLiteral(".png"));
    // The result dialog is closed before the page's back button is pressed.
    dialog->reject();
    // Leaving with the unsaved automation asks in the kit's leave dialog; "取消" stays.
    QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("canvasBack")), Qt::LeftButton);
    kit::AppGlassDialogAction* stay = nullptr;
    // The question may take some event loop turns to appear, so the host is polled. Visibility and
    // text are both tested, to pick the cancel button that is actually shown.
    ASSERT_TRUE(hz::test::waitUntil([&] {
      for (auto* a : host.findChildren<kit::AppGlassDialogAction*>())
        if (a->isVisible() && a->text() == QStringLiteral("取消")) stay = a;
      return stay != nullptr;
    }));
    shot(QStringLiteral("6_leave_question"));
    QTest::mouseClick(stay, Qt::LeftButton);
    // Waits until no route is left on the host, so the next shortcut reaches the page and not a
    // dialog that is still closing. Staying must neither call close nor drop the unsaved changes.
    ASSERT_TRUE(hz::test::waitUntil([&] { return kit::GlassRoute::routesOf(&host).isEmpty(); }));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(page->graph().hasUnsavedChanges());
    // The shortcut guide and the rename dialog, for the pictures' sake checked as shown.
    QTest::keyClick(page, Qt::Key_Slash, Qt::ControlModifier);
    // Waits for the opening to finish, so the picture does not catch the guide halfway. The top
    // route can be null while nothing is open yet, hence the test before it is used.
    ASSERT_TRUE(hz::test::waitUntil([&] {
      kit::GlassRoute* r = kit::GlassRoute::topRoute(&host);
      return r && r->isOpenFinished();
    }));
    shot(QStringLiteral("7_shortcuts"));
    kit::GlassRoute::topRoute(&host)->close();
    ASSERT_TRUE(hz::test::waitUntil([&] { return kit::GlassRoute::routesOf(&host).isEmpty(); }));
  }
}

}  // namespace
}  // namespace hz::automation::test
