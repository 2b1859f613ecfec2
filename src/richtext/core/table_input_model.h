#pragma once

// The comparison table that the table editor page edits, apart from its widgets: headers,
// rows of cells, the selected cell, the table JSON it saves and the flashcards it derives.
#include "base/json.h"
#include "base/time.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

namespace hz::richtext {

struct TableInputCell {
  QString value;
  std::optional<QString> color;  // eight upper-case digits, alpha first; or six (opaque)
  friend bool operator==(const TableInputCell&, const TableInputCell&) = default;
};

struct TableCellPosition {
  int row = 0;
  int column = 0;
  friend bool operator==(const TableCellPosition&, const TableCellPosition&) = default;
};

// Every row has as many cells as there are headers; every operation keeps it so.
class TableInputModel {
 public:
  // The default table: three empty headers, two rows of empty cells.
  TableInputModel();
  // A saved table (any field naming: each column's cells are found by its own "field");
  // nullopt when the text is not table JSON.
  static std::optional<TableInputModel> fromJson(const QString& json);

  const QStringList& headers() const { return headers_; }
  const QList<QList<TableInputCell>>& rows() const { return rows_; }
  int columnCount() const { return static_cast<int>(headers_.size()); }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  bool contains(TableCellPosition p) const;

  void addColumn();
  void addRow();
  // Remove the last column (row); nothing when there is none. A selection that named a
  // removed cell is dropped, so it never names a cell outside the table.
  void removeLastColumn();
  void removeLastRow();
  void setHeader(int column, const QString& text);
  void updateCell(int row, int column, const QString& text);
  void setCellColor(TableCellPosition p, std::optional<QString> color);

  // The data cell that last took the keyboard focus, while it exists.
  std::optional<TableCellPosition> selection() const { return selection_; }
  void select(TableCellPosition p);

  // {"columns":[{"title","field":"col_<i>"}],"rows":[{"col_<j>":{"value","color"}}]}, compact.
  QString toJson() const;
  // The rows as arrays of cell objects in column order (the retrieval index's form).
  base::Json cellRows() const;

  struct Flashcards {
    base::Json cards = base::Json::array();
    QString warning;  // set when there is nothing to preview
  };
  // Row cards, then comparison cards, as review items due `now`.
  Flashcards flashcards(const QString& bookTitle, const QString& nodeTitle, base::Timestamp now) const;

 private:
  QStringList headers_;
  QList<QList<TableInputCell>> rows_;
  std::optional<TableCellPosition> selection_;
};

}  // namespace hz::richtext
