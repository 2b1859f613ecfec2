// The single-page editor's tool settings driven offscreen: pen and highlighter widths kept
// in the preferences, the ink colour that also recolours the note being edited, mask
// colours, revealing every mask of the document, the cutting eraser and the page jump.
#include "pdf/view/pdf_tile_renderer.h"
#include "engine/command_registry.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_dialog.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/page_editor/pdf_page_editor_page.h"
#include "pdf/view/pdf_page_jump.h"
#include "pdf/page_editor/pdf_page_editor_ribbon.h"
#include "kit/ui/ribbon_toolbar_button.h"
#include "pdf/reader/pdf_reader_page.h"
#include "pdf/reader/pdf_reader_ribbon.h"
#include "platform/preference_store.h"
#include "support/test_env.h"
#include "support/widget_input.h"

#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

// Gives each test its own temporary folder, which holds the sample PDF, the preference database,
// the annotation store and the copied pictures. Members are built in the order declared, so the
// folder comes first and the lane before the store that uses it. Pages hold plain pointers to the
// registry, store and preferences, so a page must be gone before the fixture is.
class EditorSettings : public ::testing::Test {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  QTemporaryDir dir;
  QString pdf = dir.filePath(QStringLiteral("table.pdf"));
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
  hz::base::Lane lane{QStringLiteral("pdf tiles"), 2};
  PdfPageEditorStore store{lane, dir.filePath(QStringLiteral("valuable_annotations")), nullptr};

  // The PDF is written only on the first call in a test, so the page count has no effect on later
  // calls. Opening again reuses the same file, store and preferences, which lets a test check what
  // carries over. The page is returned once it has stopped loading, with ten seconds allowed.
  std::unique_ptr<PdfPageEditorPage> open(int pages = 3) {
    if (!QFile::exists(pdf)) {
      QPdfWriter writer(pdf);
      // At 72 dots per inch one painter unit is one point, so text positions and page size share
      // the unit the tests use.
      writer.setResolution(72);
      writer.setPageSize(QPageSize(QSizeF(600, 800), QPageSize::Point));
      // Declared after the writer, so it is destroyed first and the PDF is finished when the block
      // ends, before the page opens it.
      QPainter p(&writer);
      for (int i = 0; i < pages; ++i) {
        if (i) writer.newPage();
        p.drawText(QPointF(40, 60), QStringLiteral("教学样例 第 %1 页").arg(i + 1));
      }
    }
    PdfPageEditorPage::Deps d;
    d.commands = &windowCommands;
    d.itemId = QStringLiteral("zy");
    d.pdfFilePath = pdf;
    d.store = &store;
    d.prefs = &prefs;
    d.picturesFolder = dir.filePath(QStringLiteral("pictures"));
    // A minute's delay keeps the debounced save from running in the middle of a test's checks.
    d.saveDelayMs = 60000;
    auto page = std::make_unique<PdfPageEditorPage>(d);
    page->resize(1100, 760);
    page->show();
    EXPECT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 10000));
    return page;
  }
  // Takes page points and turns them into view pixels, so callers need not know the zoom or
  // scroll. Each move is measured from the start, so rounding does not add up: over 100 pixels the
  // first step lands at 13 and the eighth exactly at 100.
  static void drag(PdfPageEditorCanvas& c, QPointF from, QPointF to) {
    const QPoint a = c.toView(from).toPoint(), b = c.toView(to).toPoint();
    QTest::mousePress(&c, Qt::LeftButton, {}, a);
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(&c, a + (b - a) * i / 8);
    QTest::mouseRelease(&c, Qt::LeftButton, {}, b);
  }
  // Reads the newest stroke of the whole document, not only of the current page; at least one
  // stroke must exist.
  static double lastWidth(PdfPageEditorPage& page) { return page.document().annotations().strokes.back()->strokeWidth; }
};

TEST_F(EditorSettings, WidthsApplyToNewInkAndAreKeptPerToolBetweenOpenings) {
  {
    auto page = open();
    PdfPageEditorCanvas& c = page->canvas();
    // The ribbon's width menu lists the active tool's five widths; a choice arms that tool.
    page->commands().run(PdfPageEditorPage::commandHighlighter());
    ASSERT_TRUE(page->commands().run(PdfPageEditorRibbon::commandWidth()));
    QWidget* menu = page->ribbon().openMenu();
    ASSERT_TRUE(menu);
    // Direct children only, so widgets nested inside a row do not add to the count of five.
    const auto rows = menu->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(rows.size(), 5);
    QTest::mouseClick(rows[3], Qt::LeftButton);  // 4.0 mm
    EXPECT_EQ(c.highlighterWidthMm, 4.0);
    EXPECT_EQ(c.tool(), EditorToolMode::highlighter);
    drag(c, {50, 100}, {150, 100});
    // The stored stroke width is not in millimetres: a 4.0 mm highlighter is stored as 68, and the
    // 0.7 mm pen below as 6.
    EXPECT_EQ(lastWidth(*page), 68);
    page->commands().run(PdfPageEditorPage::commandPen());
    // Sets the width of the armed tool, here the pen; the highlighter must still be at 4.0 when
    // the page is opened again.
    page->setStrokeWidth(0.7);
    drag(c, {50, 200}, {150, 200});
    EXPECT_EQ(lastWidth(*page), 6);
  }
  {
    auto page = open();
    EXPECT_EQ(page->canvas().penWidthMm, 0.7);
    EXPECT_EQ(page->canvas().highlighterWidthMm, 4.0);
    ASSERT_TRUE(page->commands().run(PdfPageEditorRibbon::commandTab(1)));
    // The button is looked up by its label, which includes the width, so finding it shows that the
    // ribbon took the kept value.
    EXPECT_TRUE(page->ribbon().button(QStringLiteral("画笔粗细 (0.7 毫米)")));
    EXPECT_EQ(page->ribbon().button(QStringLiteral("钢笔画笔"))->spec().tooltip,
              QStringLiteral("清晰墨水画笔 (0.7mm，再次点击或下拉选择粗细)"));
  }
  // Zero or negative stored widths are ignored.
  prefs.setDouble(QString::fromLatin1(PdfPageEditorPage::kPenWidthKey), 0);
  prefs.setDouble(QString::fromLatin1(PdfPageEditorPage::kHighlighterWidthKey), -2);
  // Opened after the bad values are stored, because the widths are read on opening. Each tool
  // falls back to its default, 0.5 and 3.0, not to the 0.7 and 4.0 kept earlier.
  auto page = open();
  EXPECT_EQ(page->canvas().penWidthMm, 0.5);
  EXPECT_EQ(page->canvas().highlighterWidthMm, 3.0);
}

TEST_F(EditorSettings, AnInkColourChosenWhileANoteIsEditedRecoloursItInOneUndoStep) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  QTest::mouseDClick(&c, Qt::LeftButton, {}, c.toView({100, 300}).toPoint());
  test::typeText(c.noteEditor(), QStringLiteral("桂枝"));
  // The colour command takes an index into this same preset table, so 3 here and 3 in the command
  // must stay equal.
  const Argb red = PdfReaderRibbon::kInkPresets[3].color;
  ASSERT_TRUE(page->commands().run(PdfPageEditorPage::commandInkColor(3)));
  EXPECT_EQ(page->document().currentNotes()[0].color, red);
  page->commands().run(PdfPageEditorPage::commandUndo());
  // One undo returns the note to opaque black while the note itself stays, so the recolouring is a
  // step apart from creating it.
  EXPECT_EQ(page->document().currentNotes()[0].color, 0xFF000000u);
  // The ink colour is a tool setting outside the document's history, so undo leaves it red.
  EXPECT_EQ(c.inkColor, red);
  // New ink is red.
  page->commands().run(PdfPageEditorPage::commandPen());
  drag(c, {50, 500}, {150, 500});
  EXPECT_EQ(page->document().annotations().strokes.back()->color, red);
}

TEST_F(EditorSettings, NoteSizesStayWithinTheirLimitsAndCarryToTheNextNote) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  engine::CommandScope& cmd = page->commands();
  // The size command is off until a note is being edited.
  EXPECT_FALSE(cmd.registry().isEnabled(cmd.id(), PdfPageEditorPage::commandNoteBigger()));
  QTest::mouseDClick(&c, Qt::LeftButton, {}, c.toView({100, 300}).toPoint());
  test::typeText(c.noteEditor(), QStringLiteral("当归"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(cmd.run(PdfPageEditorPage::commandNoteBigger()));
  EXPECT_EQ(page->document().currentNotes()[0].fontSize, 20);
  struct Case {
    double asked, stored;
  };
  // Sizes are held between 8 and 72: 100 becomes 72 and 2 becomes 8. The case of 20 must come
  // last, since the next note is expected to start at that size.
  for (const Case& k : {Case{100, 72}, Case{2, 8}, Case{20, 20}}) {
    c.setNoteFontSize(k.asked);
    EXPECT_EQ(page->document().currentNotes()[0].fontSize, k.stored) << k.asked;
  }
  c.commitActiveNote();
  EXPECT_EQ(page->document().currentNotes()[0].text, QStringLiteral("当归"));
  // A new note elsewhere starts at the last size.
  QTest::mouseDClick(&c, Qt::LeftButton, {}, c.toView({300, 500}).toPoint());
  ASSERT_EQ(page->document().currentNotes().size(), 2u);
  EXPECT_EQ(page->document().currentNotes()[1].fontSize, 20);
}

TEST_F(EditorSettings, MaskColoursAndRevealingEveryMaskOfTheDocument) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  engine::CommandScope& cmd = page->commands();
  EXPECT_FALSE(cmd.registry().isEnabled(cmd.id(), PdfPageEditorPage::commandToggleMasks()));
  // The same preset is chosen twice on purpose: picking the colour already set must still run and
  // report.
  for (int i : {1, 1}) {
    ASSERT_TRUE(cmd.run(PdfPageEditorPage::commandMaskColor(i)));
    EXPECT_EQ(page->lastMessage(), QStringLiteral("已设置遮挡填充色"));
  }
  cmd.run(PdfPageEditorPage::commandMask());
  drag(c, {100, 100}, {200, 150});
  EXPECT_EQ(page->document().currentMasks()[0].color, PdfReaderRibbon::kMaskPresets[1].color);
  page->goToPage(2);
  // Page 2 has no masks: its clear is off, the reveal over the whole document is on.
  EXPECT_FALSE(cmd.registry().isEnabled(cmd.id(), PdfPageEditorPage::commandClearMasks()));
  EXPECT_TRUE(cmd.registry().isEnabled(cmd.id(), PdfPageEditorPage::commandToggleMasks()));
  // No tool is chosen again after the page change, so this drag also shows that the mask tool
  // stays armed.
  drag(c, {100, 300}, {200, 350});
  // This list holds the masks of both pages, whereas currentMasks() gives those of the current
  // page.
  ASSERT_EQ(page->document().annotations().masks.size(), 2u);
  cmd.run(PdfPageEditorPage::commandToggleMasks());
  EXPECT_TRUE(page->allMasksRevealed());
  cmd.run(PdfPageEditorPage::commandToggleMasks());
  // Checks the masks one by one, so page 1's must be hidden again even though the command ran on
  // page 2.
  for (const PdfMaskRect& m : page->document().annotations().masks) EXPECT_FALSE(m.isRevealed);
}

TEST_F(EditorSettings, TheCuttingEraserSplitsAStrokeAndTheJumpDialogTurnsThePage) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  engine::CommandScope& cmd = page->commands();
  cmd.run(PdfPageEditorPage::commandPen());
  drag(c, {50, 100}, {350, 100});
  // Copied before the cut, because the stroke is replaced by pieces whose ids are the old id, an
  // underscore and a suffix.
  const QString id = page->document().annotations().strokes[0]->id;
  cmd.run(PdfPageEditorPage::commandEraserMode());
  EXPECT_EQ(c.tool(), EditorToolMode::eraser);
  EXPECT_TRUE(c.eraserCuts);
  // Crosses the horizontal stroke at x = 200, well inside its span of 50 to 350, so a piece is
  // left on either side.
  drag(c, {200, 80}, {200, 120});
  const auto& strokes = page->document().annotations().strokes;
  ASSERT_EQ(strokes.size(), 2u);
  for (const StrokePtr& s : strokes) EXPECT_TRUE(s->id.startsWith(id + u'_')) << s->id.toStdString();
  // The sizes go round 16 → 28 → 8 → 16.
  for (double r : {28.0, 8.0, 16.0}) {
    cmd.run(PdfPageEditorPage::commandEraserSize());
    EXPECT_EQ(c.eraserRadius, r);
  }
  // The page chip opens the jump; its confirmation turns to the chosen page.
  page->findChild<QPushButton*>(QStringLiteral("pdfEditorPageChip"))->click();
  PdfPageJumpPanel* panel = nullptr;
  // The condition stores the panel it finds, so the pointer is set once the wait succeeds. The
  // search starts at the window because the dialog is not looked for inside the page.
  ASSERT_TRUE(test::waitUntil([&] { return (panel = page->window()->findChild<PdfPageJumpPanel*>()) != nullptr; }));
  panel->slider()->setValue(3);
  kit::AppGlassDialogAction* go = nullptr;
  for (auto* a : page->window()->findChildren<kit::AppGlassDialogAction*>())
    if (a->text() == QStringLiteral("确定跳转")) go = a;
  ASSERT_TRUE(go);
  go->click();
  EXPECT_TRUE(test::waitUntil([&] { return page->currentPage() == 3; }));
  // Tile pages count from zero and editor pages from one, so page 3 is tile page 2.
  EXPECT_EQ(page->tiles().page(), 2);
}

TEST_F(EditorSettings, ScreenshotsLightAndDark) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  // Runs only when the variable names an output folder, which must already exist, as saving an
  // image does not create it.
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  const QString picture = dir.filePath(QStringLiteral("pick.png"));
  QImage png(160, 100, QImage::Format_RGB32);
  png.fill(QColor(0x93, 0xC5, 0xFD));
  ASSERT_TRUE(png.save(picture));
  for (bool dark : {false, true}) {
    QWidget host;
    // Theme and palette are set on the host before the page is created as its child, so the page
    // is built under them.
    kit::setThemeIsDark(&host, dark);
    host.setPalette(kit::buildAppTheme(kit::themeSeed(nullptr, dark), dark).palette());
    host.resize(1180, 820);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    PdfPageEditorPage::Deps d;
    d.commands = &windowCommands;
    // A separate item id for each theme keeps the light round's annotations out of the dark one.
    d.itemId = dark ? QStringLiteral("d") : QStringLiteral("l");
    d.title = QStringLiteral("中药学 功效总表 (教学样例)");
    d.subject = QStringLiteral("中药学");
    d.pdfFilePath = pdf;
    d.store = &store;
    d.picturesFolder = dir.filePath(QStringLiteral("pictures"));
    d.saveDelayMs = 60000;
    // Opened only for its side effect of writing the sample PDF; the page is dropped at once.
    if (!QFile::exists(pdf)) open().reset();
    // Owned by the host, which deletes it at the end of each round.
    auto* page = new PdfPageEditorPage(d, &host);
    layout->addWidget(page);
    host.show();
    ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 10000));
    PdfPageEditorCanvas& c = page->canvas();
    page->commands().run(PdfPageEditorPage::commandPen());
    drag(c, {80, 300}, {300, 330});
    page->commands().run(PdfPageEditorPage::commandHighlighter());
    // The colour changes after the pen stroke is drawn, so only the highlighter stroke takes it.
    page->commands().run(PdfPageEditorPage::commandInkColor(4));
    drag(c, {60, 62}, {260, 62});
    page->commands().run(PdfPageEditorPage::commandMask());
    page->commands().run(PdfPageEditorPage::commandMaskColor(1));
    drag(c, {300, 200}, {500, 250});
    page->commands().run(PdfPageEditorPage::commandPan());
    page->insertImage(picture);
    QTest::mouseDClick(&c, Qt::LeftButton, {}, c.toView({80, 120}).toPoint());
    // The note is left uncommitted so that the picture shows the open note editor.
    test::typeText(c.noteEditor(), QStringLiteral("麻黄：发汗解表"));
    EXPECT_TRUE(c.noteEditor()->isVisible());
    EXPECT_TRUE(c.activeNoteId().has_value());
    // Waits until the tiles for the visible area are ready at the current scale; grabbed earlier,
    // the picture could show an unfinished page.
    EXPECT_TRUE(test::waitUntil([&] { return page->tiles().want(c.visiblePageRect(), c.scale()); }));
    host.grab().save(out + (dark ? QStringLiteral("/pdf_page_editor_dark.png") : QStringLiteral("/pdf_page_editor_light.png")));
  }
}

}  // namespace
}  // namespace hz::pdf
