// The reader page driven offscreen over a PDF made at test time: pages and ink where the
// locator places them at every zoom, the zoom steps and their labels, the page jump, and
// undo, redo and save through the page's commands.
#include "base/json.h"
#include "engine/command_registry.h"
#include "kit/ui/glass_dialog.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/core/pdf_scroll_annotation_store.h"
#include "pdf/ui/pdf_page_renderer.h"
#include "pdf/ui/pdf_reader_page.h"
#include "pdf/ui/pdf_reader_tools.h"
#include "pdf/ui/pdf_reader_view.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

using base::Json;

// A teaching sample of twelve pages: A4 upright, A4 across, then A5 pages; page 1 holds a
// red square from (100, 100) to (200, 200) points.
void writeSamplePdf(const QString& path, int pages = 12) {
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
  QPainter p(&writer);
  for (int i = 0; i < pages; ++i) {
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

class ReaderPage : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
  PdfScrollAnnotationStore store{dir.filePath(QStringLiteral("pdf_scroll_annotations")), &prefs};
  QString pdf = dir.filePath(QStringLiteral("sample.pdf"));
  const QString key = QStringLiteral("fn_sample.pdf");
  bool closed = false;

  std::unique_ptr<PdfReaderPage> open(int pages = 12, std::optional<QString> subject = std::nullopt) {
    writeSamplePdf(pdf, pages);
    PdfReaderPage::Deps d;
    d.documentKey = key;
    d.title = QStringLiteral("生理学 第一章");
    d.pdfFilePath = pdf;
    d.subject = subject;
    d.store = &store;
    d.close = [this] { closed = true; };
    d.saveDelayMs = 60000;
    auto page = std::make_unique<PdfReaderPage>(d);
    page->resize(820, 700);
    page->show();
    EXPECT_TRUE(test::waitUntil([&] { return page->view().pageCount() == pages; }));
    return page;
  }
  template <class T>
  static T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QLatin1String(name));
  }
  // The view as drawn once the pages in view are rendered at the current zoom.
  static QImage drawn(PdfReaderPage& page) {
    PdfReaderView& view = page.view();
    auto ready = [&] {
      for (const PdfPagePlacement& p : view.locator().visiblePlacements(0)) {
        bool exact = false;
        const QSize px = (p.rect.size() * view.viewport()->devicePixelRatioF()).toSize();
        if (!view.renderer().cached(p.pageNumber - 1, px, &exact) || !exact) {
          view.viewport()->update();
          return false;
        }
      }
      return true;
    };
    EXPECT_TRUE(test::waitUntil(ready, 10000));
    return view.viewport()->grab().toImage();
  }
  static QColor at(const QImage& image, QPointF p) { return image.pixelColor(p.toPoint()); }
  // A mouse drag through page points of one page, in steps of a few pixels.
  static void drag(PdfReaderView& view, int pageNumber, QPointF fromPt, QPointF toPt, int steps = 10) {
    const PdfPagePlacement pl = *view.locator().placementOf(pageNumber);
    const QPoint a = pl.toOverlay(fromPt).toPoint(), b = pl.toOverlay(toPt).toPoint();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, a);
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(view.viewport(), a + (b - a) * i / steps);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, b);
  }
  static void tap(PdfReaderView& view, int pageNumber, QPointF pt) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.locator().placementOf(pageNumber)->toOverlay(pt).toPoint());
  }
  static bool dark(const QColor& c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }
};

TEST_F(ReaderPage, PagesAndStoredInkLandOnTheirPagePointsAtEveryZoom) {
  // A blue stroke stored on page 2 (the page across) from (300, 200) to (340, 200).
  Json payload = Json::parse(R"({"version":2,"strokes":[{"id":"s","pageNumber":2,"points":[[300,200,1,0],[340,200,1,0]],
    "color":4278190335,"strokeWidth":6,"isHighlighter":false}],"masks":[],"notes":[],"images":[]})");
  ASSERT_TRUE(QDir().mkpath(store.folder()));
  {
    QFile f(store.filePath(key));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(base::dumpJson(payload));
  }
  auto page = open();
  PdfReaderView& view = page->view();
  for (double zoom : {1.0, 2.5}) {
    page->setZoom(zoom);
    view.horizontalScrollBar()->setValue(0);
    view.jumpToPage(1);
    QImage image = drawn(*page);
    const QPointF red = view.locator().placementOf(1)->toOverlay(QPointF(150, 150));
    ASSERT_TRUE(view.viewport()->rect().contains(red.toPoint())) << zoom;
    const QColor c = at(image, red);
    EXPECT_GT(c.red(), 200) << zoom;
    EXPECT_LT(c.green(), 60) << zoom;
    view.jumpToPage(2);
    image = drawn(*page);
    const QPointF blue = view.locator().placementOf(2)->toOverlay(QPointF(320, 200));
    ASSERT_TRUE(view.viewport()->rect().contains(blue.toPoint())) << zoom;
    const QColor b = at(image, blue);
    EXPECT_GT(b.blue(), 200) << zoom;
    EXPECT_LT(b.red(), 60) << zoom;
    // Beside the stroke the page is white.
    const QColor beside = at(image, view.locator().placementOf(2)->toOverlay(QPointF(320, 230)));
    EXPECT_GT(beside.red(), 200) << zoom;
  }
  EXPECT_LE(view.renderer().cacheBytes(), view.renderer().cacheLimit());
}

TEST_F(ReaderPage, ZoomStepsByAFactorOfOnePointTwoWithinOneToTen) {
  auto page = open();
  auto* label = child<QPushButton>(*page, "pdfZoomLabel");
  auto* slider = child<QSlider>(*page, "pdfZoomSlider");
  EXPECT_EQ(label->text(), QStringLiteral("100%"));
  page->zoomOut();
  EXPECT_DOUBLE_EQ(page->view().zoom(), 1.0);
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandZoomIn()));
  EXPECT_DOUBLE_EQ(page->view().zoom(), 1.2);
  child<QPushButton>(*page, "pdfZoomIn")->click();
  EXPECT_NEAR(page->view().zoom(), 1.44, 1e-12);
  EXPECT_EQ(label->text(), QStringLiteral("144%"));
  page->zoomOut();
  EXPECT_NEAR(page->view().zoom(), 1.2, 1e-12);
  page->setZoom(6);
  EXPECT_EQ(label->text(), QStringLiteral("600%"));
  EXPECT_EQ(slider->value(), 500);  // the slider ends at 5
  page->setZoom(10);
  page->zoomIn();
  EXPECT_DOUBLE_EQ(page->view().zoom(), 10.0);
  EXPECT_EQ(label->text(), QStringLiteral("1000%"));
  label->click();  // the percentage fits the page again
  EXPECT_DOUBLE_EQ(page->view().zoom(), 1.0);
}

TEST_F(ReaderPage, ThePageJumpTakesOnlyPagesInRange) {
  PdfPageJumpPanel panel(3, 12);
  for (const char* typed : {"0", "13", "abc", ""}) {
    panel.field()->setText(QString::fromLatin1(typed));
    Q_EMIT panel.field()->textEdited(panel.field()->text());
    EXPECT_EQ(panel.selectedPage(), 3) << typed;
    EXPECT_EQ(panel.field()->text(), QString::fromLatin1(typed));
  }
  panel.field()->setText(QStringLiteral("9"));
  Q_EMIT panel.field()->textEdited(QStringLiteral("9"));
  EXPECT_EQ(panel.selectedPage(), 9);
  EXPECT_EQ(panel.slider()->value(), 9);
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
  EXPECT_EQ(child<QLabel>(*page, "pdfSubject")->text(), QStringLiteral("精选笔记"));
  chip->click();
  PdfPageJumpPanel* panel = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (panel = page->window()->findChild<PdfPageJumpPanel*>()) != nullptr; }));
  panel->slider()->setValue(7);
  kit::AppGlassDialogAction* go = nullptr;
  for (auto* a : page->window()->findChildren<kit::AppGlassDialogAction*>())
    if (a->text() == QStringLiteral("确定跳转")) go = a;
  ASSERT_TRUE(go);
  go->click();
  ASSERT_TRUE(test::waitUntil([&] { return page->view().currentPage() == 7; }));
  EXPECT_EQ(chip->text(), QStringLiteral("📖 7 / 12"));
  EXPECT_LE(page->view().locator().placementOf(7)->rect.top(), 1.0);
}

TEST_F(ReaderPage, AOnePageDocumentHasNoIndicatorAndUndoRedoSaveRunAsCommands) {
  auto page = open(1, QStringLiteral("生理学"));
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
  undo->click();
  EXPECT_TRUE(doc.annotations().masks.empty());
  EXPECT_TRUE(redo->isEnabled());
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandRedo()));
  EXPECT_EQ(doc.annotations().masks.size(), 1u);
  child<QToolButton>(*page, "pdfSave")->click();
  ASSERT_TRUE(test::waitUntil([&] { return !page->lastMessage().isEmpty(); }));
  EXPECT_EQ(page->lastMessage(), QStringLiteral("批注与遮挡已保存至本地"));
  ASSERT_TRUE(store.load(key).map);
  EXPECT_EQ((*store.load(key).map)["masks"].size(), 1u);
  child<QToolButton>(*page, "pdfBack")->click();
  EXPECT_TRUE(closed);
}

TEST_F(ReaderPage, AFileThatIsNoPdfIsSaidSoAndTheAnnotationsStayUsable) {
  writeSamplePdf(pdf, 1);
  QFile bad(dir.filePath(QStringLiteral("broken.pdf")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("%PDF-1.4 not really");
  bad.close();
  PdfReaderPage::Deps d;
  d.documentKey = key;
  d.title = QStringLiteral("坏文件");
  d.pdfFilePath = bad.fileName();
  d.store = &store;
  PdfReaderPage page(d);
  page.resize(600, 400);
  page.show();
  auto* failure = child<QLabel>(page, "pdfFailure");
  ASSERT_TRUE(test::waitUntil([&] { return failure->isVisible(); }));
  EXPECT_TRUE(failure->text().startsWith(QStringLiteral("无法显示这个 PDF")));
  EXPECT_FALSE(page.document().isLoading());

  // Opened by a key alone: said so, and the annotations are still loaded and saved.
  d.pdfFilePath.clear();
  d.documentKey = QStringLiteral("key only");
  PdfReaderPage keyOnly(d);
  keyOnly.show();
  EXPECT_TRUE(child<QLabel>(keyOnly, "pdfFailure")->isVisible());
  EXPECT_EQ(child<QLabel>(keyOnly, "pdfFailure")->text(), QStringLiteral("这份资料没有可显示的 PDF 文件"));
  keyOnly.document().recordSnapshot();
  keyOnly.document().edit().masks.push_back(PdfMaskRect{});
  keyOnly.document().commit();
  ASSERT_TRUE(test::awaitTask(keyOnly.document().saveNow(false)).saved);
  EXPECT_TRUE(store.load(QStringLiteral("key only")).map.has_value());
}

TEST_F(ReaderPage, AMouseStrokeIsStoredAtItsPagePointsAndFoundThereAfterReopeningAtAnotherZoom) {
  {
    auto page = open();
    page->setZoom(1.5);
    page->view().horizontalScrollBar()->setValue(0);
    page->view().jumpToPage(1);
    // Browsing draws nothing.
    drag(page->view(), 1, QPointF(100, 300), QPointF(200, 300));
    EXPECT_TRUE(page->document().annotations().strokes.empty());
    EXPECT_FALSE(page->document().canUndo());
    ASSERT_TRUE(page->commands().run(PdfReaderPage::commandPen()));
    EXPECT_TRUE(page->commands().registry().isChecked(page->commands().id(), PdfReaderPage::commandPen()));
    drag(page->view(), 1, QPointF(100, 300), QPointF(200, 300));
    const auto& strokes = page->document().annotations().strokes;
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_TRUE(page->document().canUndo());
    const PdfDrawingStroke& s = *strokes[0];
    EXPECT_EQ(s.pageNumber, 1);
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
  ASSERT_TRUE(test::waitUntil([&] { return page->document().annotations().strokes.size() == 1; }));
  const PdfDrawingStroke& s = *page->document().annotations().strokes[0];
  EXPECT_EQ(s.pageNumber, 1);
  // The press and the release land on their page points, to a pixel at zoom 1.5.
  EXPECT_NEAR(s.points.front().x, 100, 1.0);
  EXPECT_NEAR(s.points.front().y, 300, 1.0);
  EXPECT_NEAR(s.points.back().x, 200, 1.0);
  EXPECT_NEAR(s.points.back().y, 300, 1.0);
  for (double zoom : {1.0, 2.0}) {
    page->setZoom(zoom);
    view.horizontalScrollBar()->setValue(0);
    view.jumpToPage(1);
    // The stroke's row in the middle of the view.
    const double y = view.locator().placementOf(1)->toOverlay(QPointF(150, 300)).y();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + static_cast<int>(y) - view.viewport()->height() / 2);
    const QImage image = drawn(*page);
    const PdfPagePlacement pl = *view.locator().placementOf(1);
    ASSERT_TRUE(view.viewport()->rect().contains(pl.toOverlay(QPointF(150, 330)).toPoint())) << zoom;
    EXPECT_TRUE(dark(at(image, pl.toOverlay(QPointF(150, s.points[3].y))))) << zoom;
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
  drag(view, 1, QPointF(300, 500), QPointF(320, 520));
  EXPECT_FALSE(doc.canUndo());
  page->tools().setColor(0xFFFF0000);
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandHighlighter()));
  drag(view, 1, QPointF(100, 400), QPointF(300, 400));
  ASSERT_EQ(doc.annotations().strokes.size(), 1u);
  const StrokePtr drawnStroke = doc.annotations().strokes[0];
  EXPECT_TRUE(drawnStroke->isHighlighter);
  EXPECT_EQ(drawnStroke->color, (quint32(std::lround(0.38 * 255)) << 24) | 0xFF0000u);
  // The whole-stroke eraser crossing it removes it; one undo brings it back.
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandEraser()));
  drag(view, 1, QPointF(200, 370), QPointF(200, 430));
  EXPECT_TRUE(doc.annotations().strokes.empty());
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandUndo()));
  ASSERT_EQ(doc.annotations().strokes.size(), 1u);
  EXPECT_EQ(doc.annotations().strokes[0], drawnStroke);
  // The cutting eraser through the middle leaves the two ends under numbered ids.
  page->tools().setEraserType(ink::EraserType::pixel);
  tap(view, 1, QPointF(200, 400));
  ASSERT_EQ(doc.annotations().strokes.size(), 2u);
  EXPECT_EQ(doc.annotations().strokes[0]->id, drawnStroke->id + QStringLiteral("_0"));
  EXPECT_EQ(doc.annotations().strokes[1]->id, drawnStroke->id + QStringLiteral("_1"));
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
  EXPECT_GT(at(drawn(*page), view.locator().placementOf(1)->toOverlay(red)).red(), 200);
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandMask()));
  // Too small to keep: dropped together with its undo step.
  drag(view, 1, QPointF(90, 90), QPointF(92, 120), 3);
  EXPECT_TRUE(doc.annotations().masks.empty());
  EXPECT_FALSE(doc.canUndo());
  drag(view, 1, QPointF(210, 210), QPointF(90, 90));
  ASSERT_EQ(doc.annotations().masks.size(), 1u);
  const PdfMaskRect m = doc.annotations().masks[0];
  EXPECT_NEAR(m.x, 90, 1.0);
  EXPECT_NEAR(m.y, 90, 1.0);
  EXPECT_NEAR(m.width, 120, 2.0);
  EXPECT_NEAR(m.height, 120, 2.0);
  EXPECT_EQ(m.color, 0xFFFFFFFFu);
  EXPECT_FALSE(m.isRevealed);
  QColor covered = at(drawn(*page), view.locator().placementOf(1)->toOverlay(red));
  EXPECT_GT(covered.green(), 200) << covered.name().toStdString();
  // A tap while browsing reveals it, without an undo step of its own.
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandPan()));
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandUndo()));
  EXPECT_TRUE(doc.annotations().masks.empty());
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandRedo()));
  tap(view, 1, red);
  ASSERT_TRUE(doc.annotations().masks[0].isRevealed);
  EXPECT_TRUE(doc.canUndo());
  EXPECT_FALSE(doc.canRedo());
  QColor shown = at(drawn(*page), view.locator().placementOf(1)->toOverlay(red));
  EXPECT_GT(shown.red(), 150);
  EXPECT_LT(shown.green(), 120);
  tap(view, 1, red);
  EXPECT_FALSE(doc.annotations().masks[0].isRevealed);
  // The reveal-all command, then clearing, each one step.
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandToggleMasks()));
  EXPECT_TRUE(page->allMasksRevealed());
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandClearMasks()));
  EXPECT_TRUE(doc.annotations().masks.empty());
  EXPECT_FALSE(page->commands().isEnabled(PdfReaderPage::commandClearMasks()));
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandUndo()));
  EXPECT_EQ(doc.annotations().masks.size(), 1u);
}

}  // namespace
}  // namespace hz::pdf
