// The table editor page (selection kept inside the table, the saved table answered and
// reopened, flashcards) and the table size picker.
#include "engine/ui/navigator.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/widget_style.h"
#include "richtext/core/table_input_model.h"
#include "richtext/ui/hsv_color_picker.h"
#include "richtext/ui/richtext_ui_style.h"
#include "richtext/ui/table_cell_grid.h"
#include "richtext/ui/table_grid_picker_dialog.h"
#include "richtext/ui/table_input_page.h"
#include "richtext/ui_support.h"
#include "seams/core/table_seams.h"
#include "seams/ui/flashcard_preview_seam.h"

#include <gtest/gtest.h>

namespace hz::richtext {
namespace {

using test::Host;
using test::Running;
using hz::test::waitUntil;

// Keeps each call as four strings: book, headers joined with "|", node, and the rows as JSON text.
// Tests can then compare plain lists; three headers of which the last two are empty show up as "药物
// ||".
class RecordingVectors : public seams::TableVectorSeam {
 public:
  void saveTableVectors(QString book, QStringList headers, QString node, base::Json rows) override {
    calls << QStringList{book, headers.join(QLatin1Char('|')), node, base::dumpJsonText(rows)};
  }
  QList<QStringList> calls;
};

class RecordingPreview : public seams::FlashcardPreviewSeam {
 public:
  // Finishes without suspending, so a page that awaits it can go straight on. contexts grows with
  // each call, while cards and titles hold just the latest one.
  base::Task<> showFlashcardPreview(QWidget* context, base::Json cards, QString book, QString node) override {
    contexts << context;
    // The parameter hides the member of the same name, hence this->.
    this->cards = std::move(cards);
    titles = {book, node};
    co_return;
  }
  QList<QWidget*> contexts;
  base::Json cards;
  QStringList titles;
};

void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

// With no toast showing this gives an empty string, so a comparison fails with a readable message
// instead of crashing on a null card.
QString toastText(QWidget* window) {
  kit::ToastCard* card = kit::ToastHost::of(window)->current();
  return card ? card->message() : QString();
}

// GoogleTest builds a new fixture for each test, so the recorders start empty. embed() puts the
// page straight into the host without a navigator; a test that needs the page's answer goes
// through TableInputPage::open() instead.
class TableEditorTest : public ::testing::Test {
 protected:
  Host host{false, QSize(1000, 760)};
  RecordingVectors vectors;
  RecordingPreview previews;

  // Without an initial table the page starts with two rows and three columns, which the tests
  // below rely on. The host is the parent and so owns the page.
  TableInputPage* embed(std::optional<QString> initial = std::nullopt) {
    auto* page = new TableInputPage(QColor::fromRgba(0xFF4C758F), QStringLiteral("内科学"), QStringLiteral("心衰"),
                                    {&vectors, &previews}, std::move(initial), &host);
    page->setGeometry(host.rect());
    page->show();
    return page;
  }
  // Finds the button by its visible label, so a changed label has to be changed here too. A label
  // that matches nothing records a failure and lets the test run on.
  void tool(TableInputPage* page, const QString& label) {
    for (auto* t : page->toolButtons())
      if (t->text() == label) return click(t);
    ADD_FAILURE() << "no tool " << label.toStdString();
  }
  // The click goes to the viewport because a scroll area receives its mouse events there. A failed
  // ASSERT leaves just this helper, not the calling test.
  void focusCell(TableInputPage* page, int row, int column) {
    CellEdit* edit = page->grid()->cellEditor(row, column);
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(edit->hasFocus());
  }
};

TEST_F(TableEditorTest, RemovingRowsAndColumnsNeverLeavesTheSelectionOnAMissingCell) {
  TableInputPage* page = embed();
  // Selects the bottom right cell of the two by three table, so that removing a column takes the
  // selected cell away.
  focusCell(page, 1, 2);
  EXPECT_EQ(page->model().selection(), (TableCellPosition{1, 2}));

  tool(page, QStringLiteral("删除列"));
  EXPECT_EQ(page->model().columnCount(), 2);
  EXPECT_EQ(page->grid()->cellEditor(1, 2), nullptr);
  EXPECT_EQ(page->model().selection(), std::nullopt);
  tool(page, QStringLiteral("单元格底色"));
  EXPECT_EQ(test::topRoute(&host), nullptr) << "no colour dialog for a cell that is gone";
  EXPECT_EQ(toastText(&host), QStringLiteral("请先点击选中一个数据单元格"));

  // A cell that survives the removal stays selected and takes a colour.
  focusCell(page, 0, 1);
  tool(page, QStringLiteral("删除行"));
  EXPECT_EQ(page->model().rowCount(), 1);
  EXPECT_EQ(page->model().selection(), (TableCellPosition{0, 1}));
  tool(page, QStringLiteral("单元格底色"));
  ASSERT_TRUE(kit::test::routeOpen(test::topRoute(&host)));
  // Confirming without touching the picker still stores a colour: opaque white.
  click(kit::test::action(test::topRoute(&host), QStringLiteral("确定")));
  EXPECT_EQ(page->model().rows()[0][1].color, QStringLiteral("FFFFFFFF")) << "white when the cell had no colour";
  EXPECT_EQ(page->grid()->cellFill(0, 1), QColor(Qt::white));

  // A picked colour is stored as eight upper-case digits, alpha first; "清除颜色" removes it.
  waitUntil([&] { return test::topRoute(&host) == nullptr; }, 2000);
  tool(page, QStringLiteral("单元格底色"));
  kit::GlassDialogRoute* route = test::topRoute(&host);
  ASSERT_TRUE(kit::test::routeOpen(route));
  auto* picker = route->findChild<HsvColorPicker*>();
  ASSERT_NE(picker, nullptr);
  // The dialog opens on the stored colour, here the white confirmed before.
  EXPECT_EQ(picker->color().rgba(), QColor(Qt::white).rgba());
  const QRectF area = picker->areaRect();
  // The top right corner stands for full saturation and brightness, and white has no hue of its
  // own, so the result is red. The point moves one pixel inwards because the exact corner lies on
  // the edge of the area.
  QTest::mouseClick(picker, Qt::LeftButton, {}, area.topRight().toPoint() + QPoint(-1, 1));
  // Half way along the alpha bar gives about 255 / 2 ≈ 128; the check below allows 4 either way
  // for whole-pixel clicks.
  QTest::mouseClick(picker, Qt::LeftButton, {}, picker->alphaRect().center().toPoint());
  click(kit::test::action(route, QStringLiteral("确定")));
  const QString stored = page->model().rows()[0][1].color.value_or(QString());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(stored).hasMatch()) << stored.toStdString();
  const QColor fill = page->grid()->cellFill(0, 1);
  EXPECT_GT(fill.red(), 240);
  EXPECT_LT(fill.green(), 15);
  EXPECT_NEAR(fill.alpha(), 128, 4);
  // A confirmed dialog takes a while to go. Without the wait, topRoute() could still hand back the
  // old one.
  waitUntil([&] { return test::topRoute(&host) == nullptr; }, 2000);
  tool(page, QStringLiteral("单元格底色"));
  ASSERT_TRUE(kit::test::routeOpen(test::topRoute(&host)));
  click(kit::test::action(test::topRoute(&host), QStringLiteral("清除颜色")));
  // Cleared is not the same as white: the model holds no value and the grid reports an invalid
  // QColor.
  EXPECT_EQ(page->model().rows()[0][1].color, std::nullopt);
  EXPECT_FALSE(page->grid()->cellFill(0, 1).isValid());
}

TEST_F(TableEditorTest, SavingAnswersTheTypedTableWhichOpensAgainForTheNextEdit) {
  auto* nav = new engine::ui::Navigator(&host);
  nav->setGeometry(host.rect());
  // A plain page lies at the bottom of the stack, so a depth of 1 later means that the editor has
  // left.
  nav->push(new QWidget);
  nav->show();
  Running<std::optional<QString>> first(TableInputPage::open(nav, QColor::fromRgba(0xFF4C758F), QStringLiteral("内科学"),
                                                             QStringLiteral("心衰"), {&vectors, nullptr}));
  auto* page = qobject_cast<TableInputPage*>(nav->top());
  ASSERT_NE(page, nullptr);
  // The trailing space is part of the test: the saved title must come back exactly as typed,
  // without trimming.
  test::typeText(page->grid()->headerEditor(0), QStringLiteral("药物 "));
  test::typeText(page->grid()->cellEditor(0, 0), QStringLiteral("地高辛"));
  CellEdit* twoLines = page->grid()->cellEditor(1, 1);
  test::typeText(twoLines, QStringLiteral("利尿"));
  // Return inside a cell adds a line break to its text; it does not move to another cell. The
  // saved JSON shows it as \n.
  QTest::keyClick(twoLines, Qt::Key_Return);
  test::typeText(twoLines, QStringLiteral("排钾"));
  tool(page, QStringLiteral("添加行"));
  // The editor is fetched again because adding a row rebuilds the grid, so pointers taken earlier
  // should not be relied on.
  EXPECT_EQ(page->grid()->headerEditor(0)->toPlainText(), "药物 ") << "texts survive the rebuild";
  click(page->saveButton());
  ASSERT_TRUE(first.wait());
  ASSERT_TRUE(first.result().has_value());
  const QString saved = *first.result();
  const QString empty = QStringLiteral(R"({"value":"","color":null})");
  // QString::arg() replaces each occurrence of %1, so a single call fills all seven empty cells.
  // The comparison is exact text, which also fixes the order of the keys and the col_N names by
  // position.
  EXPECT_EQ(saved, QStringLiteral(R"({"columns":[{"title":"药物 ","field":"col_0"},{"title":"","field":"col_1"},)"
                                  R"({"title":"","field":"col_2"}],"rows":[)"
                                  R"({"col_0":{"value":"地高辛","color":null},"col_1":%1,"col_2":%1},)"
                                  R"({"col_0":%1,"col_1":{"value":"利尿\n排钾","color":null},"col_2":%1},)"
                                  R"({"col_0":%1,"col_1":%1,"col_2":%1}]})")
                       .arg(empty));
  EXPECT_TRUE(waitUntil([&] { return nav->depth() == 1; }, 1000)) << "the page leaves the navigator";
  ASSERT_EQ(vectors.calls.size(), 1);
  EXPECT_EQ(vectors.calls[0].mid(0, 3), (QStringList{"内科学", "药物 ||", "心衰"}));
  // The vector seam gets the rows as arrays of cells, not as objects keyed by col_N like the saved
  // table.
  EXPECT_TRUE(vectors.calls[0][3].startsWith(QStringLiteral(R"([[{"value":"地高辛","color":null},)")));

  // The kept table opens again as it was; leaving by the back button answers nothing.
  Running<std::optional<QString>> second(TableInputPage::open(nav, QColor::fromRgba(0xFF4C758F), QStringLiteral("内科学"),
                                                              QStringLiteral("心衰"), {}, saved));
  page = qobject_cast<TableInputPage*>(nav->top());
  ASSERT_NE(page, nullptr);
  // Reading and writing the table again must give the same text, or just opening a table would
  // change it.
  EXPECT_EQ(page->model().toJson(), saved);
  EXPECT_EQ(page->grid()->cellEditor(1, 1)->toPlainText(), "利尿\n排钾");
  click(page->backButton());
  ASSERT_TRUE(second.wait());
  // No value means that the user left without saving, which the caller can tell apart from a saved
  // but empty table.
  EXPECT_EQ(second.result(), std::nullopt);
}

TEST_F(TableEditorTest, FlashcardsGoToThePreviewOrEndInAWarning) {
  TableInputPage* page = embed();
  // The table is still blank here, so no card can be made: a warning appears and the preview is
  // not called.
  tool(page, QStringLiteral("转对比闪卡"));
  EXPECT_EQ(toastText(&host), QStringLiteral("未能提炼出有效闪卡，请检查表格是否包含实体与属性内容"));
  EXPECT_EQ(kit::ToastHost::of(&host)->current()->type(), kit::ToastKind::Warning);
  EXPECT_TRUE(previews.contexts.isEmpty());

  // Leaves two columns, so the texts below fill the whole table: two drugs with one property each.
  tool(page, QStringLiteral("删除列"));
  test::typeText(page->grid()->headerEditor(0), QStringLiteral("药物"));
  test::typeText(page->grid()->headerEditor(1), QStringLiteral("作用"));
  test::typeText(page->grid()->cellEditor(0, 0), QStringLiteral("地高辛"));
  test::typeText(page->grid()->cellEditor(0, 1), QStringLiteral("增强心肌收缩力"));
  test::typeText(page->grid()->cellEditor(1, 0), QStringLiteral("呋塞米"));
  test::typeText(page->grid()->cellEditor(1, 1), QStringLiteral("利尿"));
  tool(page, QStringLiteral("转对比闪卡"));
  // The preview is reached through asynchronous code, so the call is waited for rather than
  // expected right after the click.
  ASSERT_TRUE(waitUntil([&] { return !previews.contexts.isEmpty(); }, 1000));
  EXPECT_EQ(previews.contexts[0], page);
  EXPECT_EQ(previews.titles, (QStringList{"内科学", "心衰"}));
  // Two drugs with one property make three cards, and the last of them, index 2, asks for the
  // comparison between the two.
  ASSERT_EQ(previews.cards.size(), 3u);
  EXPECT_EQ(base::jsonString(previews.cards[2], "question"),
            "【心衰 › 对比记忆】请对比「地高辛」与「呋塞米」在「作用」上的区别与异同：");
  EXPECT_EQ(page->model().headers(), (QStringList{"药物", "作用"})) << "the table is unchanged";

  // All rows gone: the first warning.
  tool(page, QStringLiteral("删除行"));
  // The second removal takes the last row. A table without rows has its own message, different
  // from the one for blank cells above.
  tool(page, QStringLiteral("删除行"));
  tool(page, QStringLiteral("转对比闪卡"));
  EXPECT_TRUE(waitUntil([&] { return toastText(&host) == QStringLiteral("表格中暂无可提炼的内容，请先输入表头与数据"); }));
}

// Until the flashcard preview is there, the button says so instead of doing nothing.
TEST_F(TableEditorTest, FlashcardsWithoutThePreviewSayItIsNotAvailableYet) {
  // Built by hand because embed() passes a preview. The table is filled below so that the message
  // cannot come from a lack of usable content.
  auto* page = new TableInputPage(QColor::fromRgba(0xFF4C758F), QStringLiteral("内科学"), QStringLiteral("心衰"),
                                  {&vectors, nullptr}, std::nullopt, &host);
  page->setGeometry(host.rect());
  page->show();
  tool(page, QStringLiteral("删除列"));
  test::typeText(page->grid()->headerEditor(0), QStringLiteral("药物"));
  test::typeText(page->grid()->headerEditor(1), QStringLiteral("作用"));
  test::typeText(page->grid()->cellEditor(0, 0), QStringLiteral("地高辛"));
  test::typeText(page->grid()->cellEditor(0, 1), QStringLiteral("增强心肌收缩力"));
  test::typeText(page->grid()->cellEditor(1, 0), QStringLiteral("呋塞米"));
  test::typeText(page->grid()->cellEditor(1, 1), QStringLiteral("利尿"));
  tool(page, QStringLiteral("转对比闪卡"));
  EXPECT_TRUE(waitUntil([&] { return toastText(&host) == QStringLiteral("「转对比闪卡」暂未开放，敬请期待"); }));
  EXPECT_TRUE(previews.contexts.isEmpty());
}

TEST_F(TableEditorTest, InTheDarkThemeTextsStandOutAndTheGridHasNoBoxOfItsOwn) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    host.setDark(dark);
    TableInputPage* page = embed(QStringLiteral(
        R"({"columns":[{"title":"药物药物","field":"col_0"},{"title":"作用","field":"col_1"}],)"
        R"("rows":[{"col_0":{"value":"地高辛地高辛","color":null},"col_1":{"value":"利尿利尿利尿","color":"FFFFF59D"}}]})"));
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QImage shot = host.grab().toImage();
    auto inCell = [&](CellEdit* edit) {
      // The cell's position in the host is used directly as a pixel position in the picture, which
      // holds at a device pixel ratio of 1.
      return shot.copy(QRect(edit->mapTo(&host, QPoint(0, 0)), edit->size()));
    };
    const QColor text = kit::styleFor(page).colors.text;
    // A translucent text colour is blended with the background and does not appear as such in the
    // picture, so plain white or black is looked for instead, with a tolerance of 80.
    const QColor onText = text.alpha() == 255 ? text : QColor(dark ? Qt::white : Qt::black);
    for (CellEdit* edit : {page->grid()->headerEditor(0), page->grid()->cellEditor(0, 0)}) {
      const QImage cell = inCell(edit);
      EXPECT_GT(test::pixelsNear(cell, onText, 80), 20) << "the theme's text colour";
      if (dark) {
        // Some dark pixels are fine on a dark page; a cell filled with black would push the count
        // above half of its area.
        EXPECT_LT(test::pixelsNear(cell, Qt::black, 40), cell.width() * cell.height() / 2) << "no black box";
      }
    }
    // The fill stays light yellow in both themes, so the ink on it has to be dark even when the
    // theme's text is light.
    EXPECT_GT(test::pixelsNear(inCell(page->grid()->cellEditor(0, 1)), Qt::black, 80), 20)
        << "dark ink on a light yellow cell";
    EXPECT_GT(test::pixelsNear(page->saveButton()->grab().toImage(), richTextStyle(kit::styleFor(page)).green), 20)
        << "the save tick is green";
    // Beside the table and below it the viewport shows one and the same background.
    QWidget* viewport = page->grid()->viewport();
    const QPoint nearTable = viewport->mapTo(&host, QPoint(4, 4));
    const QPoint farAway = viewport->mapTo(&host, QPoint(viewport->width() - 4, viewport->height() - 4));
    EXPECT_EQ(shot.pixelColor(nearTable), shot.pixelColor(farAway));
    // The host serves both rounds, so this page has to go before the next one is laid in the same
    // place.
    delete page;
  }
}

TEST_F(TableEditorTest, TheGridZoomsBetweenATenthAndFiveTimes) {
  TableInputPage* page = embed();
  TableCellGrid* grid = page->grid();
  // Measures the widget around the editor, which is the cell as the grid lays it out.
  const int width = grid->cellEditor(0, 0)->parentWidget()->width();
  // A wheel notch is 120, so this is three notches of 10 % each: 1.1 × 1.1 × 1.1 = 1.331.
  QWheelEvent in(QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120 * 3), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid->viewport(), &in);
  EXPECT_NEAR(grid->scale(), 1.331, 0.001);
  EXPECT_NEAR(grid->cellEditor(0, 0)->parentWidget()->width(), width * 1.331, 1.5) << "cells grow with the zoom";
  // Values outside the range are clamped, not refused: 100 becomes 5.0 and 0 becomes 0.1, so the
  // cells cannot shrink to nothing.
  grid->setScale(100);
  EXPECT_DOUBLE_EQ(grid->scale(), 5.0);
  grid->setScale(0);
  EXPECT_DOUBLE_EQ(grid->scale(), 0.1);
}

// ---- Size picker ----

class GridPickerTest : public ::testing::Test {
 protected:
  Host host{false, QSize(800, 640)};
  TableGridPickerDialog* picker() { return test::topDialog<TableGridPickerDialog>(&host); }
  // Rows and columns count from 1, over 8 rows and 10 columns. Each highlighted square adds one,
  // so a block of 2 × 3 gives 6.
  static int highlighted(TableGridSquares* s) {
    int n = 0;
    for (int r = 1; r <= 8; ++r)
      for (int c = 1; c <= 10; ++c) n += s->isHighlighted(r, c);
    return n;
  }
  static void hover(TableGridSquares* s, int row, int column) {
    QTest::mouseMove(s, s->squareCentre(row, column));
    QApplication::processEvents();
  }
};

TEST_F(GridPickerTest, HoveringNamesTheBlockAndAClickPicksIt) {
  // The answer stays open while the picker is shown; the click on a square further down completes
  // it.
  Running<std::optional<TableGridResult>> answer(showTableGridPickerDialog(&host, [] {}));
  TableGridPickerDialog* d = picker();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), "插入表格");
  EXPECT_EQ(highlighted(d->squares()), 0);
  hover(d->squares(), 2, 3);
  EXPECT_EQ(d->title(), "2行 * 3列 表格");
  EXPECT_EQ(highlighted(d->squares()), 6);
  EXPECT_TRUE(d->squares()->isHighlighted(2, 3));
  // The highlight covers the block from the first square to the pointer, so row 3 lies outside a
  // block of two rows.
  EXPECT_FALSE(d->squares()->isHighlighted(3, 1));
  QTest::mouseClick(d->squares(), Qt::LeftButton, {}, d->squares()->squareCentre(2, 3));
  ASSERT_TRUE(answer.wait());
  // The last field is false for a size picked by hand; the AI path has its own result.
  EXPECT_EQ(answer.result(), (TableGridResult{2, 3, false}));
}

TEST_F(GridPickerTest, CustomSizesAndTheAiChip) {
  // A cancelled custom size leaves the picker open as it was; a confirmed one picks it.
  Running<std::optional<TableGridResult>> answer(showTableGridPickerDialog(&host, [] {}));
  TableGridPickerDialog* d = picker();
  ASSERT_NE(d, nullptr);
  hover(d->squares(), 2, 2);
  QTest::mouseClick(d->moreEntry(), Qt::LeftButton);
  TableSizeFields* fields = test::topDialog<TableSizeFields>(&host);
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(fields->rows()->text(), "4");
  EXPECT_EQ(fields->columns()->labelText(), "列数 (1-20)");
  // A QPointer turns null when the route is deleted, so the wait below sees the dialog really
  // gone, not just closing.
  QPointer<kit::GlassDialogRoute> custom = test::topRoute(&host);
  click(kit::test::action(custom, QStringLiteral("取消")));
  ASSERT_TRUE(waitUntil([&] { return custom.isNull(); }, 2000));
  // The same picker object is on top again and its answer is still pending, so cancelling the size
  // ended the inner dialog alone.
  ASSERT_EQ(picker(), d);
  EXPECT_FALSE(answer.done());
  // The pointer left the squares for the entry; the picker still follows it.
  EXPECT_EQ(d->title(), "插入表格");
  hover(d->squares(), 3, 4);
  EXPECT_EQ(d->title(), "3行 * 4列 表格");
  QTest::mouseClick(d->moreEntry(), Qt::LeftButton);
  fields = test::topDialog<TableSizeFields>(&host);
  ASSERT_NE(fields, nullptr);
  // Both numbers lie beyond the limits. They are cut to the largest table, 50 rows by 20 columns,
  // and the dialog still accepts them.
  fields->rows()->setText(QStringLiteral("80"));
  fields->columns()->setText(QStringLiteral("30"));
  click(kit::test::action(test::topRoute(&host), QStringLiteral("确定")));
  ASSERT_TRUE(answer.wait());
  EXPECT_EQ(answer.result(), (TableGridResult{50, 20, false}));
  EXPECT_TRUE(waitUntil([&] { return kit::GlassRoute::topRoute(&host) == nullptr; }, 2000)) << "both dialogs close";

  // The AI chip closes the picker, then starts the AI path.
  bool closingWhenCalled = false;
  int calls = 0;
  // Declared before the callback that captures it by reference, and filled in once the picker is
  // open. The callback runs on the click, so it sees the route by then.
  QPointer<kit::GlassDialogRoute> pickerRoute;
  Running<std::optional<TableGridResult>> ai(showTableGridPickerDialog(&host, [&] {
    ++calls;
    // Notes the state at the moment of the call, because after the answer the route would be
    // closing in either order.
    closingWhenCalled = pickerRoute && pickerRoute->isClosing();
  }));
  d = picker();
  ASSERT_NE(d, nullptr);
  pickerRoute = test::topRoute(&host);
  ASSERT_NE(pickerRoute, nullptr);
  QTest::mouseClick(d->aiChip(), Qt::LeftButton);
  ASSERT_TRUE(ai.wait());
  EXPECT_EQ(ai.result(), TableGridResult::ai());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(closingWhenCalled);

  // A tap outside answers nothing.
  Running<std::optional<TableGridResult>> outside(showTableGridPickerDialog(&host, [] {}));
  ASSERT_NE(picker(), nullptr);
  // A point near the corner of the route lies outside the dialog's card, so the click counts as a
  // tap beside it.
  QTest::mouseClick(test::topRoute(&host), Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_TRUE(outside.wait());
  EXPECT_EQ(outside.result(), std::nullopt);
}

}  // namespace
}  // namespace hz::richtext
