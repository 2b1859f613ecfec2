// The area wired into a window's engine: the formula renderer warmed up only after the first
// frame, and the table editor reached through its seam.
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "richtext/core/formula_renderer.h"
#include "richtext/core/richtext_area.h"
#include "richtext/ui/richtext_ui.h"
#include "richtext/ui/table_cell_grid.h"
#include "richtext/ui/table_input_page.h"
#include "richtext/ui_support.h"
#include "seams/core/core_seams.h"
#include "seams/core/first_frame_hooks.h"
#include "seams/core/table_seams.h"
#include "seams/ui/table_editor_seam.h"
#include "seams/ui/ui_seams.h"
#include "support/unwired_kit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hz::richtext {
namespace {

using hz::test::waitUntil;
using test::Running;

class AreaRecordingVectors : public seams::TableVectorSeam {
 public:
  void saveTableVectors(QString book, QStringList headers, QString node, base::Json) override {
    // Keeps one list per call: the book, the headers joined by | and the node. The JSON argument
    // is not recorded.
    calls << QStringList{book, headers.join(QLatin1Char('|')), node};
  }
  QList<QStringList> calls;
};

class AreaFixture : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order: the engine before the process it was built on, and the
  // directory last, once nothing uses the files in it.
  QTemporaryDir dir;
  std::unique_ptr<engine::Process> process;
  std::unique_ptr<engine::Engine> engine;

  void SetUp() override {
    engine::Process::Options o;
    // Both files are placed in the temporary directory, so a test neither reads nor changes the
    // user's own settings.
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<engine::Process>(o);
    engine = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments({}), nullptr);
    // The seams are declared before a test provides any of them or registers the area.
    seams::declareCoreSeams(engine->services());
    seams::declareUiSeams(engine->services());
    hz::test::declareKitUnwired(engine->services());
  }
};

// MathJax is tens of megabytes: the home frame does not load it, the first formula does.
TEST_F(AreaFixture, FormulasLoadWithTheFirstOneNotTheFirstFrameAndLaterHooksRunAtOnce) {
  // The shell's part: the list of work put off until the first frame.
  engine->services().provide<seams::FirstFrameHooks>(
      [](engine::Engine&) { return std::make_unique<seams::FirstFrameHooks>(); });
  // Registered after the hooks exist, so work that the area put off until the first frame would
  // show in the pending count below.
  registerCore(*engine);
  auto* hooks = engine->find<seams::FirstFrameHooks>();
  ASSERT_NE(hooks, nullptr);
  EXPECT_EQ(hooks->pendingCount(), 0) << "nothing of the formulas waits for the first frame";
  EXPECT_FALSE(hooks->hasRun());

  hooks->runOnce();
  EXPECT_TRUE(hooks->hasRun());
  EXPECT_EQ(hooks->pendingCount(), 0);
  int late = 0;
  hooks->add([&] { ++late; });
  // The hook already ran when it was added; the second call must not run it again, so the counter
  // stays at 1.
  hooks->runOnce();
  EXPECT_EQ(late, 1) << "added after the first frame: runs at once, and only once";
  EXPECT_EQ(hooks->pendingCount(), 0);

  FormulaRenderer& renderer = engine->get<FormulaRenderer>();
  ASSERT_TRUE(renderer.waitUntilWarm());
  QFuture<FormulaSvg> svg = renderer.typeset(QStringLiteral("\\sqrt{x}"), false);
  // Waits with a limit before the result is read, because QFuture::result() blocks until there is
  // one and a stalled renderer would hang the test.
  ASSERT_TRUE(waitUntil([&] { return svg.isFinished(); }, 10000));
  EXPECT_TRUE(svg.result().ok());
}

TEST_F(AreaFixture, WithoutAHomeFrameTheRendererStillTypesetsOnFirstUse) {
  registerCore(*engine);
  // No hooks were provided, and find answers that with null. The area must therefore work without
  // a list of deferred work.
  EXPECT_EQ(engine->find<seams::FirstFrameHooks>(), nullptr);
  FormulaRenderer& renderer = engine->get<FormulaRenderer>();
  // Asked for without waiting for the warm-up, so the request itself has to bring the renderer up.
  QFuture<FormulaSvg> svg = renderer.typeset(QStringLiteral("\\frac{a}{b}"), true);
  ASSERT_TRUE(waitUntil([&] { return svg.isFinished(); }, 10000));
  EXPECT_TRUE(svg.result().ok());
}

TEST_F(AreaFixture, TableEditorOpensOnTheContextsNavigatorAndAnswersTheSavedTable) {
  engine->services().provide<seams::TableVectorSeam>(
      [](engine::Engine&) { return std::make_unique<AreaRecordingVectors>(); });
  engine::ui::WindowUi ui(*engine);
  registerCore(*engine);
  registerUi(*engine, ui);
  auto* editor = engine->find<seams::TableEditorSeam>();
  ASSERT_NE(editor, nullptr);
  // The static cast is sound because this test provided the recording class itself.
  auto* vectors = static_cast<AreaRecordingVectors*>(engine->find<seams::TableVectorSeam>());

  test::Host host(false, QSize(900, 700));
  auto* nav = new engine::ui::Navigator(&host);
  nav->setGeometry(host.rect());
  auto* start = new QWidget;
  // A child of the pushed page, not the page itself, so the editor has to find the navigator from
  // a widget deeper in the tree.
  auto* context = new QWidget(start);
  nav->push(start);
  nav->show();

  // Written exactly as the model writes JSON, because it is compared as a string both on opening
  // and after saving.
  const QString saved = QStringLiteral(
      R"({"columns":[{"title":"药物","field":"col_0"}],"rows":[{"col_0":{"value":"地高辛","color":"FFFFF59D"}}]})");
  seams::TableInputParams params{QColor(Qt::darkCyan), QStringLiteral("内科学"), QStringLiteral("心衰"), saved};
  Running<std::optional<QString>> edit(editor->openTableInput(context, params));
  auto* page = qobject_cast<TableInputPage*>(nav->top());
  ASSERT_NE(page, nullptr) << "pushed on the navigator the context lives in";
  EXPECT_EQ(page->model().toJson(), saved) << "the kept table opens again";
  // Moves the caret behind the existing title, so the typed 类 is appended and gives 药物类 wherever
  // the caret stood before.
  QTest::keyClick(page->grid()->headerEditor(0), Qt::Key_End);
  test::typeText(page->grid()->headerEditor(0), QStringLiteral("类"));
  QTest::mouseClick(page->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(edit.wait());
  ASSERT_TRUE(edit.result().has_value());
  // Only the title differs; the field name col_0 and the cell colour come through the edit
  // unchanged.
  EXPECT_EQ(*edit.result(), QString(saved).replace(QStringLiteral("药物"), QStringLiteral("药物类")));
  ASSERT_EQ(vectors->calls.size(), 1);
  EXPECT_EQ(vectors->calls[0], (QStringList{"内科学", "药物类", "心衰"}));
  // The answer can arrive while the page is still leaving, so the test waits for the start page
  // before opening the editor again.
  EXPECT_TRUE(waitUntil([&] { return nav->top() == start; }, 1000));

  // Leaving by the back button answers nothing and indexes nothing.
  Running<std::optional<QString>> left(editor->openTableInput(context, params));
  // Fetched anew, because the earlier pointer belongs to the page that has left the navigator.
  page = qobject_cast<TableInputPage*>(nav->top());
  ASSERT_NE(page, nullptr);
  QTest::mouseClick(page->backButton(), Qt::LeftButton);
  ASSERT_TRUE(left.wait());
  EXPECT_EQ(left.result(), std::nullopt);
  EXPECT_EQ(vectors->calls.size(), 1);
}

}  // namespace
}  // namespace hz::richtext
