// The reader page driven offscreen over a PDF made at test time: pages and ink where the
// locator places them at every zoom, the zoom steps and their labels, the page jump, and
// undo, redo and save through the page's commands.
#include "base/json.h"
#include "editing/ui/save_status_chip.h"
#include "engine/command_registry.h"
#include "ink/ui/ink_menus.h"
#include "kit/ui/glass_dialog.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/core/pdf_scroll_annotation_store.h"
#include "pdf/view/pdf_tile_renderer.h"
#include "pdf/reader/pdf_reader_page.h"
#include "pdf/view/pdf_page_jump.h"
#include "kit/ui/ribbon_toolbar_button.h"
#include "pdf/view/pdf_export_agreement_dialog.h"
#include "pdf/reader/pdf_reader_overlays.h"
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"
#include "pdf/reader/pdf_reader_ribbon.h"
#include "pdf/reader/pdf_reader_tools.h"
#include "pdf/reader/pdf_reader_view.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "ribbon_rows.h"
#include "support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace hz::pdf {
namespace {

using base::Json;

// A teaching sample of twelve pages: A4 upright, A4 across, then A5 pages; page 1 holds a
// red square from (100, 100) to (200, 200) points.
void writeSamplePdf(const QString& path, int pages = 12) {
  QPdfWriter writer(path);
  // At 72 dots per inch one painter unit is one point, so the numbers drawn with below are the
  // page points the tests look for.
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
  QPainter p(&writer);
  for (int i = 0; i < pages; ++i) {
    // The size has to be set before newPage, since it applies to the page begun next. The first
    // page takes the size set before the painter was opened.
    if (i > 0) {
      const QSizeF size = i == 1 ? QSizeF(842, 595) : QSizeF(420, 595);
      writer.setPageSize(QPageSize(size, QPageSize::Point));
      writer.newPage();
    }
    if (i == 0) p.fillRect(QRectF(100, 100, 100, 100), Qt::red);
    p.setPen(Qt::black);
    p.drawText(QPointF(40, 60), QStringLiteral("教学样例 第 %1 页").arg(i + 1));
  }
}

// Holds what a reader needs to outlive it: the window's commands, a temporary folder, the
// preferences, the lane and the store. The order of the members matters: the store is built from
// the lane, the folder and the preferences, so it comes after them and is destroyed before them.
// Pages are locals of the tests and are gone before any of these.
class ReaderPage : public ::testing::Test {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  QTemporaryDir dir;
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
  hz::base::Lane lane{QStringLiteral("pdf tiles"), 2};
  PdfScrollAnnotationStore store{lane, dir.filePath(QStringLiteral("pdf_scroll_annotations")), &prefs};
  QString pdf = dir.filePath(QStringLiteral("sample.pdf"));
  const QString key = QStringLiteral("fn_sample.pdf");
  bool closed = false;
  // Read when the picker is called, not when the page is made, so a test may set it at any time
  // before it inserts a picture.
  QString picked;

  // Writes the PDF anew but leaves the annotation file alone, so a second open() in one test finds
  // the marks the first one saved.
  std::unique_ptr<PdfReaderPage> open(int pages = 12, std::optional<QString> subject = std::nullopt) {
    writeSamplePdf(pdf, pages);
    return openWritten(pages, subject);
  }
  // The reader over the file already at `pdf`.
  std::unique_ptr<PdfReaderPage> openWritten(int pages, std::optional<QString> subject = std::nullopt) {
    PdfReaderPage::Deps d;
    d.commands = &windowCommands;
    d.documentKey = key;
    d.title = QStringLiteral("生理学 第一章");
    d.pdfFilePath = pdf;
    d.subject = subject;
    d.store = &store;
    d.close = [this] { closed = true; };
    // A delay of a minute keeps the debounced save from firing during a test; the annotation file
    // changes only by an explicit save or by the flush on leaving.
    d.saveDelayMs = 60000;
    d.pickImage = [this](QWidget*) { return picked; };
    auto page = std::make_unique<PdfReaderPage>(d);
    // A fixed size keeps the layout width, and with it the scale from points to pixels, the same
    // from test to test.
    page->resize(820, 900);
    page->show();
    // The pages arrive after the constructor returns. This is an EXPECT because gtest's ASSERT
    // needs a function that returns void.
    EXPECT_TRUE(test::waitUntil([&] { return page->view().pageCount() == pages; }));
    return page;
  }
  // Finds a child by its type and object name. The result is null when there is none, so a caller
  // that dereferences it at once relies on the name being set.
  template <class T>
  static T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QLatin1String(name));
  }
  // The view as drawn once the pages in view are rendered at the current zoom.
  static QImage drawn(PdfReaderPage& page) {
    // The image is taken only once the view reports that what it shows is rendered; grabbed
    // earlier, it could miss tiles that are still being made and the colour checks would depend on
    // timing.
    PdfReaderView& view = page.view();
    auto ready = [&] {
      // Painted once more, so that what the last paint asked for is what it drew.
      view.viewport()->repaint();
      return view.viewRendered();
    };
    EXPECT_TRUE(test::waitUntil(ready, 10000));
    return view.viewport()->grab().toImage();
  }
  // Takes a view position as an image position, which agree at a device pixel ratio of 1.
  static QColor at(const QImage& image, QPointF p) { return image.pixelColor(p.toPoint()); }
  // A mouse drag through page points of one page, in steps of a few pixels.
  static void drag(PdfReaderView& view, int pageNumber, QPointF fromPt, QPointF toPt, int steps = 10) {
    // The page must be known to the locator, as the placement is dereferenced unchecked. The
    // points become viewport positions at the current scroll and zoom, so a test scrolls the page
    // into view before it drags.
    const PdfPagePlacement pl = *view.locator().placementOf(pageNumber);
    const QPoint a = pl.toOverlay(fromPt).toPoint(), b = pl.toOverlay(toPt).toPoint();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, a);
    // Each move is reckoned from the start, so rounding to whole pixels doesn't add up, and the
    // last one (i equal to steps) lands exactly on b, where the button is released.
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(view.viewport(), a + (b - a) * i / steps);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, b);
  }
  static void tap(PdfReaderView& view, int pageNumber, QPointF pt) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.locator().placementOf(pageNumber)->toOverlay(pt).toPoint());
  }
  // Black ink and the 0x20 grey pass; paper, the red square and blue ink fail, each having at
  // least one channel of 90 or more.
  static bool dark(const QColor& c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }
};

TEST_F(ReaderPage, PagesAndStoredInkLandOnTheirPagePointsAtEveryZoom) {
  // A blue stroke stored on page 2 (the page across) from (300, 200) to (340, 200).
  Json payload = Json::parse(R"({"version":2,"strokes":[{"id":"s","pageNumber":2,"points":[[300,200,1,0],[340,200,1,0]],
    "color":4278190335,"strokeWidth":6,"isHighlighter":false}],"masks":[],"notes":[],"images":[]})");
  // The file is put in place before the reader opens, because the annotations are loaded on
  // opening.
  ASSERT_TRUE(QDir().mkpath(store.folder()));
  {
    // The inner scope closes the file, so its bytes are on disk before the page reads them.
    QFile f(store.filePath(key));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(base::dumpJson(payload));
  }
  auto page = open();
  PdfReaderView& view = page->view();
  for (double zoom : {1.0, 2.5}) {
    // Zoom first, then scroll: a page's position in pixels changes with the zoom. Resetting the
    // horizontal bar matters at 2.5, where a page is wider than the view and the points near its
    // left edge could be out of sight.
    page->setZoom(zoom);
    view.horizontalScrollBar()->setValue(0);
    view.jumpToPage(1);
    QImage image = drawn(*page);
    const QPointF red = view.locator().placementOf(1)->toOverlay(QPointF(150, 150));
    // A point outside the view has no pixel to read, so this stops the test before the colour
    // check could mislead.
    ASSERT_TRUE(view.viewport()->rect().contains(red.toPoint())) << zoom;
    const QColor c = at(image, red);
    EXPECT_GT(c.red(), 200) << zoom;
    EXPECT_LT(c.green(), 60) << zoom;
    view.jumpToPage(2);
    image = drawn(*page);
    // The middle of the stroke, 20 points from either end, so that the shape of its ends doesn't
    // matter.
    const QPointF blue = view.locator().placementOf(2)->toOverlay(QPointF(320, 200));
    ASSERT_TRUE(view.viewport()->rect().contains(blue.toPoint())) << zoom;
    const QColor b = at(image, blue);
    EXPECT_GT(b.blue(), 200) << zoom;
    EXPECT_LT(b.red(), 60) << zoom;
    // Beside the stroke the page is white.
    const QColor beside = at(image, view.locator().placementOf(2)->toOverlay(QPointF(320, 230)));
    // Red is the telling channel here: near 0 in the blue ink and 255 on paper. The point lies 30
    // points below a stroke only 6 wide.
    EXPECT_GT(beside.red(), 200) << zoom;
  }
  // Two zooms and two pages have passed through the cache by now, and it must still be within its
  // limit.
  EXPECT_LE(view.renderer().cacheBytes(), view.renderer().cacheLimit());
}

TEST_F(ReaderPage, ZoomStepsByAFactorOfOnePointTwoWithinOneToTen) {
  auto page = open();
  auto* label = child<QPushButton>(*page, "pdfZoomLabel");
  auto* slider = child<QSlider>(*page, "pdfZoomSlider");
  EXPECT_EQ(label->text(), QStringLiteral("100%"));
  // The zoom starts at its lower limit, so stepping out changes nothing.
  page->zoomOut();
  EXPECT_DOUBLE_EQ(page->view().zoom(), 1.0);
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandZoomIn()));
  EXPECT_DOUBLE_EQ(page->view().zoom(), 1.2);
  // The view tab of the ribbon holds the zoom steps, the zoom box and the two resets.
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandTab(3)));
  // The zoom box has to be laid out, not just visible, before the positions below can be compared;
  // until then it may still stand at x = 0.
  ASSERT_TRUE(test::waitUntil([&] { return slider->isVisible() && slider->parentWidget()->x() > 0; }));
  QStringList labels;
  // Lists the buttons of the open tab in their order, so an added, missing or moved button fails
  // here.
  for (auto* b : page->ribbon().buttons()) labels << b->spec().label;
  EXPECT_EQ(labels, (QStringList{QStringLiteral("缩小 20%"), QStringLiteral("放大 20%"), QStringLiteral("适应屏幕"), QStringLiteral("重置尺寸")}));
  EXPECT_LT(page->ribbon().button(QStringLiteral("缩小 20%"))->x(), slider->parentWidget()->x());
  EXPECT_GT(page->ribbon().button(QStringLiteral("放大 20%"))->x(), slider->parentWidget()->x());
  // Calls what the button is wired to, which must take the same step as the command: 1.2 * 1.2 =
  // 1.44, shown as 144%.
  page->ribbon().button(QStringLiteral("放大 20%"))->spec().onTap();
  EXPECT_NEAR(page->view().zoom(), 1.44, 1e-12);
  EXPECT_EQ(label->text(), QStringLiteral("144%"));
  page->zoomOut();
  EXPECT_NEAR(page->view().zoom(), 1.2, 1e-12);
  page->setZoom(6);
  EXPECT_EQ(label->text(), QStringLiteral("600%"));
  // The slider counts in hundredths, so a zoom of 6 would be 600; it stops at its own maximum
  // while the view and the label go on to 10.
  EXPECT_EQ(slider->value(), 500);  // the slider ends at 5
  page->setZoom(10);
  page->zoomIn();
  EXPECT_DOUBLE_EQ(page->view().zoom(), 10.0);
  EXPECT_EQ(label->text(), QStringLiteral("1000%"));
  label->click();  // the percentage fits the page again
  EXPECT_DOUBLE_EQ(page->view().zoom(), 1.0);
  // Dragging the slider zooms; the box survives the ribbon's rebuilds meanwhile.
  slider->setSliderDown(true);
  slider->setValue(250);
  page->tools().setColor(0xFF2563EB);  // a change that rebuilds the ribbon
  slider->setValue(300);
  slider->setSliderDown(false);
  EXPECT_DOUBLE_EQ(page->view().zoom(), 3.0);
  EXPECT_EQ(label->text(), QStringLiteral("300%"));
  page->ribbon().button(QStringLiteral("重置尺寸"))->spec().onTap();
  EXPECT_DOUBLE_EQ(page->view().zoom(), 1.0);
}

// A page 3 points wide, laid out at the view's width, is hundreds of times taller than the
// view: only what is in view is rendered, in bounded tiles, and it shows its ink-dark fill
// (a whole-page render would be 1,266 × 337,600 pixels and arrive blank).
TEST_F(ReaderPage, AnExtremelyNarrowPageShowsInBoundedTiles) {
  // Laid out at the view's width, 3 points across stretch to several hundred pixels, and the
  // height grows by the same factor. The second height is 18 times the first, yet the bound on
  // rendered pixels stays the same.
  for (const double height : {800.0, 14400.0}) {
    SCOPED_TRACE(height);
    {
      // The painter ends before the writer as the scope closes, which completes the file before it
      // is opened.
      QPdfWriter writer(pdf);
      writer.setResolution(72);
      writer.setPageMargins(QMarginsF(0, 0, 0, 0));
      writer.setPageSize(QPageSize(QSizeF(3, height), QPageSize::Point));
      QPainter p(&writer);
      p.fillRect(QRectF(0, 0, 3, height), QColor(0x20, 0x20, 0x20));
    }
    // Not open(), which would write the sample over this file.
    auto page = openWritten(1);
    PdfReaderView& view = page->view();
    const PdfPagePlacement placed = *view.locator().placementOf(1);
    // Makes sure that the page really is far taller than the view; without that the bound below
    // would prove little.
    ASSERT_GT(placed.rect.height(), 100 * view.viewport()->height());
    const QImage image = drawn(*page);
    const QPoint middle(view.viewport()->width() / 2, view.viewport()->height() / 2);
    EXPECT_TRUE(dark(image.pixelColor(middle))) << image.pixelColor(middle).name().toStdString();
    const double dpr = view.viewport()->devicePixelRatioF();
    // The renderer counts device pixels, so the view's area is multiplied by the ratio once for
    // each direction.
    const double viewPixels = view.viewport()->width() * view.viewport()->height() * dpr * dpr;
    // What is in view and a screen above and below, with the tiles' rounding: a few views.
    EXPECT_LT(double(view.renderer().pixelsRendered()), 4 * viewPixels);
    // Beyond what was rendered, what is kept must stay within the limit too.
    EXPECT_LE(view.renderer().cacheBytes(), view.renderer().cacheLimit());
  }
}

// A scroll step moves the pixels drawn and paints only the strip that comes into view, not
// the whole view (what made scrolling cost several times the CPU of other readers).
TEST_F(ReaderPage, AScrollStepPaintsOnlyTheStripScrolledIn) {
  auto page = open();
  PdfReaderView& view = page->view();
  // Waits until all in view is rendered; a tile arriving later would cause a paint of its own and
  // be counted as part of the scroll.
  drawn(*page);
  // Gathers the regions of the paint events that reach the viewport. Returning false passes each
  // event on, so the view still paints as usual.
  struct Spy : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } spy;
  view.viewport()->installEventFilter(&spy);
  // Scrolling down by 40 moves the picture up and uncovers 40 rows at the lower edge.
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 40);
  ASSERT_TRUE(test::waitUntil([&] { return !spy.painted.isEmpty(); }));
  view.viewport()->removeEventFilter(&spy);
  const QRect bounds = spy.painted.boundingRect();
  // Two rows are allowed beyond the 40 of the strip. The whole view painted again would be as high
  // as the viewport.
  EXPECT_LE(bounds.height(), 40 + 2) << bounds.y() << "+" << bounds.height() << " of " << view.viewport()->height();
  // Makes sure that the strip is the lower one. In a view 800 high its last row must be 759 or
  // more; a strip at the top would end near 40.
  EXPECT_GE(bounds.bottom(), view.viewport()->height() - 41);
}

// Works on the panel alone, at page 3 of 12, with no reader open.
TEST_F(ReaderPage, ThePageJumpTakesOnlyPagesInRange) {
  PdfPageJumpPanel panel(3, 12);
  // 0 and 13 lie just outside 1 to 12, and the others are no number. The chosen page stays at 3
  // and the typed text is left as it is, so that the user can go on typing.
  for (const char* typed : {"0", "13", "abc", ""}) {
    panel.field()->setText(QString::fromLatin1(typed));
    // Setting the text from code doesn't emit textEdited, which Qt keeps for typing, so the signal
    // is sent by hand.
    Q_EMIT panel.field()->textEdited(panel.field()->text());
    EXPECT_EQ(panel.selectedPage(), 3) << typed;
    EXPECT_EQ(panel.field()->text(), QString::fromLatin1(typed));
  }
  panel.field()->setText(QStringLiteral("9"));
  Q_EMIT panel.field()->textEdited(QStringLiteral("9"));
  EXPECT_EQ(panel.selectedPage(), 9);
  EXPECT_EQ(panel.slider()->value(), 9);
  // The other direction: moving the slider rewrites the field and the chosen page.
  panel.slider()->setValue(7);
  EXPECT_EQ(panel.field()->text(), QStringLiteral("7"));
  EXPECT_EQ(panel.selectedPage(), 7);
  EXPECT_EQ(panel.slider()->maximum(), 12);
}

TEST_F(ReaderPage, TheIndicatorOpensTheJumpAndItsConfirmationMovesTheView) {
  auto page = open();
  auto* chip = child<QPushButton>(*page, "pdfPageChip");
  ASSERT_TRUE(chip->isVisible());
  EXPECT_EQ(chip->text(), QStringLiteral("📖 1 / 12"));
  // With no subject given, the bar shows this general label in its place.
  EXPECT_EQ(child<QLabel>(*page, "pdfSubject")->text(), QStringLiteral("精选笔记"));
  chip->click();
  PdfPageJumpPanel* panel = nullptr;
  // The panel is looked for in the page's window, not under the page, and the search also stores
  // the pointer used below.
  ASSERT_TRUE(test::waitUntil([&] { return (panel = page->window()->findChild<PdfPageJumpPanel*>()) != nullptr; }));
  panel->slider()->setValue(7);
  kit::AppGlassDialogAction* go = nullptr;
  for (auto* a : page->window()->findChildren<kit::AppGlassDialogAction*>())
    if (a->text() == QStringLiteral("确定跳转")) go = a;
  ASSERT_TRUE(go);
  // Only the confirmation moves the view: the slider was already at 7, and the wait below is for
  // what the click starts.
  go->click();
  ASSERT_TRUE(test::waitUntil([&] { return page->view().currentPage() == 7; }));
  EXPECT_EQ(chip->text(), QStringLiteral("📖 7 / 12"));
  // The page counts as reached when its top edge is at the top of the view, within a pixel, or
  // above it.
  EXPECT_LE(page->view().locator().placementOf(7)->rect.top(), 1.0);
}

// The save chip said "已保存，等待云端同步" over marks that are kept in a file on this computer
// and never wait for the cloud: it says they are kept here.
TEST_F(ReaderPage, TheSaveChipSaysTheMarksAreKeptOnThisComputer) {
  auto page = open(1);
  auto* chip = page->findChild<editing::SaveStatusChip*>();
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->label(), QStringLiteral("本地已保存"));
  PdfReaderDocument& doc = page->document();
  // The order of each change: the snapshot keeps the state before it, the edit makes it, and the
  // commit makes it known, which is what turns the chip to editing.
  doc.recordSnapshot();
  doc.edit().masks.push_back(PdfMaskRect{});
  doc.commit();
  EXPECT_EQ(chip->label(), QStringLiteral("本地编辑中"));
  // Saves through the page's session, so the chip follows; the label after a save differs from the
  // one on opening.
  ASSERT_EQ(test::awaitTask(page->session().save(true, false)), editing::SaveOutcome::Saved);
  EXPECT_EQ(chip->label(), QStringLiteral("本地已自动保存"));
}

TEST_F(ReaderPage, AOnePageDocumentHasNoIndicatorAndUndoRedoSaveRunAsCommands) {
  auto page = open(1, QStringLiteral("生理学"));
  // With one page there is nowhere to jump, so both ways in are closed: the chip is hidden and the
  // command is disabled.
  EXPECT_FALSE(child<QPushButton>(*page, "pdfPageChip")->isVisible());
  EXPECT_FALSE(page->commands().isEnabled(PdfReaderPage::commandJump()));
  EXPECT_EQ(child<QLabel>(*page, "pdfSubject")->text(), QStringLiteral("生理学"));
  auto* undo = child<QToolButton>(*page, "pdfUndo");
  auto* redo = child<QToolButton>(*page, "pdfRedo");
  EXPECT_FALSE(undo->isEnabled());
  PdfReaderDocument& doc = page->document();
  doc.recordSnapshot();
  PdfMaskRect mask;
  mask.id = QStringLiteral("m");
  doc.edit().masks.push_back(mask);
  doc.commit();
  EXPECT_TRUE(undo->isEnabled());
  // Undo goes through the button and redo through the command; both work on the document's one
  // history.
  undo->click();
  EXPECT_TRUE(doc.annotations().masks.empty());
  EXPECT_TRUE(redo->isEnabled());
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandRedo()));
  EXPECT_EQ(doc.annotations().masks.size(), 1u);
  child<QToolButton>(*page, "pdfSave")->click();
  // The message stays empty until the save has ended, so it is the sign that the file can be read.
  ASSERT_TRUE(test::waitUntil([&] { return !page->lastMessage().isEmpty(); }));
  EXPECT_EQ(page->lastMessage(), QStringLiteral("批注与遮挡已保存至本地"));
  ASSERT_TRUE(store.load(key).map);
  EXPECT_EQ((*store.load(key).map)["masks"].size(), 1u);
  // The page doesn't close itself; it calls the close function it was given, which sets the flag.
  child<QToolButton>(*page, "pdfBack")->click();
  EXPECT_TRUE(closed);
}

// The bar's and the ribbon's tooltips and the undo hints name the keys the reader's commands
// are bound to, the user's own once set; those keys run the commands.
TEST_F(ReaderPage, HintsNameTheBoundKeysAndTheKeysRunTheirCommands) {
  auto page = open(1);
  PdfReaderDocument& doc = page->document();
  auto tip = [&](const char* name) { return child<QToolButton>(*page, name)->toolTip(); };
  // A missing button gives a text that matches no case, instead of a null pointer, because the
  // caller polls this while the ribbon may be rebuilding.
  auto ribbonTip = [&](const char* label) {
    auto* b = page->ribbon().button(QString::fromUtf8(label));
    return b ? b->spec().tooltip : QStringLiteral("no button");
  };
  auto addMask = [&] {
    doc.recordSnapshot();
    PdfMaskRect mask;
    mask.id = QStringLiteral("m%1").arg(doc.annotations().masks.size());
    doc.edit().masks.push_back(mask);
    doc.commit();
  };
  // The zoom-in button, whose hint is compared below, is on this tab.
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandTab(3)));
  // One set of key bindings and the hints that should follow from it. A command absent from
  // `custom` keeps its default key; one with an empty list has no key, and its hint then has no
  // brackets.
  struct Case {
    const char* name;
    QHash<QString, QList<QKeySequence>> custom;
    const char* undo;
    const char* redo;
    const char* zoomIn;
    const char* cleared;  // after the masks are cleared
    QKeySequence undoKey;
  };
  const Case cases[] = {
      {"the defaults", {}, "撤销 (Ctrl+Z)", "重做 (Ctrl+Y)", "放大长卷视野 (Ctrl+=)", "已清空遮挡矩形 (可按 Ctrl+Z 撤销)",
       QKeySequence(Qt::CTRL | Qt::Key_Z)},
      {"the user's own",
       {{PdfReaderPage::commandUndo(), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U)}},
        {PdfReaderPage::commandZoomIn(), {QKeySequence(Qt::Key_F3)}},
        {PdfReaderPage::commandRedo(), {}}},
       "撤销 (Ctrl+Alt+U)", "重做", "放大长卷视野 (F3)", "已清空遮挡矩形 (可按 Ctrl+Alt+U 撤销)",
       QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set on the window's registry after the page was made, so the hints must follow a change
    // while the page is open.
    windowCommands.setCustomShortcuts(c.custom);
    EXPECT_EQ(tip("pdfUndo"), QString::fromUtf8(c.undo));
    EXPECT_EQ(tip("pdfRedo"), QString::fromUtf8(c.redo));
    EXPECT_EQ(tip("pdfSave"), QStringLiteral("立即保存批注与遮挡并同步至云端 (Ctrl+S)"));
    // The bar's hints are right at once; the ribbon's are waited for. Saving isn't in either map,
    // so its hint names Ctrl+S in both cases.
    EXPECT_TRUE(test::waitUntil([&] { return ribbonTip("放大 20%") == QString::fromUtf8(c.zoomIn); }))
        << ribbonTip("放大 20%").toStdString();
    addMask();
    // Clearing is one undo step, and its message names the undo key bound now.
    ASSERT_TRUE(page->commands().run(PdfReaderPage::commandClearMasks()));
    EXPECT_EQ(page->lastMessage(), QString::fromUtf8(c.cleared));
    // The bound key takes the clearing back.
    page->setFocus();
    // The key is pressed as bound, on the page that has the focus, and brings back the one mask
    // that was cleared.
    QTest::keyClick(page.get(), c.undoKey[0].key(), c.undoKey[0].keyboardModifiers());
    EXPECT_EQ(doc.annotations().masks.size(), 1u);
    // Empties the masks again so that the next case also starts from none and its count of 1
    // holds.
    doc.recordSnapshot();
    doc.edit().masks.clear();
    doc.commit();
  }
  // The key the user replaced does nothing now.
  addMask();
  // The second case's bindings are still set. If Ctrl+Z still ran the undo, the mask just added
  // would be gone and the count would be 0.
  QTest::keyClick(page.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(doc.annotations().masks.size(), 1u);
}

TEST_F(ReaderPage, AFileThatIsNoPdfIsSaidSoAndTheAnnotationsStayUsable) {
  writeSamplePdf(pdf, 1);
  QFile bad(dir.filePath(QStringLiteral("broken.pdf")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // It begins as a PDF does but has no body, so looking at the first bytes isn't enough to turn it
  // down.
  bad.write("%PDF-1.4 not really");
  bad.close();
  PdfReaderPage::Deps d;
  d.commands = &windowCommands;
  d.documentKey = key;
  d.title = QStringLiteral("坏文件");
  d.pdfFilePath = bad.fileName();
  d.store = &store;
  // Built directly, because open() would wait for a page count this file never reaches.
  PdfReaderPage page(d);
  page.resize(600, 400);
  page.show();
  auto* failure = child<QLabel>(page, "pdfFailure");
  ASSERT_TRUE(test::waitUntil([&] { return failure->isVisible(); }));
  EXPECT_TRUE(failure->text().startsWith(QStringLiteral("无法显示这个 PDF")));
  // The annotations are loaded by the document's key, apart from the PDF, so a file that can't be
  // shown doesn't hold them up.
  EXPECT_FALSE(page.document().isLoading());

  // Opened by a key alone: said so, and the annotations are still loaded and saved.
  d.pdfFilePath.clear();
  d.documentKey = QStringLiteral("key only");
  PdfReaderPage keyOnly(d);
  keyOnly.show();
  // No wait is needed: without a path there is nothing to load, and the message stands from the
  // start.
  EXPECT_TRUE(child<QLabel>(keyOnly, "pdfFailure")->isVisible());
  EXPECT_EQ(child<QLabel>(keyOnly, "pdfFailure")->text(), QStringLiteral("这份资料没有可显示的 PDF 文件"));
  // Without a visible page a mark can still be added and saved, and it is stored under the key
  // alone.
  keyOnly.document().recordSnapshot();
  keyOnly.document().edit().masks.push_back(PdfMaskRect{});
  keyOnly.document().commit();
  ASSERT_TRUE(test::awaitTask(keyOnly.document().saveNow(false)).saved);
  EXPECT_TRUE(store.load(QStringLiteral("key only")).map.has_value());
}

TEST_F(ReaderPage, AMouseStrokeIsStoredAtItsPagePointsAndFoundThereAfterReopeningAtAnotherZoom) {
  {
    auto page = open();
    // Drawn at 1.5 and read back after a reopening at 1.0, so a stroke stored in view pixels would
    // turn up in the wrong place.
    page->setZoom(1.5);
    page->view().horizontalScrollBar()->setValue(0);
    page->view().jumpToPage(1);
    // Browsing draws nothing.
    drag(page->view(), 1, QPointF(100, 300), QPointF(200, 300));
    // The same drag that draws with the pen below must leave neither a stroke nor an undo step
    // here.
    EXPECT_TRUE(page->document().annotations().strokes.empty());
    EXPECT_FALSE(page->document().canUndo());
    ASSERT_TRUE(page->commands().run(PdfReaderPage::commandPen()));
    // The command's checked state is what menus and buttons show, so it has to follow the tool.
    EXPECT_TRUE(page->commands().registry().isChecked(page->commands().id(), PdfReaderPage::commandPen()));
    drag(page->view(), 1, QPointF(100, 300), QPointF(200, 300));
    const auto& strokes = page->document().annotations().strokes;
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_TRUE(page->document().canUndo());
    const PdfDrawingStroke& s = *strokes[0];
    EXPECT_EQ(s.pageNumber, 1);
    // The exact number of points isn't fixed, but ten moves must leave more than the two ends.
    EXPECT_GE(s.points.size(), 5u);
    EXPECT_FALSE(s.isHighlighter);
    EXPECT_EQ(s.color, 0xFF000000u);
    // 0.5 mm at 3.78 px/mm, in the page's points at zoom 1.
    const double unit = page->tools().unitScaleOf(*page->view().locator().placementOf(1));
    EXPECT_NEAR(s.strokeWidth, 0.5 * 3.78 / unit, 1e-9);
    ASSERT_TRUE(page->commands().run(PdfReaderPage::commandSave()));
    ASSERT_TRUE(test::waitUntil([&] { return !page->lastMessage().isEmpty(); }));
  }
  auto page = open();
  PdfReaderView& view = page->view();
  // The reopened page loads what was saved, and the reference below needs the stroke to be there.
  ASSERT_TRUE(test::waitUntil([&] { return page->document().annotations().strokes.size() == 1; }));
  const PdfDrawingStroke& s = *page->document().annotations().strokes[0];
  EXPECT_EQ(s.pageNumber, 1);
  // The press and the release land on their page points, to a pixel at zoom 1.5.
  EXPECT_NEAR(s.points.front().x, 100, 1.0);
  // The mouse moves in whole pixels, so a stored point may be off by a fraction of a point.
  EXPECT_NEAR(s.points.front().y, 300, 1.0);
  EXPECT_NEAR(s.points.back().x, 200, 1.0);
  EXPECT_NEAR(s.points.back().y, 300, 1.0);
  for (double zoom : {1.0, 2.0}) {
    page->setZoom(zoom);
    view.horizontalScrollBar()->setValue(0);
    view.jumpToPage(1);
    // The stroke's row in the middle of the view.
    const double y = view.locator().placementOf(1)->toOverlay(QPointF(150, 300)).y();
    // y is measured from the top of the view at the current scroll, so the difference from half
    // the height is what is left to scroll. With y = 600 in a view 800 high that is 200 more.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + static_cast<int>(y) - view.viewport()->height() / 2);
    const QImage image = drawn(*page);
    const PdfPagePlacement pl = *view.locator().placementOf(1);
    ASSERT_TRUE(view.viewport()->rect().contains(pl.toOverlay(QPointF(150, 330)).toPoint())) << zoom;
    // Samples at the height of a stored point rather than at 300: the line is about two pixels
    // thick at zoom 1, and the rounding of the mouse position could miss it.
    EXPECT_TRUE(dark(at(image, pl.toOverlay(QPointF(150, s.points[3].y))))) << zoom;
    // 30 points below the line the paper must still be white.
    EXPECT_FALSE(dark(at(image, pl.toOverlay(QPointF(150, 330))))) << zoom;
  }
}

TEST_F(ReaderPage, HighlighterAndEraserGesturesAreOneUndoStepEach) {
  auto page = open();
  PdfReaderView& view = page->view();
  PdfReaderDocument& doc = page->document();
  view.jumpToPage(1);
  // An eraser gesture that touches nothing leaves the history as it was.
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandEraser()));
  // Nothing has been drawn yet, so the gesture can't touch a stroke, and the step it opened must
  // be taken back.
  drag(view, 1, QPointF(300, 500), QPointF(320, 520));
  EXPECT_FALSE(doc.canUndo());
  page->tools().setColor(0xFFFF0000);
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandHighlighter()));
  drag(view, 1, QPointF(100, 400), QPointF(300, 400));
  ASSERT_EQ(doc.annotations().strokes.size(), 1u);
  // Keeps the stroke alive and allows a comparison by identity after the undo; snapshots share
  // strokes instead of copying them.
  const StrokePtr drawnStroke = doc.annotations().strokes[0];
  EXPECT_TRUE(drawnStroke->isHighlighter);
  // The highlighter keeps the chosen colour and sets its own alpha: 0.38 * 255 = 96.9, rounded to
  // 97, so 0xFFFF0000 becomes 0x61FF0000.
  EXPECT_EQ(drawnStroke->color, (quint32(std::lround(0.38 * 255)) << 24) | 0xFF0000u);
  // The whole-stroke eraser crossing it removes it; one undo brings it back.
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandEraser()));
  // Runs from 30 points above the stroke to 30 below it, so that the gesture surely crosses the
  // line.
  drag(view, 1, QPointF(200, 370), QPointF(200, 430));
  EXPECT_TRUE(doc.annotations().strokes.empty());
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandUndo()));
  ASSERT_EQ(doc.annotations().strokes.size(), 1u);
  // The very same object is back, not an equal copy.
  EXPECT_EQ(doc.annotations().strokes[0], drawnStroke);
  // The cutting eraser through the middle leaves the two ends under numbered ids.
  page->tools().setEraserType(ink::EraserType::pixel);
  // A tap in the middle of a stroke from 100 to 300 leaves a piece on either side.
  tap(view, 1, QPointF(200, 400));
  ASSERT_EQ(doc.annotations().strokes.size(), 2u);
  EXPECT_EQ(doc.annotations().strokes[0]->id, drawnStroke->id + QStringLiteral("_0"));
  EXPECT_EQ(doc.annotations().strokes[1]->id, drawnStroke->id + QStringLiteral("_1"));
  // Two undos empty the history: one for the cut and one for the drawing. The whole-stroke erasing
  // was already undone, and the eraser that touched nothing left no step.
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandUndo()));
  ASSERT_EQ(doc.annotations().strokes.size(), 1u);
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandUndo()));
  EXPECT_TRUE(doc.annotations().strokes.empty());
  EXPECT_FALSE(doc.canUndo());
}

TEST_F(ReaderPage, AMaskHidesWhatItCoversUntilATapRevealsIt) {
  auto page = open();
  PdfReaderView& view = page->view();
  PdfReaderDocument& doc = page->document();
  view.jumpToPage(1);
  const QPointF red(150, 150);
  // Shows that the square is visible before it is covered, so that the later check of the mask
  // means something.
  EXPECT_GT(at(drawn(*page), view.locator().placementOf(1)->toOverlay(red)).red(), 200);
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandMask()));
  // Too small to keep: dropped together with its undo step.
  drag(view, 1, QPointF(90, 90), QPointF(92, 120), 3);
  EXPECT_TRUE(doc.annotations().masks.empty());
  EXPECT_FALSE(doc.canUndo());
  // Dragged from the lower right to the upper left. The stored rectangle still starts at its upper
  // left corner, with a positive width and height of 210 - 90 = 120.
  drag(view, 1, QPointF(210, 210), QPointF(90, 90));
  ASSERT_EQ(doc.annotations().masks.size(), 1u);
  const PdfMaskRect m = doc.annotations().masks[0];
  EXPECT_NEAR(m.x, 90, 1.0);
  EXPECT_NEAR(m.y, 90, 1.0);
  // Twice the tolerance of the corner, since both ends of the drag are rounded.
  EXPECT_NEAR(m.width, 120, 2.0);
  EXPECT_NEAR(m.height, 120, 2.0);
  EXPECT_EQ(m.color, 0xFFFFFFFFu);
  EXPECT_FALSE(m.isRevealed);
  QColor covered = at(drawn(*page), view.locator().placementOf(1)->toOverlay(red));
  // Green tells the two apart: 0 in the red square and 255 in the white mask, while red is high in
  // both.
  EXPECT_GT(covered.green(), 200) << covered.name().toStdString();
  // A tap while browsing reveals it, without an undo step of its own.
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandPan()));
  // The undo and redo leave the mask in place with its own step as the only one, which the checks
  // after the tap rely on.
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandUndo()));
  EXPECT_TRUE(doc.annotations().masks.empty());
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandRedo()));
  tap(view, 1, red);
  ASSERT_TRUE(doc.annotations().masks[0].isRevealed);
  // The step that can be undone is the mask's own, and there is nothing to redo because the one
  // undone step was taken up again.
  EXPECT_TRUE(doc.canUndo());
  EXPECT_FALSE(doc.canRedo());
  QColor shown = at(drawn(*page), view.locator().placementOf(1)->toOverlay(red));
  // Looser limits than for the bare square, so a revealed mask may leave some tint.
  EXPECT_GT(shown.red(), 150);
  EXPECT_LT(shown.green(), 120);
  // A second tap covers it again.
  tap(view, 1, red);
  EXPECT_FALSE(doc.annotations().masks[0].isRevealed);
  // The reveal-all command, then clearing, each one step.
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandToggleMasks()));
  EXPECT_TRUE(page->allMasksRevealed());
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandClearMasks()));
  EXPECT_TRUE(doc.annotations().masks.empty());
  // With no masks left there is nothing to clear, and the command is disabled until the undo below
  // brings one back.
  EXPECT_FALSE(page->commands().isEnabled(PdfReaderPage::commandClearMasks()));
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandUndo()));
  EXPECT_EQ(doc.annotations().masks.size(), 1u);
}

TEST_F(ReaderPage, ADoubleClickWhileBrowsingPlacesANoteEditedInPlace) {
  auto page = open();
  PdfReaderView& view = page->view();
  PdfReaderDocument& doc = page->document();
  view.jumpToPage(1);
  // Computed once and used again below, which holds because the view isn't scrolled or zoomed
  // during this test.
  const QPoint spot = view.locator().placementOf(1)->toOverlay(QPointF(300, 500)).toPoint();
  // Not while drawing.
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandPen()));
  // Also the colour the note must take further down, as notes use the ink colour.
  page->tools().setColor(0xFF2563EB);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, spot);
  EXPECT_TRUE(doc.annotations().notes.empty());
  while (doc.canUndo()) ASSERT_TRUE(page->commands().run(PdfReaderPage::commandUndo()));
  // The double click may have drawn with the pen, so the history was wound back to leave an empty
  // page for the notes.
  EXPECT_TRUE(doc.annotations().strokes.empty());
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandPan()));
  // Only white space: the new note goes and leaves no undo step.
  const bool undoBefore = doc.canUndo();
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, spot);
  // The note is in the document from the start of its edit, still empty, and the editor is open on
  // it.
  ASSERT_EQ(doc.annotations().notes.size(), 1u);
  QPlainTextEdit* editor = page->overlays().noteEditor();
  ASSERT_TRUE(editor);
  // White space counts as empty: Escape ends the edit and the note is removed together with its
  // undo step.
  QTest::keyClicks(editor, QStringLiteral("   "));
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_TRUE(doc.annotations().notes.empty());
  EXPECT_EQ(doc.canUndo(), undoBefore);
  // Typed text stays, at the clicked point, in the ink colour.
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, spot);
  editor = page->overlays().noteEditor();
  ASSERT_TRUE(editor);
  // Plain key clicks serve for the space only; the Chinese text is inserted, as QTest's key clicks
  // type Latin characters. The spaces at both ends must be gone from the stored text.
  QTest::keyClicks(editor, QStringLiteral(" "));
  editor->insertPlainText(QStringLiteral("心输出量 "));
  QTest::keyClick(editor, Qt::Key_Escape);
  ASSERT_EQ(doc.annotations().notes.size(), 1u);
  const PdfStickyNote note = doc.annotations().notes[0];
  EXPECT_EQ(note.text, QStringLiteral("心输出量"));
  EXPECT_NEAR(note.x, 300, 1.0);
  EXPECT_NEAR(note.y, 500, 1.0);
  EXPECT_EQ(note.color, 0xFF2563EBu);
  // A new note's text is 14 pixels high at zoom 1, stored in points: at a scale of 1.4 that is 10.
  EXPECT_NEAR(note.fontSize, 14 / page->tools().unitScaleOf(*view.locator().placementOf(1)), 1e-9);
  EXPECT_FALSE(page->overlays().noteEditor());
  // The note is drawn in its colour where it stands.
  const QImage image = drawn(*page);
  // The box is in page points, like the note itself, so it goes through the placement before a
  // pixel is read.
  const QRectF box = page->overlays().noteRect(note);
  const PdfPagePlacement pl = *view.locator().placementOf(1);
  bool blue = false;
  // Steps of half a point, because the strokes of the letters are thin; one pixel in the note's
  // colour is enough. Paper fails the test by its red of 255.
  for (double x = box.left(); x < box.right(); x += 0.5)
    for (double y = box.top(); y < box.bottom(); y += 0.5) {
      const QColor c = at(image, pl.toOverlay(QPointF(x, y)));
      blue = blue || (c.blue() > 150 && c.red() < 120);
    }
  EXPECT_TRUE(blue);
  // Editing it again and emptying it deletes it; one undo brings it back.
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, pl.toOverlay(box.center()).toPoint());
  // A double click on a note opens that one with its text, instead of placing another on top.
  editor = page->overlays().noteEditor();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("心输出量"));
  // Emptying an old note deletes it, and unlike the blank new one this leaves a step that brings
  // the text back.
  editor->clear();
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_TRUE(doc.annotations().notes.empty());
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandUndo()));
  ASSERT_EQ(doc.annotations().notes.size(), 1u);
  EXPECT_EQ(doc.annotations().notes[0].text, QStringLiteral("心输出量"));
}

TEST_F(ReaderPage, TheNoteToolbarStandsOverTheEditedNoteAndSetsItsSizeAndColourWithoutAnUndoStep) {
  // A stored note near the top of page 1 and one lower down.
  Json payload = Json::parse(R"({"version":2,"strokes":[],"masks":[],"images":[],"notes":[
    {"id":"top","pageNumber":1,"x":60,"y":4,"text":"Preload","color":4278190080,"fontSize":14},
    {"id":"low","pageNumber":1,"x":200,"y":400,"text":"Afterload","color":4278190080,"fontSize":14}]})");
  // Written before the page opens, so both notes are there from the load and no undo step belongs
  // to them.
  ASSERT_TRUE(QDir().mkpath(store.folder()));
  {
    QFile f(store.filePath(key));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(base::dumpJson(payload));
  }
  auto page = open();
  PdfReaderView& view = page->view();
  PdfReaderDocument& doc = page->document();
  view.jumpToPage(1);
  PdfReaderOverlays& overlays = page->overlays();
  EXPECT_FALSE(overlays.noteToolbar());
  // Compared again at the end, to show that the size and colour leave no step.
  const bool undoBefore = doc.canUndo();
  const PdfPagePlacement pl = *view.locator().placementOf(1);
  // The second edit starts without the first being ended, and "top" stays open for the checks
  // after the loop.
  for (const char* id : {"low", "top"}) {
    overlays.startEditingNote(QString::fromLatin1(id));
    auto* bar = overlays.noteToolbar();
    ASSERT_TRUE(bar) << id;
    ASSERT_TRUE(bar->isVisible()) << id;
    const auto& note = *std::find_if(doc.annotations().notes.begin(), doc.annotations().notes.end(),
                                     [&](const PdfStickyNote& n) { return n.id == QLatin1String(id); });
    const QPointF at = pl.toOverlay(QPointF(note.x, note.y));
    const QRect g = bar->geometry();
    // QRect's bottom is its last row, hence the + 1 for the edge, which stands 10 pixels above the
    // note. A note at y = 4 has no room above, so the bar goes 12 pixels below a height of two
    // font sizes: at a scale of 1.4 that is 28 * 1.4 + 12 = 51.2 pixels under the note's top.
    if (QLatin1String(id) == QLatin1String("low")) EXPECT_EQ(g.bottom() + 1, std::lround(at.y() - 10)) << "above the note";
    else EXPECT_EQ(g.top(), std::lround(at.y() + 2 * 14 * pl.scale() + 12)) << "below it near the top";
    // The bar keeps 8 pixels from both sides of the view, wherever the note stands.
    EXPECT_GE(g.left(), 8);
    EXPECT_LE(g.right(), view.viewport()->width() - 8);
  }
  const double u = page->tools().unitScaleOf(pl);
  // The bar's sizes are pixels at zoom 1, and the note stores them divided by u.
  overlays.noteToolbar()->pickFontSize(28);
  overlays.noteToolbar()->params().onTextColor(0xFFDC2626);
  overlays.noteToolbar()->pickFontSize(200);  // at most 72 pixels
  ASSERT_TRUE(overlays.editingNoteId());
  EXPECT_EQ(*overlays.editingNoteId(), QStringLiteral("top"));
  // Looks the note up on each call and returns a copy, so no reference into the list outlives a
  // change to it.
  const auto top = [&] {
    return *std::find_if(doc.annotations().notes.begin(), doc.annotations().notes.end(),
                         [](const PdfStickyNote& n) { return n.id == QLatin1String("top"); });
  };
  // The 200 was cut to 72, and the cut value replaced the 28 picked before it.
  EXPECT_NEAR(top().fontSize, 72 / u, 1e-9);
  EXPECT_EQ(top().color, 0xFFDC2626u);
  // The colour picked for a note becomes the tool's colour too.
  EXPECT_EQ(page->tools().settings().color, 0xFFDC2626u);
  // A change without an undo step must still reach the file.
  EXPECT_TRUE(doc.saveScheduled());
  // The text was not changed: ending the edit leaves no undo step for size and colour.
  overlays.commitEditingNote();
  EXPECT_FALSE(overlays.noteToolbar());
  EXPECT_EQ(doc.canUndo(), undoBefore);
  EXPECT_EQ(top().text, QStringLiteral("Preload"));
}

TEST_F(ReaderPage, ANoteBeingTypedIsSavedWithItsTextSoFarAndItsEditGoesOn) {
  // Reads the file anew on each call; a file that isn't there yet counts as no notes, so that the
  // caller may poll.
  const auto storedNotes = [&] {
    const auto loaded = store.load(key);
    return loaded.map ? (*loaded.map)["notes"] : Json::array();
  };
  {
    auto page = open();
    PdfReaderView& view = page->view();
    view.jumpToPage(1);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.locator().placementOf(1)->toOverlay(QPointF(300, 500)).toPoint());
    QPlainTextEdit* editor = page->overlays().noteEditor();
    ASSERT_TRUE(editor);
    // The trailing space shows that the save takes the raw text: ending the edit would trim it.
    QTest::keyClicks(editor, QStringLiteral("Starling "));
    // The save button while typing: the file holds the text so far, untrimmed, and typing goes on.
    child<QToolButton>(*page, "pdfSave")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !page->lastMessage().isEmpty(); }));
    ASSERT_EQ(storedNotes().size(), 1u);
    EXPECT_EQ(storedNotes()[0]["text"], "Starling ");
    // The same editor is still open, so the save neither ended the edit nor replaced the widget.
    EXPECT_EQ(page->overlays().noteEditor(), editor);
    ASSERT_TRUE(page->overlays().editingNoteId());
    QTest::keyClicks(editor, QStringLiteral("law"));
    // A pending save is flushed when the page goes, with what was typed meanwhile.
    page->document().recordSnapshot();
    // The mask makes sure a save is pending when the page goes. With the delay of a minute, only
    // the flush on leaving can write it.
    page->document().edit().masks.push_back(PdfMaskRect{});
    page->document().commit();
    ASSERT_TRUE(page->document().saveScheduled());
  }
  // The page is already gone and its last write may still be running, so the file is polled until
  // it holds the whole text.
  ASSERT_TRUE(test::waitUntil([&] { return storedNotes().size() == 1 && storedNotes()[0]["text"] == "Starling law"; }))
      << base::dumpJsonText(storedNotes()).toStdString();
}

TEST_F(ReaderPage, APictureIsCopiedIntoTheDocumentsFolderMovedByDraggingAndOthersAreNeverRead) {
  picked = dir.filePath(QStringLiteral("pick.png"));
  // 40 by 30 pixels, which gives the ratio of 0.75 between height and width checked below.
  QImage png(40, 30, QImage::Format_RGB32);
  png.fill(QColor(0, 0, 255));
  ASSERT_TRUE(png.save(picked));
  auto page = open();
  PdfReaderView& view = page->view();
  PdfReaderDocument& doc = page->document();
  view.jumpToPage(1);
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandInsertImage()));
  ASSERT_EQ(doc.annotations().images.size(), 1u);
  const PdfImageItem item = doc.annotations().images[0];
  EXPECT_NE(item.localPath, picked);
  // The note of the picture's place points to the copy, so the picture outlasts the file the user
  // picked.
  EXPECT_TRUE(item.localPath.startsWith(page->overlays().pictureFolder() + QLatin1Char('/')));
  EXPECT_TRUE(QFile::exists(item.localPath));
  EXPECT_EQ(page->overlays().selectedImageId(), item.id);
  const PdfPagePlacement pl = *view.locator().placementOf(1);
  // A picture comes in 240 pixels wide at zoom 1, whatever its own size, and its height follows
  // from the ratio.
  EXPECT_NEAR(item.width, 240 / page->tools().unitScaleOf(pl), 1e-9);
  EXPECT_NEAR(item.height, item.width * 0.75, 1e-9);
  QImage image = drawn(*page);
  QColor c = at(image, pl.toOverlay(item.bounds().center()));
  EXPECT_GT(c.blue(), 200);
  EXPECT_LT(c.red(), 60);
  // Dragging it moves it in page points, as one undo step; while the pen is armed too.
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandPen()));
  // The picture takes the drag before the armed pen does, so it moves and no stroke appears.
  drag(view, 1, item.bounds().center(), item.bounds().center() + QPointF(30, 20));
  EXPECT_TRUE(doc.annotations().strokes.empty());
  const PdfImageItem moved = doc.annotations().images[0];
  EXPECT_NEAR(moved.x, item.x + 30, 1.0);
  EXPECT_NEAR(moved.y, item.y + 20, 1.0);
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandUndo()));
  // The undo restores the stored number itself, so the tolerance is far below a pixel.
  EXPECT_NEAR(doc.annotations().images[0].x, item.x, 1e-9);
  EXPECT_TRUE(page->overlays().selectedImageId().isEmpty());
  // A stored path outside the picture folder is not read: the broken-picture box shows.
  doc.recordSnapshot();
  // The file at this path exists and is a good picture, so only its being outside the folder can
  // keep it from being shown.
  doc.edit().images[0].localPath = picked;
  doc.commit();
  EXPECT_FALSE(page->overlays().readable(picked));
  image = drawn(*page);
  // 30% of the width to the right of the centre is still inside the box, half a width being its
  // edge. An exact grey tells the box from the blue picture.
  c = at(image, pl.toOverlay(item.bounds().center() + QPointF(item.width * 0.3, 0)));
  EXPECT_EQ(c.rgb(), QColor(0xEE, 0xEE, 0xEE).rgb()) << c.name().toStdString();
}

TEST(ReaderRibbonWidths, ShortAndFixedFormsRoundTiesUp) {
  // The short form drops ".0". 0.25 is an exact tie and goes up to 0.3; 0.35 is stored as slightly
  // less than that, so it isn't a tie and goes down to 0.3.
  const std::vector<std::tuple<double, const char*, const char*>> cases{
      {3.0, "3", "3.0"}, {0.5, "0.5", "0.5"}, {0.25, "0.3", "0.3"}, {0.35, "0.3", "0.3"}, {1.0, "1", "1.0"}, {0.7, "0.7", "0.7"}};
  for (const auto& [mm, shortForm, fixedForm] : cases) {
    EXPECT_EQ(widthShortForm(mm), QString::fromLatin1(shortForm)) << mm;
    EXPECT_EQ(widthFixedForm(mm), QString::fromLatin1(fixedForm)) << mm;
  }
}

TEST_F(ReaderPage, TheRibbonStartsFromTheDefaultsAndItsTabsArmTheirTools) {
  auto page = open();
  PdfReaderRibbon& ribbon = page->ribbon();
  PdfReaderTools& tools = page->tools();
  ASSERT_TRUE(ribbon.isVisible());
  EXPECT_EQ(ribbon.tabIndex(), 0);
  // A reference to the live settings, so each later check sees the current values without asking
  // again.
  const PdfToolSettings& s = tools.settings();
  EXPECT_EQ(s.tool, PdfTool::pan);
  EXPECT_EQ(s.color, 0xFF000000u);
  EXPECT_EQ(s.maskColor, 0xFFFFFFFFu);
  EXPECT_EQ(s.penWidthMm, 0.5);
  EXPECT_EQ(s.highlighterWidthMm, 3.0);
  EXPECT_EQ(s.eraserType, ink::EraserType::stroke);
  EXPECT_EQ(s.eraserSize, ink::EraserSize::medium);
  ASSERT_TRUE(ribbon.button(QStringLiteral("清空批注")));
  EXPECT_TRUE(ribbon.button(QStringLiteral("清空批注"))->isEnabledButton());
  // 手绘画笔 arms the pen, also from the highlighter; 批注研读 and 视图与缩放 browse.
  QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("pdfRibbonTab1")), Qt::LeftButton);
  EXPECT_EQ(ribbon.tabIndex(), 1);
  EXPECT_EQ(s.tool, PdfTool::pen);
  // The drawing tab is already open here, and choosing it again still goes back to the pen.
  tools.setTool(PdfTool::highlighter);
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandTab(1)));
  EXPECT_EQ(s.tool, PdfTool::pen);
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandTab(3)));
  EXPECT_EQ(s.tool, PdfTool::pan);
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandTab(2)));
  EXPECT_EQ(s.tool, PdfTool::mask);
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandTab(1)));
  // On the drawing tab: nothing to undo or clear yet.
  ASSERT_TRUE(ribbon.button(QStringLiteral("撤销笔画")));
  EXPECT_FALSE(ribbon.button(QStringLiteral("撤销笔画"))->isEnabledButton());
  EXPECT_FALSE(ribbon.button(QStringLiteral("清空笔画"))->isEnabledButton());
  // Buttons are found by their label, so finding this one is itself the check that the label names
  // the width.
  EXPECT_TRUE(ribbon.button(QStringLiteral("画笔粗细 (0.5 毫米)")));
  EXPECT_EQ(ribbon.button(QStringLiteral("钢笔画笔"))->spec().tooltip, QStringLiteral("清晰墨水画笔 (0.5mm)"));
  EXPECT_TRUE(ribbon.button(QStringLiteral("钢笔画笔"))->spec().isSelected);
  // The pen button arms the pen; pressed again it opens the width menu.
  tools.setTool(PdfTool::eraser);
  // Coming from the eraser, the first press only arms the pen and opens no menu.
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandPenButton()));
  EXPECT_EQ(s.tool, PdfTool::pen);
  EXPECT_FALSE(ribbon.openMenu());
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandPenButton()));
  ASSERT_TRUE(ribbon.openMenu());
  // Closed again so that an open menu doesn't take part in the checks that follow.
  ribbon.openMenu()->close();
  // With the highlighter the width button shows its width; the pen's tooltip rounds up.
  tools.setPenWidthMm(0.25);
  tools.setTool(PdfTool::highlighter);
  EXPECT_TRUE(ribbon.button(QStringLiteral("荧光笔粗细 (3 毫米)")));
  EXPECT_EQ(ribbon.button(QStringLiteral("荧光笔"))->spec().tooltip, QStringLiteral("半透明宽平头荧光笔 (3.0mm)"));
  EXPECT_EQ(ribbon.button(QStringLiteral("钢笔画笔"))->spec().tooltip, QStringLiteral("清晰墨水画笔 (0.3mm)"));
  // The cutting eraser's size is in its label.
  tools.setEraserSize(ink::EraserSize::large);
  // The label shows the dot's size only for the cutting eraser; the size was picked before the
  // type and is kept.
  tools.setEraserType(ink::EraserType::pixel);
  EXPECT_TRUE(ribbon.button(QStringLiteral("圆点橡皮 (28px)")));
  // Presets touch only what comes next.
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandInkPreset(3)));
  EXPECT_EQ(s.color, 0xFFDC2626u);
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandMaskPreset(1)));
  EXPECT_EQ(s.maskColor, 0xFFFEF3C7u);
  // Tools, widths and presets belong to the settings, not to the document, so nothing so far can
  // be undone.
  EXPECT_FALSE(page->document().canUndo());
}

// Picking a tool on the pen bar made its label bolder and changed the width and eraser labels,
// so the row moved under the pointer and the next click landed on another button. The row
// keeps its geometry whatever is picked.
TEST_F(ReaderPage, PickingAToolKeepsThePenBarInPlace) {
  auto page = open(2);
  PdfReaderRibbon& ribbon = page->ribbon();
  ribbon.selectTab(1);
  // Takes the places of the ribbon's buttons relative to the page; comparing the lists also
  // catches a button that comes or goes.
  const auto geometry = [&] { return ribbonButtonPlaces(ribbon, *page); };
  const std::vector<QRect> before = geometry();
  // Two empty lists would be equal, so the test first makes sure that there are buttons to
  // compare.
  ASSERT_GE(before.size(), 6u);
  PdfReaderTools& tools = page->tools();
  // The picks run in this order on one page and build on each other: the large dot changes a label
  // only because the dot eraser was picked before it.
  const std::vector<std::pair<const char*, std::function<void()>>> picks = {
      {"highlighter", [&] { page->commands().run(PdfReaderRibbon::commandHighlighterButton()); }},
      {"eraser", [&] { page->commands().run(PdfReaderPage::commandEraser()); }},
      {"dot eraser", [&] { tools.setEraserType(ink::EraserType::pixel); }},
      {"large dot", [&] { tools.setEraserSize(ink::EraserSize::large); }},
      {"pan", [&] { page->commands().run(PdfReaderPage::commandPan()); }},
      {"pen", [&] { page->commands().run(PdfReaderRibbon::commandPenButton()); }},
      {"widths", [&] {
         // Both widths change the text of the width labels and hints, and the row must not give
         // way to it.
         tools.setHighlighterWidthMm(5.0);
         tools.setPenWidthMm(0.25);
       }},
  };
  for (const auto& [name, pick] : picks) {
    SCOPED_TRACE(name);
    pick();
    EXPECT_EQ(geometry(), before);
  }
}

TEST_F(ReaderPage, TheRibbonRevealsAllMasksOnlyWhenSomeAreCoveredAndClearsNotesAndPicturesAsOneStep) {
  auto page = open();
  PdfReaderRibbon& ribbon = page->ribbon();
  PdfReaderDocument& doc = page->document();
  // One snapshot before all the additions makes them a single undo step.
  doc.recordSnapshot();
  for (int i = 0; i < 3; ++i) {
    PdfMaskRect m;
    m.id = QStringLiteral("m%1").arg(i);
    // The first mask starts revealed and the other two covered. With some still covered, the
    // button offers to reveal, not to cover.
    m.isRevealed = i == 0;
    doc.edit().masks.push_back(m);
  }
  PdfStickyNote note;
  note.id = QStringLiteral("n");
  note.text = QStringLiteral("考点");
  doc.edit().notes.push_back(note);
  PdfImageItem image;
  image.id = QStringLiteral("i");
  doc.edit().images.push_back(image);
  auto stroke = std::make_shared<PdfDrawingStroke>();
  stroke->id = QStringLiteral("s");
  stroke->points.push_back({10, 10, 1, 0});
  doc.edit().strokes.push_back(stroke);
  doc.commit();
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandTab(2)));
  {
    // The pointer is kept to this scope: the tap changes the button's label and may rebuild the
    // ribbon, so the button is looked up afresh afterwards.
    auto* toggle = ribbon.button(QStringLiteral("揭开对答案"));
    ASSERT_TRUE(toggle);
    ASSERT_TRUE(toggle->isEnabledButton());
    toggle->spec().onTap();
  }
  for (const PdfMaskRect& m : doc.annotations().masks) EXPECT_TRUE(m.isRevealed);
  ASSERT_TRUE(ribbon.button(QStringLiteral("全部遮挡")));
  ribbon.button(QStringLiteral("全部遮挡"))->spec().onTap();
  for (const PdfMaskRect& m : doc.annotations().masks) EXPECT_FALSE(m.isRevealed);
  // Clearing notes and pictures asks first; strokes and masks stay.
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandClearAnnotations()));
  kit::AppGlassDialogAction* confirm = nullptr;
  // The dialog comes up after the command returns. Its buttons are told apart by their text, so
  // that the one to cancel isn't pressed.
  ASSERT_TRUE(test::waitUntil([&] {
    for (auto* a : page->window()->findChildren<kit::AppGlassDialogAction*>())
      if (a->text() == QStringLiteral("确认清空")) confirm = a;
    return confirm != nullptr;
  }));
  confirm->click();
  EXPECT_TRUE(doc.annotations().notes.empty());
  EXPECT_TRUE(doc.annotations().images.empty());
  EXPECT_EQ(doc.annotations().strokes.size(), 1u);
  EXPECT_EQ(doc.annotations().masks.size(), 3u);
  ASSERT_TRUE(page->commands().run(PdfReaderRibbon::commandTab(1)));
  ASSERT_TRUE(ribbon.button(QStringLiteral("撤销笔画"))->isEnabledButton());
  // Despite its label, this button undoes the latest step of any kind, here the clearing; one
  // press brings back both the note and the picture.
  ribbon.button(QStringLiteral("撤销笔画"))->spec().onTap();
  EXPECT_EQ(doc.annotations().notes.size(), 1u);
  EXPECT_EQ(doc.annotations().images.size(), 1u);
}

TEST_F(ReaderPage, ScreenshotsLightAndDark) {
  // Runs only when the variable names a folder for the pictures. It compares no images; it fails
  // if a step doesn't come about.
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  PdfExportAgreementService agreements({&prefs, nullptr, {}});
  writeSamplePdf(pdf, 12);
  picked = dir.filePath(QStringLiteral("pick.png"));
  QImage png(120, 80, QImage::Format_RGB32);
  png.fill(QColor(0x93, 0xC5, 0xFD));
  // The temporary painter ends with this statement, before the image is saved.
  QPainter(&png).fillRect(QRect(20, 20, 80, 40), QColor(0x1D, 0x4E, 0xD8));
  ASSERT_TRUE(png.save(picked));
  for (bool dark : {false, true}) {
    QWidget host;
    // The theme is set on the host before the page is made in it, so the page is built in its
    // final colours.
    kit::setThemeIsDark(&host, dark);
    host.setPalette(kit::buildAppTheme(kit::themeSeed(nullptr, dark), dark).palette());
    host.resize(1000, 820);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    PdfReaderPage::Deps d;
    d.commands = &windowCommands;
    // A key for each theme, so the dark run doesn't load the marks made in the light one.
    d.documentKey = key + (dark ? QStringLiteral("d") : QStringLiteral("l"));
    d.title = QStringLiteral("生理学 第一章 (教学样例)");
    d.pdfFilePath = pdf;
    d.store = &store;
    d.saveDelayMs = 60000;
    d.pickImage = [this](QWidget*) { return picked; };
    d.agreements = &agreements;
    d.userId = [] { return QStringLiteral("3f2a9c1b-7d4e"); };
    d.accountNumber = [] { return QStringLiteral("12345678"); };
    // Owned by the host, which deletes it at the end of each round.
    auto* page = new PdfReaderPage(d, &host);
    layout->addWidget(page);
    host.show();
    ASSERT_TRUE(test::waitUntil([&] { return page->view().pageCount() == 12; }));
    PdfReaderView& view = page->view();
    page->commands().run(PdfReaderPage::commandPen());
    drag(view, 1, QPointF(80, 300), QPointF(300, 330));
    page->tools().setColor(0xFFF59E0B);
    page->commands().run(PdfReaderPage::commandHighlighter());
    drag(view, 1, QPointF(60, 62), QPointF(200, 62));
    page->commands().run(PdfReaderPage::commandMask());
    drag(view, 1, QPointF(95, 95), QPointF(205, 205));
    drag(view, 1, QPointF(320, 95), QPointF(420, 140));
    page->commands().run(PdfReaderPage::commandPan());
    // Falls inside the second mask only, so the picture shows one covered and one revealed.
    tap(view, 1, QPointF(350, 110));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.locator().placementOf(1)->toOverlay(QPointF(330, 380)).toPoint());
    page->overlays().noteEditor()->insertPlainText(QStringLiteral("每搏输出量 × 心率"));
    QTest::keyClick(page->overlays().noteEditor(), Qt::Key_Escape);
    page->commands().run(PdfReaderPage::commandInsertImage());
    page->commands().run(QStringLiteral("pdf_reader.ribbon_tab_1"));
    drawn(*page);
    // Lets queued layout and paint events run, so that the grab shows the tab just chosen.
    QCoreApplication::processEvents();
    host.grab().save(out + (dark ? "/pdf_reader_dark.png" : "/pdf_reader_light.png"));
    page->commands().run(QStringLiteral("pdf_reader.ribbon_tab_2"));
    drawn(*page);
    QCoreApplication::processEvents();
    host.grab().save(out + (dark ? "/pdf_reader_mask_dark.png" : "/pdf_reader_mask_light.png"));
    page->commands().run(PdfReaderRibbon::commandTab(3));
    page->setZoom(1.44);
    drawn(*page);
    QCoreApplication::processEvents();
    host.grab().save(out + (dark ? "/pdf_reader_zoom_dark.png" : "/pdf_reader_zoom_light.png"));
    page->setZoom(1.0);
    // at(0) throws if the note typed above is missing, instead of reading past the list.
    page->overlays().startEditingNote(page->document().annotations().notes.at(0).id);
    drawn(*page);
    QCoreApplication::processEvents();
    host.grab().save(out + (dark ? "/pdf_reader_note_dark.png" : "/pdf_reader_note_light.png"));
    page->overlays().commitEditingNote();
    page->commands().run(PdfReaderPage::commandExport());
    PdfExportAgreementDialog* agreement = nullptr;
    // Visible alone isn't enough: the agreement must also have finished loading, or the picture
    // would show it half filled.
    ASSERT_TRUE(test::waitUntil([&] {
      agreement = host.findChild<PdfExportAgreementDialog*>();
      return agreement && !agreement->isLoading() && agreement->isVisible();
    }));
    host.grab().save(out + (dark ? "/pdf_export_agreement_dark.png" : "/pdf_export_agreement_light.png"));
    agreement->openFullAgreementReader();
    ASSERT_TRUE(test::waitUntil([&] {
      auto* reader = host.findChild<PdfAgreementFullReader*>();
      return reader && reader->isVisible();
    }));
    host.grab().save(out + (dark ? "/pdf_export_text_dark.png" : "/pdf_export_text_light.png"));
  }
}

}  // namespace
}  // namespace hz::pdf
