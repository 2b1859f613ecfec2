/*
 * Drives a QeltTableEditor through its cell fields, mouse events and commands, and checks both its
 * live state and the JSON it hands out through `committed`. Typing changes only the state at
 * first; finishing, moving the focus to another cell or running a command turns it into a step.
 * Undo is played by the test itself, which loads an earlier step back into the editor. The fixture
 * tests use an editor without a parent, while the toolbar tests place it in a window, where the
 * floating toolbar becomes the window's child. The screenshot test runs only when HZ_SHOT_DIR is
 * set.
 */
#include "mindmap/tables/table_paint.h"
#include "mindmap/tables_ui/qelt_table_editor.h"
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"
#include "kit/ui/toolbar_parts.h"
#include "support/widget_input.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace hz::mindmap {
namespace {

QeltAnnotation tableAnnotation(const QString& json) {
  QeltAnnotation a(QStringLiteral("t1"), QeltType::tesk, QString());
  a.tableData = json;
  return a;
}

// A mouse event on a cell's field, at a point of the editor.
void mouse(QeltTableEditor& editor, const QString& key, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  // The field of the pressed cell receives the whole gesture, also when the point has left it. A
  // cell covered by a merge has no field, so its key cannot be used here.
  QWidget* viewport = editor.cellField(key)->viewport();
  const QPointF local = viewport->mapFrom(&editor, at);
  QMouseEvent e(type, local, viewport->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                buttons, Qt::NoModifier);
  QApplication::sendEvent(viewport, &e);
}

// Entry 0 is the JSON the table was opened with and entry n is the table after the n-th commit, so
// a size of 1 means that nothing has been written.
struct History {
  QStringList steps;
};

class TableEditorTest : public ::testing::Test {
 protected:
  // Starts over with a new editor and a new list, so a test can open several tables in turn
  // without counting steps of the one before.
  void open(const QString& json) {
    editor = std::make_unique<QeltTableEditor>(tableAnnotation(json), TableFont{}, false);
    editor->show();
    history.steps = {json};
    QObject::connect(editor.get(), &QeltTableEditor::committed, [this](const QString& j) { history.steps << j; });
  }
  std::unique_ptr<QeltTableEditor> editor;
  History history;
};

TEST_F(TableEditorTest, EveryCellIsAFieldAndTheFirstBodyCellHasTheFocus) {
  open(gridTableJson(2, 3));
  for (const char* key : {"header_0", "header_2", "cell_0_0", "cell_1_2"}) EXPECT_NE(editor->cellField(key), nullptr) << key;
  // Keys count from 0 but the default titles count from 1, so header_1 shows the title with a 2.
  EXPECT_EQ(editor->cellField("header_1")->toPlainText(), "列2");
  EXPECT_EQ(editor->state().focusedKey(), QStringLiteral("cell_0_0"));
  // Three columns of 120 plus 2 for the frame make 362; the height is a header of 26, two rows of
  // 36 and again 2.
  EXPECT_EQ(editor->size(), QSize(362, 26 + 72 + 2));
  // A table without body rows starts on its first header cell.
  open(R"({"columns":[{"title":"A"}],"rows":[]})");
  EXPECT_EQ(editor->state().focusedKey(), QStringLiteral("header_0"));
}

// Separates the live state, which follows each typed character, from the history, which grows only
// when finish() finds a change.
TEST_F(TableEditorTest, TypingIsWrittenAsOneStepWhenEditingEnds) {
  open(gridTableJson(2, 2));
  QTextEdit* cell = editor->cellField("cell_1_1");
  cell->setFocus();
  hz::test::typeText(cell, "血压");
  EXPECT_EQ(editor->state().plainText("cell_1_1"), "血压");
  EXPECT_EQ(history.steps.size(), 1);  // typing alone is not a step yet
  editor->finish();
  ASSERT_EQ(history.steps.size(), 2);
  EXPECT_EQ(readAnnotationTable(history.steps.last()).table.cell(1, 1), "血压");
  editor->finish();
  EXPECT_EQ(history.steps.size(), 2);  // nothing changed since
}

// Follows two typed cells through a drag, a merge and an undo, with the number and content of the
// steps checked along the way.
TEST_F(TableEditorTest, MouseDragSelectsARangeMergeAndUndo) {
  open(gridTableJson(3, 3));
  QTextEdit* first = editor->cellField("cell_0_0");
  first->setFocus();
  hz::test::typeText(first, "A");
  editor->cellField("cell_1_1")->setFocus();
  // Giving cell (1, 1) the focus has already written "A" as a step; "B" is still pending when the
  // drag begins.
  hz::test::typeText(editor->cellField("cell_1_1"), "B");

  const QPointF from = editor->cellRect(0, 0).center();
  const QPointF to = editor->cellRect(1, 1).center();
  mouse(*editor, "cell_0_0", QEvent::MouseButtonPress, from, Qt::LeftButton);
  mouse(*editor, "cell_0_0", QEvent::MouseMove, from + QPointF(5, 0), Qt::LeftButton);  // still inside: no range
  EXPECT_TRUE(editor->state().selectedCells.isEmpty());
  mouse(*editor, "cell_0_0", QEvent::MouseMove, to, Qt::LeftButton);
  mouse(*editor, "cell_0_0", QEvent::MouseButtonRelease, to, Qt::NoButton);
  // A dragged range is listed column by column, and the comparison depends on that order.
  EXPECT_EQ(editor->state().selectedCells, QStringList({"cell_0_0", "cell_1_0", "cell_0_1", "cell_1_1"}));

  // The pending "B" is written before the merge runs, so this one command adds two steps.
  ASSERT_TRUE(editor->runCommand("table_merge_cells"));
  // Each cell's typing is a step of its own (once another cell takes the focus, or before a
  // command), then the merge: undo takes back one at a time.
  ASSERT_EQ(history.steps.size(), 4);
  // The steps are: 0 the opening table, 1 with "A", 2 with "B" as well, 3 the merge. Step 1 must
  // not contain "B" yet, or one undo would take back both cells.
  EXPECT_EQ(readAnnotationTable(history.steps[1]).table.cell(0, 0), "A");
  EXPECT_EQ(readAnnotationTable(history.steps[1]).table.cell(1, 1), "");
  EXPECT_EQ(readAnnotationTable(history.steps[2]).table.cell(1, 1), "B");
  EXPECT_TRUE(readAnnotationTable(history.steps[2]).table.merges.empty());
  const AnnotationTable merged = readAnnotationTable(history.steps.last()).table;
  // A merge is stored as first row, first column, last row and last column, with the last ones
  // included.
  EXPECT_EQ(merged.merges, std::vector<TableCellMerge>({{0, 0, 1, 1}}));
  // The texts of the merged cells are joined with a space into the anchor, and the two empty cells
  // add no extra spaces.
  EXPECT_EQ(merged.cell(0, 0), "A B");
  EXPECT_TRUE(editor->state().selectedCells.isEmpty());
  EXPECT_EQ(editor->cellField("cell_1_1"), nullptr);  // covered by the merge
  // The field now spans two columns of 120; less the 5.5 taken off here that is 234.5, and the
  // tolerance of 1 allows for whole-pixel geometry.
  EXPECT_NEAR(editor->cellField("cell_0_0")->geometry().width(), 240 - 4 - 1.5, 1);
  EXPECT_EQ(editor->cellField("cell_0_0")->toPlainText(), "A B");

  // Undo: the host shows the step before again.
  editor->reload(history.steps[0]);
  EXPECT_NE(editor->cellField("cell_1_1"), nullptr);
  EXPECT_EQ(editor->cellField("cell_0_0")->toPlainText(), "");
  EXPECT_TRUE(editor->state().merges.empty());
  // A reloaded table counts as already written. If finish() committed it, the undo would itself
  // become a new step.
  editor->finish();
  EXPECT_EQ(history.steps.size(), 4);  // an undone state is not written again
}

TEST_F(TableEditorTest, ResizeHandleNearTheRightEdgeWidensTheColumnAsOneStep) {
  open(gridTableJson(1, 2));
  const QRectF box = editor->cellRect(0, 0);
  // The point is 6 inside the cell's right edge, so the press still lands on the cell's own field
  // yet takes hold of the column border.
  const QPointF edge(box.right() - 6, box.center().y());
  mouse(*editor, "cell_0_0", QEvent::MouseButtonPress, edge, Qt::LeftButton);
  mouse(*editor, "cell_0_0", QEvent::MouseMove, edge + QPointF(30, 0), Qt::LeftButton);
  mouse(*editor, "cell_0_0", QEvent::MouseButtonRelease, edge + QPointF(30, 0), Qt::NoButton);
  // The same press, move and release would select a range if begun in the middle of the cell; here
  // it must not.
  EXPECT_TRUE(editor->state().selectedCells.isEmpty());
  ASSERT_EQ(history.steps.size(), 2);
  // The column grows by the distance dragged, 120 + 30 = 150, and its neighbour keeps 120. With
  // the frame's 2 the editor becomes 272 wide.
  EXPECT_EQ(readAnnotationTable(history.steps.last()).table.colWidths, std::vector<double>({150, 120}));
  EXPECT_EQ(editor->width(), 272);
}

TEST_F(TableEditorTest, KeysAndCommandsGoThroughTheRegistry) {
  open(gridTableJson(1, 2));
  engine::CommandRegistry registry;
  const auto page = registry.addScope(QStringLiteral("page"));
  // The commands are registered in the scope made above, and from here on the registry can answer
  // for their labels and shortcuts and run them.
  editor->attachCommands(registry, page);
  EXPECT_EQ(registry.label(QStringLiteral("table_bold")), "加粗");
  EXPECT_EQ(registry.shortcutText(QStringLiteral("table_underline")), "Ctrl+U");

  QTextEdit* cell = editor->cellField("cell_0_1");
  cell->setFocus();
  hz::test::typeText(cell, "ab");
  // Only a caret stands in the cell, so the shortcut makes the whole text bold. The markers go
  // into the stored markup, while the field goes on showing plain "ab".
  QTest::keyClick(cell, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(readAnnotationTable(history.steps.last()).table.cell(0, 1), "**ab**");
  EXPECT_EQ(editor->cellField("cell_0_1")->toPlainText(), "ab");

  ASSERT_TRUE(registry.run(QStringLiteral("table_insert_col_right")));
  // The new column goes to the right of the focused cell's column and is stored with an empty
  // title.
  EXPECT_EQ(readAnnotationTable(history.steps.last()).table.columns, QStringList({"列1", "列2", ""}));
  ASSERT_TRUE(registry.run(QStringLiteral("table_copy_markdown")));
  // The copy fills in a numbered title for the untitled third column, although the stored title
  // stays empty.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "| 列1 | 列2 | 列3 |\n| --- | --- | --- |\n|  | ab |  |\n");
  bool removed = false;
  QObject::connect(editor.get(), &QeltTableEditor::removeTableRequested, [&] { removed = true; });
  // The delete command only emits a request; acting on it is up to whoever is connected to the
  // signal.
  ASSERT_TRUE(registry.run(QStringLiteral("table_delete")));
  EXPECT_TRUE(removed);
}

TEST(TableEditorToolbar, SelectingTextInACellShowsTheFloatingToolbar) {
  QWidget window;
  window.resize(900, 600);
  // The window owns the editor through the parent link, so it is not deleted here.
  auto* editor = new QeltTableEditor(tableAnnotation(gridTableJson(1, 1)), TableFont{}, false, &window);
  editor->move(100, 200);
  window.show();
  QTextEdit* cell = editor->cellField("cell_0_0");
  cell->setFocus();
  hz::test::typeText(cell, "abc");
  // Before a selection exists the toolbar may be either not created yet or hidden; both are
  // accepted.
  EXPECT_TRUE(editor->floatingToolbar() == nullptr || !editor->floatingToolbar()->isVisible());
  cell->selectAll();
  ASSERT_NE(editor->floatingToolbar(), nullptr);
  EXPECT_TRUE(editor->floatingToolbar()->isVisible());
  // Qt clips a child to its parent, so as the window's child the toolbar can reach beyond the
  // editor's own rectangle.
  EXPECT_EQ(editor->floatingToolbar()->parentWidget(), &window);
  EXPECT_EQ(editor->state().toolbarCellKey, QStringLiteral("cell_0_0"));
  // The toolbar's alignment goes to the cell it serves.
  editor->applyTextAlign(QStringLiteral("center"));
  EXPECT_EQ(editor->state().cellAlignments.value("cell_0_0"), "center");
}

// At a zoom the editor lies over the table as the canvas draws it from the same corner (also
// between pixels): frame, cells and fonts scale, and the mouse works in the table's units.
TEST_F(TableEditorTest, AtAZoomCellsFontsAndTheMouseFollowTheScale) {
  struct Case {
    double scale;
    QPointF corner;
  };
  // The corners are deliberately between pixels: a widget's position is whole, so the remainder
  // has to show up inside frameRect() and cellRect().
  const Case cases[] = {{0.5, {10.25, 20.5}}, {2.0, {3.5, 7.75}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    open(gridTableJson(2, 2));
    editor->placeOver(c.corner, c.scale);
    const TableGeometry& g = editor->gridGeometry();
    // The editor's rectangles are relative to its own corner; adding this position brings them
    // into the coordinates that placeOver() was given.
    const QPointF at = editor->pos();
    auto expectNear = [](const QRectF& got, const QRectF& want) {
      EXPECT_NEAR(got.left(), want.left(), 1e-6);
      EXPECT_NEAR(got.top(), want.top(), 1e-6);
      EXPECT_NEAR(got.width(), want.width(), 1e-6);
      EXPECT_NEAR(got.height(), want.height(), 1e-6);
    };
    // Maps a rectangle in table units to where the canvas draws it. At scale 2 the 242 by 100
    // frame at (3.5, 7.75) becomes 484 by 200 and ends at (487.5, 207.75).
    auto drawn = [&](const QRectF& unit) { return QRectF(c.corner + unit.topLeft() * c.scale, unit.size() * c.scale); };
    const QRectF frame = editor->frameRect().translated(at);
    expectNear(frame, drawn(QRectF(QPointF(0, 0), g.frameSize())));
    // Whole pixels around the frame, no more.
    EXPECT_TRUE(QRectF(QRect(editor->pos(), editor->size())).contains(frame));
    // Rounding outwards adds less than one pixel on each side, so less than 2 in all. At scale 2
    // the frame runs from 3.5 to 487.5 and fits pixels 3 to 488, a width of 485 against 484.
    EXPECT_LT(editor->width(), frame.width() + 2);
    EXPECT_LT(editor->height(), frame.height() + 2);
    for (int col = 0; col < 2; ++col) {
      expectNear(editor->cellRect(-1, col).translated(at), drawn(g.headerCellRect(col)));
      for (int row = 0; row < 2; ++row) expectNear(editor->cellRect(row, col).translated(at), drawn(g.bodyCellRect(row, col)));
    }
    QTextEdit* field = editor->cellField("cell_1_1");
    // The field has whole-pixel geometry inside a cell that may not, so it has to be rounded
    // inwards to stay clear of the grid lines.
    EXPECT_TRUE(editor->cellRect(1, 1).contains(QRectF(field->geometry())));
    // Pixel sizes are integers, so the scaled size is rounded: a size of 13 at scale 0.5 would be
    // 6.5 and become 7.
    EXPECT_EQ(field->document()->defaultFont().pixelSize(),
              std::lround(tableCellFont(TableFont{}, false).pixelSize() * c.scale));

    // A drag from cell (0, 0) to cell (1, 1) selects the four cells.
    mouse(*editor, "cell_0_0", QEvent::MouseButtonPress, editor->cellRect(0, 0).center(), Qt::LeftButton);
    mouse(*editor, "cell_0_0", QEvent::MouseMove, editor->cellRect(1, 1).center(), Qt::LeftButton);
    mouse(*editor, "cell_0_0", QEvent::MouseButtonRelease, editor->cellRect(1, 1).center(), Qt::NoButton);
    EXPECT_EQ(editor->state().selectedCells, QStringList({"cell_0_0", "cell_1_0", "cell_0_1", "cell_1_1"}));
    // The handle lies 12 table units from the edge; 30 units of drag widen the column by 30.
    const QRectF box = editor->cellRect(0, 0);
    // Distances in table units are multiplied by the scale to get mouse pixels. At scale 2 the
    // press is 12 pixels from the edge and the drag is 60 pixels long, which must still be stored
    // as 30 units.
    const QPointF edge(box.right() - 6 * c.scale, box.center().y());
    mouse(*editor, "cell_0_0", QEvent::MouseButtonPress, edge, Qt::LeftButton);
    mouse(*editor, "cell_0_0", QEvent::MouseMove, edge + QPointF(30 * c.scale, 0), Qt::LeftButton);
    mouse(*editor, "cell_0_0", QEvent::MouseButtonRelease, edge + QPointF(30 * c.scale, 0), Qt::NoButton);
    EXPECT_EQ(readAnnotationTable(history.steps.last()).table.colWidths, std::vector<double>({150, 120}));
    // The stored widths stay in table units and only the frame scales: 272 units are 136 pixels at
    // 0.5 and 544 at 2.
    EXPECT_NEAR(editor->frameRect().width(), (150 + 120 + 2) * c.scale, 1e-6);
  }
}

// The toolbar over a cell's selection stands above it, half-way across it; its formats keep
// the fields (and the toolbar) and write one step each.
TEST(TableEditorToolbar, StandsAboveTheSelectionAndFormatsInOneStepEach) {
  QWidget window;
  window.resize(900, 600);
  AnnotationTable t;
  t.columns = {"部位", "杂音"};
  t.rows = {{"二尖瓣", "舒张期 隆隆样"}};
  auto* editor = new QeltTableEditor(tableAnnotation(t.toJsonText()), TableFont{}, false, &window);
  editor->placeOver(QPointF(200.5, 300.25), 1.5);
  window.show();
  // Unlike the fixture's history this list starts empty, so the loop below compares with the size
  // before each click.
  QStringList steps;
  QObject::connect(editor, &QeltTableEditor::committed, [&](const QString& j) { steps << j; });
  QTextEdit* cell = editor->cellField("cell_0_1");
  cell->setFocus();
  QTextCursor c = cell->textCursor();
  // The space is character 3, so positions 4 to 7 take in exactly the last three characters.
  c.setPosition(4);
  c.setPosition(7, QTextCursor::KeepAnchor);  // 隆隆样
  cell->setTextCursor(c);
  MindMapFloatingTextToolbar* bar = editor->floatingToolbar();
  ASSERT_TRUE(bar && bar->isVisible());
  // A second cursor on the same document measures both ends without touching the field's
  // selection, which would move or hide the toolbar.
  QTextCursor end(cell->document());
  end.setPosition(4);
  const QRect first = cell->cursorRect(end);
  end.setPosition(7);
  const QRect last = cell->cursorRect(end);
  // cursorRect() answers in viewport coordinates, while the toolbar's geometry is relative to the
  // window, so the middle of the selection is mapped there first.
  const QPoint top = cell->viewport()->mapTo(&window, QPoint((first.left() + last.left()) / 2, first.top()));
  EXPECT_LE(bar->geometry().bottom(), top.y());
  EXPECT_NEAR(bar->geometry().center().x(), top.x(), 1);

  struct Step {
    const char* button;
    std::function<void(const AnnotationTable&)> check;
  };
  // The steps build on each other in one editor: the alignment is applied to the cell that is
  // already bold.
  const Step cases[] = {
      {"加粗", [](const AnnotationTable& x) { EXPECT_EQ(x.cell(0, 1), "舒张期 **隆隆样**"); }},
      {"居中对齐", [](const AnnotationTable& x) { EXPECT_EQ(x.cellAlignments.value("cell_0_1"), "center"); }},
  };
  for (const Step& s : cases) {
    SCOPED_TRACE(s.button);
    const qsizetype before = steps.size();
    hz::kit::ToolbarIconButton* b = bar->button(QString::fromUtf8(s.button));
    ASSERT_TRUE(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    ASSERT_EQ(steps.size(), before + 1);
    s.check(readAnnotationTable(steps.last()).table);
    // The pointer is compared on purpose: a rebuilt field would lose the selection, and the
    // toolbar would have nothing left to serve.
    EXPECT_EQ(editor->cellField("cell_0_1"), cell);  // the same field, still under the toolbar
    EXPECT_TRUE(bar->isVisible());
  }
  // A caret alone hides it.
  c.clearSelection();
  cell->setTextCursor(c);
  EXPECT_TRUE(bar->isHidden());
}

TEST(TableEditorShots, FourByThreeWithAMerge) {
  const QString dir = qEnvironmentVariable("HZ_SHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  QDir().mkpath(dir);
  AnnotationTable t;
  t.columns = {"药物", "作用机制", "不良反应"};
  t.rows = {{"地高辛", "抑制 Na⁺-K⁺-ATP 酶", "心律失常"},
            {"呋塞米", "抑制髓袢升支 **Na⁺-K⁺-2Cl⁻** 同向转运", "低钾血症"},
            {"螺内酯", "拮抗醛固酮", "高钾血症、男性乳房发育"},
            {"氢氯噻嗪", "", "低钾、高尿酸"}};
  // Joins rows 2 and 3 of the middle column; the lower of the two cells is empty, so the merged
  // cell shows one text.
  t.merges = {{2, 1, 3, 1}};
  t.cellAlignments.set("header_1", "center");
  for (bool dark : {false, true}) {
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    // The same background fills the host and the card image below, so the two pictures can be
    // compared directly.
    pal.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x24) : QColor(0xF8, 0xFA, 0xFC));
    host.setPalette(pal);
    host.resize(420, 260);
    // The editor is declared after its parent and is destroyed first, which takes it out of the
    // host before the host goes.
    QeltTableEditor editor(tableAnnotation(t.toJsonText()), TableFont{14}, dark, &host);
    editor.move(20, 20);
    host.show();
    QTest::qWait(50);
    const QString path = QDir(dir).filePath(QStringLiteral("table_4x3_merge_%1.png").arg(dark ? "dark" : "light"));
    ASSERT_TRUE(host.grab().save(path)) << path.toStdString();
    // The same table as a card draws it when it is not edited.
    QImage card(host.size(), QImage::Format_ARGB32_Premultiplied);
    card.fill(pal.color(QPalette::Window));
    QPainter p(&card);
    TablePaintStyle style;
    style.dark = dark;
    style.font = TableFont{14};
    // Painted at the editor's position and with its font size, so a difference between the two
    // pictures comes from the drawing and not from the layout.
    paintAnnotationTable(p, QRectF(20, 20, 400, 240), t, style);
    // The painter has to let go of the image before it is saved.
    p.end();
    ASSERT_TRUE(card.save(QDir(dir).filePath(QStringLiteral("table_4x3_merge_card_%1.png").arg(dark ? "dark" : "light"))));
  }
}

}  // namespace
}  // namespace hz::mindmap
