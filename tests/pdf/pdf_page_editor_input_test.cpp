// The single-page editor's text toolbar over a typed note, its finger input and its cursor
// preview, driven offscreen with synthesized mouse, touch and tablet events.
#include "engine/command_registry.h"
#include "ink/core/apple_pencil_service.h"
#include "ink/ui/pencil_radial_menu.h"
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"
#include "kit/ui/toolbar_parts.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/page_editor/pdf_page_editor_note_toolbar.h"
#include "pdf/page_editor/pdf_page_editor_page.h"
#include "pdf/page_editor/pdf_page_editor_pencil.h"
#include "pdf/page_editor/pdf_page_editor_ribbon.h"
#include "support/test_env.h"
#include "support/widget_input.h"

#include <memory>
#include <QApplication>
#include <QFile>
#include <QLineF>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTouchEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

// At 72 dots per inch one painter unit is one point, so the 600 by 800 page has the same
// coordinates that the tests pass to toView() and read from toPage().
void writeSample(const QString& path) {
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setPageSize(QPageSize(QSizeF(600, 800), QPageSize::Point));
  // The painter is declared after the writer, so it is destroyed first and finishes the page while
  // the writer still exists.
  QPainter p(&writer);
  p.drawText(QPointF(40, 60), QStringLiteral("教学样例 大表 第 1 页"));
}

// Declaration order matters here: pdf and store are built from dir, and store also takes lane, so
// both must come after them. Members are destroyed in reverse, so the store goes before its lane.
// The pages that open() returns are locals of a test and go before the fixture members they point
// to.
class PageEditorInput : public ::testing::Test {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  QTemporaryDir dir;
  QString pdf = dir.filePath(QStringLiteral("table.pdf"));
  hz::base::Lane lane{QStringLiteral("pdf tiles"), 2};
  std::unique_ptr<PdfPageEditorStore> store =
      std::make_unique<PdfPageEditorStore>(lane, dir.filePath(QStringLiteral("valuable_annotations")), nullptr);

  ink::ApplePencilService pencil;
  // The page's clock, moved by hand, so time limits such as the 450 ms between squeezes are tested
  // without waiting. It must exist for as long as the page, whose clockMs lambda reads it through
  // this.
  qint64 nowMs = 10000;

  // Opens a page on the sample and returns once it has loaded, so a test can use the document at
  // once. The checks are EXPECT because gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns one.
  std::unique_ptr<PdfPageEditorPage> open() {
    if (!QFile::exists(pdf)) writeSample(pdf);
    PdfPageEditorPage::Deps d;
    d.commands = &windowCommands;
    d.pencil = &pencil;
    // Reads nowMs on each call rather than copying it, so a later nowMs += 300 reaches the open
    // page.
    d.clockMs = [this] { return nowMs; };
    d.itemId = QStringLiteral("sl_xinxueguan");
    d.title = QStringLiteral("生理学 循环总表");
    d.subject = QStringLiteral("生理学");
    d.pdfFilePath = pdf;
    d.store = store.get();
    d.picturesFolder = dir.filePath(QStringLiteral("pictures"));
    // A minute is longer than a test should take, so an edit's save is still pending when
    // saveScheduled() is checked.
    d.saveDelayMs = 60000;
    auto page = std::make_unique<PdfPageEditorPage>(d);
    // The fixed size gives the placement checks a known frame; the middle of the page is (450,
    // 380), for example.
    page->resize(900, 760);
    page->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // The wait has to run the event loop, as loading finishes only through it; the limit is 10
    // seconds.
    EXPECT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 10000));
    EXPECT_TRUE(page->errorMessage().isEmpty()) << page->errorMessage().toStdString();
    return page;
  }
  // Looks the toolbar up afresh and gives null both when there is none and when it is hidden, so a
  // test for null means that no toolbar can be seen.
  static mindmap::MindMapFloatingTextToolbar* toolbarOf(PdfPageEditorPage& page) {
    auto* bar = page.canvas().findChild<mindmap::MindMapFloatingTextToolbar*>(QStringLiteral("pdfEditorNoteToolbar"));
    return bar && bar->isVisible() ? bar : nullptr;
  }
  static void key(QWidget& w, int k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(&w, static_cast<Qt::Key>(k), m); }
  // The toolbar's top-left as the note's field places it: over the middle of its top edge.
  static QPoint expectedOverField(PdfPageEditorCanvas& c, bool collapsed = false) {
    // The whole field stands in for the text line: its top middle is the anchor and its height the
    // line height. This holds while nothing is selected; with a selection the anchor is worked out
    // from the cursor rectangles instead.
    const QRect f = c.noteEditor()->geometry();
    const QPointF at = placeNoteToolbar(QPointF(f.left() + f.width() / 2.0, f.top()), f.height(), collapsed, QSizeF(c.size()));
    return QPoint(int(std::lround(at.x())), int(std::lround(at.y())));
  }
};

// Returns a copy, so it must be called again after each command to see the change. An unknown id
// gives a default note, which makes the comparison fail rather than crash.
PdfStickyNote noteOf(PdfPageEditorDocument& doc, const QString& id) {
  for (const PdfStickyNote& n : doc.annotations().notes)
    if (n.id == id) return n;
  return {};
}

}  // namespace

TEST(NoteToolbarPlace, AboveTheTextBelowItNearTheTopAndInsideTheFrame) {
  const QSizeF frame(900, 700);
  struct Case {
    const char* what;
    QPointF anchor;
    // The height of the text under the anchor, which decides how far down the toolbar goes when it
    // has no room above.
    double line;
    bool collapsed;
    QPointF at;
  };
  const Case cases[] = {
      {"above, centred", {450, 300}, 20, false, {240, 210}},
      {"near the top: below the line", {450, 40}, 20, false, {240, 74}},
      {"near the right edge: 12 inside", {880, 300}, 20, false, {468, 210}},
      {"near the left edge: 12 inside", {30, 300}, 20, false, {12, 210}},
      {"collapsed: 38 wide", {880, 300}, 20, true, {850, 210}},
      {"near the bottom: 20 above it", {450, 40}, 640, false, {240, 602}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QPointF at = placeNoteToolbar(c.anchor, c.line, c.collapsed, frame);
    EXPECT_DOUBLE_EQ(at.x(), c.at.x());
    EXPECT_DOUBLE_EQ(at.y(), c.at.y());
  }
}

TEST_F(PageEditorInput, TheTextToolbarStandsOverTheTypedNoteAndItsSizeAndColourAreUndoableCommands) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  PdfPageEditorDocument& doc = page->document();
  engine::CommandScope& commands = page->commands();
  // With no note being edited the toolbar's commands are disabled, not just out of sight.
  EXPECT_FALSE(commands.isEnabled(PdfPageEditorNoteToolbar::commandFontSize()));
  EXPECT_EQ(toolbarOf(*page), nullptr);

  QTest::mouseDClick(&c, Qt::LeftButton, {}, c.toView({200, 400}).toPoint());
  // ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(c.activeNoteId());
  const QString id = *c.activeNoteId();
  mindmap::MindMapFloatingTextToolbar* bar = toolbarOf(*page);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->pos(), expectedOverField(c));
  EXPECT_TRUE(commands.isEnabled(PdfPageEditorNoteToolbar::commandFontSize()));

  // It follows the selection: over the middle of the selected text's first line.
  test::typeText(c.noteEditor(), QStringLiteral("每搏输出量 × 心率 = 心输出量"));
  QTextCursor cursor = c.noteEditor()->textCursor();
  // Position 0 sets the anchor and 5 with KeepAnchor moves only the cursor, so the first five
  // characters are selected.
  cursor.setPosition(0);
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  c.noteEditor()->setTextCursor(cursor);
  QTextCursor first(c.noteEditor()->document()), last(c.noteEditor()->document());
  last.setPosition(5);
  const QRect a = c.noteEditor()->cursorRect(first), b = c.noteEditor()->cursorRect(last);
  // cursorRect() answers in viewport coordinates, while the toolbar is placed in the canvas, so
  // the point has to be mapped. The anchor is midway between the selection's two ends.
  const QPointF anchor = c.noteEditor()->viewport()->mapTo(&c, QPointF((a.left() + b.left()) / 2.0, a.top()));
  const QPointF over = placeNoteToolbar(anchor, a.height(), false, QSizeF(c.size()));
  // The toolbar catches up through the event loop, so its position is waited for. One pixel of
  // difference is allowed for rounding.
  ASSERT_TRUE(test::waitUntil([&] { return (bar->pos() - over.toPoint()).manhattanLength() <= 1; }))
      << bar->pos().x() << "," << bar->pos().y() << " vs " << over.x() << "," << over.y();

  // Size and colour: each one undo step, the size within 8 .. 72, the ink follows the note;
  // the note keeps the keyboard after the toolbar's controls.
  QWidget* colour = bar->textColorButton() ? bar->textColorButton()->mainPart() : nullptr;
  ASSERT_NE(colour, nullptr);
  // Clicking the main part of the colour button applies the remembered colour without opening a
  // choice. This is the first of the five undo steps counted below.
  QTest::mouseClick(colour, Qt::LeftButton);
  EXPECT_EQ(noteOf(doc, id).color, bar->rememberedTextColor());
  EXPECT_EQ(c.window()->focusWidget(), c.noteEditor());
  bar->pickFontSize(28);
  EXPECT_EQ(noteOf(doc, id).fontSize, 28);
  bar->params().onTextColor(0xFFDC2626);
  EXPECT_EQ(noteOf(doc, id).color, 0xFFDC2626u);
  EXPECT_EQ(c.inkColor, 0xFFDC2626u);
  // Out of range sizes are limited, not refused: 200 is stored as 72 and, further down, 2 as 8.
  // Each still makes its own undo step.
  bar->pickFontSize(200);
  EXPECT_EQ(noteOf(doc, id).fontSize, 72);
  // The canvas keeps the limited size too, not the 200 that was asked for.
  EXPECT_EQ(c.noteFontSize, 72);
  bar->pickFontSize(2);
  EXPECT_EQ(noteOf(doc, id).fontSize, 8);
  EXPECT_TRUE(doc.saveScheduled());
  // Collapsing is a command too; the collapsed toolbar is placed as 38 wide.
  QWidget* collapse = bar->button(QStringLiteral("收起为小符号"));
  ASSERT_NE(collapse, nullptr);
  QTest::mouseClick(collapse, Qt::LeftButton);
  EXPECT_EQ(c.window()->focusWidget(), c.noteEditor());
  EXPECT_TRUE(page->commands().registry().isChecked(commands.id(), PdfPageEditorNoteToolbar::commandCollapse()));
  // The command's checked state changes at once, but the toolbar takes it over later, so its
  // params are waited for.
  ASSERT_TRUE(test::waitUntil([&] { return bar->params().isCollapsed; }));
  // The same command opens it again. Neither run leaves an undo step, as the first undo below
  // already takes back a size.
  commands.run(PdfPageEditorNoteToolbar::commandCollapse());
  ASSERT_TRUE(test::waitUntil([&] { return !bar->params().isCollapsed; }));

  // Undo ends the editing and steps back through size, size, colour, size and the first colour.
  const Argb firstColour = bar->rememberedTextColor();
  // The edits were black to the first colour, 14 to 28, first colour to red, 28 to 72 and 72 to 8.
  // Five undos take them back from the end, so this one brings the size from 8 to 72.
  commands.run(PdfPageEditorPage::commandUndo());
  EXPECT_FALSE(c.activeNoteId());
  EXPECT_EQ(toolbarOf(*page), nullptr);
  EXPECT_FALSE(commands.isEnabled(PdfPageEditorNoteToolbar::commandTextColor()));
  EXPECT_EQ(noteOf(doc, id).fontSize, 72);
  // Takes back 28 to 72; the red was chosen before that and must still be there.
  commands.run(PdfPageEditorPage::commandUndo());
  EXPECT_EQ(noteOf(doc, id).color, 0xFFDC2626u);
  commands.run(PdfPageEditorPage::commandUndo());
  EXPECT_EQ(noteOf(doc, id).color, firstColour);
  EXPECT_EQ(noteOf(doc, id).fontSize, 28);
  commands.run(PdfPageEditorPage::commandUndo());
  EXPECT_EQ(noteOf(doc, id).fontSize, 14);
  EXPECT_EQ(noteOf(doc, id).color, firstColour);
  commands.run(PdfPageEditorPage::commandUndo());
  EXPECT_EQ(noteOf(doc, id).color, 0xFF000000u);
}

TEST_F(PageEditorInput, TheTextToolbarKeepsInsideTheFrameAndMovesWithTheZoomNotThePan) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  struct Case {
    const char* what;
    QPointF note;
    // Checks the edge rule with plain numbers, apart from expectedOverField(), which uses the same
    // placement function as the toolbar and would share its mistakes.
    std::function<bool(QRect bar, QRect field)> where;
  };
  // QRect::bottom() is top + height - 1, so the + 1 gives the field's true lower edge, and 14 is
  // the gap below it. On the right, 420 is the open toolbar's width and 12 its margin.
  const Case cases[] = {
      {"near the top: under the text", {200, 2}, [](QRect bar, QRect field) { return bar.top() == field.bottom() + 1 + 14; }},
      {"near the right edge: 12 inside", {590, 400}, [&](QRect bar, QRect) { return bar.left() == c.width() - 420 - 12; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.createOrFocusNoteAt(k.note);
    test::typeText(c.noteEditor(), QStringLiteral("心肌收缩力"));
    mindmap::MindMapFloatingTextToolbar* bar = toolbarOf(*page);
    ASSERT_NE(bar, nullptr);
    // Typing can resize the field, and the toolbar follows through the event loop, so both are
    // compared only once they agree.
    ASSERT_TRUE(test::waitUntil([&] { return bar->pos() == expectedOverField(c); }));
    EXPECT_TRUE(k.where(QRect(bar->pos(), QSize(420, 78)), c.noteEditor()->geometry()));
    // Ends the editing so that the next case starts with a note of its own.
    c.commitActiveNote();
  }
  c.createOrFocusNoteAt({300, 250});
  test::typeText(c.noteEditor(), QStringLiteral("前负荷"));
  mindmap::MindMapFloatingTextToolbar* bar = toolbarOf(*page);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return bar->pos() == expectedOverField(c); }));
  // A pan moves the note but leaves the toolbar; a zoom places it over the text again.
  const QPoint before = bar->pos();
  // One wheel notch down: no pixel delta and an angle delta of -120.
  QWheelEvent wheel(QPointF(300, 300), c.mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&c, &wheel);
  // Handles anything the wheel has queued, so the toolbar staying put is not merely a check made
  // too early.
  QApplication::processEvents();
  EXPECT_EQ(bar->pos(), before);
  // Shows that the pan did move the field; without this the check above would also pass if the
  // wheel did nothing.
  EXPECT_NE(expectedOverField(c), before);
  c.zoomTo(c.scale() * 1.25, c.toView({300, 250}));
  // Compared without waiting: zoomTo() must have placed the toolbar by the time it returns.
  EXPECT_EQ(bar->pos(), expectedOverField(c));
}

TEST_F(PageEditorInput, AFingerPansInTheInkToolsDrawsMasksInTheMaskToolAndTwoFingersZoom) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  PdfPageEditorDocument& doc = page->document();
  // The test owns the device it makes; it is unregistered when deleted.
  const std::unique_ptr<QPointingDevice> fingerDevice(QTest::createTouchDevice());
  QPointingDevice* finger = fingerDevice.get();
  // One stroke to see the eraser leave alone.
  key(*page, Qt::Key_P);
  QTest::mousePress(&c, Qt::LeftButton, {}, c.toView({100, 200}).toPoint());
  QTest::mouseMove(&c, c.toView({300, 200}).toPoint());
  QTest::mouseRelease(&c, Qt::LeftButton, {}, c.toView({300, 200}).toPoint());
  ASSERT_EQ(doc.annotations().strokes.size(), 1u);

  // The stroke runs from (100, 200) to (300, 200) and each press lands on page point (200, 200),
  // right on it. A finger that erased would remove the stroke, and one that drew would add a
  // second.
  for (int tool : {Qt::Key_P, Qt::Key_H, Qt::Key_E}) {
    SCOPED_TRACE(tool);
    key(*page, tool);
    const QPointF offset = c.offset();
    // Worked out again for each tool, because the pan before it has moved the page by (-60, -120).
    const QPoint from = c.toView({200, 200}).toPoint();
    // QTest sends a touch sequence when its temporary object is destroyed, so each statement is
    // one touch event. Points that change together must be in the same statement.
    QTest::touchEvent(&c, finger).press(0, from);
    QTest::touchEvent(&c, finger).move(0, from + QPoint(-40, -90));
    QTest::touchEvent(&c, finger).move(0, from + QPoint(-60, -120));
    QTest::touchEvent(&c, finger).release(0, from + QPoint(-60, -120));
    // The page followed the finger exactly; nothing was drawn or erased.
    EXPECT_EQ(c.offset() - offset, QPointF(-60, -120));
    EXPECT_EQ(doc.annotations().strokes.size(), 1u);
    if (tool == Qt::Key_E) key(*page, Qt::Key_E);  // back to the pen
  }

  // A second finger ends the one-finger pan, which comes back only with a new touch.
  const QPointF offset = c.offset();
  QTest::touchEvent(&c, finger).press(0, QPoint(300, 300));
  QTest::touchEvent(&c, finger).move(0, QPoint(310, 300));
  // Finger 0 has to be listed as stationary, so that the event carries both points and not just
  // the new one.
  QTest::touchEvent(&c, finger).stationary(0).press(1, QPoint(500, 300));
  QTest::touchEvent(&c, finger).stationary(0).release(1, QPoint(500, 300));
  QTest::touchEvent(&c, finger).move(0, QPoint(350, 300));
  QTest::touchEvent(&c, finger).release(0, QPoint(350, 300));
  // Only the move from 300 to 310 counts. The later move to 350 comes after the second finger has
  // lifted, and would make it 50 if the pan had resumed.
  EXPECT_EQ(c.offset() - offset, QPointF(10, 0));

  // Two fingers spreading to twice their distance zoom to twice the scale about their centre.
  const double scale = c.scale();
  // The page point under the middle of the two fingers, taken before the zoom; it must still be at
  // (400, 400) afterwards.
  const QPointF centrePage = c.toPage(QPointF(400, 400));
  // The fingers start 100 apart and go through 150 to 200, which is the factor of 2 expected
  // below.
  QTest::touchEvent(&c, finger).press(0, QPoint(350, 400)).press(1, QPoint(450, 400));
  QTest::touchEvent(&c, finger).move(0, QPoint(325, 400)).move(1, QPoint(475, 400));
  QTest::touchEvent(&c, finger).move(0, QPoint(300, 400)).move(1, QPoint(500, 400));
  QTest::touchEvent(&c, finger).release(0, QPoint(300, 400)).release(1, QPoint(500, 400));
  EXPECT_NEAR(c.scale(), 2 * scale, 1e-6);
  EXPECT_NEAR(c.toView(centrePage).x(), 400, 0.5);
  EXPECT_NEAR(c.toView(centrePage).y(), 400, 0.5);

  // In the mask tool a finger drags a mask and the page stays.
  key(*page, Qt::Key_M);
  const QPointF still = c.offset();
  const QPoint m0(300, 300), m1(400, 360);
  QTest::touchEvent(&c, finger).press(0, m0);
  QTest::touchEvent(&c, finger).move(0, (m0 + m1) / 2);
  QTest::touchEvent(&c, finger).move(0, m1);
  QTest::touchEvent(&c, finger).release(0, m1);
  EXPECT_EQ(c.offset(), still);
  ASSERT_EQ(doc.currentMasks().size(), 1u);
  // The drag covers 100 by 60 view pixels, while masks are kept in page points, hence the division
  // by the scale.
  EXPECT_NEAR(doc.currentMasks()[0].width, 100 / c.scale(), 0.5);
  EXPECT_NEAR(doc.currentMasks()[0].height, 60 / c.scale(), 0.5);

  // In the pan tool a finger's tap reveals the mask and a double tap opens a note.
  key(*page, Qt::Key_V);
  // The middle of the mask just dragged, which is still in the same place in the view because the
  // page did not move.
  const QPoint onMask(350, 330);
  QTest::touchEvent(&c, finger).press(0, onMask);
  QTest::touchEvent(&c, finger).release(0, onMask);
  EXPECT_TRUE(doc.currentMasks()[0].isRevealed);
  // Outside the mask, which covers 300 to 400 by 300 to 360. The two taps follow each other
  // without a pause, so they count as a double tap.
  const QPoint free(500, 500);
  QTest::touchEvent(&c, finger).press(0, free);
  QTest::touchEvent(&c, finger).release(0, free);
  QTest::touchEvent(&c, finger).press(0, free);
  QTest::touchEvent(&c, finger).release(0, free);
  ASSERT_TRUE(c.activeNoteId());
  EXPECT_NEAR(doc.currentNotes().back().x, c.toPage(QPointF(free)).x(), 0.5);
}

TEST_F(PageEditorInput, TheCursorPreviewFollowsAHoveringMouseOrPenAndGoesWithoutIt) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  // Sends the event itself instead of using QTest::mouseMove(), which takes whole pixels; the
  // hover position is compared to within 1e-6. No button is held, so it is a hover and not a drag.
  const auto hoverMouse = [&](QPointF view) {
    QMouseEvent move(QEvent::MouseMove, view, c.mapToGlobal(view), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &move);
  };
  const auto redAt = [&](QPointF view) {
    const QImage shot = c.grab().toImage();
    // The grabbed image is in device pixels, so the view position is multiplied by the device
    // pixel ratio first.
    const QColor px = shot.pixelColor((view * shot.devicePixelRatio()).toPoint());
    // The limits on green and blue rule out white paper, and the one on red rules out black text.
    return px.red() > 200 && px.green() < 150 && px.blue() < 150;
  };
  // The whole-stroke eraser: a red ring of its radius in page points, with a cross.
  key(*page, Qt::Key_P);
  key(*page, Qt::Key_E);
  // At scale 2 a ring measured in page points is twice as wide in the view, so a radius drawn
  // without the scale would miss the point tested.
  c.zoomTo(2.0, QPointF(0, 0));
  const QPointF at = c.toView({200, 200});
  hoverMouse(at);
  ASSERT_TRUE(c.hoverPosition());
  EXPECT_NEAR(c.hoverPosition()->x(), 200, 1e-6);
  EXPECT_TRUE(redAt(at + QPointF(c.eraserRadius * c.scale(), 0))) << "the ring";
  EXPECT_TRUE(redAt(at + QPointF(5, 5))) << "the cross";
  // The cross is diagonal, so a point straight below the centre lies between its arms.
  EXPECT_FALSE(redAt(at + QPointF(0, 8))) << "inside the ring, off the cross";
  // Gone 50 ms after the last hover.
  ASSERT_TRUE(test::waitUntil([&] { return !c.hoverPosition(); }, 3000));
  EXPECT_FALSE(redAt(at + QPointF(c.eraserRadius * c.scale(), 0)));

  // The pen held over the page (a tablet move without contact): a ring in the ink colour.
  key(*page, Qt::Key_E);
  ASSERT_EQ(c.tool(), EditorToolMode::pen);
  QPointingDevice stylus(QStringLiteral("stylus"), 7, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                         QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  const QPointF pen = c.toView({300, 300});
  // The first zero after the positions is the pressure and both button arguments are empty, which
  // is what makes this tablet move a hover.
  QTabletEvent hover(QEvent::TabletMove, &stylus, pen, c.mapToGlobal(pen), 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                     Qt::NoButton, Qt::NoButton);
  QApplication::sendEvent(&c, &hover);
  ASSERT_TRUE(c.hoverPosition());
  EXPECT_NEAR(c.hoverPosition()->y(), 300, 1e-6);
  EXPECT_EQ(c.activeStroke(), nullptr) << "hovering draws nothing";
  // The mouse leaving the page takes it away at once; so does a pen stroke's first point.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&c, &leave);
  EXPECT_FALSE(c.hoverPosition());
  // Brings the preview back first, so that the press has something to take away.
  hoverMouse(pen);
  ASSERT_TRUE(c.hoverPosition());
  QTest::mousePress(&c, Qt::LeftButton, {}, pen.toPoint());
  EXPECT_FALSE(c.hoverPosition());
  QTest::mouseRelease(&c, Qt::LeftButton, {}, pen.toPoint());
  // The pan tool shows none.
  key(*page, Qt::Key_V);
  hoverMouse(pen);
  EXPECT_FALSE(c.hoverPosition());
}

TEST_F(PageEditorInput, ThePensSqueezeOpensTheRadialMenuAtThePenAndItsItemsRunTheEditorsCommands) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  PdfPageEditorDocument& doc = page->document();
  auto* gestures = page->findChild<PdfPageEditorPencil*>();
  ASSERT_NE(gestures, nullptr);
  QPointingDevice stylus(QStringLiteral("stylus"), 8, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                         QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  // The stylus pressed with its side button, as the window receives it: the squeeze.
  const auto sidePress = [&](QPointF view) {
    const QPointF inWindow = c.mapTo(page.get(), view);
    QTabletEvent press(QEvent::TabletPress, &stylus, inWindow, c.mapToGlobal(view), 0.6, 0, 0, 0, 0, 0, Qt::NoModifier,
                       Qt::RightButton, Qt::RightButton);
    QApplication::sendEvent(page->windowHandle(), &press);
    QTabletEvent release(QEvent::TabletRelease, &stylus, inWindow, c.mapToGlobal(view), 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                         Qt::RightButton, Qt::NoButton);
    QApplication::sendEvent(page->windowHandle(), &release);
  };
  const auto squeeze = [&](QVariantMap data) { Q_EMIT pencil.squeeze(data); };
  const QPointF pen = c.toView({250, 250});
  {
    // On the page itself the side button never starts a stroke.
    QTabletEvent press(QEvent::TabletPress, &stylus, pen, c.mapToGlobal(pen), 0.6, 0, 0, 0, 0, 0, Qt::NoModifier,
                       Qt::RightButton, Qt::RightButton);
    // Sent straight to the canvas, past the window, to check the canvas's own handling of the
    // button.
    QApplication::sendEvent(&c, &press);
    EXPECT_EQ(c.activeStroke(), nullptr);
    QTabletEvent release(QEvent::TabletRelease, &stylus, pen, c.mapToGlobal(pen), 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                         Qt::RightButton, Qt::NoButton);
    QApplication::sendEvent(&c, &release);
  }
  sidePress(pen);
  ASSERT_NE(gestures->menu(), nullptr);
  EXPECT_EQ(gestures->menuPosition()->toPoint(), c.mapTo(page.get(), pen).toPoint()) << "at the pen";
  EXPECT_EQ(c.activeStroke(), nullptr) << "the side button draws nothing";
  EXPECT_TRUE(doc.annotations().strokes.empty());
  // A squeeze within 450 ms of the last is the same one; a phase other than 0 is none.
  nowMs += 300;
  sidePress(pen);
  EXPECT_NE(gestures->menu(), nullptr);
  // Now exactly 450 ms after the squeeze that opened the menu (10000, 10300, 10450). The one
  // ignored at 10300 did not start the time again, and the limit itself already counts as a new
  // squeeze.
  nowMs += 150;
  squeeze({{QStringLiteral("phase"), 1}});
  EXPECT_NE(gestures->menu(), nullptr);
  // Works in the same millisecond as the phase 1 squeeze, so an ignored phase does not use up the
  // interval either.
  squeeze({{QStringLiteral("phase"), 0}});
  EXPECT_EQ(gestures->menu(), nullptr) << "450 ms later it closes the menu";

  // Without a position the menu opens in the middle; its items run the editor's commands.
  struct Item {
    const char* what;
    std::function<void(ink::PencilRadialMenu&)> tap;
    std::function<bool()> done;
  };
  // Captures the index by value, as the returned function outlives the call. In the table below 0
  // is the pen, 1 the highlighter, 2 the eraser and 3 the mask.
  const auto tapTool = [](int i) {
    return [i](ink::PencilRadialMenu& m) { QTest::mouseClick(&m, Qt::LeftButton, {}, m.toolCentre(i).toPoint()); };
  };
  // The pen, highlighter and eraser items show the drawing tab, the mask item the mask tab.
  const auto armed = [&](EditorToolMode tool, int tab) { return c.tool() == tool && page->ribbon().tabIndex() == tab; };
  // The order matters, since each item starts from the state the last one left. Tapping the eraser
  // changes its kind only because it is already the tool, and the closing mask item is what the
  // double tap returns to below.
  const Item items[] = {
      {"the pen", tapTool(0), [&] { return armed(EditorToolMode::pen, 1); }},
      {"the mask", tapTool(3), [&] { return armed(EditorToolMode::mask, 2); }},
      {"highlighter", tapTool(1), [&] { return armed(EditorToolMode::highlighter, 1); }},
      {"a colour of the ring", [](ink::PencilRadialMenu& m) { QTest::mouseClick(&m, Qt::LeftButton, {}, m.colorCentre(2).toPoint()); },
       [&] { return c.inkColor == 0xFF3B82F6u; }},
      {"the mask again", tapTool(3), [&] { return armed(EditorToolMode::mask, 2); }},
      {"the eraser", tapTool(2), [&] { return armed(EditorToolMode::eraser, 1); }},
      {"the eraser again: its kind", tapTool(2),
       [&] { return c.eraserCuts && page->lastMessage() == QStringLiteral("已切换为圆点橡皮擦"); }},
      {"the mask", tapTool(3), [&] { return armed(EditorToolMode::mask, 2); }},
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.what);
    // More than 450 ms, so each round's squeeze is taken as a new one.
    nowMs += 500;
    squeeze({});
    ink::PencilRadialMenu* menu = gestures->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(gestures->menuPosition()->toPoint(), QPoint(page->width() / 2, page->height() / 2));
    // The items move outwards as the menu opens, so the tap waits until they are more than 80 from
    // the centre; an earlier one could miss its item.
    ASSERT_TRUE(test::waitUntil([&] { return QLineF(menu->toolCentre(0), *gestures->menuPosition()).length() > 80; }, 3000));
    item.tap(*menu);
    EXPECT_TRUE(item.done());
    ASSERT_TRUE(test::waitUntil([&] { return gestures->menu() == nullptr; }, 3000)) << "an item closes the menu";
  }

  // The double tap toggles the eraser and back.
  Q_EMIT pencil.doubleTap(1);
  EXPECT_EQ(c.tool(), EditorToolMode::eraser);
  Q_EMIT pencil.doubleTap(1);
  // Back to the mask, the tool in use before the eraser, and not to a fixed one such as the pen.
  EXPECT_EQ(c.tool(), EditorToolMode::mask);
  // Not while the editor is hidden.
  page->hide();
  Q_EMIT pencil.doubleTap(1);
  // Moves past the 450 ms, so that the missing menu is due to the hidden page and not to a
  // repeated squeeze.
  nowMs += 500;
  squeeze({});
  EXPECT_EQ(c.tool(), EditorToolMode::mask);
  EXPECT_EQ(gestures->menu(), nullptr);
}

TEST_F(PageEditorInput, APressHeldStillInThePanToolOpensANoteWhereItIs) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  PdfPageEditorDocument& doc = page->document();
  ASSERT_EQ(c.tool(), EditorToolMode::pan);
  const QPoint at = c.toView({300, 250}).toPoint();
  QTest::mousePress(&c, Qt::LeftButton, {}, at);
  // The button is still down: the note must come from the passing of time alone, without a move or
  // release.
  ASSERT_TRUE(test::waitUntil([&] { return c.activeNoteId().has_value(); }, 5000));
  ASSERT_EQ(doc.currentNotes().size(), 1u);
  // The press was rounded to whole pixels, so the note is compared with that pixel's page position
  // and not with 300.
  EXPECT_NEAR(doc.currentNotes()[0].x, c.toPage(QPointF(at)).x(), 0.5);
  // The rest of the press neither pans nor ends the note.
  const QPointF offset = c.offset();
  // 40 pixels each way would be a clear pan if the press were still treated as one.
  QTest::mouseMove(&c, at + QPoint(40, 40));
  QTest::mouseRelease(&c, Qt::LeftButton, {}, at + QPoint(40, 40));
  EXPECT_EQ(c.offset(), offset);
  EXPECT_TRUE(c.activeNoteId());
  test::typeText(c.noteEditor(), QStringLiteral("每搏量"));
  c.commitActiveNote();
  // A finger held still beside the note's corner opens it again.
  // The test owns the device it makes; it is unregistered when deleted.
  const std::unique_ptr<QPointingDevice> fingerDevice(QTest::createTouchDevice());
  QPointingDevice* finger = fingerDevice.get();
  // The note's corner is where the first press was, so this is 8 pixels outside it, up and to the
  // left, and must still find the note.
  QTest::touchEvent(&c, finger).press(0, at - QPoint(8, 8));
  ASSERT_TRUE(test::waitUntil([&] { return c.activeNoteId().has_value(); }, 5000));
  QTest::touchEvent(&c, finger).release(0, at - QPoint(8, 8));
  // Still one note holding its text, so the hold reopened the old note and did not put a new one
  // beside it.
  EXPECT_EQ(doc.currentNotes().size(), 1u);
  EXPECT_EQ(c.noteEditor()->toPlainText(), QStringLiteral("每搏量"));
}

}  // namespace hz::pdf
