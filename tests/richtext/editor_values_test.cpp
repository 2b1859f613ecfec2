// The values behind the paragraph dialog, the table editor and the size picker.
#include "richtext/core/paragraph_settings.h"
#include "richtext/core/table_grid.h"
#include "richtext/core/table_input_model.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace hz::richtext {
namespace {

// ---- Paragraph settings ----

TEST(ParagraphStepper, RoundsHalvesAwayFromZeroOnTheExactValueAndStaysInBounds) {
  // A press adds or subtracts one step, rounds the sum to one decimal and clamps it to lower and
  // upper, which can themselves be reached. Stepping 2.95 up gives 3.05, which ends at 3; stepping
  // 1000 down by 20 gives 980, which ends at 800 after a single press.
  struct Case {
    double value, step, lower, upper;
    bool up;
    double next;
  };
  const Case cases[] = {
      {1.25, 0.1, 0.8, 3, true, 1.4},   // 1.35 is stored just above: 1.4
      {1.25, 0.1, 0.8, 3, false, 1.1},  // 1.15 is stored just below: 1.1
      {2.95, 0.1, 0.8, 3, true, 3.0},   // clamped
      {0.85, 0.1, 0.8, 3, false, 0.8},
      {260, 20, 120, 800, true, 280},
      {1000, 20, 120, 800, false, 800},  // a stored width outside the bounds comes back inside
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(stepperNext(c.value, c.step, c.lower, c.upper, c.up), c.next) << c.value << (c.up ? " +" : " -");
  }
  // 1.25 has an exact binary form, so it is a true tie and goes away from zero, here and with its
  // sign flipped below. 1.15 is stored slightly under the tie and therefore goes down.
  EXPECT_EQ(oneDecimal(1.25), "1.3");
  EXPECT_EQ(oneDecimal(1.15), "1.1");
  EXPECT_EQ(oneDecimal(9.96), "10.0");
  // A value that rounds to zero loses its minus sign, so no "-0.0" appears.
  EXPECT_EQ(oneDecimal(-0.04), "0.0");
  EXPECT_EQ(oneDecimal(-1.25), "-1.3");
  // The step decides the number format. A step of 0.1 shows one decimal, while a step of 20 shows
  // a whole number with the fraction cut off, so 299.9 reads 299 and not 300.
  EXPECT_EQ(stepperText(1.25, 0.1, QStringLiteral("倍")), "1.3 倍");
  EXPECT_EQ(stepperText(299.9, 20, QStringLiteral("px")), "299 px");
}

TEST(ParagraphFaces, ShowTheStoredValueInTheNearestWords) {
  EXPECT_EQ(lineHeightFace(1.0), "1.0 倍");
  // The second decimal is kept when the value has one, unlike in oneDecimal, which would turn 1.25
  // into 1.3. Whole values still show one decimal.
  EXPECT_EQ(lineHeightFace(1.25), "1.25 倍");
  EXPECT_EQ(lineHeightFace(2), "2.0 倍");
  // The number in brackets belongs to the preset, not to the stored value. These values move up to
  // the next preset instead of the closest one: 0.5 shows as 1.5 although 0 is nearer, and 1.6
  // shows as 3.0. Negative spacing shows as the standard 0.0.
  EXPECT_EQ(letterSpacingFace(-1), "标准 (0.0)");
  EXPECT_EQ(letterSpacingFace(0.5), "松散 (1.5)");
  EXPECT_EQ(letterSpacingFace(1.6), "特松 (3.0)");
  EXPECT_EQ(alignLabel("justify"), "两端对齐");
  // An alignment name that is not known gets the label for left.
  EXPECT_EQ(alignLabel("middle"), "左对齐");
  EXPECT_EQ(firstLineIndentFace(0), "无缩进");
  EXPECT_EQ(firstLineIndentFace(2), "首行缩进 (2 字符)");
  // The number of topics appears in the title only for the batch of three; a single topic gets the
  // plain title.
  EXPECT_EQ(paragraphDialogTitle(1), "段落排版");
  EXPECT_EQ(paragraphDialogTitle(3), "段落排版 (批量设置 3 个主题)");
}

TEST(ParagraphPreviewText, IndentsEveryLineThatIsNotIndentedYet) {
  const QString ideographic(QChar(0x3000));
  // The lines cover one case each: a leading space that trimming the whole text removes, an empty
  // line, a line that starts with an ideographic space, one with two plain spaces and one with a
  // single space.
  const QString text = QStringLiteral(" a\n\n") + ideographic + QStringLiteral("b\n  c\n d\n");
  // The empty line stays empty, and the lines starting with an ideographic space or two plain
  // spaces count as indented already. A single space does not count: " d" gets two ideographic
  // spaces in front and keeps its own. The final newline is trimmed away.
  EXPECT_EQ(paragraphPreviewText(text, 2),
            ideographic.repeated(2) + "a\n\n" + ideographic + "b\n  c\n" + ideographic.repeated(2) + " d");
  EXPECT_EQ(paragraphPreviewText(QStringLiteral(" x "), 0), "x");
  // Text that is blank after trimming is replaced by a sample paragraph, so the preview has
  // something to show.
  EXPECT_TRUE(paragraphPreviewText(QStringLiteral(" \n "), 0).startsWith(QStringLiteral("记忆力和注意力减退。")));
}

TEST(ParagraphValues, StartFromTheNodeAndAnswerAWidthOnlyWhenTicked) {
  // An untouched node supplies the defaults: left aligned, line height 1.25, no spacing, no indent
  // and no width.
  ParagraphDialogNode node;
  const ParagraphSettingsResult plain = ParagraphSettingsValues::fromNode(node).result();
  EXPECT_EQ(plain, (ParagraphSettingsResult{"left", 1.25, 0, 0, std::nullopt}));
  node.textAlign = "center";
  node.lineHeight = 1.5;
  node.letterSpacing = 0.5;
  node.firstLineIndent = 2;
  node.customWidth = 300;
  ParagraphSettingsValues values = ParagraphSettingsValues::fromNode(node);
  EXPECT_EQ(values.result(), (ParagraphSettingsResult{"center", 1.5, 0.5, 2, 300.0}));
  values.hasCustomWidth = false;
  // Changing the direction leaves the result equal to one built without it, so the only difference
  // from the result above is the missing width.
  values.textDirection = "rtl";
  EXPECT_EQ(values.result(), (ParagraphSettingsResult{"center", 1.5, 0.5, 2, std::nullopt}));
  EXPECT_DOUBLE_EQ(values.customWidth, 300) << "unticking keeps the width for the next tick";
}

// ---- Size picker ----

TEST(TableGridSize, CustomSizesAreWholeNumbersWithinTheirBounds) {
  struct Case {
    const char *rows, *columns;
    TableGridResult size;
  };
  // Numbers outside the bounds are clamped, to 1 at the low end and to 50 rows or 20 columns at
  // the high end. Text that is not a whole number falls back to 4, as "2.5" does, while spaces
  // around a number are ignored. The twenty-digit number does not fit in 64 bits, so it counts as
  // unreadable and gives 4, not the upper bound 50.
  const Case cases[] = {{"4", "4", {4, 4, false}},     {"0", "-3", {1, 1, false}},  {"80", "30", {50, 20, false}},
                        {"", "abc", {4, 4, false}},     {" 12 ", "2.5", {12, 4, false}},
                        {"99999999999999999999", "7", {4, 7, false}}};
  for (const Case& c : cases) EXPECT_EQ(customTableSize(c.rows, c.columns), c.size) << c.rows << " × " << c.columns;
  // A size with a zero side is no table yet, so the title names the action instead of a size.
  EXPECT_EQ(tableGridTitle(0, 3), "插入表格");
  EXPECT_EQ(tableGridTitle(2, 3), "2行 * 3列 表格");
}

// ---- Table editor ----

TEST(TableInputModel, TheDefaultTableSavesAsEmptyColumnsAndCells) {
  const TableInputModel m;
  const QString cell = QStringLiteral(R"({"value":"","color":null})");
  // A new model has three columns and two rows. The comparison is on the exact text, so key order
  // and the absence of spaces matter too. A single arg() call fills all six cells, because it
  // replaces every occurrence of %1.
  EXPECT_EQ(m.toJson(),
            QStringLiteral(R"({"columns":[{"title":"","field":"col_0"},{"title":"","field":"col_1"},)"
                           R"({"title":"","field":"col_2"}],"rows":[{"col_0":%1,"col_1":%1,"col_2":%1},)"
                           R"({"col_0":%1,"col_1":%1,"col_2":%1}]})")
                .arg(cell));
}

TEST(TableInputModel, RemovalsNeverLeaveTheSelectionOutsideTheTable) {
  TableInputModel m;
  // The selection is given as row, then column. (1, 2) is the last cell of the default table of
  // two rows and three columns, so removing column 2 takes the selected cell away.
  m.select({1, 2});
  m.removeLastColumn();
  EXPECT_EQ(m.selection(), std::nullopt);
  m.select({1, 1});
  m.removeLastColumn();  // column 1 is now the last but one was removed: (1, 1) is gone
  EXPECT_EQ(m.columnCount(), 1);
  EXPECT_EQ(m.selection(), std::nullopt);
  // One column is left and there are still two rows, so this is the last cell again, this time
  // lost through its row.
  m.select({1, 0});
  m.removeLastRow();
  EXPECT_EQ(m.selection(), std::nullopt);
  m.select({0, 0});
  m.addRow();
  m.removeLastRow();
  EXPECT_EQ(m.selection(), (TableCellPosition{0, 0})) << "a cell that still exists stays selected";
  // A position outside the table is ignored and does not clear the selection, so (0, 0) from
  // before stays.
  m.select({5, 0});
  EXPECT_EQ(m.selection(), (TableCellPosition{0, 0})) << "a cell outside the table is never selected";
  // Writes outside the table are ignored in the same way; the steps below go on with the table
  // unchanged.
  m.setCellColor({9, 9}, QStringLiteral("FFFFFFFF"));
  m.updateCell(9, 9, QStringLiteral("x"));

  // With every column gone, rows have no cells; a new column gives each one again.
  m.removeLastColumn();
  // The table had one column before the previous call, so this one meets a table without columns
  // and has to leave it as it is.
  m.removeLastColumn();
  m.addRow();
  EXPECT_EQ(m.rows().size(), 2);
  EXPECT_TRUE(m.rows()[1].isEmpty());
  m.addColumn();
  for (const auto& row : m.rows()) EXPECT_EQ(row.size(), 1);
  // The selected cell went with its column. A new column at the same place does not bring the
  // selection back.
  EXPECT_EQ(m.selection(), std::nullopt);
}

TEST(TableInputModel, SavedTablesOpenAgainWhateverTheirFieldNames) {
  TableInputModel m;
  m.setHeader(0, QStringLiteral(" 药物 "));
  m.updateCell(1, 2, QStringLiteral("利尿"));
  m.setCellColor({0, 1}, QStringLiteral("80FF0000"));
  const QString saved = m.toJson();
  const auto again = TableInputModel::fromJson(saved);
  ASSERT_TRUE(again);
  // Comparing the saved texts covers headers, values, colours and field names at once, so anything
  // dropped on loading shows up here.
  EXPECT_EQ(again->toJson(), saved);
  EXPECT_EQ(again->headers()[0], " 药物 ") << "texts are kept as typed";

  // The Markdown converter's naming, plain values, missing cells and non-object rows.
  const auto converted = TableInputModel::fromJson(QStringLiteral(
      R"({"columns":[{"title":"A","field":"field_0"},{"title":"B","field":"field_1"}],)"
      R"("rows":[{"field_0":{"value":1,"color":"FF00FF00"},"field_1":"x"},{"field_1":null},7]})"));
  // Cells are found through each column's field name, so names other than col_N must work. A
  // number becomes its text, and a plain value becomes a cell without a colour.
  ASSERT_TRUE(converted);
  ASSERT_EQ(converted->rowCount(), 3);
  EXPECT_EQ(converted->rows()[0][0], (TableInputCell{"1", QStringLiteral("FF00FF00")}));
  EXPECT_EQ(converted->rows()[0][1], (TableInputCell{"x", std::nullopt}));
  // The second row has no field_0, which gives an empty cell.
  EXPECT_EQ(converted->rows()[1][0], TableInputCell{});
  // The row given as 7 is kept as a row of empty cells, one per column, so the rows after such an
  // entry would keep their index.
  EXPECT_EQ(converted->rows()[2], (QList<TableInputCell>{{}, {}}));
  // Loading gives no model for text that is not JSON, nor for an object without columns.
  EXPECT_FALSE(TableInputModel::fromJson(QStringLiteral("| a |")));
  EXPECT_FALSE(TableInputModel::fromJson(QStringLiteral(R"({"rows":[]})")));
}

TEST(TableInputModel, IndexRowsListCellsInColumnOrder) {
  TableInputModel m;
  m.removeLastRow();
  m.updateCell(0, 1, QStringLiteral("b"));
  m.setCellColor({0, 2}, QStringLiteral("FF112233"));
  // Here a cell's column is told by its place in the row alone, without field names, so cells that
  // were never filled must be written out too.
  EXPECT_EQ(base::dumpJsonText(m.cellRows()),
            QStringLiteral(R"([[{"value":"","color":null},{"value":"b","color":null},{"value":"","color":"FF112233"}]])"));
}

// Builds a table from texts. A new model already has rows and columns, so it is emptied first.
// Columns and rows are added before their cells are written, because updateCell ignores positions
// that do not exist. Cells left out of a short row stay empty.
TableInputModel table(const QStringList& headers, const QList<QStringList>& rows) {
  TableInputModel m;
  while (m.columnCount() > 0) m.removeLastColumn();
  while (m.rowCount() > 0) m.removeLastRow();
  for (int c = 0; c < headers.size(); ++c) {
    m.addColumn();
    m.setHeader(c, headers[c]);
  }
  for (int r = 0; r < rows.size(); ++r) {
    m.addRow();
    for (int c = 0; c < rows[r].size(); ++c) m.updateCell(r, c, rows[r][c]);
  }
  return m;
}

// Collects one text field from the cards in their order, so that a whole column of answers can be
// compared at once.
QStringList field(const base::Json& cards, const char* key) {
  QStringList out;
  for (const auto& c : cards) out << base::jsonString(c, key);
  return out;
}

TEST(TableFlashcards, RowCardsThenComparisonCardsAsNewReviewItems) {
  const TableInputModel m = table({QStringLiteral(" 药物"), QStringLiteral("作用 ")},
                                  {{QStringLiteral("地高辛"), QStringLiteral(" 增强心肌收缩力")},
                                   {QStringLiteral("呋塞米"), QStringLiteral("利尿")}});
  const auto now = base::Timestamp::fromLocal(2025, 3, 1, 9, 15);
  // The first column names the row and the others are its attributes. Two rows with one attribute
  // give two row cards, and one comparison card follows them. Spaces around headers and cells are
  // trimmed here, although the model itself keeps them.
  const auto made = m.flashcards(QStringLiteral("内科学"), QStringLiteral("心衰"), now);
  EXPECT_TRUE(made.warning.isEmpty());
  EXPECT_EQ(field(made.cards, "question"),
            (QStringList{"【心衰 › 表格归纳 › 地高辛】「作用」是什么？", "【心衰 › 表格归纳 › 呋塞米】「作用」是什么？",
                         "【心衰 › 对比记忆】请对比「地高辛」与「呋塞米」在「作用」上的区别与异同："}));
  EXPECT_EQ(field(made.cards, "answer"),
            (QStringList{"增强心肌收缩力", "利尿", "• **地高辛**：增强心肌收缩力\n• **呋塞米**：利尿"}));
  EXPECT_EQ(field(made.cards, "path_context"),
            (QStringList{"心衰 › 表格归纳 › 地高辛", "心衰 › 表格归纳 › 呋塞米", "心衰 › 表格归纳 › 交叉对比"}));
  const base::Json& card = made.cards[0];
  std::vector<std::string> keys;
  for (auto it = card.begin(); it != card.end(); ++it) keys.push_back(it.key());
  // The order of the keys is checked as well as their names, so a field that is added or moved in
  // the cards has to be changed here too.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "source_chunk_id", "question", "answer", "bookTitle", "nodeTitle",
                                            "path_context", "card_type", "doc_id", "doc_title", "in_review",
                                            "repetitions", "interval", "easiness_factor", "next_review"}));
  EXPECT_EQ(base::jsonString(card, "bookTitle"), "内科学");
  EXPECT_EQ(base::jsonString(card, "card_type"), "basic");
  EXPECT_FALSE(base::jsonBool(card, "in_review", true));
  EXPECT_DOUBLE_EQ(base::jsonDouble(card, "easiness_factor"), 2.5);
  // The next review is the moment passed in as now, written as local time with milliseconds and no
  // zone.
  EXPECT_EQ(base::jsonString(card, "next_review"), "2025-03-01T09:15:00.000");
  EXPECT_EQ(QUuid(base::jsonString(card, "id")).version(), QUuid::Random);
  EXPECT_NE(base::jsonString(made.cards[0], "id"), base::jsonString(made.cards[1], "id"));
}

TEST(TableFlashcards, LabelsAndSkippedCellsAndTheTwoWarnings) {
  // Unnamed rows are numbered among all rows; a column filled in one row only makes no
  // comparison; an untitled column makes no cards; without a node title there is no prefix.
  const TableInputModel m =
      table({"名称", "", "特点", "机制"},
            {{"", "忽略", "甲", "x"}, {"乙药", "忽略", "", ""}, {"  ", "", "丙", ""}});
  const auto made = m.flashcards({}, {}, base::Timestamp::now());
  // The second row has text only under the untitled column, so it makes no card but still counts,
  // and the next unnamed row is number 3. Only the column 特点 is filled in two rows, which gives
  // the one comparison.
  EXPECT_EQ(field(made.cards, "question"),
            (QStringList{"【表格归纳 › 第 1 项】「特点」是什么？", "【表格归纳 › 第 1 项】「机制」是什么？",
                         "【表格归纳 › 第 3 项】「特点」是什么？",
                         "【对比记忆】请对比「第 1 项」与「第 3 项」在「特点」上的区别与异同："}));

  const TableInputModel oneRow = table({"药物", "作用"}, {{"地高辛", "强心"}});
  EXPECT_EQ(oneRow.flashcards({}, {}, base::Timestamp::now()).cards.size(), 1u) << "one row: row cards only";

  struct Case {
    TableInputModel table;
    QString warning;
  };
  const QString empty = QStringLiteral("表格中暂无可提炼的内容，请先输入表头与数据");
  const QString none = QStringLiteral("未能提炼出有效闪卡，请检查表格是否包含实体与属性内容");
  // A table without rows or without columns gets the first warning. The second is for tables that
  // have both but no filled attribute cell: one has only the naming column, the other only blank
  // cells beside the names.
  const Case cases[] = {{table({"a"}, {}), empty},
                        {table({}, {{}}), empty},
                        {table({"药物"}, {{"地高辛"}, {"呋塞米"}}), none},
                        {table({"药物", "作用"}, {{"地高辛", " "}, {"呋塞米", ""}}), none}};
  for (const Case& c : cases) {
    const auto made = c.table.flashcards({}, {}, base::Timestamp::now());
    EXPECT_TRUE(made.cards.empty());
    EXPECT_EQ(made.warning, c.warning);
  }
}

}  // namespace
}  // namespace hz::richtext
