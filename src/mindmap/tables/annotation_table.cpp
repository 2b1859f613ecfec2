/*
 * Reads and writes the table document of an annotation and makes the documents for new tables.
 * Reading is tolerant: readAnnotationTable fills a table key by key, keeps what it had when a
 * wrong type stops it, and puts the fallback in place when no column came out. Columns have to be
 * read before rows, because their number decides how many cells a row gets. Copies of a table
 * leave the layout memo behind, while moves take it along.
 */
#include "mindmap/tables/annotation_table.h"

#include "mindmap/tables/table_measure.h"
#include "richtext/core/markdown_table.h"

#include <cmath>
#include <string>

namespace hz::mindmap {

using base::Json;

QString tableHeaderKey(int col) { return QStringLiteral("header_%1").arg(col); }
QString tableCellKey(int row, int col) { return QStringLiteral("cell_%1_%2").arg(row).arg(col); }

// "header_3" gives {-1, 3} and "cell_2_0" gives {2, 0}. A negative or non-numeric index is
// refused, and so is "cell_1_2_3", which splits into four parts.
std::optional<std::pair<int, int>> parseTableCellKey(const QString& key) {
  bool ok = false;
  if (key.startsWith(QLatin1String("header_"))) {
    const int c = key.mid(7).toInt(&ok);
    if (ok && c >= 0) return std::pair{-1, c};
    return std::nullopt;
  }
  if (!key.startsWith(QLatin1String("cell_"))) return std::nullopt;
  const QStringList parts = key.split(QLatin1Char('_'));
  if (parts.size() != 3) return std::nullopt;
  bool okC = false;
  const int r = parts[1].toInt(&ok);
  const int c = parts[2].toInt(&okC);
  if (!ok || !okC || r < 0 || c < 0) return std::nullopt;
  return std::pair{r, c};
}

// --- merges

Json TableCellMerge::toJson() const {
  Json j = Json::object();
  j["startRow"] = startRow;
  j["startCol"] = startCol;
  j["endRow"] = endRow;
  j["endCol"] = endCol;
  return j;
}

std::optional<TableCellMerge> TableCellMerge::fromJson(const Json& json) {
  auto field = [&](const char* key, int& out) {
    const auto it = json.find(key);
    // A missing key counts as success and leaves the member at its default of 0.
    if (it == json.end()) return true;
    if (!it->is_number()) return false;
    const double d = std::trunc(it->get<double>());
    // Clamped before the cast, since converting a double outside the range of int is undefined.
    // Truncation goes towards zero: 2.9 gives 2 and -2.9 gives -2.
    out = d > 1e9 ? 1000000000 : d < -1e9 ? -1000000000 : static_cast<int>(d);
    return true;
  };
  TableCellMerge m;
  if (!field("startRow", m.startRow) || !field("startCol", m.startCol) || !field("endRow", m.endRow) ||
      !field("endCol", m.endCol))
    return std::nullopt;
  return m;
}

// --- alignments

QString TableAlignments::value(const QString& key) const {
  for (const auto& [k, v] : entries_)
    if (k == key) return v;
  return {};
}

// A known key keeps its place and changes only its word; a new one goes to the end.
void TableAlignments::set(const QString& key, const QString& word) {
  for (auto& [k, v] : entries_) {
    if (k == key) {
      v = word;
      return;
    }
  }
  entries_.emplace_back(key, word);
}

void TableAlignments::remove(const QString& key) {
  std::erase_if(entries_, [&](const auto& e) { return e.first == key; });
}

// --- the table

AnnotationTable::AnnotationTable(const AnnotationTable& o)
    : customColor(o.customColor), colWidths(o.colWidths), rowHeights(o.rowHeights), cellAlignments(o.cellAlignments),
      merges(o.merges), columns(o.columns), rows(o.rows), hasColWidths(o.hasColWidths), hasColumns(o.hasColumns) {}

// Copies first and then moves the copy in, so a throwing copy leaves the target as it was. The
// copy has no memo, so the move also clears the target's, which was laid out for the old cells.
AnnotationTable& AnnotationTable::operator=(const AnnotationTable& o) {
  if (this != &o) {
    AnnotationTable copy(o);
    *this = std::move(copy);
  }
  return *this;
}

// Defaulted here and not in the header, where TableLayoutMemo is only declared: destroying the
// unique_ptr needs the complete type.
AnnotationTable::AnnotationTable() = default;
AnnotationTable::AnnotationTable(AnnotationTable&&) noexcept = default;
AnnotationTable& AnnotationTable::operator=(AnnotationTable&&) noexcept = default;
AnnotationTable::~AnnotationTable() = default;

// Empty for any position outside the table, and also for a column that a short row does not reach.
QString AnnotationTable::cell(int row, int col) const {
  if (row < 0 || row >= rowCount()) return {};
  const QStringList& r = rows[static_cast<size_t>(row)];
  return col >= 0 && col < r.size() ? r[col] : QString();
}

// The two presence flags are left out as well as the memo, so a table read without a "colWidths"
// key equals one that stored an empty list.
bool AnnotationTable::sameContent(const AnnotationTable& o) const {
  return customColor == o.customColor && colWidths == o.colWidths && rowHeights == o.rowHeights &&
         cellAlignments == o.cellAlignments && merges == o.merges && columns == o.columns && rows == o.rows;
}

Json AnnotationTable::toJson() const {
  Json j = Json::object();
  // Written unsigned, so an opaque colour stays positive: 0xFF000000 becomes 4278190080.
  if (customColor) j["customColor"] = static_cast<std::uint32_t>(*customColor);
  Json widths = Json::array();
  for (double w : colWidths) widths.push_back(w);
  j["colWidths"] = std::move(widths);
  Json heights = Json::array();
  for (double h : rowHeights) heights.push_back(h);
  j["rowHeights"] = std::move(heights);
  Json align = Json::object();
  for (const auto& [k, v] : cellAlignments.entries()) align[base::toStd(k)] = base::toStd(v);
  j["cellAlignments"] = std::move(align);
  Json merged = Json::array();
  for (const TableCellMerge& m : merges) merged.push_back(m.toJson());
  j["merges"] = std::move(merged);
  Json cols = Json::array();
  for (const QString& title : columns) cols.push_back(Json{{"title", base::toStd(title)}});
  j["columns"] = std::move(cols);
  Json body = Json::array();
  for (const QStringList& row : rows) {
    Json r = Json::object();
    // Runs over the columns, not the row's own cells: with three columns a row of two gets an
    // empty "field_2", and a fourth cell would not be written.
    for (int c = 0; c < columnCount(); ++c)
      r["field_" + std::to_string(c)] = Json{{"value", base::toStd(c < row.size() ? row[c] : QString())}};
    body.push_back(std::move(r));
  }
  j["rows"] = std::move(body);
  return j;
}

QString AnnotationTable::toJsonText() const { return base::dumpJsonText(toJson()); }

AnnotationTable fallbackAnnotationTable() {
  AnnotationTable t;
  t.columns = {QStringLiteral("项目"), QStringLiteral("特征")};
  t.rows = {{QStringLiteral("要点 1"), QStringLiteral("要点对比项 A")},
            {QStringLiteral("要点 2"), QStringLiteral("要点对比项 B")}};
  return t;
}

namespace {

// Reads every element of a list of numbers; nullopt at the first that is none.
std::optional<std::vector<double>> readNumbers(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  std::vector<double> out;
  out.reserve(v.size());
  for (const Json& e : v) {
    // One bad element rejects the whole list, so the numbers before it are not kept either.
    if (!e.is_number()) return std::nullopt;
    out.push_back(e.get<double>());
  }
  return out;
}

// Reads in the fixed order; false with the key where a wrong type stopped it.
bool readInto(const Json& doc, AnnotationTable& t, QString& stoppedAt) {
  // Notes the key and gives the false that readInto returns; whatever was already put into the
  // table stays there.
  auto stop = [&](const QString& where) {
    stoppedAt = where;
    return false;
  };
  // Another type under this key is passed over without ending the reading, unlike the keys that
  // call stop.
  if (const auto it = doc.find("cellAlignments"); it != doc.end() && it->is_object()) {
    for (const auto& [k, v] : it->items()) t.cellAlignments.set(base::toQt(k), base::jsonValueText(v));
  }
  if (const auto it = doc.find("customColor"); it != doc.end() && !it->is_null()) {
    if (!it->is_number_integer()) return stop(QStringLiteral("customColor"));
    // Keeps the low 32 bits, so signed and unsigned spellings of a colour agree: -16777216 and
    // 4278190080 both give 0xFF000000.
    t.customColor = static_cast<QRgb>(static_cast<std::uint64_t>(it->get<std::int64_t>()) & 0xFFFFFFFFu);
  }
  if (const auto it = doc.find("colWidths"); it != doc.end()) {
    auto widths = readNumbers(*it);
    if (!widths) return stop(QStringLiteral("colWidths"));
    t.colWidths = std::move(*widths);
    // Set for an empty list too: it records that the key was there, not that it held widths.
    t.hasColWidths = true;
  }
  if (const auto it = doc.find("rowHeights"); it != doc.end()) {
    auto heights = readNumbers(*it);
    if (!heights) return stop(QStringLiteral("rowHeights"));
    t.rowHeights = std::move(*heights);
  }
  if (const auto it = doc.find("merges"); it != doc.end() && it->is_array()) {
    for (const Json& e : *it) {
      if (!e.is_object()) continue;
      const auto m = TableCellMerge::fromJson(e);
      // Elements that are no objects are skipped, but a range with a non-numeric bound ends the
      // reading; ranges before it stay.
      if (!m) return stop(QStringLiteral("merges"));
      t.merges.push_back(*m);
    }
  }
  const auto cols = doc.find("columns");
  // Without columns the rows are not looked at, and the caller then fills in both from the
  // fallback.
  if (cols == doc.end()) return true;
  if (!cols->is_array()) return stop(QStringLiteral("columns"));
  for (const Json& e : *cols) {
    if (!e.is_object()) return stop(QStringLiteral("columns"));
    const auto title = e.find("title");
    t.columns << (title == e.end() ? QString() : base::jsonValueText(*title));
  }
  // Reached only after the last title was read. A bad element earlier leaves the titles before it
  // in place, with the flag false and no rows.
  t.hasColumns = true;
  const auto rows = doc.find("rows");
  if (rows == doc.end()) return true;
  if (!rows->is_array()) return stop(QStringLiteral("rows"));
  for (const Json& e : *rows) {
    if (!e.is_object()) continue;
    QStringList cells;
    // Asks for one field per column, so each row read has exactly as many cells as there are
    // columns. A cell may be an object with "value" or a bare value; a missing one becomes empty.
    for (int i = 0; i < t.columns.size(); ++i) {
      const auto cell = e.find("field_" + std::to_string(i));
      if (cell == e.end()) cells << QString();
      else if (cell->is_object()) cells << (cell->contains("value") ? base::jsonValueText((*cell)["value"]) : QString());
      else cells << base::jsonValueText(*cell);
    }
    t.rows.push_back(std::move(cells));
  }
  return true;
}

}  // namespace

TableReadResult readAnnotationTable(const QString& source) {
  TableReadResult result;
  if (!source.isEmpty()) {
    if (const auto doc = base::parseJsonObject(source)) {
      result.readAnything = true;
      readInto(*doc, result.table, result.stoppedAt);
    }
  }
  // Also true for an empty "columns" list. Only columns and rows are replaced; a colour, widths or
  // merges read earlier remain.
  if (result.table.columns.isEmpty()) {
    AnnotationTable fallback = fallbackAnnotationTable();
    result.table.columns = fallback.columns;
    result.table.rows = fallback.rows;
  }
  return result;
}

std::optional<QString> annotationTableSource(const QeltAnnotation& a) {
  if (a.tableData) return *a.tableData;
  return richtext::qeltMdTableToJson(a.content);
}

bool isTableAnnotation(const QeltAnnotation& a) {
  if (a.tableData && !a.tableData->isEmpty()) return true;
  return richtext::qeltMdTableToJson(a.content).has_value();
}

// Drops stoppedAt and readAnything: a caller who must know whether the document was read in full
// has to use readAnnotationTable.
std::optional<AnnotationTable> AnnotationTable::parse(const QeltAnnotation& annotation) {
  if (!isTableAnnotation(annotation)) return std::nullopt;
  return readAnnotationTable(annotationTableSource(annotation).value_or(QString())).table;
}

// The "field" and "color" entries are written for new tables only. readInto does not take them up,
// so they are gone once the table is read and written again through toJson.
QString newSummaryTableJson() {
  Json cols = Json::array();
  const char* titles[] = {"对比维度", "对象 A", "对象 B"};
  for (int i = 0; i < 3; ++i) cols.push_back(Json{{"title", titles[i]}, {"field", "field_" + std::to_string(i)}});
  Json rows = Json::array();
  for (const char* first : {"特点 1", "特点 2"}) {
    Json r = Json::object();
    for (int i = 0; i < 3; ++i)
      r["field_" + std::to_string(i)] = Json{{"value", i == 0 ? first : ""}, {"color", nullptr}};
    rows.push_back(std::move(r));
  }
  Json j = Json::object();
  j["columns"] = std::move(cols);
  j["rows"] = std::move(rows);
  return base::dumpJsonText(j);
}

// Titles count from 1 and field keys from 0: two columns are 列1 with field_0 and 列2 with field_1.
// A column count of zero gives an empty list, which reads back as the fallback table.
QString gridTableJson(int rowCount, int colCount) {
  Json cols = Json::array();
  for (int i = 0; i < colCount; ++i)
    cols.push_back(Json{{"title", base::toStd(QStringLiteral("列%1").arg(i + 1))}, {"field", "field_" + std::to_string(i)}});
  Json rows = Json::array();
  for (int r = 0; r < rowCount; ++r) {
    Json row = Json::object();
    for (int i = 0; i < colCount; ++i) row["field_" + std::to_string(i)] = Json{{"value", ""}, {"color", nullptr}};
    rows.push_back(std::move(row));
  }
  Json j = Json::object();
  j["columns"] = std::move(cols);
  j["rows"] = std::move(rows);
  return base::dumpJsonText(j);
}

// Each setting is resolved on its own, and presence decides, not truth: an annotation with bold
// set to false stays regular on a bold node. The family has one more step than the others, the
// node's own fontFamily.
TableFont tableFontFor(const QeltAnnotation& a, const RavelNode& node) {
  TableFont f;
  f.size = a.fontSize.value_or(node.qeltFontSize.value_or(12));
  f.family = a.fontFamily.value_or(node.qeltFontFamily.value_or(node.fontFamily.value_or(QString())));
  f.bold = a.isBold.value_or(node.qeltIsBold);
  f.italic = a.isItalic.value_or(node.qeltIsItalic);
  return f;
}

}  // namespace hz::mindmap
