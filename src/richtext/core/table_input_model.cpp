/*
 * Holds a comparison table as headers plus rows of the same width, and converts it to and from
 * JSON and into review cards. Loading matches each cell to its column by the column's field name;
 * after that only positions count, and saving writes new field names from them. Edits ignore
 * indexes outside the table, and a selection that a removal leaves outside is cleared. Card
 * building reads the first column as the name of each row and the other headers as its attributes.
 */
#include "richtext/core/table_input_model.h"

#include "richtext/core/markdown_table.h"

#include <QUuid>

namespace hz::richtext {

namespace {

using base::Json;

TableInputCell emptyCell() { return {}; }

Json cellJson(const TableInputCell& cell) {
  Json c = Json::object();
  c["value"] = base::toStd(cell.value);
  c["color"] = cell.color ? Json(base::toStd(*cell.color)) : Json(nullptr);
  return c;
}

// Accepts both an object with value and color and a bare value, which becomes the text of a cell
// without colour. A color that is not a string is ignored.
TableInputCell cellFrom(const Json& entry) {
  TableInputCell cell;
  if (entry.is_object()) {
    if (const auto it = entry.find("value"); it != entry.end()) cell.value = base::jsonValueText(*it);
    if (const auto it = entry.find("color"); it != entry.end() && it->is_string()) cell.color = base::toQt(it->get<std::string>());
  } else {
    cell.value = base::jsonValueText(entry);
  }
  return cell;
}

// Builds a card that has no repetitions yet and is due at now. The id is a new UUID per call, so
// building cards twice from one table gives different ids.
Json reviewItem(const QString& question, const QString& answer, const QString& path, const QString& bookTitle,
                const QString& nodeTitle, base::Timestamp now) {
  Json card = Json::object();
  card["id"] = base::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
  card["source_chunk_id"] = "";
  card["question"] = base::toStd(question);
  card["answer"] = base::toStd(answer);
  card["bookTitle"] = base::toStd(bookTitle);
  card["nodeTitle"] = base::toStd(nodeTitle);
  card["path_context"] = base::toStd(path);
  card["card_type"] = "basic";
  card["doc_id"] = "";
  card["doc_title"] = "";
  card["in_review"] = false;
  card["repetitions"] = 0;
  card["interval"] = 0;
  card["easiness_factor"] = 2.5;
  card["next_review"] = base::toStd(now.toLocalIso8601());
  return card;
}

}  // namespace

TableInputModel::TableInputModel() {
  headers_ = QStringList(3, QString());
  rows_ = QList<QList<TableInputCell>>(2, QList<TableInputCell>(3, emptyCell()));
}

std::optional<TableInputModel> TableInputModel::fromJson(const QString& json) {
  const std::optional<Json> doc = base::parseJsonObject(json);
  if (!doc) return std::nullopt;
  const auto columns = doc->find("columns");
  if (columns == doc->end() || !columns->is_array()) return std::nullopt;
  TableInputModel m;
  // The default constructor filled in two rows of three cells, which must go before the loaded
  // table is appended.
  m.headers_.clear();
  m.rows_.clear();
  std::vector<std::string> fields;
  for (const Json& column : *columns) {
    // A column that is not an object still takes a slot in both lists, so fields[i] keeps
    // belonging to headers_[i]; its empty field matches no cell.
    m.headers_.append(column.is_object() ? base::jsonString(column, "title") : QString());
    fields.push_back(column.is_object() ? base::toStd(base::jsonString(column, "field")) : std::string());
  }
  if (const auto rows = doc->find("rows"); rows != doc->end() && rows->is_array()) {
    for (const Json& row : *rows) {
      QList<TableInputCell> cells;
      for (const std::string& field : fields) {
        // With the fields "a" and "b", the row {"b": "x"} gives an empty cell and then "x"; a row
        // that is not an object gives only empty cells. Each row thus gets the width of the
        // headers.
        const bool present = row.is_object() && !field.empty() && row.contains(field);
        cells.append(present ? cellFrom(row.at(field)) : emptyCell());
      }
      m.rows_.append(cells);
    }
  }
  return m;
}

bool TableInputModel::contains(TableCellPosition p) const {
  return p.row >= 0 && p.row < rowCount() && p.column >= 0 && p.column < columnCount();
}

void TableInputModel::addColumn() {
  headers_.append(QString());
  for (auto& row : rows_) row.append(emptyCell());
}

void TableInputModel::addRow() { rows_.append(QList<TableInputCell>(columnCount(), emptyCell())); }

void TableInputModel::removeLastColumn() {
  if (headers_.isEmpty()) return;
  headers_.removeLast();
  // Rows are as wide as the headers, so with a header present each row has a cell to remove.
  for (auto& row : rows_) row.removeLast();
  if (selection_ && !contains(*selection_)) selection_.reset();
}

void TableInputModel::removeLastRow() {
  if (rows_.isEmpty()) return;
  rows_.removeLast();
  if (selection_ && !contains(*selection_)) selection_.reset();
}

void TableInputModel::setHeader(int column, const QString& text) {
  if (column >= 0 && column < columnCount()) headers_[column] = text;
}

void TableInputModel::updateCell(int row, int column, const QString& text) {
  if (contains({row, column})) rows_[row][column].value = text;
}

void TableInputModel::setCellColor(TableCellPosition p, std::optional<QString> color) {
  if (contains(p)) rows_[p.row][p.column].color = std::move(color);
}

void TableInputModel::select(TableCellPosition p) {
  if (contains(p)) selection_ = p;
}

QString TableInputModel::toJson() const {
  Json columns = Json::array();
  for (int i = 0; i < columnCount(); ++i) {
    Json c = Json::object();
    c["title"] = base::toStd(headers_[i]);
    // Names follow the position, so a first column loaded with the field "name" is saved as
    // "col_0".
    c["field"] = "col_" + std::to_string(i);
    columns.push_back(std::move(c));
  }
  Json rows = Json::array();
  for (const auto& row : rows_) {
    Json r = Json::object();
    for (int j = 0; j < columnCount() && j < row.size(); ++j) r["col_" + std::to_string(j)] = cellJson(row[j]);
    rows.push_back(std::move(r));
  }
  Json table = Json::object();
  table["columns"] = std::move(columns);
  table["rows"] = std::move(rows);
  return base::dumpJsonText(table);
}

Json TableInputModel::cellRows() const {
  Json rows = Json::array();
  for (const auto& row : rows_) {
    Json cells = Json::array();
    for (const TableInputCell& cell : row) cells.push_back(cellJson(cell));
    rows.push_back(std::move(cells));
  }
  return rows;
}

TableInputModel::Flashcards TableInputModel::flashcards(const QString& bookTitle, const QString& nodeTitle,
                                                        base::Timestamp now) const {
  Flashcards out;
  if (headers_.isEmpty() || rows_.isEmpty()) {
    out.warning = QStringLiteral("表格中暂无可提炼的内容，请先输入表头与数据");
    return out;
  }
  QStringList titles;
  for (const QString& h : headers_) titles << trimTableText(h);
  QStringList labels;
  for (int k = 0; k < rowCount(); ++k) {
    const QString first = rows_[k].isEmpty() ? QString() : trimTableText(rows_[k][0].value);
    // A blank first cell is replaced by the row's place counted from 1, so the second row becomes
    // "第 2 项".
    labels << (first.isEmpty() ? QStringLiteral("第 %1 项").arg(k + 1) : first);
  }
  const QString prefix = nodeTitle.isEmpty() ? QString() : nodeTitle + QStringLiteral(" › ");
  const QString summary = prefix + QStringLiteral("表格归纳 › ");

  for (int k = 0; k < rowCount(); ++k) {
    const auto& row = rows_[k];
    // Column 0 already names the row, so cards start at column 1. With all headers and cells
    // filled, 2 rows and 3 columns give 2 * 2 = 4 row cards here and 2 comparison cards below.
    for (int j = 1; j < titles.size() && j < row.size(); ++j) {
      const QString text = trimTableText(row[j].value);
      if (titles[j].isEmpty() || text.isEmpty()) continue;
      // One arg() call fills all markers in a single pass, so a "%2" typed into a label or title
      // stays as it is.
      const QString question = QStringLiteral("【%1%2】「%3」是什么？").arg(summary, labels[k], titles[j]);
      out.cards.push_back(reviewItem(question, text, summary + labels[k], bookTitle, nodeTitle, now));
    }
  }
  if (rowCount() >= 2 && columnCount() >= 2) {
    for (int j = 1; j < titles.size(); ++j) {
      if (titles[j].isEmpty()) continue;
      QStringList names, lines;
      for (int k = 0; k < rowCount(); ++k) {
        if (j >= rows_[k].size()) continue;
        const QString text = trimTableText(rows_[k][j].value);
        if (text.isEmpty()) continue;
        names << labels[k];
        lines << QStringLiteral("• **%1**：%2").arg(labels[k], text);
      }
      // A comparison needs two filled cells; rows with a blank cell in this column were left out
      // above.
      if (names.size() < 2) continue;
      const QString question = QStringLiteral("【%1对比记忆】请对比「%2」在「%3」上的区别与异同：")
                                   .arg(prefix, names.join(QStringLiteral("」与「")), titles[j]);
      out.cards.push_back(reviewItem(question, lines.join(QLatin1Char('\n')), summary + QStringLiteral("交叉对比"),
                                     bookTitle, nodeTitle, now));
    }
  }
  if (out.cards.empty()) out.warning = QStringLiteral("未能提炼出有效闪卡，请检查表格是否包含实体与属性内容");
  return out;
}

}  // namespace hz::richtext
