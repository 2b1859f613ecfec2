/*
 * Checks table conversion between Markdown and JSON in both directions, then the reading and
 * writing of cell colours. Each direction has a table of cases run by one parameterised test, and
 * the two share one worked table, so it is the expected result of one direction and the input of
 * the other. Results are compared as whole strings, so key order and spacing count as well as
 * content. The round-trip test chains both calls and shows which details survive only when the
 * JSON already has the form the Markdown reader produces.
 */
#include "richtext/core/markdown_table.h"

#include <gtest/gtest.h>

namespace hz::richtext {
namespace {

struct ToJsonCase {
  // Goes only into the failure message. The generated test name is the case index, because test
  // names may hold only letters, digits and underscores while these descriptions hold spaces and
  // punctuation.
  const char* name;
  QString markdown;
  // nullopt means the text holds no table that can be converted, which the comparison keeps apart
  // from any string.
  std::optional<QString> json;
};

class MdTableToJsonTest : public ::testing::TestWithParam<ToJsonCase> {};

TEST_P(MdTableToJsonTest, Converts) { EXPECT_EQ(qeltMdTableToJson(GetParam().markdown), GetParam().json) << GetParam().name; }

const QString kAB = QStringLiteral(
    R"({"columns":[{"title":"A","field":"field_0"},{"title":"B","field":"field_1"}],"rows":[{"field_0":{"value":"1","color":null},"field_1":{"value":"2","color":null}}]})");

// The second table line is skipped whatever it holds, so three table lines are the least that
// convert: "| A |", "| 1 |", "| 2 |" gives one row with 2, and 1 is gone. Cells are matched to
// headers by position. Under the three headers of "| a || c |" the fourth cell of "| 1 | 2 | 3 | 4
// |" is dropped, while "| x  y |" gives a row with field_0 alone, without keys for the cells it
// lacks.
INSTANTIATE_TEST_SUITE_P(
    Table, MdTableToJsonTest,
    ::testing::Values(
        ToJsonCase{"worked example", "| A | B |\n|---|---|\n| 1 | 2 |", kAB},
        ToJsonCase{"prose, blank lines, CRLF and Unicode blanks around lines are dropped",
                   QStringLiteral("## 标题\r\n\u3000| A | B |\u00A0\r\n|---|---|\r\n\r\nsome prose\n\uFEFF| 1 | 2 |\r\n"), kAB},
        ToJsonCase{"header and separator only: no table", "| A | B |\n|---|---|", std::nullopt},
        ToJsonCase{"empty text: no table", "", std::nullopt},
        ToJsonCase{"no table lines: no table", "a | b\nc | d\ne | f", std::nullopt},
        ToJsonCase{"a bare pipe row cannot be converted", "| A |\n|---|\n|", std::nullopt},
        ToJsonCase{"a bare pipe as the skipped line is fine", "| A |\n|\n| x |",
                   R"({"columns":[{"title":"A","field":"field_0"}],"rows":[{"field_0":{"value":"x","color":null}}]})"},
        ToJsonCase{"empty middle header, extra and missing cells, inner spaces kept",
                   "| a || c |\n|-|-|-|\n| 1 | 2 | 3 | 4 |\n| x  y |",
                   R"({"columns":[{"title":"a","field":"field_0"},{"title":"","field":"field_1"},{"title":"c","field":"field_2"}],"rows":[{"field_0":{"value":"1","color":null},"field_1":{"value":"2","color":null},"field_2":{"value":"3","color":null}},{"field_0":{"value":"x  y","color":null}}]})"},
        ToJsonCase{"without a separator the first data row is lost", "| A |\n| 1 |\n| 2 |",
                   R"({"columns":[{"title":"A","field":"field_0"}],"rows":[{"field_0":{"value":"2","color":null}}]})"},
        ToJsonCase{"escaped pipes stay in their cell, <br> breaks the line",
                   "| a\\|b |\n|---|\n| x<br>y<BR/>z |",
                   R"({"columns":[{"title":"a|b","field":"field_0"}],"rows":[{"field_0":{"value":"x\ny\nz","color":null}}]})"},
        ToJsonCase{"quotes and backslashes escaped, other text as is", "| \"引\" |\n|---|\n| a\\b |",
                   R"({"columns":[{"title":"\"引\"","field":"field_0"}],"rows":[{"field_0":{"value":"a\\b","color":null}}]})"},
        ToJsonCase{"control characters inside a cell take the dump's escapes",
                   QStringLiteral("| a\tb\u0001c\bd\fe\u001f |\n|---|\n| x |"),
                   R"({"columns":[{"title":"a\tb\u0001c\bd\fe\u001f","field":"field_0"}],"rows":[{"field_0":{"value":"x","color":null}}]})"}),
    [](const auto& info) { return std::to_string(info.index); });

struct ToMdCase {
  const char* name;
  QString json;
  // A plain string, unlike the optional of the other direction, so the writer has no separate
  // value for refusing its input.
  QString markdown;
};

class JsonToMdTableTest : public ::testing::TestWithParam<ToMdCase> {};

TEST_P(JsonToMdTableTest, Writes) { EXPECT_EQ(qeltJsonToMdTable(GetParam().json), GetParam().markdown) << GetParam().name; }

// Cells are looked up by each column's own field name, so col_0 works as well as field_0. A cell
// may be an object with a value or the bare value: 7.5 is written as 7.5 and {"value":true} as
// true. A missing cell, a null and an object without a value leave a blank cell, which keeps later
// cells under their headers.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonToMdTableTest,
    ::testing::Values(
        ToMdCase{"worked example", kAB, "| A | B |\n|---|---|\n| 1 | 2 |"},
        ToMdCase{"own field names, plain values, missing cells",
                 R"({"columns":[{"title":"T","field":"col_0"},{"title":"U","field":"col_1"}],"rows":[{"col_0":7.5},{"col_1":{"color":"FF00FF00"}},{"col_0":null,"col_1":{"value":true}}]})",
                 "| T | U |\n|---|---|\n| 7.5 |  |\n|  |  |\n|  | true |"},
        ToMdCase{"no rows: header and separator only",
                 R"({"columns":[{"title":"A","field":"f"}],"rows":[]})", "| A |\n|---|"},
        ToMdCase{"no columns", R"({"columns":[],"rows":[{"a":1}]})", ""},
        ToMdCase{"not JSON", "{columns", ""},
        ToMdCase{"rows not an array", R"({"columns":[{"title":"A","field":"f"}],"rows":{}})", ""},
        ToMdCase{"a row that is not an object", R"({"columns":[{"title":"A","field":"f"}],"rows":[1]})", ""}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(MdTableRoundTrip, MarkdownJsonMarkdownAndJsonMarkdownJson) {
  const QString md = "| 药物 | 作用 |\n|---|---|\n| 地高辛 | 增强心肌收缩力 |\n| 呋塞米 | 利尿 |";
  const auto json = qeltMdTableToJson(md);
  // Must stop the test on failure, since the next line dereferences the optional.
  ASSERT_TRUE(json);
  EXPECT_EQ(qeltJsonToMdTable(*json), md);

  // Shows what Markdown cannot carry. The pipe in x|y splits the cell when read back, so y lands
  // beyond the single column and is dropped. The width, the merged list and the cell colour
  // disappear, and col_0 is renumbered to field_0.
  const QString own =
      R"({"columns":[{"title":"A","field":"col_0","width":90}],"rows":[{"col_0":{"value":"x|y","color":"FFFF0000"}}],"merged":[]})";
  EXPECT_EQ(qeltMdTableToJson(qeltJsonToMdTable(own)),
            R"({"columns":[{"title":"A","field":"field_0"}],"rows":[{"field_0":{"value":"x","color":null}}]})");
}

// Six digits are taken as opaque, so FF is put in front; eight digits bring their own alpha first.
// Writing gives eight upper-case digits, with leading zeros kept even when alpha is zero.
TEST(TableCellColor, SixOrEightDigits) {
  EXPECT_EQ(parseTableCellColor("FF0000"), 0xFFFF0000u);
  EXPECT_EQ(parseTableCellColor("80ff0000"), 0x80FF0000u);
  EXPECT_EQ(parseTableCellColor("F00"), std::nullopt);
  EXPECT_EQ(parseTableCellColor("#FF0000"), std::nullopt);
  EXPECT_EQ(formatTableCellColor(0x0000FF00u), "0000FF00");
}

}  // namespace
}  // namespace hz::richtext
