#pragma once

// The table being edited: one rich-text controller per cell, the focused cell, the selected
// range, widths, heights, alignments, merges and accent colour; the table commands over it.
#include "mindmap/tables/annotation_table.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QColor>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace hz::mindmap {

inline constexpr double kTableNewColWidth = 120.0;
inline constexpr double kTableNewRowHeight = 36.0;

// What a command did: whether the table must be saved, and a notice for the user.
struct TableCommandResult {
  bool save = false;
  QString toast;
};

class TableEditState {
 public:
  using Controller = richtext::MarkdownColorTextEditingController;

  // Loads a table the way editing starts: widths 120 each when they disagree with the
  // columns, row heights as drawn, one controller per cell. The focus is the given cell,
  // else cell (0, 0), else the first header cell.
  void load(const AnnotationTable& table, const TableFont& font, std::optional<int> focusRow = std::nullopt,
            std::optional<int> focusCol = std::nullopt);

  // The document as the editor writes it, from the fields and the controllers' markup.
  AnnotationTable toTable() const;
  QString toJsonText() const { return toTable().toJsonText(); }

  int rowCount = 0;
  int colCount = 0;
  std::vector<double> colWidths;
  std::vector<double> rowHeights;
  TableAlignments cellAlignments;
  std::vector<TableCellMerge> merges;
  std::optional<QRgb> customColor;
  std::optional<int> focusedRow;  // none: the header row
  std::optional<int> focusedCol;  // none: no focused cell
  QStringList selectedCells;      // in the order they were added
  std::optional<int> anchorRow;   // -1: the header row
  std::optional<int> anchorCol;
  std::optional<QString> toolbarCellKey;

  Controller* controller(const QString& key) const;
  Controller* focusedController() const;
  std::optional<QString> focusedKey() const;
  QString plainText(const QString& key) const;

  // The first merge (in list order) covering a body cell; nullopt when none or when row or
  // column is none or the row is negative. Without arguments: the focused cell.
  std::optional<TableCellMerge> findMerge(std::optional<int> row, std::optional<int> col) const;
  std::optional<TableCellMerge> findFocusedMerge() const { return findMerge(focusedRow, focusedCol); }
  // The cell a tap lands on: the top-left cell of its merge, or the cell itself.
  std::pair<int, int> anchorOf(int row, int col) const;
  void focusCell(int row, int col);  // row -1: a header cell; empties the selection

  // The range from the anchors to a hit cell (row -1: header), widened once by the merges
  // in list order; true when the selection changed.
  bool selectTo(int hitRow, int hitCol);
  // A long press: the cell's own key, or every body key of its merge.
  void selectCell(int row, int col);

  // --- commands (each clears the cell selection when it changes the structure)
  TableCommandResult insertRow(int index);
  TableCommandResult removeRow(int index);
  TableCommandResult insertCol(int index);
  TableCommandResult removeCol(int index);
  TableCommandResult mergeSelected();
  TableCommandResult splitSelected();
  TableCommandResult distributeColsEqually();
  TableCommandResult setCustomColor(std::optional<QRgb> color);
  TableCommandResult setTextAlign(const QString& word);
  TableCommandResult applyTextColor(QRgb color);
  TableCommandResult applyBgColor(std::optional<QRgb> color);
  // The text colour picker's 清除格式: the focused cell's selection loses its text colour (its
  // whole text with a caret alone); a selection of cells is left alone.
  TableCommandResult clearFocusedTextColor();
  TableCommandResult applyFontSize(double size);
  TableCommandResult applyBold();
  TableCommandResult applyItalic();
  TableCommandResult applyUnderline();
  // The toolbar rows' indices: insert above or below the focused row, remove it; insert
  // left or right of the focused column, remove it (with their header-row defaults).
  TableCommandResult insertRowAbove() { return insertRow(focusedRow.value_or(0)); }
  TableCommandResult insertRowBelow() { return insertRow(focusedRow.value_or(rowCount - 1) + 1); }
  TableCommandResult removeFocusedRow() { return removeRow(focusedRow.value_or(rowCount - 1)); }
  TableCommandResult insertColLeft() { return insertCol(focusedCol.value_or(0)); }
  TableCommandResult insertColRight() { return insertCol(focusedCol.value_or(colCount - 1) + 1); }
  TableCommandResult removeFocusedCol() { return removeCol(focusedCol.value_or(colCount - 1)); }

  // A Markdown pipe table of the plain texts: empty headers as 列<n>, "|" escaped as "\|",
  // line breaks as <br>; empty without columns.
  QString toMarkdown() const;

  // Column and row resizing (never below 40 and 20).
  void resizeColumn(int col, double delta);
  void resizeRow(int row, double delta);

 private:
  void moveController(const QString& from, const QString& to);
  void moveAlignment(const QString& from, const QString& to);
  Controller& newController(const QString& key);
  template <typename Fn>
  TableCommandResult applyFormat(Fn&& apply, bool settingHighlight);

  std::map<QString, std::unique_ptr<Controller>> cells_;
};

}  // namespace hz::mindmap
