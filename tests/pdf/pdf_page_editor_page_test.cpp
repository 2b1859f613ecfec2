// The single-page editor driven offscreen over a PDF made at test time: pen, highlighter,
// eraser and masks through the mouse and the tool keys, typed notes, pictures with their
// copies, undo and redo, the page-scoped clearing commands, the page change, and saves that
// keep the work when they fail.
#include "engine/command_registry.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/page_editor/pdf_page_editor_page.h"
#include "pdf/view/pdf_tile_renderer.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/widget_input.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

// A teaching sample of three pages of 600 × 800 points with a line of Chinese text each.
void writeSample(const QString& path, int pages) {
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setPageSize(QPageSize(QSizeF(600, 800), QPageSize::Point));
  QPainter p(&writer);
  for (int i = 0; i < pages; ++i) {
    if (i > 0) writer.newPage();
    p.drawText(QPointF(40, 60), QStringLiteral("教学样例 大表 第 %1 页").arg(i + 1));
  }
}

QString writePicture(const QString& path, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(0x33, 0x99, 0x66));
  image.save(path);
  return path;
}

class PageEditor : public ::testing::Test {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  QTemporaryDir dir;
  QString pdf = dir.filePath(QStringLiteral("table.pdf"));
  hz::base::Lane lane{QStringLiteral("pdf tiles"), 2};
  std::unique_ptr<PdfPageEditorStore> store = std::make_unique<PdfPageEditorStore>(lane, dir.filePath(QStringLiteral("valuable_annotations")), nullptr);
  QString pictures = dir.filePath(QStringLiteral("valuable_pdf_images"));
  QString picked;
  bool closed = false;
  std::function<base::Task<std::optional<QString>>(QString)> upload;
  const QString item = QStringLiteral("zy_zhongyao");

  std::unique_ptr<PdfPageEditorPage> open(int pages = 3, int saveDelayMs = 60000) {
    if (!QFile::exists(pdf)) writeSample(pdf, pages);
    PdfPageEditorPage::Deps d;
    d.commands = &windowCommands;
    d.itemId = item;
    d.title = QStringLiteral("中药学 功效总表");
    d.subject = QStringLiteral("中药学");
    d.pdfFilePath = pdf;
    d.store = store.get();
    d.picturesFolder = pictures;
    d.pickImage = [this](QWidget*) { return picked; };
    d.close = [this] { closed = true; };
    d.saveDelayMs = saveDelayMs;
    d.uploadPicture = upload;
    auto page = std::make_unique<PdfPageEditorPage>(d);
    page->resize(900, 760);
    page->show();
    EXPECT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 10000));
    EXPECT_TRUE(page->errorMessage().isEmpty()) << page->errorMessage().toStdString();
    return page;
  }

  // A drag through page points, in steps.
  static void drag(PdfPageEditorCanvas& c, QPointF from, QPointF to, int steps = 8) {
    const QPoint a = c.toView(from).toPoint(), b = c.toView(to).toPoint();
    QTest::mousePress(&c, Qt::LeftButton, {}, a);
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(&c, a + (b - a) * i / steps);
    QTest::mouseRelease(&c, Qt::LeftButton, {}, b);
  }
  static void key(QWidget& w, int k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(&w, static_cast<Qt::Key>(k), m); }
  template <class T>
  static T* child(QWidget& w, const char* name) { return w.findChild<T*>(QLatin1String(name)); }
};

TEST_F(PageEditor, ToolsDrawEraseAndMaskInPagePointsAndUndoStepsBack) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  PdfPageEditorDocument& doc = page->document();
  // Zoomed and moved, so view and page points differ.
  c.zoomTo(2.0, QPointF(0, 0));
  ASSERT_NEAR(c.scale(), 2.0, 1e-9);

  struct Case {
    int key;
    EditorToolMode tool;
    bool highlighter;
    double width;
  };
  const Case inks[] = {{Qt::Key_P, EditorToolMode::pen, false, 4}, {Qt::Key_H, EditorToolMode::highlighter, true, 52}};
  for (const Case& k : inks) {
    key(*page, k.key);
    ASSERT_EQ(c.tool(), k.tool);
    drag(c, {50, 100}, {150, 120});
    const auto strokes = doc.currentStrokes();
    ASSERT_FALSE(strokes.empty());
    const PdfDrawingStroke& s = *strokes.back();
    EXPECT_EQ(s.isHighlighter, k.highlighter);
    EXPECT_EQ(s.strokeWidth, k.width);
    EXPECT_EQ(s.pageNumber, 1);
    EXPECT_NEAR(s.points.front().x, 50, 1);
    EXPECT_NEAR(s.points.back().x, 150, 1);
    EXPECT_NEAR(s.points.back().y, 120, 1);
  }
  EXPECT_EQ(doc.annotations().strokes.size(), 2u);
  // E arms the eraser and, pressed again, gives back the highlighter.
  key(*page, Qt::Key_E);
  EXPECT_EQ(c.tool(), EditorToolMode::eraser);
  EXPECT_EQ(page->lastMessage(), QStringLiteral("已开启橡皮擦模式 (快捷键 E)"));
  drag(c, {100, 60}, {100, 160});
  EXPECT_TRUE(doc.annotations().strokes.empty());
  key(*page, Qt::Key_E);
  EXPECT_EQ(c.tool(), EditorToolMode::highlighter);
  EXPECT_EQ(page->lastMessage(), QStringLiteral("已切回画笔模式"));
  // A mask of more than 4 points a side stays; a smaller drag leaves none.
  key(*page, Qt::Key_M);
  drag(c, {200, 200}, {300, 260});
  drag(c, {400, 400}, {403, 402});
  ASSERT_EQ(doc.currentMasks().size(), 1u);
  const PdfMaskRect m = doc.currentMasks()[0];
  EXPECT_NEAR(m.x, 200, 1);
  EXPECT_NEAR(m.width, 100, 1);
  EXPECT_NEAR(m.height, 60, 1);
  EXPECT_FALSE(m.isRevealed);
  // In the pan tool a tap reveals it.
  key(*page, Qt::Key_V);
  QTest::mouseClick(&c, Qt::LeftButton, {}, c.toView({250, 230}).toPoint());
  EXPECT_TRUE(doc.currentMasks()[0].isRevealed);
  // Undo goes back through reveal, mask, erase, then redo forward again.
  key(*page, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(doc.currentMasks()[0].isRevealed);
  key(*page, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(doc.currentMasks().empty());
  key(*page, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(doc.annotations().strokes.size(), 2u);
  key(*page, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(doc.annotations().strokes.empty());
  key(*page, Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(doc.currentMasks().size(), 1u);
}

TEST_F(PageEditor, InkIsDrawnWhereItsPointsAreAcrossPansZoomsAndUndo) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  key(*page, Qt::Key_P);
  drag(c, {100, 150}, {400, 150});
  drag(c, {100, 350}, {400, 350});
  const auto inkAt = [&](QPointF pagePoint) {
    const QImage shot = c.grab().toImage();
    const QPoint at = (c.toView(pagePoint) * shot.devicePixelRatio()).toPoint();
    if (!shot.rect().contains(at)) return false;
    const QColor px = shot.pixelColor(at);
    return px.red() < 90 && px.green() < 90 && px.blue() < 90;
  };
  struct View {
    const char* what;
    std::function<void()> change;
  };
  const View views[] = {
      {"as opened", [] {}},
      {"panned by the wheel", [&] {
         QWheelEvent wheel(QPointF(300, 300), c.mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, -60), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(&c, &wheel);
       }},
      {"zoomed in", [&] { c.zoomTo(2.5, c.toView({250, 250})); }},
      {"zoomed out", [&] { c.zoomTo(0.5); }},
  };
  for (const View& v : views) {
    SCOPED_TRACE(v.what);
    v.change();
    EXPECT_TRUE(inkAt({250, 150}));
    EXPECT_TRUE(inkAt({250, 350}));
    EXPECT_FALSE(inkAt({250, 250}));
  }
  // Undo takes the second stroke off the page as drawn, redo brings it back.
  key(*page, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(inkAt({250, 150}));
  EXPECT_FALSE(inkAt({250, 350}));
  key(*page, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(inkAt({250, 350}));
}

TEST_F(PageEditor, NotesAreTypedInPlaceStoredTrimmedAndBlankOnesGo) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  PdfPageEditorDocument& doc = page->document();
  QTest::mouseDClick(&c, Qt::LeftButton, {}, c.toView({120, 300}).toPoint());
  ASSERT_TRUE(c.activeNoteId());
  ASSERT_TRUE(c.noteEditor()->isVisible());
  const int emptyWidth = c.noteEditor()->width();
  test::typeText(c.noteEditor(), QStringLiteral("  麻黄：发汗解表  "));
  // The box widens with the text.
  EXPECT_GT(c.noteEditor()->width(), emptyWidth);
  // The editor's keys do not take the note's typing: P is a letter here.
  test::typeText(c.noteEditor(), QStringLiteral("P"));
  EXPECT_EQ(c.tool(), EditorToolMode::pan);
  key(*c.noteEditor(), Qt::Key_Escape);
  EXPECT_FALSE(c.activeNoteId());
  ASSERT_EQ(doc.currentNotes().size(), 1u);
  EXPECT_EQ(doc.currentNotes()[0].text, QStringLiteral("麻黄：发汗解表  P").trimmed());
  EXPECT_NEAR(doc.currentNotes()[0].x, 120, 1);
  // A double click near its corner opens it again; one far away makes a new note, which
  // goes again when left blank.
  QTest::mouseDClick(&c, Qt::LeftButton, {}, c.toView({125, 305}).toPoint());
  EXPECT_EQ(c.activeNoteId(), doc.currentNotes()[0].id);
  EXPECT_EQ(c.noteEditor()->toPlainText(), doc.currentNotes()[0].text);
  QTest::mouseDClick(&c, Qt::LeftButton, {}, c.toView({400, 600}).toPoint());
  EXPECT_EQ(doc.currentNotes().size(), 2u);
  test::typeText(c.noteEditor(), QStringLiteral("   "));
  c.commitActiveNote();
  EXPECT_EQ(doc.currentNotes().size(), 1u);
}

TEST_F(PageEditor, PicturesAreCopiedSizedDeletedWithUndoAndTheirCopiesGoWithThem) {
  struct Case {
    QSize pixels;
    double width;
  };
  const Case sizes[] = {{{50, 40}, 280}, {{200, 100}, 200}, {{3000, 1500}, 280}};
  // Every inserted copy is sent for upload; without an address it stays local.
  QStringList sent;
  upload = [&](QString path) -> base::Task<std::optional<QString>> {
    sent << path;
    co_return std::nullopt;
  };
  auto page = open();
  PdfPageEditorDocument& doc = page->document();
  for (const Case& s : sizes) {
    picked = writePicture(dir.filePath(QStringLiteral("pick_%1.png").arg(s.pixels.width())), s.pixels);
    ASSERT_TRUE(page->commands().run(PdfPageEditorPage::commandInsertImage()));
    const PdfImageItem i = doc.currentImages().back();
    EXPECT_EQ(i.width, s.width);
    EXPECT_NEAR(i.height, s.width * s.pixels.height() / s.pixels.width(), 1e-9);
    EXPECT_TRUE(i.id.startsWith(QStringLiteral("img_")));
    EXPECT_EQ(QFileInfo(i.localPath).absolutePath(), QDir(pictures).absolutePath());
    EXPECT_TRUE(QFile::exists(i.localPath));
    EXPECT_FALSE(i.cloudUrl.has_value());
    EXPECT_EQ(sent.back(), i.localPath);
  }
  EXPECT_EQ(page->lastMessage(), QStringLiteral("图片已插入，可拖动位置与缩放大小"));
  // The last one is selected: its delete handle removes it, undo brings it back as it was.
  PdfPageEditorCanvas& c = page->canvas();
  const PdfImageItem last = doc.currentImages().back();
  ASSERT_EQ(c.selectedImageId(), last.id);
  QTest::mouseClick(&c, Qt::LeftButton, {}, c.deleteHandle().center().toPoint());
  EXPECT_EQ(doc.currentImages().size(), 2u);
  EXPECT_EQ(page->lastMessage(), QStringLiteral("已删除图片 (Ctrl+Z 可撤销)"));
  key(*page, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(doc.currentImages().size(), 3u);
  EXPECT_EQ(doc.currentImages().back().id, last.id);
  EXPECT_EQ(doc.currentImages().back().localPath, last.localPath);
  // Deleted for good: its copy leaves with the page; the kept ones stay.
  const PdfImageItem first = doc.currentImages().front();
  c.deleteImage(first.id);
  page.reset();
  EXPECT_FALSE(QFile::exists(first.localPath));
  EXPECT_TRUE(QFile::exists(last.localPath));
  // A picture that is not one fails with a message and inserts nothing; one whose upload
  // gives an address keeps it.
  upload = [](QString) -> base::Task<std::optional<QString>> { co_return QStringLiteral("https://127.0.0.1/storage/v1/object/sign/p.png?token=t"); };
  auto again = open();
  picked = writePicture(dir.filePath(QStringLiteral("pick_up.png")), {120, 90});
  ASSERT_TRUE(again->insertImage(picked));
  EXPECT_TRUE(test::waitUntil([&] { return again->document().annotations().images.back().cloudUrl.has_value(); }));
  EXPECT_TRUE(again->canvas().uploading.isEmpty());
  EXPECT_EQ(*again->document().annotations().images.back().cloudUrl, QStringLiteral("https://127.0.0.1/storage/v1/object/sign/p.png?token=t"));
  picked = dir.filePath(QStringLiteral("not_a_picture.png"));
  QFile junk(picked);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  const size_t before = again->document().annotations().images.size();
  again->commands().run(PdfPageEditorPage::commandInsertImage());
  EXPECT_EQ(again->document().annotations().images.size(), before);
  EXPECT_TRUE(again->lastMessage().startsWith(QStringLiteral("插入图片失败: ")));
}

TEST_F(PageEditor, PicturesAndNotesAreDraggedAndResizedWithinThePage) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  PdfPageEditorDocument& doc = page->document();
  picked = writePicture(dir.filePath(QStringLiteral("pick.png")), {200, 100});
  ASSERT_TRUE(page->insertImage(picked));
  PdfImageItem i = doc.currentImages()[0];
  // Dragged by its middle: moves by the drag, never past the page's edges.
  const QPointF start = i.bounds().center();
  drag(c, start, start + QPointF(-30, 40));
  i = doc.currentImages()[0];
  EXPECT_NEAR(i.x, start.x() - 100 - 30, 1);
  EXPECT_NEAR(i.y, start.y() - 50 + 40, 1);
  drag(c, i.bounds().center(), i.bounds().center() + QPointF(-2000, -2000));
  i = doc.currentImages()[0];
  EXPECT_EQ(i.x, 0);
  EXPECT_EQ(i.y, 0);
  // The corner handle resizes keeping the proportions, within 60 points and 95 % of the page.
  const QPointF handle = c.toPage(c.resizeHandle().center());
  drag(c, handle, handle + QPointF(100, 0));
  i = doc.currentImages()[0];
  EXPECT_NEAR(i.width, 300, 1);
  EXPECT_NEAR(i.height, 150, 1);
  drag(c, c.toPage(c.resizeHandle().center()), c.toPage(c.resizeHandle().center()) + QPointF(-1000, 0));
  i = doc.currentImages()[0];
  EXPECT_EQ(i.width, 60);
  EXPECT_EQ(i.height, 40);  // the height floor: the proportions give way
  drag(c, c.toPage(c.resizeHandle().center()), c.toPage(c.resizeHandle().center()) + QPointF(5000, 0));
  EXPECT_NEAR(doc.currentImages()[0].width, 0.95 * 600, 1e-9);
  // A note dragged past the edges stops 12 points short of the right and bottom.
  QTest::mouseDClick(&c, Qt::LeftButton, {}, c.toView({300, 600}).toPoint());
  test::typeText(c.noteEditor(), QStringLiteral("附子"));
  c.commitActiveNote();
  drag(c, {305, 605}, {5000, 5000});
  EXPECT_EQ(doc.currentNotes()[0].x, 600 - 12);
  EXPECT_EQ(doc.currentNotes()[0].y, 800 - 12);
  // Each gesture was one step: undo walks them back to where the note was.
  key(*page, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NEAR(doc.currentNotes()[0].x, 300, 1);
}

// The bar's tooltips and the messages that name the undo key take it from its binding: a
// custom key shows in both, and undo left without a key names none.
TEST_F(PageEditor, KeyHintsFollowTheBindingAndACustomShortcut) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  engine::CommandRegistry& registry = page->commands().registry();
  auto* undo = page->findChild<QToolButton*>(QStringLiteral("pdfEditorUndo"));
  auto* save = page->findChild<QToolButton*>(QStringLiteral("pdfEditorSave"));
  ASSERT_TRUE(undo && save);
  EXPECT_EQ(undo->toolTip(), QStringLiteral("撤销 (Ctrl+Z)"));
  EXPECT_EQ(save->toolTip(), QStringLiteral("立即保存批注与遮挡并同步至云端 (Ctrl+S)"));
  struct Case {
    QList<QKeySequence> undoKeys;
    QString tip;
    QString message;
  };
  const Case cases[] = {
      {{QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U)}, QStringLiteral("撤销 (Ctrl+Alt+U)"),
       QStringLiteral("已清空笔画 (可按 Ctrl+Alt+U 撤销)")},
      {{}, QStringLiteral("撤销"), QStringLiteral("已清空笔画")},
  };
  for (const Case& k : cases) {
    registry.setCustomShortcuts({{PdfPageEditorPage::commandUndo(), k.undoKeys}});
    EXPECT_EQ(undo->toolTip(), k.tip);
    key(*page, Qt::Key_P);
    drag(c, {50, 100}, {150, 120});
    ASSERT_TRUE(page->commands().run(PdfPageEditorPage::commandClearStrokes()));
    EXPECT_EQ(page->lastMessage(), k.message);
  }
  // The custom key undoes.
  registry.setCustomShortcuts({{PdfPageEditorPage::commandUndo(), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U)}}});
  EXPECT_TRUE(page->document().currentStrokes().empty());
  key(*page, Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(page->document().currentStrokes().empty());
}

TEST_F(PageEditor, ClearingCommandsActOnTheirPageAndAPageChangeStartsAFreshHistory) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  PdfPageEditorDocument& doc = page->document();
  engine::CommandScope& cmd = page->commands();
  key(*page, Qt::Key_P);
  drag(c, {50, 100}, {150, 120});
  key(*page, Qt::Key_M);
  drag(c, {200, 200}, {300, 260});
  // → goes to page 2, whose history starts empty.
  key(*page, Qt::Key_Right);
  ASSERT_EQ(page->currentPage(), 2);
  EXPECT_FALSE(doc.canUndo());
  EXPECT_FALSE(cmd.registry().isEnabled(cmd.id(), PdfPageEditorPage::commandClearStrokes()));
  EXPECT_FALSE(cmd.registry().isEnabled(cmd.id(), PdfPageEditorPage::commandClearMasks()));
  key(*page, Qt::Key_P);
  drag(c, {60, 300}, {160, 320});
  EXPECT_TRUE(cmd.registry().isEnabled(cmd.id(), PdfPageEditorPage::commandClearStrokes()));
  ASSERT_TRUE(cmd.run(PdfPageEditorPage::commandClearStrokes()));
  EXPECT_EQ(page->lastMessage(), QStringLiteral("已清空笔画 (可按 Ctrl+Z 撤销)"));
  // Page 1's stroke and mask stay.
  ASSERT_EQ(doc.annotations().strokes.size(), 1u);
  EXPECT_EQ(doc.annotations().strokes[0]->pageNumber, 1);
  key(*page, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(doc.annotations().strokes.size(), 2u);
  // "清空本页" on page 2 leaves page 1 whole.
  ASSERT_TRUE(cmd.run(PdfPageEditorPage::commandClearPage()));
  EXPECT_TRUE(doc.currentStrokes().empty());
  EXPECT_EQ(doc.annotations().strokes.size(), 1u);
  EXPECT_EQ(doc.annotations().masks.size(), 1u);
  // A held key turns one page only: its repeats are not taken. Keys reach the editor from
  // the page where the focus is.
  c.setFocus();
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(&c, &repeat);
  EXPECT_EQ(page->currentPage(), 2);
  QTest::keyClick(&c, Qt::Key_Right);
  EXPECT_EQ(page->currentPage(), 3);
  QTest::keyClick(&c, Qt::Key_Left);
  // ← back to page 1, then ← again changes nothing; the page's tiles are page 1's.
  key(*page, Qt::Key_Left);
  key(*page, Qt::Key_Left);
  EXPECT_EQ(page->currentPage(), 1);
  EXPECT_EQ(page->tiles().page(), 0);
  ASSERT_TRUE(cmd.run(PdfPageEditorPage::commandClearMasks()));
  EXPECT_TRUE(doc.annotations().masks.empty());
  EXPECT_EQ(doc.annotations().strokes.size(), 1u);
}

TEST_F(PageEditor, ZoomKeysAndTheFitScale) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  const double fit = c.fitScale();
  EXPECT_NEAR(fit, c.width() / 600.0, 1e-9);
  c.zoomTo(1.0);
  key(*page, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_NEAR(c.scale(), 1.25, 1e-9);
  key(*page, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_NEAR(c.scale(), 1.0, 1e-9);
  key(*page, Qt::Key_0, Qt::ControlModifier);
  EXPECT_NEAR(c.scale(), fit, 1e-9);
  // Ctrl + wheel down zooms out by 0.89 about the pointer, which stays over the same point.
  c.zoomTo(1.0);
  const QPointF at(300, 200);
  const QPointF under = c.toPage(at);
  QWheelEvent wheel(at, c.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&c, &wheel);
  EXPECT_NEAR(c.scale(), 0.89, 1e-9);
  EXPECT_NEAR(c.toPage(at).x(), under.x(), 1e-6);
  EXPECT_NEAR(c.toPage(at).y(), under.y(), 1e-6);
  EXPECT_NEAR(c.maxScale(), 40, 1e-9);
}

TEST_F(PageEditor, EditsAreSavedAfterTheDebounceAndALeavingFlushWritesThem) {
  {
    auto page = open(3, 0);
    PdfPageEditorCanvas& c = page->canvas();
    key(*page, Qt::Key_P);
    drag(c, {50, 100}, {150, 120});
    EXPECT_TRUE(page->document().hasUnsavedChanges());
    EXPECT_TRUE(test::waitUntil([&] { return !page->document().hasUnsavedChanges(); }));
    EXPECT_EQ(store->load(item)["strokes"].size(), 1u);
    // Leaving right after an edit writes it in the store's own time.
    drag(c, {50, 200}, {150, 220});
    page->commands().run(PdfPageEditorPage::commandBack());
    EXPECT_TRUE(closed);
  }
  EXPECT_TRUE(test::waitUntil([&] { return store->load(item)["strokes"].size() == 2u; }));
  // Opened again: the strokes are back.
  auto page = open();
  EXPECT_EQ(page->document().annotations().strokes.size(), 2u);
}

TEST_F(PageEditor, AFailedSaveKeepsTheWorkUnsavedAndSaysSo) {
  auto page = open();
  PdfPageEditorCanvas& c = page->canvas();
  key(*page, Qt::Key_P);
  drag(c, {50, 100}, {150, 120});
  store->beforeRename = [] { return false; };
  key(*page, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(test::waitUntil([&] { return !page->document().isSaving() && !page->lastMessage().isEmpty(); }));
  EXPECT_TRUE(page->lastMessage().startsWith(QStringLiteral("保存批注失败: "))) << page->lastMessage().toStdString();
  EXPECT_TRUE(page->document().hasUnsavedChanges());
  // The next save that works clears it; without a cloud the message says the copy is local.
  store->beforeRename = nullptr;
  key(*page, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(test::waitUntil([&] { return !page->document().hasUnsavedChanges(); }));
  EXPECT_TRUE(test::waitUntil([&] { return page->lastMessage() == QStringLiteral("批注与遮挡已保存到本地，云端同步未完成"); }));
  EXPECT_EQ(store->load(item)["strokes"].size(), 1u);
}

TEST_F(PageEditor, AMissingOrBrokenFileShowsTheErrorAndNoTools) {
  const QString broken = dir.filePath(QStringLiteral("broken.pdf"));
  QFile junk(broken);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("%PDF-1.4 cut short");
  junk.close();
  struct Case {
    QString file;
    QString message;
  };
  const Case cases[] = {{dir.filePath(QStringLiteral("missing.pdf")), QStringLiteral("暂未在本地找到对应笔记/大表文件，请确认网络状态后重试。")},
                        {broken, QStringLiteral("加载大表失败: ")}};
  for (const Case& k : cases) {
    PdfPageEditorPage::Deps d;
    d.commands = &windowCommands;
    d.itemId = item;
    d.pdfFilePath = k.file;
    d.store = store.get();
    PdfPageEditorPage page(d);
    ASSERT_TRUE(test::waitUntil([&] { return !page.isLoading(); }));
    EXPECT_TRUE(page.errorMessage().startsWith(k.message)) << page.errorMessage().toStdString();
    EXPECT_FALSE(page.canvas().isVisible());
    EXPECT_FALSE(page.commands().registry().isEnabled(page.commands().id(), PdfPageEditorPage::commandSave()));
    EXPECT_FALSE(page.commands().registry().isEnabled(page.commands().id(), PdfPageEditorPage::commandInsertImage()));
  }
}

}  // namespace
}  // namespace hz::pdf
