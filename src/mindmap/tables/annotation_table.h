#pragma once

// The table document a summary card keeps in its annotation's `tableData`: reading it the way
// every reader of it does, writing it in its fixed key order, the documents made for new tables.
#include "base/json.h"
#include "mindmap/model/qelt_annotation.h"
#include "mindmap/model/ravel_node.h"

#include <QRgb>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace hz::mindmap {

// "header_<c>" and "cell_<r>_<c>", 0-based; the header row is not counted in r.
QString tableHeaderKey(int col);
QString tableCellKey(int row, int col);
// The position a key names: row -1 for a header key; nullopt for anything else.
std::optional<std::pair<int, int>> parseTableCellKey(const QString& key);

// One merged range of body cells, both ends inclusive.
struct TableCellMerge {
  int startRow = 0;
  int startCol = 0;
  int endRow = 0;
  int endCol = 0;

  bool contains(int row, int col) const { return startRow <= row && row <= endRow && startCol <= col && col <= endCol; }
  bool operator==(const TableCellMerge&) const = default;

  // startRow, startCol, endRow, endCol.
  base::Json toJson() const;
  // Each key as a number truncated to an integer, 0 when missing; nullopt when a key holds
  // something else than a number.
  static std::optional<TableCellMerge> fromJson(const base::Json& json);
};

// The cell key → alignment word entries, in the order they were set (the writer keeps it).
class TableAlignments {
 public:
  QString value(const QString& key) const;
  void set(const QString& key, const QString& word);
  void remove(const QString& key);
  bool isEmpty() const { return entries_.empty(); }
  const std::vector<std::pair<QString, QString>>& entries() const { return entries_; }
  bool operator==(const TableAlignments&) const = default;

 private:
  std::vector<std::pair<QString, QString>> entries_;
};

struct TableLayoutMemo;

// A parsed table document. Parse once per change of the document; the row heights and the
// laid-out cell texts are remembered with it per font size and widths (see table_measure.h),
// so its cells must not change after it was measured or drawn.
struct AnnotationTable {
  std::optional<QRgb> customColor;
  std::vector<double> colWidths;   // as stored; may disagree with the columns
  std::vector<double> rowHeights;  // stored minimum heights of the body rows
  TableAlignments cellAlignments;
  std::vector<TableCellMerge> merges;
  QStringList columns;             // header texts, inline markup
  std::vector<QStringList> rows;   // one text per column, inline markup
  // Present keys of the stored document (the height and width measures need them).
  bool hasColWidths = false;
  bool hasColumns = false;

  int columnCount() const { return static_cast<int>(columns.size()); }
  int rowCount() const { return static_cast<int>(rows.size()); }
  QString cell(int row, int col) const;

  // The table of an annotation that is a table annotation (its tableData, else the Markdown
  // table of its content), with the fallback table when nothing could be read; nullopt for
  // an annotation that holds no table.
  static std::optional<AnnotationTable> parse(const QeltAnnotation& annotation);
  // The document as the editor writes it: compact JSON, keys in their fixed order, customColor
  // only when set, every cell as {value}.
  QString toJsonText() const;
  base::Json toJson() const;

  // Equal contents (the memo is not compared).
  bool sameContent(const AnnotationTable& other) const;

  AnnotationTable();
  AnnotationTable(const AnnotationTable& other);
  AnnotationTable& operator=(const AnnotationTable& other);
  AnnotationTable(AnnotationTable&&) noexcept;
  AnnotationTable& operator=(AnnotationTable&&) noexcept;
  ~AnnotationTable();

  // Not copied with the table.
  mutable std::unique_ptr<TableLayoutMemo> memo;
};

// The result of reading a document: what was read, and where a value of a wrong type ended
// the reading (empty when the whole document was read).
struct TableReadResult {
  AnnotationTable table;
  QString stoppedAt;
  bool readAnything = false;  // the source held a JSON object
};

// Reads a document. A value of a wrong type ends the reading there; what was read before
// stays. Without a column the fallback table takes the place of columns and rows.
TableReadResult readAnnotationTable(const QString& source);
// The text a table annotation's table is read from: tableData, else the Markdown table of
// the content converted; nullopt when neither gives one.
std::optional<QString> annotationTableSource(const QeltAnnotation& annotation);
// tableData is not empty, or the content is a Markdown pipe table.
bool isTableAnnotation(const QeltAnnotation& annotation);

// The two columns and two rows shown when a document has no column.
AnnotationTable fallbackAnnotationTable();
// The new table of the add command: three columns, two rows.
QString newSummaryTableJson();
// The table inserted through the grid picker: `cols` columns titled 列1…, `rows` empty rows.
QString gridTableJson(int rows, int cols);

// The font of a table: the annotation's settings, else the node's annotation settings.
struct TableFont {
  double size = 12;
  QString family;  // empty: the default family
  bool bold = false;
  bool italic = false;
  bool operator==(const TableFont&) const = default;
};
TableFont tableFontFor(const QeltAnnotation& annotation, const RavelNode& node);

}  // namespace hz::mindmap
