/*
 * Pins down how annotation tables are read from stored JSON text and written back. Each
 * parameterised case reads a text, checks the key at which reading stopped and the text written
 * from the result, then reads that text again to show that nothing more changes. The other tests
 * cover which annotations hold a table and which of their texts is read, the documents made for
 * new tables, the keys of cells, and the font taken from annotation and node.
 */
#include "mindmap/tables/annotation_table.h"

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

// An empty stoppedAt does not prove that the stored text was a table: a text that is no JSON
// object also leaves it empty and gives the fallback table.
struct RoundTripCase {
  const char* name;
  QString stored;
  QString written;      // the table written back after reading
  QString stoppedAt;    // where a wrong type ended the reading
};

class TableDocumentRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(TableDocumentRoundTrip, ReadsAndWritesInTheFixedOrder) {
  const TableReadResult read = readAnnotationTable(GetParam().stored);
  EXPECT_EQ(read.stoppedAt, GetParam().stoppedAt) << GetParam().name;
  EXPECT_EQ(read.table.toJsonText(), GetParam().written) << GetParam().name;
  // What the writer wrote reads back to the same table and the same text.
  const TableReadResult again = readAnnotationTable(read.table.toJsonText());
  // Holds for the cases that stopped as well, because what was written is a complete table, with
  // the fallback's columns and rows where the stored ones were not reached.
  EXPECT_TRUE(again.stoppedAt.isEmpty());
  EXPECT_TRUE(again.table.sameContent(read.table)) << GetParam().name;
}

// The tail of the written text whenever the columns were not read. It begins at the columns key
// and closes the object, so a case can put the settings that were read before the stop in front of
// it.
const QString kFallbackBody = QStringLiteral(
    R"("columns":[{"title":"项目"},{"title":"特征"}],"rows":[{"field_0":{"value":"要点 1"},"field_1":{"value":"要点对比项 A"}},{"field_0":{"value":"要点 2"},"field_1":{"value":"要点对比项 B"}}]})");

// A wrong type ends the reading at its key, and what was read earlier stays. With widths
// [100,"wide"] the valid 100 is lost too, the alignments remain, and the columns are not reached,
// so the fallback appears. Rows come after the columns, so bad rows leave the real columns and an
// empty list. Lesser oddities do not stop it: title 1 becomes "1", a null value becomes empty,
// startRow 1.9 becomes 1, and a row or merge that is no object is skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableDocumentRoundTrip,
    ::testing::Values(
        RoundTripCase{"keys come out in their fixed order whatever the stored order",
                      R"({"rows":[{"field_0":{"value":"**x**","color":null}}],"columns":[{"title":"A","field":"field_0"}],"merges":[{"endCol":0,"endRow":0,"startCol":0,"startRow":0}],"cellAlignments":{"cell_0_0":"center","header_0":"right"},"rowHeights":[40],"colWidths":[100.5],"customColor":4281558681})",
                      R"({"customColor":4281558681,"colWidths":[100.5],"rowHeights":[40.0],"cellAlignments":{"cell_0_0":"center","header_0":"right"},"merges":[{"startRow":0,"startCol":0,"endRow":0,"endCol":0}],"columns":[{"title":"A"}],"rows":[{"field_0":{"value":"**x**"}}]})",
                      ""},
        RoundTripCase{"a created table: widths and the rest default to empty",
                      R"({"columns":[{"title":"列1","field":"field_0"}],"rows":[{"field_0":{"value":"","color":null}}]})",
                      R"({"colWidths":[],"rowHeights":[],"cellAlignments":{},"merges":[],"columns":[{"title":"列1"}],"rows":[{"field_0":{"value":""}}]})",
                      ""},
        RoundTripCase{"cells: missing key, null value, bare values and non-object rows",
                      R"({"columns":[{"title":1},{},{"title":"C"}],"rows":[{"field_0":{"value":null},"field_2":7},"x",{"field_1":true}]})",
                      R"({"colWidths":[],"rowHeights":[],"cellAlignments":{},"merges":[],"columns":[{"title":"1"},{"title":""},{"title":"C"}],"rows":[{"field_0":{"value":""},"field_1":{"value":""},"field_2":{"value":"7"}},{"field_0":{"value":""},"field_1":{"value":"true"},"field_2":{"value":""}}]})",
                      ""},
        RoundTripCase{"merge keys truncated, missing ones 0, non-objects skipped",
                      R"({"merges":[{"startRow":1.9,"endCol":2},3],"columns":[{"title":"A"}]})",
                      R"({"colWidths":[],"rowHeights":[],"cellAlignments":{},"merges":[{"startRow":1,"startCol":0,"endRow":0,"endCol":2}],"columns":[{"title":"A"}],"rows":[]})",
                      ""},
        RoundTripCase{"a text width ends the reading: columns never read, fallback shown",
                      R"({"cellAlignments":{"header_0":"center"},"colWidths":[100,"wide"],"columns":[{"title":"A"}]})",
                      QStringLiteral(R"({"colWidths":[],"rowHeights":[],"cellAlignments":{"header_0":"center"},"merges":[],)") + kFallbackBody,
                      "colWidths"},
        RoundTripCase{"a merge field of another type ends the reading after the widths",
                      R"({"colWidths":[80],"merges":[{"startRow":"0"}],"columns":[{"title":"A"}]})",
                      QStringLiteral(R"({"colWidths":[80.0],"rowHeights":[],"cellAlignments":{},"merges":[],)") + kFallbackBody,
                      "merges"},
        RoundTripCase{"a non-integer colour is refused", R"({"customColor":"red","columns":[{"title":"A"}]})",
                      QStringLiteral(R"({"colWidths":[],"rowHeights":[],"cellAlignments":{},"merges":[],)") + kFallbackBody,
                      "customColor"},
        RoundTripCase{"rows that are not a list are refused; the columns stay",
                      R"({"columns":[{"title":"A"}],"rows":{"field_0":"x"}})",
                      R"({"colWidths":[],"rowHeights":[],"cellAlignments":{},"merges":[],"columns":[{"title":"A"}],"rows":[]})",
                      "rows"},
        RoundTripCase{"not an object: the fallback table", "[1,2]",
                      QStringLiteral(R"({"colWidths":[],"rowHeights":[],"cellAlignments":{},"merges":[],)") + kFallbackBody, ""}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(TableDocument, WhatCountsAsATableAndWhereItIsRead) {
  QeltAnnotation md(QStringLiteral("a"), QeltType::vok, QStringLiteral("| A | B |\n|---|---|\n| 1 | 2 |"));
  ASSERT_TRUE(isTableAnnotation(md));  // the kind does not matter
  const auto fromContent = AnnotationTable::parse(md);
  ASSERT_TRUE(fromContent);
  EXPECT_EQ(fromContent->columns, QStringList({"A", "B"}));
  // Row 0 is the first body row; neither the header nor the dashes below it count.
  EXPECT_EQ(fromContent->cell(0, 1), "2");

  // An empty tableData still counts (the content is a table), but only tableData is read.
  md.tableData = QString();
  ASSERT_TRUE(isTableAnnotation(md));
  // These are the fallback's headings, not A and B: once tableData is set, the content is no
  // longer consulted, even if tableData yields nothing.
  EXPECT_EQ(AnnotationTable::parse(md)->columns, QStringList({"项目", "特征"}));

  const QeltAnnotation text(QStringLiteral("b"), QeltType::tesk, QStringLiteral("just text"));
  EXPECT_FALSE(isTableAnnotation(text));
  // An annotation that is no table gives no value here, whereas readAnnotationTable answers
  // unreadable text with the fallback table.
  EXPECT_FALSE(AnnotationTable::parse(text));
}

TEST(TableDocument, DocumentsMadeForNewTables) {
  // Compared as literal text because this form differs from what toJsonText writes: it has a field
  // for each column and a color for each cell, which are gone once the table is read and written
  // again.
  EXPECT_EQ(newSummaryTableJson(),
            R"({"columns":[{"title":"对比维度","field":"field_0"},{"title":"对象 A","field":"field_1"},{"title":"对象 B","field":"field_2"}],"rows":[{"field_0":{"value":"特点 1","color":null},"field_1":{"value":"","color":null},"field_2":{"value":"","color":null}},{"field_0":{"value":"特点 2","color":null},"field_1":{"value":"","color":null},"field_2":{"value":"","color":null}}]})");
  // The row count comes first, then the column count: 3, 2 gives three empty body rows under two
  // numbered headings.
  const AnnotationTable grid = readAnnotationTable(gridTableJson(3, 2)).table;
  EXPECT_EQ(grid.columns, QStringList({"列1", "列2"}));
  ASSERT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(grid.rows[2], QStringList({"", ""}));
}

TEST(TableDocument, CellKeysAndFont) {
  EXPECT_EQ(tableCellKey(2, 3), "cell_2_3");
  // A header key has no row of its own and is given row -1.
  EXPECT_EQ(parseTableCellKey("header_4"), (std::pair{-1, 4}));
  EXPECT_EQ(parseTableCellKey("cell_1_0"), (std::pair{1, 0}));
  // A body key needs exactly two numbers and a header key one. A written -1 is refused, so that
  // row -1 can only come from a header key.
  for (const char* bad : {"cell_1", "cell_a_0", "cell_1_2_3", "header_", "field_0", "cell_-1_0"})
    EXPECT_FALSE(parseTableCellKey(bad)) << bad;

  RavelNode node;
  node.fontFamily = QStringLiteral("Serif");
  node.qeltFontSize = 16;
  node.qeltIsBold = true;
  QeltAnnotation a(QStringLiteral("t"), QeltType::tesk, {});
  // The annotation sets nothing itself here, so size, family and bold all come from the node.
  EXPECT_EQ(tableFontFor(a, node), (TableFont{16, QStringLiteral("Serif"), true, false}));
  a.fontSize = 20;
  // An explicit false must win over the node's bold; only an unset value falls back to the node.
  a.isBold = false;
  a.fontFamily = QStringLiteral("Mono");
  EXPECT_EQ(tableFontFor(a, node), (TableFont{20, QStringLiteral("Mono"), false, false}));
}

}  // namespace
}  // namespace hz::mindmap
