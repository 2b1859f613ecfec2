#include "mindmap/tables/table_paint.h"
#include "mindmap/tables_ui/qelt_table_editor.h"
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"
#include "support/widget_input.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

QeltAnnotation tableAnnotation(const QString& json) {
  QeltAnnotation a(QStringLiteral("t1"), QeltType::tesk, QString());
  a.tableData = json;
  return a;
}

// A mouse event on a cell's field, at a point of the editor.
void mouse(QeltTableEditor& editor, const QString& key, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QWidget* viewport = editor.cellField(key)->viewport();
  const QPointF local = viewport->mapFrom(&editor, at);
  QMouseEvent e(type, local, viewport->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                buttons, Qt::NoModifier);
  QApplication::sendEvent(viewport, &e);
}

struct History {
  QStringList steps;
};

class TableEditorTest : public ::testing::Test {
 protected:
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
  EXPECT_EQ(editor->cellField("header_1")->toPlainText(), "列2");
  EXPECT_EQ(editor->state().focusedKey(), QStringLiteral("cell_0_0"));
  EXPECT_EQ(editor->size(), QSize(362, 26 + 72 + 2));
  // A table without body rows starts on its first header cell.
  open(R"({"columns":[{"title":"A"}],"rows":[]})");
  EXPECT_EQ(editor->state().focusedKey(), QStringLiteral("header_0"));
}

TEST_F(TableEditorTest, TypingIsWrittenAsOneStepWhenEditingEnds) {
  open(gridTableJson(2, 2));
  QTextEdit* cell = editor->cellField("cell_1_1");
  cell->setFocus();
  test::typeText(cell, "血压");
  EXPECT_EQ(editor->state().plainText("cell_1_1"), "血压");
  EXPECT_EQ(history.steps.size(), 1);  // typing alone is not a step yet
  editor->finish();
  ASSERT_EQ(history.steps.size(), 2);
  EXPECT_EQ(readAnnotationTable(history.steps.last()).table.cell(1, 1), "血压");
  editor->finish();
  EXPECT_EQ(history.steps.size(), 2);  // nothing changed since
}

TEST_F(TableEditorTest, MouseDragSelectsARangeMergeAndUndo) {
  open(gridTableJson(3, 3));
  QTextEdit* first = editor->cellField("cell_0_0");
  first->setFocus();
  test::typeText(first, "A");
  editor->cellField("cell_1_1")->setFocus();
  test::typeText(editor->cellField("cell_1_1"), "B");

  const QPointF from = editor->cellRect(0, 0).center();
  const QPointF to = editor->cellRect(1, 1).center();
  mouse(*editor, "cell_0_0", QEvent::MouseButtonPress, from, Qt::LeftButton);
  mouse(*editor, "cell_0_0", QEvent::MouseMove, from + QPointF(5, 0), Qt::LeftButton);  // still inside: no range
  EXPECT_TRUE(editor->state().selectedCells.isEmpty());
  mouse(*editor, "cell_0_0", QEvent::MouseMove, to, Qt::LeftButton);
  mouse(*editor, "cell_0_0", QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_EQ(editor->state().selectedCells, QStringList({"cell_0_0", "cell_1_0", "cell_0_1", "cell_1_1"}));

  ASSERT_TRUE(editor->runCommand("table_merge_cells"));
  ASSERT_EQ(history.steps.size(), 2);
  const AnnotationTable merged = readAnnotationTable(history.steps.last()).table;
  EXPECT_EQ(merged.merges, std::vector<TableCellMerge>({{0, 0, 1, 1}}));
  EXPECT_EQ(merged.cell(0, 0), "A B");
  EXPECT_TRUE(editor->state().selectedCells.isEmpty());
  EXPECT_EQ(editor->cellField("cell_1_1"), nullptr);  // covered by the merge
  EXPECT_NEAR(editor->cellField("cell_0_0")->geometry().width(), 240 - 4 - 1.5, 1);
  EXPECT_EQ(editor->cellField("cell_0_0")->toPlainText(), "A B");

  // Undo: the host shows the step before again.
  editor->reload(history.steps[0]);
  EXPECT_NE(editor->cellField("cell_1_1"), nullptr);
  EXPECT_EQ(editor->cellField("cell_0_0")->toPlainText(), "");
  EXPECT_TRUE(editor->state().merges.empty());
  editor->finish();
  EXPECT_EQ(history.steps.size(), 2);  // an undone state is not written again
}

TEST_F(TableEditorTest, ResizeHandleNearTheRightEdgeWidensTheColumnAsOneStep) {
  open(gridTableJson(1, 2));
  const QRectF box = editor->cellRect(0, 0);
  const QPointF edge(box.right() - 6, box.center().y());
  mouse(*editor, "cell_0_0", QEvent::MouseButtonPress, edge, Qt::LeftButton);
  mouse(*editor, "cell_0_0", QEvent::MouseMove, edge + QPointF(30, 0), Qt::LeftButton);
  mouse(*editor, "cell_0_0", QEvent::MouseButtonRelease, edge + QPointF(30, 0), Qt::NoButton);
  EXPECT_TRUE(editor->state().selectedCells.isEmpty());
  ASSERT_EQ(history.steps.size(), 2);
  EXPECT_EQ(readAnnotationTable(history.steps.last()).table.colWidths, std::vector<double>({150, 120}));
  EXPECT_EQ(editor->width(), 272);
}

TEST_F(TableEditorTest, KeysAndCommandsGoThroughTheRegistry) {
  open(gridTableJson(1, 2));
  engine::CommandRegistry registry;
  const auto page = registry.addScope(QStringLiteral("page"));
  editor->attachCommands(registry, page);
  EXPECT_EQ(registry.label(QStringLiteral("table_bold")), "加粗");
  EXPECT_EQ(registry.shortcutText(QStringLiteral("table_underline")), "Ctrl+U");

  QTextEdit* cell = editor->cellField("cell_0_1");
  cell->setFocus();
  test::typeText(cell, "ab");
  QTest::keyClick(cell, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(readAnnotationTable(history.steps.last()).table.cell(0, 1), "**ab**");
  EXPECT_EQ(editor->cellField("cell_0_1")->toPlainText(), "ab");

  ASSERT_TRUE(registry.run(QStringLiteral("table_insert_col_right")));
  EXPECT_EQ(readAnnotationTable(history.steps.last()).table.columns, QStringList({"列1", "列2", ""}));
  ASSERT_TRUE(registry.run(QStringLiteral("table_copy_markdown")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "| 列1 | 列2 | 列3 |\n| --- | --- | --- |\n|  | ab |  |\n");
  bool removed = false;
  QObject::connect(editor.get(), &QeltTableEditor::removeTableRequested, [&] { removed = true; });
  ASSERT_TRUE(registry.run(QStringLiteral("table_delete")));
  EXPECT_TRUE(removed);
}

TEST(TableEditorToolbar, SelectingTextInACellShowsTheFloatingToolbar) {
  QWidget window;
  window.resize(900, 600);
  auto* editor = new QeltTableEditor(tableAnnotation(gridTableJson(1, 1)), TableFont{}, false, &window);
  editor->move(100, 200);
  window.show();
  QTextEdit* cell = editor->cellField("cell_0_0");
  cell->setFocus();
  test::typeText(cell, "abc");
  EXPECT_TRUE(editor->floatingToolbar() == nullptr || !editor->floatingToolbar()->isVisible());
  cell->selectAll();
  ASSERT_NE(editor->floatingToolbar(), nullptr);
  EXPECT_TRUE(editor->floatingToolbar()->isVisible());
  EXPECT_EQ(editor->floatingToolbar()->parentWidget(), &window);
  EXPECT_EQ(editor->state().toolbarCellKey, QStringLiteral("cell_0_0"));
  // The toolbar's alignment goes to the cell it serves.
  editor->applyTextAlign(QStringLiteral("center"));
  EXPECT_EQ(editor->state().cellAlignments.value("cell_0_0"), "center");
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
  t.merges = {{2, 1, 3, 1}};
  t.cellAlignments.set("header_1", "center");
  for (bool dark : {false, true}) {
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x24) : QColor(0xF8, 0xFA, 0xFC));
    host.setPalette(pal);
    host.resize(420, 260);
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
    paintAnnotationTable(p, QRectF(20, 20, 400, 240), t, style);
    p.end();
    ASSERT_TRUE(card.save(QDir(dir).filePath(QStringLiteral("table_4x3_merge_card_%1.png").arg(dark ? "dark" : "light"))));
  }
}

}  // namespace
}  // namespace hz::mindmap
