/*
 * Runs the commands of TableEditState on small tables and compares the JSON text it gives
 * afterwards with an expected one. Each parameterised case takes the same path: the stored text is
 * read and loaded, an optional setup places focus or selection, one command runs, and its save
 * flag, toast and the resulting document are checked. Inputs and expected documents come from one
 * builder, so both have the same written form. The tests after them check what that JSON does not
 * show: focus, selection, cell formats and the Markdown copy.
 */
#include "mindmap/tables/table_edit_state.h"
#include "richtext/core/markdown_color_builder.h"
#include "richtext/core/markdown_table.h"

#include <gtest/gtest.h>

#include <functional>

namespace hz::mindmap {
namespace {

// A table document with widths 120 and heights 36 unless given.
QString doc(QStringList header, std::vector<QStringList> rows, std::vector<TableCellMerge> merges = {},
            std::vector<double> widths = {}, std::vector<std::pair<QString, QString>> align = {}) {
  AnnotationTable t;
  t.columns = std::move(header);
  t.rows = std::move(rows);
  t.merges = std::move(merges);
  // With no widths given, every column gets 120, so an expected document with another number of
  // columns still has one width each. Where a case gives widths, an inserted column must show up
  // as 120: {100, 110, 90} becomes {100, 120, 110, 120, 90}.
  t.colWidths = widths.empty() ? std::vector<double>(static_cast<size_t>(t.columnCount()), 120.0) : std::move(widths);
  // Heights cannot be chosen, so each expected document also demands one height of 36 per body
  // row: a row inserted into three must leave four of them.
  t.rowHeights.assign(static_cast<size_t>(t.rowCount()), 36.0);
  for (const auto& [k, v] : align) t.cellAlignments.set(k, v);
  return t.toJsonText();
}

TableEditState loaded(const QString& json) {
  TableEditState s;
  // Only the table is taken from the result; a wrong type in the text would not be reported here,
  // so the documents must be well formed.
  s.load(readAnnotationTable(json).table, TableFont{});
  return s;
}

using Setup = std::function<void(TableEditState&)>;
using Command = std::function<TableCommandResult(TableEditState&)>;

// An empty row puts the focus in the header row. The drag anchor writes that same row as -1
// instead.
void focus(TableEditState& s, std::optional<int> row, int col) {
  s.focusedRow = row;
  s.focusedCol = col;
}

// A case that leaves out the last two fields expects a save and no toast, so a refused command has
// to state false, and its message if it has one.
struct CommandCase {
  const char* name;
  QString before;
  Setup setup;
  Command command;
  QString after;  // equal to before when nothing may change
  bool saves = true;
  QString toast;
};

class TableCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(TableCommands, ChangeTheDocument) {
  const CommandCase& c = GetParam();
  TableEditState s = loaded(c.before);
  // Cases without a setup pass nullptr, which makes an empty std::function; calling that would
  // throw.
  if (c.setup) c.setup(s);
  const TableCommandResult result = c.command(s);
  EXPECT_EQ(result.save, c.saves) << c.name;
  EXPECT_EQ(result.toast, c.toast) << c.name;
  // Compared for refused commands too, so one that reports no save but has already changed the
  // table fails here.
  EXPECT_EQ(s.toJsonText(), c.after) << c.name;
}

const QStringList kAB = {"A", "B"};
const QStringList kABC = {"A", "B", "C"};

// Merges are {startRow, startCol, endRow, endCol}, zero-based over body rows, both ends included.
// A row inserted at 1 lies inside {0, 0, 2, 0} and gives {0, 0, 3, 0}; one inserted at 0 comes
// before {0, 0, 1, 0} and moves it to {1, 0, 2, 0}. Merging looks through the list once: cells 0,0
// and 1,1 span rows 0 to 1, {1, 1, 2, 1} extends that to row 2, and {2, 0, 2, 0}, already passed
// over, stays. Tests are named by index because the case names hold spaces, which gtest does not
// accept.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableCommands,
    ::testing::Values(
        CommandCase{"insert a row inside a merge grows it",
                    doc(kAB, {{"1", ""}, {"", ""}, {"3", ""}}, {{0, 0, 2, 0}}), nullptr,
                    [](auto& s) { return s.insertRow(1); },
                    doc(kAB, {{"1", ""}, {"", ""}, {"", ""}, {"3", ""}}, {{0, 0, 3, 0}})},
        CommandCase{"header focused: insert above puts the row first and moves merges down",
                    doc(kAB, {{"x", "y"}, {"z", ""}}, {{0, 0, 1, 0}}), [](auto& s) { focus(s, std::nullopt, 1); },
                    [](auto& s) { return s.insertRowAbove(); },
                    doc(kAB, {{"", ""}, {"x", "y"}, {"z", ""}}, {{1, 0, 2, 0}})},
        CommandCase{"header focused: insert below appends", doc(kAB, {{"x", "y"}}),
                    [](auto& s) { focus(s, std::nullopt, 0); }, [](auto& s) { return s.insertRowBelow(); },
                    doc(kAB, {{"x", "y"}, {"", ""}})},
        CommandCase{"header focused: remove takes the last body row", doc(kAB, {{"x", "y"}, {"z", "w"}}),
                    [](auto& s) { focus(s, std::nullopt, 0); }, [](auto& s) { return s.removeFocusedRow(); },
                    doc(kAB, {{"x", "y"}})},
        CommandCase{"the only body row stays", doc(kAB, {{"x", "y"}}), nullptr,
                    [](auto& s) { return s.removeRow(0); }, doc(kAB, {{"x", "y"}}), false},
        CommandCase{"the only column stays", doc({"A"}, {{"x"}}), nullptr, [](auto& s) { return s.removeCol(0); },
                    doc({"A"}, {{"x"}}), false},
        CommandCase{"removing a row drops its one-row merge and shrinks a three-row merge",
                    doc(kAB, {{"a", "b"}, {"c", "d"}, {"e", ""}}, {{1, 0, 1, 1}, {0, 1, 2, 1}}), nullptr,
                    [](auto& s) { return s.removeRow(1); }, doc(kAB, {{"a", "b"}, {"e", ""}}, {{0, 1, 1, 1}})},
        CommandCase{"a column inside a merge widens it, at its left edge moves it; alignments move with cells",
                    doc(kABC, {{"a", "", "c"}}, {{0, 0, 0, 1}, {0, 2, 0, 2}}, {100, 110, 90}, {{"cell_0_2", "right"}}),
                    nullptr,
                    [](auto& s) {
                      // The right-hand insertion goes first, so that index 1 still means the place
                      // between A and B. Column 2 lies after the merge over 0 to 1, which keeps
                      // its size, while the merge at 2 moves to 3. The second insertion at 1 falls
                      // inside the first merge, widening it to 0 to 2, and pushes the other on to
                      // 4, together with its alignment key.
                      s.insertCol(2);
                      return s.insertCol(1);
                    },
                    doc({"A", "", "B", "", "C"}, {{"a", "", "", "", "c"}}, {{0, 0, 0, 2}, {0, 4, 0, 4}},
                        {100, 120, 110, 120, 90}, {{"cell_0_4", "right"}})},
        CommandCase{"removing a column shrinks the merge across it and moves the later ones",
                    doc(kABC, {{"a", "", "c"}}, {{0, 0, 0, 1}, {0, 2, 0, 2}}), nullptr,
                    [](auto& s) { return s.removeCol(1); }, doc({"A", "C"}, {{"a", "c"}}, {{0, 0, 0, 0}, {0, 1, 0, 1}})},
        CommandCase{"merge joins the trimmed texts in reading order and empties the others",
                    doc(kABC, {{" A ", "", "B"}}), [](auto& s) { s.selectedCells = {"cell_0_2", "cell_0_0", "cell_0_1"}; },
                    [](auto& s) { return s.mergeSelected(); }, doc(kABC, {{"A B", "", ""}}, {{0, 0, 0, 2}}), true,
                    "单元格合并成功"},
        CommandCase{"merge absorbs an overlapping range; one that overlaps only afterwards stays",
                    doc(kABC, {{"", "", ""}, {"", "", ""}, {"", "", ""}}, {{2, 0, 2, 0}, {1, 1, 2, 1}}),
                    [](auto& s) { s.selectedCells = {"cell_0_0", "cell_1_1"}; }, [](auto& s) { return s.mergeSelected(); },
                    doc(kABC, {{"", "", ""}, {"", "", ""}, {"", "", ""}}, {{2, 0, 2, 0}, {0, 0, 2, 1}}), true,
                    "单元格合并成功"},
        CommandCase{"merge across header and body is refused", doc(kAB, {{"a", "b"}}),
                    [](auto& s) { s.selectedCells = {"header_0", "cell_0_0"}; }, [](auto& s) { return s.mergeSelected(); },
                    doc(kAB, {{"a", "b"}}), false, "暂不支持跨表头与数据行合并"},
        CommandCase{"merge of header cells only is refused", doc(kAB, {{"a", "b"}}),
                    [](auto& s) { s.selectedCells = {"header_0", "header_1"}; }, [](auto& s) { return s.mergeSelected(); },
                    doc(kAB, {{"a", "b"}}), false, "表头行用于定义列标题，请合并数据单元格"},
        CommandCase{"merge needs two selected cells", doc(kAB, {{"a", "b"}}),
                    [](auto& s) { s.selectedCells = {"cell_0_0"}; }, [](auto& s) { return s.mergeSelected(); },
                    doc(kAB, {{"a", "b"}}), false, "请长按框选至少两个单元格后再合并"},
        CommandCase{"split keeps the joined text in the top-left cell", doc(kAB, {{"A B", ""}}, {{0, 0, 0, 1}}),
                    [](auto& s) { focus(s, 0, 1); }, [](auto& s) { return s.splitSelected(); }, doc(kAB, {{"A B", ""}}),
                    true, "单元格拆分成功"},
        CommandCase{"split of a plain cell says so", doc(kAB, {{"a", "b"}}), [](auto& s) { focus(s, 0, 1); },
                    [](auto& s) { return s.splitSelected(); }, doc(kAB, {{"a", "b"}}), false, "当前选中的单元格未合并"},
        CommandCase{"equal widths are the clamped mean (400 → 300)", doc(kAB, {{"", ""}}, {}, {100, 700}), nullptr,
                    [](auto& s) { return s.distributeColsEqually(); }, doc(kAB, {{"", ""}}, {}, {300, 300})},
        CommandCase{"equal widths never below 60", doc(kAB, {{"", ""}}, {}, {50, 50}), nullptr,
                    [](auto& s) { return s.distributeColsEqually(); }, doc(kAB, {{"", ""}}, {}, {60, 60})},
        CommandCase{"alignment goes to every selected cell", doc(kAB, {{"a", "b"}}),
                    [](auto& s) { s.selectedCells = {"cell_0_1", "header_0"}; },
                    [](auto& s) { return s.setTextAlign("centre-ish"); },
                    doc(kAB, {{"a", "b"}}, {}, {}, {{"cell_0_1", "left"}, {"header_0", "left"}})},
        CommandCase{"alignment without a selection goes to the focused header cell", doc(kAB, {{"a", "b"}}),
                    [](auto& s) { focus(s, std::nullopt, 1); }, [](auto& s) { return s.setTextAlign("justify"); },
                    doc(kAB, {{"a", "b"}}, {}, {}, {{"header_1", "justify"}})}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(TableCommandsState, StructuralCommandsClearTheSelectionAndMoveTheFocus) {
  TableEditState s = loaded(doc(kABC, {{"a", "b", "c"}, {"d", "e", "f"}}));
  s.selectedCells = {"cell_1_1", "cell_1_2"};
  focus(s, 1, 2);
  s.removeRow(1);
  EXPECT_TRUE(s.selectedCells.isEmpty());
  EXPECT_EQ(s.focusedRow, std::nullopt);  // the focus falls to the header row
  focus(s, 0, 2);
  s.selectedCells = {"cell_0_0"};
  s.removeCol(0);
  EXPECT_TRUE(s.selectedCells.isEmpty());
  EXPECT_EQ(s.focusedCol, 2);  // a later column keeps its number
  s.selectedCells = {"cell_0_0", "cell_0_1"};
  // The focused column was 2 just before, so the 0 below shows that merging takes the focus to the
  // top-left cell of the merged range.
  s.mergeSelected();
  EXPECT_EQ(s.focusedRow, 0);
  EXPECT_EQ(s.focusedCol, 0);
  EXPECT_TRUE(s.selectedCells.isEmpty());
}

// The drag from 0,0 to 2,1 covers six cells, listed column by column. The merge {1, 1, 3, 1}
// touches them and adds its remaining cell, cell_3_1. Only that cell would touch {3, 0, 3, 1},
// which has had its turn by then, so cell_3_0 stays out and the selection is no full rectangle.
TEST(TableCommandsState, DragSelectionWidensByMergesInOnePass) {
  TableEditState s = loaded(doc(kABC, {{"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}},
                                {{3, 0, 3, 1}, {1, 1, 3, 1}}));
  s.anchorRow = 0;
  s.anchorCol = 0;
  ASSERT_TRUE(s.selectTo(2, 1));
  EXPECT_EQ(s.selectedCells, QStringList({"cell_0_0", "cell_1_0", "cell_2_0", "cell_0_1", "cell_1_1", "cell_2_1",
                                          "cell_3_1"}));  // the earlier merge is not looked at again
  // The result tells whether the selection changed, and the same target again changes nothing.
  EXPECT_FALSE(s.selectTo(2, 1));
  // Row -1 is the header row, so a drag from there to body row 0 selects cells of both kinds.
  s.anchorRow = -1;
  ASSERT_TRUE(s.selectTo(0, 0));
  EXPECT_EQ(s.selectedCells, QStringList({"header_0", "cell_0_0"}));
  // Without an anchor there is no drag to extend, even if a column is still set.
  s.anchorRow.reset();
  EXPECT_FALSE(s.selectTo(1, 1));
}

TEST(TableCommandsState, FormatsOnSelectedCellsAndTheFocusedCell) {
  TableEditState s = loaded(doc(kABC, {{"**a**", "b", ""}}));
  s.selectedCells = {"cell_0_0", "cell_0_1"};
  // Bold is switched for each cell by its own state, not made alike across the selection: the bold
  // a becomes plain while the plain b becomes bold.
  ASSERT_TRUE(s.applyBold().save);
  EXPECT_EQ(s.controller("cell_0_0")->markdownText(), "a");
  EXPECT_EQ(s.controller("cell_0_1")->markdownText(), "**b**");

  // A highlight gives an empty cell one space to sit on; removing one never adds text.
  s.selectedCells = {"cell_0_2"};
  s.applyBgColor(std::nullopt);
  EXPECT_EQ(s.plainText("cell_0_2"), "");
  s.applyBgColor(0xFFFEF08Au);
  const richtext::StyledText spaced = richtext::parseMarkup(s.controller("cell_0_2")->markdownText());
  EXPECT_EQ(spaced.text, " ");
  ASSERT_EQ(spaced.styles.size(), 1);
  EXPECT_EQ(spaced.styles[0].bgColor, 0xFFFEF08Au);

  // Without a selection: the focused cell's own selection, or all of it when collapsed.
  s.selectedCells.clear();
  focus(s, 0, 1);
  // The selection covers only the x, so the italic style must appear on the second character and
  // leave the first as it was.
  s.controller("cell_0_1")->setValue({"bx", richtext::TextSelection{1, 2}});
  s.applyItalic();
  EXPECT_EQ(richtext::parseMarkup(s.controller("cell_0_1")->markdownText()).styles[1].isItalic, true);
  EXPECT_EQ(richtext::parseMarkup(s.controller("cell_0_1")->markdownText()).styles[0].isItalic, false);
  // A focused row alone names no cell, and with nothing selected either, the command has no target
  // and asks for no save.
  s.focusedCol.reset();
  EXPECT_FALSE(s.applyUnderline().save);
}

TEST(TableMarkdown, CopiesPlainTextsAndRoundTripsThroughTheReader) {
  // Empty headings are written as 列 with the column number counted from 1, while empty body cells
  // stay empty.
  TableEditState plain = loaded(doc({"", ""}, {{"a", "b"}}));
  EXPECT_EQ(plain.toMarkdown(), "| 列1 | 列2 |\n| --- | --- |\n| a | b |\n");

  // Covers what Markdown needs changed: a pipe is escaped, a line break becomes <br>, bold marks
  // are dropped and outer spaces trimmed. The merge has no counterpart in the output; its covered
  // cell is written as an empty one.
  TableEditState s = loaded(doc({"药|物", "**作用**"}, {{"a|b", "line 1\nline 2"}, {"", " x "}}, {{0, 0, 1, 0}}));
  const QString md = s.toMarkdown();
  EXPECT_EQ(md, "| 药\\|物 | 作用 |\n| --- | --- |\n| a\\|b | line 1<br>line 2 |\n|  | x |\n");
  // The way back goes through JSON, as for a stored table. Pipes and line breaks return as they
  // were, but bold and the spaces around x do not, hence the plain expected texts.
  const AnnotationTable back = readAnnotationTable(richtext::qeltMdTableToJson(md).value_or(QString())).table;
  EXPECT_EQ(back.columns, QStringList({"药|物", "作用"}));
  ASSERT_EQ(back.rowCount(), 2);
  EXPECT_EQ(back.rows[0], QStringList({"a|b", "line 1\nline 2"}));
  EXPECT_EQ(back.rows[1], QStringList({"", "x"}));
}

}  // namespace
}  // namespace hz::mindmap
