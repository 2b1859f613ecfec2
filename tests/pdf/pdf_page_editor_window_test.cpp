// The single-page editor in a composed window, whose menu bar holds undo, redo, save and the
// zoom keys: while the editor is shown those keys, its own buttons and the menu's entries act
// on it.
#include "app/composed_window.h"
#include "app/composition.h"
#include "base/json.h"
#include "channel/messenger.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/page_editor/pdf_page_editor_page.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using hz::test::waitUntil;

namespace {

// A composed main window over a closed backend, showing the single-page editor on a one-page
// table of its own.
struct EditorWindow {
  hz::test::ClosedBackend backend;
  hz::test::ComposedProcess composed;
  hz::test::ComposedAppWindow window{*composed.process};
  hz::engine::Engine* e = window.engine.get();
  hz::engine::ui::WindowUi* ui = window.ui.get();
  QTemporaryDir& dir = composed.dir;
  std::unique_ptr<hz::engine::ui::RootApplication> root;
  hz::pdf::PdfPageEditorPage* page = nullptr;

  ~EditorWindow() { root.reset(); }
  // Shows the root and the editor of the item on its table.
  bool open(const char* itemId) {
    const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
    {
      QPdfWriter writer(pdf);
      writer.setResolution(72);
      writer.setPageSize(QPageSize(QSizeF(600, 800), QPageSize::Point));
      QPainter p(&writer);
      p.drawText(QPointF(40, 60), QStringLiteral("教学样例 大表"));
    }
    root = std::make_unique<hz::engine::ui::RootApplication>(*e, *ui);
    root->resize(1000, 800);
    root->show();
    if (!QTest::qWaitForWindowExposed(root.get()) || !waitUntil([&] { return root->isBuilt(); })) return false;
    page = qobject_cast<hz::pdf::PdfPageEditorPage*>(ui->createPage(
        hz::pdf::kPdfPageEditorPage, hz::base::Json{{"itemId", itemId}, {"title", "中药大表速记"}, {"pdfFilePath", hz::base::toStd(pdf)}}).release());
    if (!page) return false;
    root->navigator()->push(page);
    return waitUntil([&] { return page->isVisible() && !page->isLoading(); }, 10000);
  }
};

}  // namespace

TEST(PageEditorInTheWindow, UndoRedoSaveAndZoomAreTheEditorsWhileItIsShown) {
  EditorWindow window;
  {
    hz::engine::CommandRegistry& registry = window.e->get<hz::engine::CommandRegistry>();
    ASSERT_TRUE(window.open("zy_zhongyao"));
    ASSERT_NE(registry.findIn(hz::engine::CommandRegistry::kWindowScope, QStringLiteral("undo")), nullptr)
        << "the menu bar's undo";
    hz::pdf::PdfPageEditorPage* page = window.page;
    using Page = hz::pdf::PdfPageEditorPage;
    for (const QString& id : {Page::commandUndo(), Page::commandRedo(), Page::commandSave(), Page::commandZoomIn(),
                              Page::commandZoomOut(), Page::commandZoomReset()})
      EXPECT_TRUE(page->commands().owns(id)) << id.toStdString();

    hz::pdf::PdfPageEditorCanvas& c = page->canvas();
    hz::pdf::PdfPageEditorDocument& doc = page->document();
    QTest::keyClick(&c, Qt::Key_P);
    QTest::mousePress(&c, Qt::LeftButton, {}, c.toView({100, 200}).toPoint());
    QTest::mouseMove(&c, c.toView({300, 220}).toPoint());
    QTest::mouseRelease(&c, Qt::LeftButton, {}, c.toView({300, 220}).toPoint());
    ASSERT_EQ(doc.annotations().strokes.size(), 1u);
    // The keys.
    QTest::keyClick(&c, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(doc.annotations().strokes.empty()) << "Ctrl+Z";
    QTest::keyClick(&c, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(doc.annotations().strokes.size(), 1u) << "Ctrl+Shift+Z";
    const double fit = c.scale();
    QTest::keyClick(&c, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_NEAR(c.scale(), fit * 1.25, 1e-9) << "Ctrl+=";
    QTest::keyClick(&c, Qt::Key_0, Qt::ControlModifier);
    EXPECT_NEAR(c.scale(), fit, 1e-9) << "Ctrl+0";
    // The top bar's buttons and the menu bar's entries (run by id from the active scope).
    page->findChild<QToolButton*>(QStringLiteral("pdfEditorUndo"))->click();
    EXPECT_TRUE(doc.annotations().strokes.empty());
    EXPECT_TRUE(registry.run(QStringLiteral("redo")));
    EXPECT_EQ(doc.annotations().strokes.size(), 1u);
    EXPECT_TRUE(registry.run(QStringLiteral("zoom_out")));
    EXPECT_NEAR(c.scale(), fit / 1.25, 1e-9);
    QTest::keyClick(&c, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !doc.hasUnsavedChanges(); }, 10000)) << "Ctrl+S";
  }
}

// Undo and redo in the composed window say what they did, or that there was nothing to do;
// fifty steps can be undone, no more; and the small whole-stroke eraser reaches 12 points.
TEST(PageEditorInTheWindow, UndoSaysWhatItDidKeepsFiftyStepsAndTheSmallEraserReachesTwelve) {
  EditorWindow window;
  {
    ASSERT_TRUE(window.open("zy_undo_steps"));
    hz::pdf::PdfPageEditorPage* page = window.page;
    hz::pdf::PdfPageEditorCanvas& c = page->canvas();
    hz::pdf::PdfPageEditorDocument& doc = page->document();
    ASSERT_TRUE(doc.annotations().strokes.empty()) << "a table of its own, not annotated before";
    const auto stroke = [&](QPointF from, QPointF to) {
      QTest::mousePress(&c, Qt::LeftButton, {}, c.toView(from).toPoint());
      QTest::mouseMove(&c, c.toView(to).toPoint());
      QTest::mouseRelease(&c, Qt::LeftButton, {}, c.toView(to).toPoint());
    };

    // Nothing to undo or redo: the keys say so.
    QTest::keyClick(&c, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(page->lastMessage(), QStringLiteral("暂无可撤销的操作"));
    QTest::keyClick(&c, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(page->lastMessage(), QStringLiteral("暂无可重做的操作"));

    // 61 strokes: fifty of them can be undone, one after another, then no more.
    QTest::keyClick(&c, Qt::Key_P);
    for (int i = 0; i < 61; ++i) stroke({60, 100.0 + i * 10}, {300, 100.0 + i * 10});
    ASSERT_EQ(doc.annotations().strokes.size(), 61u);
    int undone = 0;
    for (int i = 0; i < 70; ++i) {
      QTest::keyClick(&c, Qt::Key_Z, Qt::ControlModifier);
      if (page->lastMessage() != QStringLiteral("已撤销")) break;
      ++undone;
    }
    EXPECT_EQ(undone, 50);
    EXPECT_EQ(page->lastMessage(), QStringLiteral("暂无可撤销的操作"));
    EXPECT_EQ(doc.annotations().strokes.size(), 11u);
    QTest::keyClick(&c, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(page->lastMessage(), QStringLiteral("已重做"));
    EXPECT_EQ(doc.annotations().strokes.size(), 12u);

    // The small whole-stroke eraser (8) still reaches 12 beyond half a stroke's width.
    QTest::keyClick(&c, Qt::Key_E);
    c.eraserRadius = 8;
    c.eraserCuts = false;
    const auto& last = doc.annotations().strokes.back();
    const double y = last->points.front().y;
    const double reach = last->strokeWidth / 2 + 11;  // beyond 8, within 12
    const size_t before = doc.annotations().strokes.size();
    QTest::mouseClick(&c, Qt::LeftButton, {}, c.toView({200, y + reach}).toPoint());
    EXPECT_EQ(doc.annotations().strokes.size(), before - 1) << "erased from " << reach << " away";
    QTest::mouseClick(&c, Qt::LeftButton, {}, c.toView({200, 700}).toPoint());  // 13 and more from every stroke
    EXPECT_EQ(doc.annotations().strokes.size(), before - 1);
  }
}
