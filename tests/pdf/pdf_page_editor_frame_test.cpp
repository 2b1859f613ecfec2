// The single-page editor's frame driven offscreen: the ribbon's tabs and buttons acting on the
// page shown, the view tab's zoom and scroll-sensitivity sliders, the loading view with a
// held download's progress and the error view's two retries, and the export of the top bar.
#include "base/await.h"
#include "engine/command_registry.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/ribbon_toolbar_button.h"
#include "notes/notes_fixture.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/export/pdf_export_agreement.h"
#include "pdf/view/pdf_export_agreement_dialog.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/page_editor/pdf_page_editor_page.h"
#include "pdf/page_editor/pdf_page_editor_ribbon.h"
#include "pdf/page_editor/pdf_page_editor_states.h"
#include "pdf/view/pdf_tile_renderer.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "ribbon_rows.h"
#include "support/test_env.h"
#include "support/widget_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QHash>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace hz::pdf {
namespace {

using hz::kit::RibbonToolbarButton;

// Draws a PDF of 600 x 800 point pages. With 72 dots per inch, no margins and an exact page size,
// one painter unit is one PDF point, so the text of page 1 starts at point (40, 60) and a render
// of 600 x 800 pixels has one pixel per point.
QByteArray samplePdf(int pages) {
  QByteArray bytes;
  {
    // The inner braces end the painter, the writer and the buffer, in that order, before the bytes
    // are returned. The end of the painter completes the PDF, so bytes taken earlier would be an
    // unfinished file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // ExactMatch keeps the size at 600 x 800; a looser match could snap it to a nearby standard
    // paper size and move the coordinates that the tests count on.
    writer.setPageSize(QPageSize(QSizeF(600, 800), QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
      // The writer starts with its first page open, so a new page is begun only from the second
      // on; otherwise the document would open with a blank page.
      if (i > 0) writer.newPage();
      p.drawText(QPointF(40, 60), QStringLiteral("Teaching sample table page %1").arg(i + 1));
    }
  }
  return bytes;
}

// WriteOnly truncates, so a short body fully replaces a longer file. The ASSERT leaves this helper
// alone: a file that can't be opened is recorded as a failure, but the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A preparation the test lets go: it reports a part of the file, waits for release(), then
// writes the file (or gives none).
class HeldPreparation {
 public:
  QString target;
  QByteArray body;
  // Read after the hold ends, so a test can still set it while a call waits, as long as it does so
  // before release().
  bool giveNothing = false;
  // Both numbers are read when a call starts, so they have to be set before the action that
  // triggers the preparation. 421 of 1000 is shown as 42%.
  qint64 reportReceived = 0;
  qint64 reportTotal = 0;
  // Filled before anything else happens in a call, so its size is also the number of times the
  // page asked for the file.
  std::vector<bool> forced;  // each call's force flag
  // Goes true after the progress has been reported, so a test that has waited for it can check the
  // loading view's text at once.
  bool waiting = false;

  // The closure holds only this object's address, so the object has to outlive the preparations it
  // started. The closure must stay alive as well while a call is held: a coroutine lambda reads
  // its captures through it again after resuming.
  std::function<base::Task<std::optional<QString>>(bool, std::function<void(qint64, qint64)>)> port() {
    return [this](bool force, std::function<void(qint64, qint64)> progress) -> base::Task<std::optional<QString>> {
      forced.push_back(force);
      if (progress) progress(reportReceived, reportTotal);
      waiting = true;
      // A release() that came before the call has already set the flag, and the call then runs
      // through without suspending, so it can't wait for a signal that has been and gone.
      if (!released_) {
        auto opening = base::nextSignal(&gate_, &QObject::objectNameChanged);
        co_await std::move(opening);
      }
      waiting = false;
      // Uses up the release: one release() lets one call through, and the next call is held again.
      released_ = false;
      if (giveNothing) co_return std::nullopt;
      writeBytes(target, body);
      co_return target;
    };
  }
  // The flag is set before the signal because the held call may resume inside setObjectName() and
  // clear it there; set afterwards, it would stay true and let the next call through. The counter
  // gives a new name each time ("1", "2", ...), since objectNameChanged is not emitted for an
  // unchanged name.
  void release() {
    released_ = true;
    gate_.setObjectName(QString::number(++opened_));
  }

 private:
  bool released_ = false;
  int opened_ = 0;
  QObject gate_;
};

// The shared state of the frame tests, built anew for each test. The order of the members matters:
// the paths, the preferences and the store are made from the folder, and the store from the lane,
// so those two come first and are destroyed after their users. Pages keep pointers into the
// fixture and have to be gone before it.
class EditorFrame : public ::testing::Test {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  QTemporaryDir dir;
  QString pdf = dir.filePath(QStringLiteral("table.pdf"));
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
  hz::base::Lane lane{QStringLiteral("pdf tiles"), 2};
  // The null stands where the cloud service can be given, so the annotations of these tests are
  // stored in the temporary folder alone.
  PdfPageEditorStore store{lane, dir.filePath(QStringLiteral("valuable_annotations")), nullptr};

  // Returns a fresh set by value, so a test can clear the path or put in its own callbacks without
  // touching what another page gets; the pointers in it still lead to the one shared store,
  // registry and preferences.
  PdfPageEditorPage::Deps deps() {
    PdfPageEditorPage::Deps d;
    d.commands = &windowCommands;
    d.itemId = QStringLiteral("zy_zhongyao");
    // The slash and the colon are there on purpose: the export test expects both to become
    // underscores in the suggested file name.
    d.title = QStringLiteral("病理/总论:第1章");
    d.pdfFilePath = pdf;
    d.store = &store;
    d.prefs = &prefs;
    d.picturesFolder = dir.filePath(QStringLiteral("pictures"));
    // One minute, longer than the longest timeout written out in these tests (30000), so that a
    // delayed save doesn't fall into the middle of a check.
    d.saveDelayMs = 60000;
    return d;
  }
  // The page count matters only when there is no file yet; an existing one is opened as it is. A
  // test that wants another count has to remove the file first. Failures are recorded with EXPECT,
  // as ASSERT can't be used in a function that returns a value, so the caller gets the page even
  // then.
  std::unique_ptr<PdfPageEditorPage> open(int pages = 3) {
    if (!QFile::exists(pdf)) writeBytes(pdf, samplePdf(pages));
    auto page = std::make_unique<PdfPageEditorPage>(deps());
    page->resize(1280, 800);
    page->show();
    EXPECT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 10000));
    EXPECT_TRUE(page->errorMessage().isEmpty()) << page->errorMessage().toStdString();
    return page;
  }
  // Takes both ends in page points and turns them into view pixels, so a test's numbers hold at
  // whatever scale the page is shown.
  static void drag(PdfPageEditorCanvas& c, QPointF from, QPointF to) {
    const QPoint a = c.toView(from).toPoint(), b = c.toView(to).toPoint();
    QTest::mousePress(&c, Qt::LeftButton, {}, a);
    // Multiplying before dividing keeps rounding from adding up over the steps: for a way of 80
    // pixels the moves land at 10, 20 and so on, and the eighth is exactly the end point, where
    // the button is then released.
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(&c, a + (b - a) * i / 8);
    QTest::mouseRelease(&c, Qt::LeftButton, {}, b);
  }
  // The ribbon's button as built last, clicked where a user clicks it.
  static hz::kit::RibbonToolbarButton* button(PdfPageEditorPage& page, const QString& label) {
    // Looked up anew on each call by the label shown now. An unknown label is recorded as a
    // failure and gives null, which press() checks before it clicks.
    hz::kit::RibbonToolbarButton* b = page.ribbon().button(label);
    EXPECT_TRUE(b) << label.toStdString();
    return b;
  }
  // Clicks with the mouse instead of running the command, so the button's own split is tested too:
  // the arrow zone opens a menu where the main zone arms the tool.
  static void press(PdfPageEditorPage& page, const QString& label, bool arrow = false) {
    hz::kit::RibbonToolbarButton* b = button(page, label);
    if (b) QTest::mouseClick(b, Qt::LeftButton, {}, arrow ? b->arrowZone().center() : b->mainZone().center());
  }
  // Skips hidden widgets of the same name, so a test can't click one that the user doesn't see.
  // Null means that none is visible, not that none exists.
  static QWidget* visibleChild(QWidget& root, const QString& name) {
    for (QWidget* w : root.findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // Searches from the window and not from the page, so it also finds what a dialog puts beside or
  // over the page. It gives null without recording a failure, which lets it be polled until the
  // dialog appears.
  template <class T>
  static T* inWindow(QWidget& page, const char* name) {
    for (T* w : page.window()->findChildren<T*>())
      if (w->isVisible() && w->objectName() == QLatin1String(name)) return w;
    return nullptr;
  }
};

// One editor goes through all the steps, so each block starts from the tool, page and strokes that
// the block before it left; moving a block changes what the next one tests.
TEST_F(EditorFrame, TheRibbonsTabsArmTheirToolsAndItsButtonsActOnThePageShown) {
  auto page = open();
  PdfPageEditorRibbon& ribbon = page->ribbon();
  PdfPageEditorCanvas& c = page->canvas();
  PdfPageEditorDocument& doc = page->document();
  ASSERT_TRUE(ribbon.isVisible());
  EXPECT_EQ(ribbon.tabIndex(), 0);
  EXPECT_EQ(c.tool(), EditorToolMode::pan);

  // A tab chooses its tool whatever was in use, by the mouse as by its command.
  struct Tab {
    int index;
    EditorToolMode tool;
  };
  for (const Tab& t : {Tab{1, EditorToolMode::pen}, Tab{2, EditorToolMode::mask}, Tab{3, EditorToolMode::pan},
                       Tab{1, EditorToolMode::pen}, Tab{0, EditorToolMode::pan}}) {
    // Arming the highlighter first makes each round count: no tab is expected to give the
    // highlighter, so a tab that left the tool alone would fail. Without it, the step from tab 3
    // to a pan tab could pass on a leftover tool.
    page->commands().run(PdfPageEditorPage::commandHighlighter());
    QWidget* tab = visibleChild(ribbon, QStringLiteral("pdfRibbonTab%1").arg(t.index));
    ASSERT_TRUE(tab) << t.index;
    QTest::mouseClick(tab, Qt::LeftButton);
    EXPECT_EQ(ribbon.tabIndex(), t.index);
    EXPECT_EQ(c.tool(), t.tool) << t.index;
  }
  // The ribbon's own actions are commands of the editor's scope.
  const engine::CommandRegistry& registry = page->commands().registry();
  for (const QString& id : {PdfPageEditorRibbon::commandTab(0), PdfPageEditorRibbon::commandTab(3), PdfPageEditorRibbon::commandPenButton(),
                            PdfPageEditorRibbon::commandEraserButton(), PdfPageEditorRibbon::commandEraserSettings(),
                            PdfPageEditorRibbon::commandMaskButton(), PdfPageEditorRibbon::commandInkPalette(),
                            PdfPageEditorRibbon::commandAskClearPage(), PdfPageEditorRibbon::commandZoomActual(),
                            PdfPageEditorRibbon::commandResetSensitivity()})
    EXPECT_TRUE(registry.findIn(page->commands().id(), id)) << id.toStdString();

  // Ink on page 1, then page 2: its drawing tab has nothing to undo or clear.
  page->commands().run(PdfPageEditorPage::commandPen());
  drag(c, {50, 100}, {150, 120});
  page->goToPage(2);
  page->commands().run(PdfPageEditorRibbon::commandTab(1));
  // The stroke of page 1 is still in the document, so a button that looked at the whole document
  // instead of the page shown would be enabled here.
  EXPECT_FALSE(button(*page, QStringLiteral("撤销笔画"))->isEnabledButton());
  EXPECT_FALSE(button(*page, QStringLiteral("清空笔画"))->isEnabledButton());
  drag(c, {60, 200}, {160, 220});
  ASSERT_TRUE(button(*page, QStringLiteral("清空笔画"))->isEnabledButton());
  press(*page, QStringLiteral("清空笔画"));
  EXPECT_TRUE(doc.currentStrokes().empty());
  // Two strokes were drawn, one on each page. Clearing on page 2 takes only its own, and the one
  // left must be that of page 1.
  ASSERT_EQ(doc.annotations().strokes.size(), 1u);
  EXPECT_EQ(doc.annotations().strokes[0]->pageNumber, 1);
  EXPECT_EQ(page->lastMessage(), QStringLiteral("已清空笔画 (可按 Ctrl+Z 撤销)"));
  press(*page, QStringLiteral("撤销笔画"));
  EXPECT_EQ(doc.currentStrokes().size(), 1u);

  // The pen button arms the pen, pressed again it opens the width menu.
  page->commands().run(PdfPageEditorPage::commandPan());
  // The pan tool was armed just before, so this press finds the pen not in use and only arms it;
  // with the pen already armed it would open the menu at once.
  press(*page, QStringLiteral("钢笔画笔"));
  EXPECT_EQ(c.tool(), EditorToolMode::pen);
  EXPECT_FALSE(ribbon.openMenu());
  press(*page, QStringLiteral("钢笔画笔"));
  ASSERT_TRUE(ribbon.openMenu());
  ribbon.openMenu()->close();

  // The eraser button remembers the highlighter; E gives it back. A size from the eraser's
  // arrow arms the cutting eraser and leaves the remembered tool as it was.
  press(*page, QStringLiteral("荧光笔"));
  press(*page, QStringLiteral("笔划橡皮"));
  EXPECT_EQ(c.tool(), EditorToolMode::eraser);
  QTest::keyClick(page.get(), Qt::Key_E);
  EXPECT_EQ(c.tool(), EditorToolMode::highlighter);
  press(*page, QStringLiteral("钢笔画笔"));
  press(*page, QStringLiteral("笔划橡皮"), true);
  ASSERT_TRUE(ribbon.openMenu());
  QWidget* large = nullptr;
  for (QWidget* w : ribbon.openMenu()->findChildren<QWidget*>())
    if (w->toolTip() == QStringLiteral("大号 (28px)")) large = w;
  ASSERT_TRUE(large);
  QTest::mouseClick(large, Qt::LeftButton);
  EXPECT_EQ(c.tool(), EditorToolMode::eraser);
  EXPECT_TRUE(c.eraserCuts);
  EXPECT_EQ(c.eraserRadius, 28);
  ribbon.openMenu()->close();
  // The button's label follows the eraser's mode and size, so after the choice of 28 it has to be
  // looked up under its new name.
  EXPECT_TRUE(button(*page, QStringLiteral("圆点橡皮 (28px)"))->spec().isSelected);
  // The highlighter comes back although the pen was armed last: it was remembered when the eraser
  // button's main zone was pressed, and neither the pen nor the size menu has replaced it since.
  QTest::keyClick(page.get(), Qt::Key_E);
  EXPECT_EQ(c.tool(), EditorToolMode::highlighter);

  // The pen button ends a note being typed first (a blank note goes).
  page->commands().run(PdfPageEditorRibbon::commandTab(0));
  // A double click on an empty spot opens a new note there. Nothing is typed into it, so ending it
  // must remove it from the document and not leave an empty note behind.
  QTest::mouseDClick(&c, Qt::LeftButton, {}, c.toView({300, 400}).toPoint());
  ASSERT_TRUE(c.activeNoteId());
  page->ribbon().showTab(1);
  press(*page, QStringLiteral("钢笔画笔"));
  EXPECT_FALSE(c.activeNoteId());
  EXPECT_TRUE(doc.currentNotes().empty());

  // An ink dot of the ribbon colours what comes next.
  QWidget* dots = visibleChild(ribbon, QStringLiteral("pdfInkDots"));
  ASSERT_TRUE(dots);
  const auto dotButtons = dots->findChildren<QAbstractButton*>();
  ASSERT_EQ(dotButtons.size(), 5);
  QTest::mouseClick(dotButtons[3], Qt::LeftButton);
  EXPECT_EQ(c.inkColor, 0xFFDC2626u);
}

// Picking a tool on the pen bar made its label bolder and changed the width and eraser labels,
// so the row moved under the pointer and the next click landed on another button. The row
// keeps its geometry whatever is picked.
TEST_F(EditorFrame, PickingAToolKeepsThePenBarInPlace) {
  auto page = open();
  PdfPageEditorRibbon& ribbon = page->ribbon();
  ribbon.selectTab(1);
  const auto geometry = [&] { return ribbonButtonPlaces(ribbon, *page); };
  const std::vector<QRect> before = geometry();
  // Without a minimum, a lookup that found no buttons would compare empty lists below and pass.
  ASSERT_GE(before.size(), 6u);
  for (const QString& id : {PdfPageEditorRibbon::commandHighlighterButton(), PdfPageEditorRibbon::commandEraserButton(),
                            PdfPageEditorPage::commandEraserSize(), PdfPageEditorRibbon::commandPanButton(),
                            PdfPageEditorRibbon::commandPenButton(), PdfPageEditorPage::commandEraserMode()}) {
    SCOPED_TRACE(id.toStdString());
    ASSERT_TRUE(page->commands().run(id));
    EXPECT_EQ(geometry(), before);
  }
  // The width's text changes its length too, from 5.0 to 0.25, and must not push the buttons
  // beside it.
  page->setStrokeWidthFor(true, 5.0);
  page->setStrokeWidthFor(false, 0.25);
  EXPECT_EQ(geometry(), before);
}

TEST_F(EditorFrame, ATabSwitchKeepsTheNoteBeingTypedOpenAndItsTextAndEscapeStillEndsIt) {
  auto page = open();
  PdfPageEditorRibbon& ribbon = page->ribbon();
  PdfPageEditorCanvas& c = page->canvas();
  PdfPageEditorDocument& doc = page->document();
  QTest::mouseDClick(&c, Qt::LeftButton, {}, c.toView({300, 400}).toPoint());
  ASSERT_TRUE(c.activeNoteId());
  // Kept as a copy so that the loop can tell the same note from another one: a tab switch that
  // ended this note and opened a new one would also leave some note active.
  const QString typing = *c.activeNoteId();
  QTest::keyClicks(c.noteEditor(), QStringLiteral("liver"));
  // Every tab, each arming its own tool, leaves the note open with what was typed.
  struct Tab {
    int index;
    EditorToolMode tool;
  };
  for (const Tab& t : {Tab{1, EditorToolMode::pen}, Tab{2, EditorToolMode::mask}, Tab{3, EditorToolMode::pan},
                       Tab{0, EditorToolMode::pan}}) {
    QWidget* tab = visibleChild(ribbon, QStringLiteral("pdfRibbonTab%1").arg(t.index));
    ASSERT_TRUE(tab) << t.index;
    QTest::mouseClick(tab, Qt::LeftButton);
    EXPECT_EQ(ribbon.tabIndex(), t.index);
    EXPECT_EQ(c.tool(), t.tool) << t.index;
    EXPECT_EQ(c.activeNoteId(), typing) << t.index;
    EXPECT_TRUE(c.noteEditor()->isVisible()) << t.index;
    EXPECT_EQ(c.noteEditor()->toPlainText(), QStringLiteral("liver")) << t.index;
    ASSERT_EQ(doc.currentNotes().size(), 1u) << t.index;
  }
  // The text is typed without clicking into the note again, so the result "liver zone" also shows
  // that the cursor stayed behind "liver" through the tab switches.
  QTest::keyClicks(c.noteEditor(), QStringLiteral(" zone"));
  QTest::keyClick(c.noteEditor(), Qt::Key_Escape);
  EXPECT_FALSE(c.activeNoteId());
  ASSERT_EQ(doc.currentNotes().size(), 1u);
  EXPECT_EQ(doc.currentNotes()[0].text, QStringLiteral("liver zone"));
}

TEST_F(EditorFrame, TheMaskTabClearsThePageShownAndRevealsEveryMaskAndClearingAPageAsksFirst) {
  auto page = open();
  PdfPageEditorDocument& doc = page->document();
  PdfPageEditorCanvas& c = page->canvas();
  // M shows the mask tab with its tool.
  QTest::keyClick(page.get(), Qt::Key_M);
  EXPECT_EQ(page->ribbon().tabIndex(), 2);
  EXPECT_EQ(c.tool(), EditorToolMode::mask);
  drag(c, {100, 100}, {200, 160});
  ASSERT_EQ(doc.annotations().masks.size(), 1u);
  page->goToPage(2);
  // Page 2 has no mask to clear, but the reveal toggle covers the document.
  EXPECT_FALSE(button(*page, QStringLiteral("清空遮挡"))->isEnabledButton());
  // The only mask is on page 1 while page 2 is shown, so the same row has one button that looks at
  // the page and one that looks at the document.
  ASSERT_TRUE(button(*page, QStringLiteral("揭开对答案"))->isEnabledButton());
  press(*page, QStringLiteral("揭开对答案"));
  EXPECT_TRUE(doc.annotations().masks[0].isRevealed);
  // The toggle's label turns with the state: once the masks are revealed, the button offers to
  // cover them all again.
  ASSERT_TRUE(button(*page, QStringLiteral("全部遮挡")));
  // The selected mask dot: a click on another changes the fill of what comes next.
  QWidget* dots = visibleChild(page->ribbon(), QStringLiteral("pdfMaskDots"));
  ASSERT_TRUE(dots);
  QTest::mouseClick(dots->findChildren<QAbstractButton*>()[1], Qt::LeftButton);
  EXPECT_EQ(c.maskColor, 0xFFFEF3C7u);
  EXPECT_EQ(page->lastMessage(), QStringLiteral("已设置遮挡填充色"));

  // "清空本页" on page 2 asks; cancelling keeps everything, confirming clears page 2 only.
  page->commands().run(PdfPageEditorPage::commandPen());
  // Gives page 2 a stroke, so that the clearing has something to remove and the cancelled round
  // something to keep.
  drag(c, {50, 300}, {150, 320});
  page->commands().run(PdfPageEditorRibbon::commandTab(0));
  // Cancel has to come first: after the confirmed round no stroke is left that could show whether
  // cancelling keeps it.
  for (const bool confirm : {false, true}) {
    press(*page, QStringLiteral("清空本页"));
    kit::AppGlassDialogAction* action = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
      for (auto* a : page->window()->findChildren<kit::AppGlassDialogAction*>())
        if (a->isVisible() && a->text() == (confirm ? QStringLiteral("确认清空") : QStringLiteral("取消"))) action = a;
      return action != nullptr;
    }));
    QTest::mouseClick(action, Qt::LeftButton);
    // The route of the first dialog must be gone before the next round, or it could still cover
    // the ribbon button or offer its old actions to the search.
    ASSERT_TRUE(test::waitUntil([&] { return !page->window()->findChild<kit::GlassDialogRoute*>(); }));
    // One check serves both rounds: after the cancel (false) the stroke must still be there, after
    // the confirmation (true) the page must be empty.
    EXPECT_EQ(doc.currentStrokes().empty(), confirm);
  }
  EXPECT_EQ(doc.annotations().masks.size(), 1u);  // page 1's
  EXPECT_EQ(page->lastMessage(), QStringLiteral("已清除当前页批注与图片 (可按 Ctrl+Z 撤销)"));
}

TEST_F(EditorFrame, ThePagePillTurnsThePagesOfADocumentOfSeveral) {
  auto page = open(3);
  PdfEditorPageNavigation& pill = page->pageNavigation();
  ASSERT_TRUE(pill.isVisible());
  // Centred over the bottom of the page, 16 above its edge.
  const QRect area = page->canvas().geometry();
  // The bottom of a QRect is its last row in both rectangles, so their difference is the plain
  // distance of 16. The horizontal centres may differ by 1, as halving an odd width rounds.
  EXPECT_EQ(pill.geometry().bottom(), area.bottom() - 16);
  EXPECT_NEAR(pill.geometry().center().x(), area.center().x(), 1);
  EXPECT_EQ(pill.pageChip()->text(), QStringLiteral("📖 1 / 3 页"));
  EXPECT_FALSE(pill.previousButton()->isEnabled());
  QTest::mouseClick(pill.nextButton(), Qt::LeftButton);
  QTest::mouseClick(pill.nextButton(), Qt::LeftButton);
  EXPECT_EQ(page->currentPage(), 3);
  EXPECT_EQ(pill.pageChip()->text(), QStringLiteral("📖 3 / 3 页"));
  EXPECT_FALSE(pill.nextButton()->isEnabled());
  QTest::mouseClick(pill.previousButton(), Qt::LeftButton);
  EXPECT_EQ(page->currentPage(), 2);
  QTest::mouseClick(pill.pageChip(), Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return page->window()->findChild<QWidget*>(QStringLiteral("pdfEditorJumpDialog")) != nullptr; }));
  // One page: no pill.
  page.reset();
  // open() would reuse the three-page file, so it is removed first, and the page is reset before
  // that so it no longer has the file in use.
  QFile::remove(pdf);
  page = open(1);
  EXPECT_FALSE(page->pageNavigation().isVisible());
}

TEST_F(EditorFrame, TheViewTabsSlidersZoomTheViewAndSetTheScrollSensitivity) {
  auto page = open();
  PdfPageEditorRibbon& ribbon = page->ribbon();
  PdfPageEditorCanvas& c = page->canvas();
  page->commands().run(PdfPageEditorRibbon::commandTab(3));
  QSlider* zoom = ribbon.zoomSlider();
  ASSERT_TRUE(zoom->isVisible());
  auto shown = [&] { return std::lround(c.scale() * 100); };
  EXPECT_EQ(zoom->value(), shown());
  EXPECT_EQ(zoom->minimum(), 5);
  EXPECT_EQ(zoom->maximum(), std::lround(c.maxScale() * 100));
  // Taken before any zooming, as the value that both the click on the percentage and the fit
  // button have to return to.
  const double fit = c.fitScale();

  // "放大 20%" multiplies by 1.25, "缩小 20%" by 0.8; slider and percentage follow.
  c.zoomTo(1.0);
  // The two factors cancel out: 1.0 x 1.25 = 1.25 and 1.25 x 0.8 = 1.0, so one step in and one out
  // end where they began. A factor of 1.2 for a label of 20% would end at 0.96.
  press(*page, QStringLiteral("放大 20%"));
  EXPECT_NEAR(c.scale(), 1.25, 1e-9);
  EXPECT_EQ(zoom->value(), 125);
  EXPECT_EQ(ribbon.zoomPercent()->text(), QStringLiteral("125%"));
  press(*page, QStringLiteral("缩小 20%"));
  EXPECT_NEAR(c.scale(), 1.0, 1e-9);
  // The user's move of the slider zooms; the percentage fits the page again.
  zoom->setValue(300);
  EXPECT_NEAR(c.scale(), 3.0, 1e-9);
  EXPECT_EQ(ribbon.zoomPercent()->text(), QStringLiteral("300%"));
  QTest::mouseClick(ribbon.zoomPercent(), Qt::LeftButton);
  EXPECT_NEAR(c.scale(), fit, 1e-9);
  press(*page, QStringLiteral("重置尺寸"));
  EXPECT_NEAR(c.scale(), 1.0, 1e-9);
  press(*page, QStringLiteral("适应屏幕"));
  EXPECT_NEAR(c.scale(), fit, 1e-9);
  // The slider outlives the rebuilds of the other tabs' rows.
  page->commands().run(PdfPageEditorRibbon::commandTab(1));
  // Compares the pointer, since a slider made anew with the same value would look alike but break
  // a drag in progress.
  EXPECT_EQ(ribbon.zoomSlider(), zoom);
  EXPECT_TRUE(zoom->isVisible());

  // The sensitivity scales the wheel's pan; its percentage resets it to 45%.
  page->commands().run(PdfPageEditorRibbon::commandTab(3));
  QSlider* sens = ribbon.sensitivitySlider();
  ASSERT_TRUE(sens->isVisible());
  EXPECT_EQ(sens->value(), 45);
  EXPECT_EQ(ribbon.sensitivityPercent()->text(), QStringLiteral("45%"));
  // Sends one wheel event with fixed deltas straight to the canvas and returns how far the view
  // moved vertically, so two calls differ only by the sensitivity set between them.
  auto panOfOneWheelStep = [&] {
    const QPointF before = c.offset();
    const QPointF at(c.width() / 2.0, c.height() / 2.0);
    QWheelEvent wheel(at, c.mapToGlobal(at), QPoint(0, -40), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
    QCoreApplication::sendEvent(&c, &wheel);
    return c.offset().y() - before.y();
  };
  // At scale 2 the 800 point page is 1600 pixels high, more than the window's 800, so there is
  // room to pan; a page that fits would not show the effect.
  c.zoomTo(2.0);
  const double slow = panOfOneWheelStep();
  // A pan of zero would make the later comparison, 0 against 2 x 0, pass without testing anything.
  ASSERT_NE(slow, 0.0);
  sens->setValue(90);
  EXPECT_DOUBLE_EQ(c.scrollSensitivity, 0.9);
  EXPECT_EQ(ribbon.sensitivityPercent()->text(), QStringLiteral("90%"));
  // 90% is twice the 45% of the first step, so the same wheel event has to move the view twice as
  // far.
  EXPECT_NEAR(panOfOneWheelStep(), 2 * slow, 1e-6);
  QTest::mouseClick(ribbon.sensitivityPercent(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(c.scrollSensitivity, 0.45);
  EXPECT_EQ(sens->value(), 45);
  EXPECT_EQ(page->lastMessage(), QStringLiteral("滑动灵敏度已恢复为 45%"));
  // It is not kept: the next editor starts at 45%.
  sens->setValue(120);
  page.reset();
  page = open();
  EXPECT_DOUBLE_EQ(page->canvas().scrollSensitivity, 0.45);
}

TEST_F(EditorFrame, ADownloadShowsItsProgressAndTheErrorViewsRetriesReuseOrReplaceTheFile) {
  HeldPreparation prep;
  prep.target = dir.filePath(QStringLiteral("downloaded.pdf"));
  prep.body = samplePdf(2);
  prep.reportReceived = 421;
  prep.reportTotal = 1000;
  PdfPageEditorPage::Deps d = deps();
  d.pdfFilePath.clear();  // opened with the item alone
  d.prepareFile = prep.port();
  auto page = std::make_unique<PdfPageEditorPage>(d);
  page->resize(1000, 760);
  page->show();

  // While the file arrives: the download in whole percent, no ribbon, no page, no export.
  ASSERT_TRUE(test::waitUntil([&] { return prep.waiting; }));
  EXPECT_TRUE(page->isLoading());
  EXPECT_TRUE(page->loadingView().isVisible());
  EXPECT_TRUE(page->loadingView().spinning());
  EXPECT_EQ(page->loadingView().text(), QStringLiteral("正在云端下载 (42%)..."));
  EXPECT_FALSE(page->ribbon().isVisible());
  EXPECT_FALSE(page->canvas().isVisible());
  EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("pdfEditorExport"))->isVisible());
  EXPECT_EQ(prep.forced, std::vector<bool>{false});
  // No file came: the error view with its two ways on.
  prep.giveNothing = true;
  // giveNothing was set first because the held call reads it as soon as it goes on.
  prep.release();
  ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading(); }));
  EXPECT_EQ(page->errorMessage(), QStringLiteral("暂未在本地找到对应笔记/大表文件，请确认网络状态后重试。"));
  EXPECT_FALSE(page->loadingView().isVisible());
  EXPECT_FALSE(page->loadingView().spinning());
  ASSERT_TRUE(page->errorView().isVisible());
  EXPECT_EQ(page->errorView().message(), page->errorMessage());
  EXPECT_FALSE(page->ribbon().isVisible());

  // "重新尝试" asks again (no file at hand); a total of 0 says nothing of a download.
  prep.giveNothing = false;
  // The received count is still 421, but without a total there is no percentage to work out, so
  // the view must fall back to its rendering text. It has to be set before the click, since the
  // call reports its progress when it starts.
  prep.reportTotal = 0;
  QTest::mouseClick(page->errorView().retryButton(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return prep.waiting; }));
  EXPECT_EQ(page->loadingView().text(), QStringLiteral("正在全量渲染高清内容..."));
  EXPECT_FALSE(page->errorView().isVisible());
  prep.release();
  ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 10000));
  ASSERT_TRUE(page->errorMessage().isEmpty()) << page->errorMessage().toStdString();
  EXPECT_EQ(page->pdfFile(), prep.target);
  EXPECT_EQ(page->pageCount(), 2);
  EXPECT_TRUE(page->ribbon().isVisible());
  EXPECT_TRUE(page->canvas().isVisible());
  // Two calls so far and neither forced: a plain retry asks for the file again but does not demand
  // a new download.
  EXPECT_EQ(prep.forced, (std::vector<bool>{false, false}));

  // A table that loads but does not render: "重新尝试" reuses the file at hand (no new ask),
  // "重新从云端下载" ignores it and asks for a fresh download.
  writeBytes(prep.target, "%PDF-1.4 cut short");
  page.reset();
  d.pdfFilePath = prep.target;
  page = std::make_unique<PdfPageEditorPage>(d);
  page->show();
  ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 10000));
  EXPECT_TRUE(page->errorMessage().startsWith(QStringLiteral("加载大表失败: "))) << page->errorMessage().toStdString();
  // The path was given and the file exists, so the preparation was not asked although it is still
  // among the dependencies; the count stays at the two calls from before.
  EXPECT_EQ(prep.forced.size(), 2u);
  QTest::mouseClick(page->errorView().retryButton(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 10000));
  EXPECT_TRUE(page->errorMessage().startsWith(QStringLiteral("加载大表失败: ")));
  EXPECT_EQ(prep.forced.size(), 2u);
  prep.reportTotal = 1000;
  // 999 of 1000 is 99.9% and must read 99: the percentage is cut off, not rounded, so 100% is not
  // shown before the file is complete.
  prep.reportReceived = 999;
  QTest::mouseClick(page->errorView().redownloadButton(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return prep.waiting; }));
  EXPECT_EQ(prep.forced.back(), true);
  EXPECT_EQ(page->loadingView().text(), QStringLiteral("正在云端下载 (99%)..."));
  prep.release();
  // Loading also ends when it fails, so the page count is part of the condition: the 2 pages of
  // the new body show that the cut-short file was replaced and read again.
  ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading() && page->pageCount() == 2; }, 10000));
  EXPECT_TRUE(page->errorMessage().isEmpty()) << page->errorMessage().toStdString();
}

TEST_F(EditorFrame, AFailedPreparationSaysWhyInTheErrorView) {
  PdfPageEditorPage::Deps d = deps();
  d.pdfFilePath.clear();
  d.prepareFile = [](bool, std::function<void(qint64, qint64)>) -> base::Task<std::optional<QString>> {
    throw std::runtime_error("请先登录后再下载该笔记");
    // Not reached, but it makes the lambda a coroutine: the exception is then kept in the task and
    // thrown to whoever awaits it. Without it the lambda would be a plain function that throws at
    // the call itself.
    co_return std::nullopt;
  };
  PdfPageEditorPage page(d);
  // The page is never shown in this test, so the preparation and its failure must not depend on
  // the page being visible.
  ASSERT_TRUE(test::waitUntil([&] { return !page.isLoading(); }));
  EXPECT_EQ(page.errorMessage(), QStringLiteral("加载大表失败: 请先登录后再下载该笔记"));
}

// Adds what an export needs. The agreement service takes the preferences of the base class and the
// cloud service of the notes fixture, so both have to exist before it. The sign-in here is the
// fixture's own; whom the page takes for its user is decided by the userId callback of each test.
class EditorExport : public EditorFrame {
 protected:
  test::NotesFixture notes;
  PdfExportAgreementService agreements{{&prefs, &notes.cloud(), {}}};
  void SetUp() override { notes.signIn(); }
  // Reads the text through the pdftotext program, which has to be on the PATH, with "-" sending it
  // to standard output. A program that is missing or doesn't finish within 30 seconds is recorded
  // as a failure, and the text read so far is returned.
  static QString text(const QString& file) {
    QProcess run;
    run.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-raw"), file, QStringLiteral("-")});
    EXPECT_TRUE(run.waitForFinished(30000));
    return QString::fromUtf8(run.readAllStandardOutput());
  }
};

TEST_F(EditorExport, TheTopBarsExportWritesTheTableAsReadWatermarkedWithoutTheEditorsMarks) {
  QString user;
  QString exportTo = dir.filePath(QStringLiteral("exported.pdf"));
  QStringList names;
  writeBytes(pdf, samplePdf(2));
  PdfPageEditorPage::Deps d = deps();
  d.agreements = &agreements;
  // Captured by reference, so the test signs the user in later by assigning the variable, while
  // the same page stays open.
  d.userId = [&user] { return user; };
  d.accountNumber = [] { return QStringLiteral("12345678"); };
  // Stands in for the file dialog: it notes the suggested name and answers at once with the fixed
  // path.
  d.pickExportPath = [&](QWidget*, const QString& name) {
    names << name;
    return exportTo;
  };
  auto page = std::make_unique<PdfPageEditorPage>(d);
  page->resize(1100, 800);
  page->show();
  ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 10000));
  // A thick blue stroke of the editor across (300, 300) .. (380, 300) of page 1.
  page->commands().run(PdfPageEditorPage::commandPen());
  page->setInkColor(0xFF0000FF);
  page->setStrokeWidthFor(false, 1.0);
  drag(page->canvas(), {300, 300}, {380, 300});
  ASSERT_EQ(page->document().annotations().strokes.size(), 1u);

  // Nobody signed in: a warning, no agreement.
  auto* exportButton = page->findChild<QPushButton*>(QStringLiteral("pdfEditorExport"));
  ASSERT_TRUE(exportButton && exportButton->isVisible());
  QTest::mouseClick(exportButton, Qt::LeftButton);
  EXPECT_EQ(page->lastMessage(), QStringLiteral("请先登录衡知册账号后再进行导出"));
  EXPECT_EQ(page->window()->findChild<PdfExportAgreementDialog*>(), nullptr);

  // Signed in with the agreement signed before: confirm it and the file is written.
  user = QStringLiteral("u1");
  // The acknowledgement is recorded under the same id that the page will report, and before the
  // click.
  test::awaitTask(agreements.recordAgreementAck(user));
  QTest::mouseClick(exportButton, Qt::LeftButton);
  QPushButton* confirm = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (confirm = inWindow<QPushButton>(*page, "pdfAgreementExport")) != nullptr; }, 10000));
  QTest::mouseClick(confirm, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return !page->lastExportPath().isEmpty(); }, 20000)) << page->lastMessage().toStdString();
  EXPECT_EQ(page->lastExportPath(), exportTo);
  // Exactly one name also shows that the first click, with nobody signed in, never got as far as
  // asking for a path.
  EXPECT_EQ(names, QStringList{QStringLiteral("病理_总论_第1章.pdf")});
  // The table's own pages, each with the user's watermark...
  const QString out = text(exportTo);
  EXPECT_TRUE(out.contains(QStringLiteral("Teaching sample table page 1")));
  EXPECT_TRUE(out.contains(QStringLiteral("Teaching sample table page 2")));
  EXPECT_EQ(out.count(QStringLiteral("UID: 12345678 | TOKEN: EXP-")), 2) << out.toStdString();
  // ... and not the editor's ink.
  QPdfDocument doc;
  ASSERT_EQ(doc.load(exportTo), QPdfDocument::Error::None);
  EXPECT_EQ(doc.pageCount(), 2);
  // 600 x 800 pixels for a page of 600 x 800 points: the stroke's coordinates can be used as pixel
  // positions unchanged.
  const QImage render = doc.render(0, QSize(600, 800));
  // The render can have a transparent background, whose colour channels read as 0 and would look
  // like dark ink; painting it over white gives the colours a reader sees.
  QImage rendered(render.size(), QImage::Format_RGB32);
  rendered.fill(Qt::white);
  QPainter(&rendered).drawImage(0, 0, render);
  // Three points along the stroke from 300 to 380. Its blue, 0xFF0000FF, has red and green at 0,
  // so ink there would fail both checks, while the limit of 200 still leaves room for a pale
  // watermark.
  for (int x : {310, 340, 370}) {
    const QColor c = rendered.pixelColor(x, 300);
    EXPECT_GT(c.red(), 200) << x;
    EXPECT_GT(c.green(), 200) << x;
  }
}

TEST_F(EditorFrame, ScreenshotsLightAndDark) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  writeBytes(pdf, samplePdf(3));
  for (bool dark : {false, true}) {
    QWidget host;
    // Theme and palette are set on the host before the pages are made as its children, so they are
    // built in the right colours from the start.
    kit::setThemeIsDark(&host, dark);
    host.setPalette(kit::buildAppTheme(kit::themeSeed(nullptr, dark), dark).palette());
    host.resize(1280, 760);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    // The loading view during a download, then the error view.
    HeldPreparation prep;
    prep.reportReceived = 37;
    prep.reportTotal = 100;
    prep.giveNothing = true;
    PdfPageEditorPage::Deps d = deps();
    d.title = QStringLiteral("中药学 功效总表 (教学样例)");
    d.subject = QStringLiteral("中药学");
    d.pdfFilePath.clear();
    d.prepareFile = prep.port();
    auto* loading = new PdfPageEditorPage(d, &host);
    layout->addWidget(loading);
    host.show();
    ASSERT_TRUE(test::waitUntil([&] { return prep.waiting; }));
    host.grab().save(out + QStringLiteral("/pdf_editor_loading_%1.png").arg(theme));
    prep.release();
    ASSERT_TRUE(test::waitUntil([&] { return !loading->isLoading(); }));
    host.grab().save(out + QStringLiteral("/pdf_editor_error_%1.png").arg(theme));
    // Deleted by hand because the host would delete it too late: the preparation is declared after
    // the host and goes first, and the page still holds its callback. It also frees the layout for
    // the next page.
    delete loading;
    // The ribbon's four tabs over a page with ink and a mask.
    d = deps();
    d.title = QStringLiteral("中药学 功效总表 (教学样例)");
    d.subject = QStringLiteral("中药学");
    auto* page = new PdfPageEditorPage(d, &host);
    layout->addWidget(page);
    ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 10000));
    PdfPageEditorCanvas& c = page->canvas();
    page->commands().run(PdfPageEditorPage::commandPen());
    drag(c, {80, 300}, {300, 330});
    page->commands().run(PdfPageEditorPage::commandMask());
    drag(c, {300, 200}, {500, 250});
    for (int tab = 0; tab < 4; ++tab) {
      page->commands().run(PdfPageEditorRibbon::commandTab(tab));
      // Polls until the tiles for the visible part at this scale are there, so that the picture
      // doesn't catch a page still being drawn.
      EXPECT_TRUE(test::waitUntil([&] { return page->tiles().want(c.visiblePageRect(), c.scale()); }));
      host.grab().save(out + QStringLiteral("/pdf_editor_ribbon%1_%2.png").arg(tab).arg(theme));
    }
  }
}

// The view tab's zoom tooltips and the zoom box name the zoom keys as bound now: the user's own
// keys, none for a command left without one; Ctrl with the wheel (the canvas's gesture) stays.
TEST_F(EditorFrame, TheZoomTooltipsNameTheBoundKeys) {
  auto page = open();
  engine::CommandRegistry& registry = page->commands().registry();
  ASSERT_TRUE(page->commands().run(PdfPageEditorRibbon::commandTab(3)));
  auto* zoomLabel = page->findChild<QPushButton*>(QStringLiteral("pdfEditorZoomLabel"));
  ASSERT_TRUE(zoomLabel);
  struct Case {
    const char* name;
    // A command that is absent keeps its default key, while one with an empty list has no key at
    // all; the cases below rest on this difference.
    QHash<QString, QList<QKeySequence>> custom;
    QString out, in, fit;
  };
  const Case cases[] = {
      {"the defaults", {}, QStringLiteral("缩小大表视野 (Ctrl+-)"), QStringLiteral("放大大表视野 (Ctrl+=，支持 Ctrl+滚轮精准锚点缩放)"),
       QStringLiteral("一键自适应铺满全屏 (Ctrl+0)")},
      {"the user's own and none",
       {{PdfPageEditorPage::commandZoomIn(), {QKeySequence(Qt::Key_F6)}},
        {PdfPageEditorPage::commandZoomOut(), {}},
        {PdfPageEditorPage::commandZoomReset(), {QKeySequence(Qt::ALT | Qt::Key_0)}}},
       QStringLiteral("缩小大表视野"), QStringLiteral("放大大表视野 (F6，支持 Ctrl+滚轮精准锚点缩放)"),
       QStringLiteral("一键自适应铺满全屏 (Alt+0)")},
      {"no zoom keys",
       {{PdfPageEditorPage::commandZoomIn(), {}}, {PdfPageEditorPage::commandZoomReset(), {}}},
       QStringLiteral("缩小大表视野 (Ctrl+-)"), QStringLiteral("放大大表视野 (支持 Ctrl+滚轮精准锚点缩放)"),
       QStringLiteral("一键自适应铺满全屏")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each call replaces the whole set. Zoom out has an empty list in the second case and is left
    // out of the third, so its tooltip must go from no key back to Ctrl+-.
    registry.setCustomShortcuts(c.custom);
    // Fetched again in each round, after the keys have changed, so the tooltips are read from the
    // buttons as they are now and not from ones kept from an earlier round.
    RibbonToolbarButton* out = button(*page, QStringLiteral("缩小 20%"));
    RibbonToolbarButton* in = button(*page, QStringLiteral("放大 20%"));
    RibbonToolbarButton* fit = button(*page, QStringLiteral("适应屏幕"));
    ASSERT_TRUE(out && in && fit);
    EXPECT_EQ(out->toolTip(), c.out);
    EXPECT_EQ(in->toolTip(), c.in);
    EXPECT_EQ(fit->toolTip(), c.fit);
    // The zoom box has the same tooltip as the fit button and lies outside the ribbon's lookup, so
    // it is checked separately to follow the change of keys.
    EXPECT_EQ(zoomLabel->toolTip(), c.fit);
  }
  registry.setCustomShortcuts({});
}

}  // namespace
}  // namespace hz::pdf
