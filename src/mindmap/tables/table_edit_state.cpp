/*
 * Keeps an editable table in memory as a map from cell key to rich-text controller, with widths,
 * heights, alignments and merges held beside it. load fills everything from a stored table and
 * toTable reads it back, so load must run before the commands have cells to work on. Structural
 * commands re-key controllers and alignments, then adjust sizes, counts, merges and focus to
 * match. Formatting commands go through applyFormat, which chooses between the selected cells and
 * the focused one. Keys depend on position, so a cell's key changes whenever a row or column
 * before it is added or removed.
 */
#include "mindmap/tables/table_edit_state.h"

#include "mindmap/tables/table_measure.h"
#include "richtext/core/markdown_table.h"

#include <algorithm>
#include <numeric>

namespace hz::mindmap {

using Controller = TableEditState::Controller;

// Replaces the whole state. Clearing the map destroys the old controllers, so pointers obtained
// earlier from controller() no longer hold. The counts are set before the loops that create one
// controller for each header and body cell.
void TableEditState::load(const AnnotationTable& table, const TableFont& font, std::optional<int> focusRow,
                          std::optional<int> focusCol) {
  cells_.clear();
  customColor = table.customColor;
  selectedCells.clear();
  anchorRow.reset();
  anchorCol.reset();
  toolbarCellKey.reset();
  cellAlignments = table.cellAlignments;
  merges = table.merges;
  colCount = table.columnCount();
  rowCount = table.rowCount();
  colWidths = displayColumnWidths(table);
  // Takes the heights the table is drawn with, which can exceed the stored ones when a cell's text
  // needs more room, so editing starts without rows jumping.
  rowHeights = tableGeometry(table, font).rowHeights;
  for (int c = 0; c < colCount; ++c) newController(tableHeaderKey(c)).setMarkdownText(table.columns[c]);
  for (int r = 0; r < rowCount; ++r)
    for (int c = 0; c < colCount; ++c) newController(tableCellKey(r, c)).setMarkdownText(table.cell(r, c));
  focusedRow = focusRow;
  focusedCol = focusCol;
  // Without a focus column, a given focus row is overwritten too. A column given without a row is
  // kept as it is and means the header cell of that column.
  if (!focusCol && colCount > 0) {
    focusedCol = 0;
    focusedRow = rowCount > 0 ? std::optional(0) : std::nullopt;
  }
}

// Reads markup, not plain text, so character formats survive the round trip through load. A key
// without a controller yields an empty string, which keeps each row at exactly colCount entries.
AnnotationTable TableEditState::toTable() const {
  AnnotationTable t;
  t.customColor = customColor;
  t.colWidths = colWidths;
  t.rowHeights = rowHeights;
  t.cellAlignments = cellAlignments;
  t.merges = merges;
  t.hasColWidths = t.hasColumns = true;
  auto markup = [&](const QString& key) {
    const Controller* c = controller(key);
    return c ? c->markdownText() : QString();
  };
  for (int c = 0; c < colCount; ++c) t.columns << markup(tableHeaderKey(c));
  for (int r = 0; r < rowCount; ++r) {
    QStringList row;
    for (int c = 0; c < colCount; ++c) row << markup(tableCellKey(r, c));
    t.rows.push_back(std::move(row));
  }
  return t;
}

// The map keeps ownership. The returned pointer stays good while the cell is moved to another key,
// but not after the cell is removed, replaced by newController or cleared by load.
Controller* TableEditState::controller(const QString& key) const {
  const auto it = cells_.find(key);
  return it == cells_.end() ? nullptr : it->second.get();
}

std::optional<QString> TableEditState::focusedKey() const {
  if (!focusedCol) return std::nullopt;
  return focusedRow ? tableCellKey(*focusedRow, *focusedCol) : tableHeaderKey(*focusedCol);
}

Controller* TableEditState::focusedController() const {
  const auto key = focusedKey();
  return key ? controller(*key) : nullptr;
}

QString TableEditState::plainText(const QString& key) const {
  const Controller* c = controller(key);
  return c ? c->text() : QString();
}

// Puts a fresh, empty controller under the key and destroys one that was already there.
Controller& TableEditState::newController(const QString& key) {
  auto& slot = cells_[key];
  slot = std::make_unique<Controller>();
  return *slot;
}

// Moves ownership without rebuilding the controller, so its text, formats and selection travel
// along. A missing source also erases the target, otherwise the target key would go on showing the
// content of the cell that used to be there.
void TableEditState::moveController(const QString& from, const QString& to) {
  const auto it = cells_.find(from);
  if (it == cells_.end()) {
    cells_.erase(to);
    return;
  }
  std::unique_ptr<Controller> moved = std::move(it->second);
  cells_.erase(it);
  cells_[to] = std::move(moved);
}

// Works like moveController for alignment words: the old target entry goes in either case, so a
// cell without an alignment does not inherit the one of its predecessor.
void TableEditState::moveAlignment(const QString& from, const QString& to) {
  const QString word = cellAlignments.value(from);
  cellAlignments.remove(from);
  cellAlignments.remove(to);
  if (!word.isEmpty()) cellAlignments.set(to, word);
}

std::optional<TableCellMerge> TableEditState::findMerge(std::optional<int> row, std::optional<int> col) const {
  if (!row || !col || *row < 0) return std::nullopt;
  for (const TableCellMerge& m : merges)
    if (m.contains(*row, *col)) return m;
  return std::nullopt;
}

// With a merge over rows 1 to 2 and columns 1 to 2, (2, 2) gives (1, 1). Header cells take no part
// in merges and come back unchanged.
std::pair<int, int> TableEditState::anchorOf(int row, int col) const {
  if (row < 0) return {row, col};
  if (const auto m = findMerge(row, col)) return {m->startRow, m->startCol};
  return {row, col};
}

// Row -1 is turned into an empty focusedRow, the form focusedKey reads as the header row.
void TableEditState::focusCell(int row, int col) {
  const auto [r, c] = anchorOf(row, col);
  focusedRow = r < 0 ? std::nullopt : std::optional(r);
  focusedCol = c;
  selectedCells.clear();
}

// Sets the anchors that selectTo later extends from. Inside a merge the anchor is its top-left
// cell, not the cell that was hit. Unlike focusedRow, anchorRow keeps -1 for the header.
void TableEditState::selectCell(int row, int col) {
  const auto [r, c] = anchorOf(row, col);
  anchorRow = r;
  anchorCol = c;
  selectedCells.clear();
  if (const auto m = row >= 0 ? findMerge(row, col) : std::nullopt) {
    for (int i = m->startRow; i <= m->endRow; ++i)
      for (int j = m->startCol; j <= m->endCol; ++j) selectedCells << tableCellKey(i, j);
  } else {
    selectedCells << (row < 0 ? tableHeaderKey(col) : tableCellKey(row, col));
  }
}

// Does nothing until selectCell has set the anchors. Keys are gathered column by column: from
// anchor (-1, 0) to hit (1, 0) come header 0, then cells (0, 0) and (1, 0).
bool TableEditState::selectTo(int hitRow, int hitCol) {
  if (!anchorRow || !anchorCol) return false;
  const int r0 = std::min(*anchorRow, hitRow), r1 = std::max(*anchorRow, hitRow);
  const int c0 = std::min(*anchorCol, hitCol), c1 = std::max(*anchorCol, hitCol);
  QStringList set;
  for (int c = c0; c <= c1; ++c) {
    if (r0 == -1) set << tableHeaderKey(c);
    for (int r = std::max(r0, 0); r <= r1; ++r) set << tableCellKey(r, c);
  }
  // A merge with one cell in the range is taken in whole. Cells added here count when the later
  // merges are tested, so the list order affects the result.
  for (const TableCellMerge& m : merges) {
    bool touched = false;
    for (int r = m.startRow; r <= m.endRow && !touched; ++r)
      for (int c = m.startCol; c <= m.endCol && !touched; ++c) touched = set.contains(tableCellKey(r, c));
    if (!touched) continue;
    for (int r = m.startRow; r <= m.endRow; ++r)
      for (int c = m.startCol; c <= m.endCol; ++c)
        if (!set.contains(tableCellKey(r, c))) set << tableCellKey(r, c);
  }
  // The lists are compared with their order, so the same cells gathered in another order count as
  // a change.
  if (set == selectedCells) return false;
  selectedCells = set;
  return true;
}

// --- rows and columns

TableCommandResult TableEditState::insertRow(int r) {
  r = std::clamp(r, 0, rowCount);
  for (int c = 0; c < colCount; ++c) {
    // Runs from the last row upwards, so each target key has already been vacated. The other
    // direction would overwrite a row before it had been moved.
    for (int j = rowCount - 1; j >= r; --j) {
      moveController(tableCellKey(j, c), tableCellKey(j + 1, c));
      moveAlignment(tableCellKey(j, c), tableCellKey(j + 1, c));
    }
    newController(tableCellKey(r, c));
  }
  rowHeights.insert(rowHeights.begin() + std::min<size_t>(static_cast<size_t>(r), rowHeights.size()), kTableNewRowHeight);
  ++rowCount;
  // A merge grows only when the new row falls inside it. For rows 0 to 1, inserting at 1 gives 0
  // to 2, while inserting at 0 shifts the merge to 1 to 2.
  for (TableCellMerge& m : merges) {
    if (m.startRow < r && r <= m.endRow) ++m.endRow;
    else if (m.startRow >= r) ++m.startRow, ++m.endRow;
  }
  selectedCells.clear();
  return {true, {}};
}

// Refuses to remove the last remaining row, and an index outside the table; the default result
// then asks for no save.
TableCommandResult TableEditState::removeRow(int r) {
  if (rowCount <= 1 || r < 0 || r >= rowCount) return {};
  for (int c = 0; c < colCount; ++c) {
    cells_.erase(tableCellKey(r, c));
    cellAlignments.remove(tableCellKey(r, c));
    // Runs downwards, the reverse of insertRow, because the gap starts at r. After the last step
    // the keys of the old last row are empty.
    for (int j = r + 1; j < rowCount; ++j) {
      moveController(tableCellKey(j, c), tableCellKey(j - 1, c));
      moveAlignment(tableCellKey(j, c), tableCellKey(j - 1, c));
    }
  }
  if (static_cast<size_t>(r) < rowHeights.size()) rowHeights.erase(rowHeights.begin() + r);
  --rowCount;
  // Only the row is cleared, so with a focused column the focus falls to the header cell of that
  // column.
  if (focusedRow == r) focusedRow.reset();
  std::vector<TableCellMerge> kept;
  // A merge lying wholly in the removed row disappears, one that spans it loses a row, and one
  // below it moves up. Removing row 1 turns rows 1 to 3 into 1 to 2.
  for (TableCellMerge m : merges) {
    if (m.startRow == r && m.endRow == r) continue;
    if (m.startRow <= r && r <= m.endRow) --m.endRow;
    else if (m.startRow > r) --m.startRow, --m.endRow;
    kept.push_back(m);
  }
  merges = std::move(kept);
  selectedCells.clear();
  return {true, {}};
}

// The column counterpart of insertRow. The row loop starts at -1 so that the header cells shift
// together with the body cells.
TableCommandResult TableEditState::insertCol(int c) {
  c = std::clamp(c, 0, colCount);
  for (int r = -1; r < rowCount; ++r) {
    auto key = [&](int col) { return r < 0 ? tableHeaderKey(col) : tableCellKey(r, col); };
    for (int i = colCount - 1; i >= c; --i) {
      moveController(key(i), key(i + 1));
      moveAlignment(key(i), key(i + 1));
    }
    newController(key(c));
  }
  colWidths.insert(colWidths.begin() + std::min<size_t>(static_cast<size_t>(c), colWidths.size()), kTableNewColWidth);
  ++colCount;
  for (TableCellMerge& m : merges) {
    if (m.startCol < c && c <= m.endCol) ++m.endCol;
    else if (m.startCol >= c) ++m.startCol, ++m.endCol;
  }
  selectedCells.clear();
  return {true, {}};
}

TableCommandResult TableEditState::removeCol(int c) {
  if (colCount <= 1 || c < 0 || c >= colCount) return {};
  for (int r = -1; r < rowCount; ++r) {
    auto key = [&](int col) { return r < 0 ? tableHeaderKey(col) : tableCellKey(r, col); };
    cells_.erase(key(c));
    cellAlignments.remove(key(c));
    for (int i = c + 1; i < colCount; ++i) {
      moveController(key(i), key(i - 1));
      moveAlignment(key(i), key(i - 1));
    }
  }
  if (static_cast<size_t>(c) < colWidths.size()) colWidths.erase(colWidths.begin() + c);
  --colCount;
  // Clearing the column leaves no focused cell at all, unlike removeRow, where the header cell
  // takes over.
  if (focusedCol == c) focusedCol.reset();
  std::vector<TableCellMerge> kept;
  for (TableCellMerge m : merges) {
    if (m.startCol == c && m.endCol == c) continue;
    if (m.startCol <= c && c <= m.endCol) --m.endCol;
    else if (m.startCol > c) --m.startCol, --m.endCol;
    kept.push_back(m);
  }
  merges = std::move(kept);
  selectedCells.clear();
  return {true, {}};
}

// --- merge and split

TableCommandResult TableEditState::mergeSelected() {
  if (selectedCells.size() < 2) return {false, QStringLiteral("请长按框选至少两个单元格后再合并")};
  // Start values that the first parsed key replaces. If no key can be parsed, max stays below min
  // and the check further down refuses the merge.
  int minRow = 999999, minCol = 999999, maxRow = -1, maxCol = -1;
  bool header = false, body = false;
  for (const QString& key : selectedCells) {
    if (key.startsWith(QLatin1String("header_"))) {
      header = true;
      bool ok = false;
      const int c = key.mid(7).toInt(&ok);
      if (ok) minCol = std::min(minCol, c), maxCol = std::max(maxCol, c);
    } else if (key.startsWith(QLatin1String("cell_"))) {
      body = true;
      if (const auto pos = parseTableCellKey(key)) {
        minRow = std::min(minRow, pos->first), maxRow = std::max(maxRow, pos->first);
        minCol = std::min(minCol, pos->second), maxCol = std::max(maxCol, pos->second);
      }
    }
  }
  if (header && body) return {false, QStringLiteral("暂不支持跨表头与数据行合并")};
  if (header) return {false, QStringLiteral("表头行用于定义列标题，请合并数据单元格")};
  if (maxRow < minRow || maxCol < minCol || (maxRow - minRow + 1) * (maxCol - minCol + 1) <= 1)
    return {false, QStringLiteral("请至少选择两个单元格进行合并")};
  std::vector<TableCellMerge> kept;
  // An existing merge that meets the rectangle is dropped from the list and the rectangle grows to
  // cover it, so the new merge stands in for both.
  for (const TableCellMerge& m : merges) {
    const bool apart = m.endRow < minRow || m.startRow > maxRow || m.endCol < minCol || m.startCol > maxCol;
    if (apart) {
      kept.push_back(m);
      continue;
    }
    minRow = std::min(minRow, m.startRow), maxRow = std::max(maxRow, m.endRow);
    minCol = std::min(minCol, m.startCol), maxCol = std::max(maxCol, m.endCol);
  }
  const QString topLeft = tableCellKey(minRow, minCol);
  QString text = richtext::trimTableText(plainText(topLeft));
  // Joins the trimmed texts row by row with single spaces, skipping blanks: "a", "" and "b" become
  // "a b". Cells whose text was taken are emptied but keep their controllers, so they can be
  // edited again after a split.
  for (int r = minRow; r <= maxRow; ++r) {
    for (int c = minCol; c <= maxCol; ++c) {
      const QString key = tableCellKey(r, c);
      if (key == topLeft) continue;
      const QString part = richtext::trimTableText(plainText(key));
      if (part.isEmpty()) continue;
      if (!text.isEmpty()) text += QLatin1Char(' ');
      text += part;
      if (Controller* ctl = controller(key)) ctl->setValue({});
    }
  }
  if (Controller* ctl = controller(topLeft)) {
    // When the joined text equals what the cell already holds, its value is not set again, so the
    // caret stays where it was.
    if (ctl->text() != text) ctl->setValue({text, richtext::TextSelection::collapsed(static_cast<int>(text.size()))});
  }
  kept.push_back({minRow, minCol, maxRow, maxCol});
  merges = std::move(kept);
  selectedCells.clear();
  focusedRow = minRow;
  focusedCol = minCol;
  return {true, QStringLiteral("单元格合并成功")};
}

// The first selected cell that lies in a merge decides, and the focused cell is the fallback. Only
// the merge entry goes: the joined text stays in the top-left cell and is not shared out again.
TableCommandResult TableEditState::splitSelected() {
  std::optional<TableCellMerge> found;
  for (const QString& key : selectedCells) {
    const auto pos = key.startsWith(QLatin1String("cell_")) ? parseTableCellKey(key) : std::nullopt;
    if (!pos) continue;
    found = findMerge(pos->first, pos->second);
    if (found) break;
  }
  if (!found) found = findFocusedMerge();
  if (!found) return {false, QStringLiteral("当前选中的单元格未合并")};
  const auto it = std::find(merges.begin(), merges.end(), *found);
  if (it != merges.end()) merges.erase(it);
  selectedCells.clear();
  focusedRow = found->startRow;
  focusedCol = found->startCol;
  return {true, QStringLiteral("单元格拆分成功")};
}

// --- widths, colour, alignment

TableCommandResult TableEditState::distributeColsEqually() {
  if (colCount <= 0) return {};
  const double sum = std::accumulate(colWidths.begin(), colWidths.end(), 0.0);
  // The total width is kept unless the limits apply. Widths 100, 200 and 60 become 120 each, but
  // three columns of 40 become 60 each and the table grows.
  colWidths.assign(static_cast<size_t>(colCount), std::clamp(sum / colCount, 60.0, 300.0));
  return {true, {}};
}

TableCommandResult TableEditState::setCustomColor(std::optional<QRgb> color) {
  customColor = color;
  return {true, {}};
}

// An unknown word is stored as "left". Targets are the selection, else the toolbar's cell, else
// the focused cell; with none of them nothing is saved.
TableCommandResult TableEditState::setTextAlign(const QString& align) {
  const QString word = align == QLatin1String("center") || align == QLatin1String("right") ||
                               align == QLatin1String("justify")
                           ? align
                           : QStringLiteral("left");
  QStringList targets = selectedCells;
  if (targets.isEmpty() && toolbarCellKey) targets << *toolbarCellKey;
  if (targets.isEmpty()) {
    const auto key = focusedKey();
    if (!key) return {};
    targets << *key;
  }
  for (const QString& key : targets) cellAlignments.set(key, word);
  return {true, {}};
}

// --- character formats

template <typename Fn>
TableCommandResult TableEditState::applyFormat(Fn&& apply, bool settingHighlight) {
  auto selectAll = [](Controller& c) {
    richtext::TextEditingValue v = c.value();
    v.selection = {0, static_cast<int>(v.text.size())};
    c.setValue(v);
  };
  // An empty cell has no character to carry a background colour, so setting a highlight first
  // gives it one space. The other formats skip empty cells.
  auto giveSpace = [](Controller& c) {
    if (c.text().isEmpty()) c.setValue({QStringLiteral(" "), richtext::TextSelection::collapsed(1)});
  };
  if (!selectedCells.isEmpty()) {
    for (const QString& key : selectedCells) {
      Controller* c = controller(key);
      if (!c) continue;
      if (settingHighlight) giveSpace(*c);
      if (c->text().isEmpty()) continue;
      selectAll(*c);
      apply(*c);
    }
    return {true, {}};
  }
  Controller* c = focusedController();
  if (!c) return {};
  if (settingHighlight) giveSpace(*c);
  if (c->text().isEmpty()) return {};
  if (!c->selection().isUsable()) selectAll(*c);
  apply(*c);
  return {true, {}};
}

TableCommandResult TableEditState::applyTextColor(QRgb color) {
  return applyFormat([&](Controller& c) { c.applyColorSpan(color); }, false);
}

TableCommandResult TableEditState::applyBgColor(std::optional<QRgb> color) {
  return applyFormat(
      [&](Controller& c) {
        // The flag picks the colour to clear: true for the background here, false for the text
        // colour in clearFocusedTextColor.
        if (color) c.applyBgColorSpan(*color);
        else c.clearColorSpan(true);
      },
      color.has_value());
}

TableCommandResult TableEditState::clearFocusedTextColor() {
  Controller* c = focusedController();
  if (!c || c->text().isEmpty()) return {};
  const richtext::TextSelection before = c->selection();
  const bool whole = !before.isUsable();
  if (whole) c->setSelection({0, static_cast<int>(c->text().size())});
  c->clearColorSpan(false);
  // Puts the caret back after the temporary whole-text selection, which applyFormat does not do.
  if (whole) c->setSelection(before);
  return {true, {}};
}

TableCommandResult TableEditState::applyFontSize(double size) {
  return applyFormat([&](Controller& c) { c.applyFontSize(size); }, false);
}

TableCommandResult TableEditState::applyBold() {
  return applyFormat([](Controller& c) { c.toggleBold(); }, false);
}

TableCommandResult TableEditState::applyItalic() {
  return applyFormat([](Controller& c) { c.toggleItalic(); }, false);
}

TableCommandResult TableEditState::applyUnderline() {
  return applyFormat([](Controller& c) { c.toggleUnderline(); }, false);
}

// --- Markdown

namespace {

// Escaped so that the pipe-table reader gives the same text back.
QString markdownCellText(const QString& text) {
  QString t = richtext::trimTableText(text);
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  t.replace(QChar(0x2028), QLatin1Char('\n'));
  t.replace(QLatin1Char('|'), QLatin1String("\\|"));
  t.replace(QLatin1Char('\n'), QLatin1String("<br>"));
  return t;
}

}  // namespace

QString TableEditState::toMarkdown() const {
  if (colCount <= 0) return {};
  QString out = QStringLiteral("|");
  for (int c = 0; c < colCount; ++c) {
    QString title = markdownCellText(plainText(tableHeaderKey(c)));
    // Column numbers in the fallback title count from 1, so a blank second header becomes 列2.
    if (title.isEmpty()) title = QStringLiteral("列%1").arg(c + 1);
    out += QLatin1Char(' ') + title + QStringLiteral(" |");
  }
  out += QStringLiteral("\n|");
  for (int c = 0; c < colCount; ++c) out += QStringLiteral(" --- |");
  out += QLatin1Char('\n');
  for (int r = 0; r < rowCount; ++r) {
    out += QLatin1Char('|');
    for (int c = 0; c < colCount; ++c) out += QLatin1Char(' ') + markdownCellText(plainText(tableCellKey(r, c))) + QStringLiteral(" |");
    out += QLatin1Char('\n');
  }
  return out;
}

// Works on the width list alone; an index outside it is ignored. A column of 50 with delta -30
// ends at 40, not 20.
void TableEditState::resizeColumn(int col, double delta) {
  if (col < 0 || static_cast<size_t>(col) >= colWidths.size()) return;
  colWidths[static_cast<size_t>(col)] = std::max(40.0, colWidths[static_cast<size_t>(col)] + delta);
}

void TableEditState::resizeRow(int row, double delta) {
  if (row < 0 || static_cast<size_t>(row) >= rowHeights.size()) return;
  rowHeights[static_cast<size_t>(row)] = std::max(20.0, rowHeights[static_cast<size_t>(row)] + delta);
}

}  // namespace hz::mindmap
