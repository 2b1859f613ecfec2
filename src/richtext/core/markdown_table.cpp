#include "richtext/core/markdown_table.h"

#include "base/json.h"

#include <QStringList>

namespace hz::richtext {
namespace {

using base::Json;

bool isTrimmed(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

bool isTableLine(const QString& trimmed) {
  return trimmed.startsWith(QLatin1Char('|')) && trimmed.endsWith(QLatin1Char('|'));
}

// The trimmed cells between the outer pipes; nullopt for a line with no inner text.
std::optional<QStringList> cellsOf(const QString& line) {
  if (line.size() < 2) return std::nullopt;
  QStringList cells = line.mid(1, line.size() - 2).split(QLatin1Char('|'));
  for (QString& c : cells) c = trimTableText(c);
  return cells;
}

std::string utf8(const QString& s) { return s.toStdString(); }

}  // namespace

QString trimTableText(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && isTrimmed(text[b])) ++b;
  while (e > b && isTrimmed(text[e - 1])) --e;
  return text.mid(b, e - b);
}

std::optional<QString> qeltMdTableToJson(const QString& text) {
  QStringList lines;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    QString line = trimTableText(raw);
    if (isTableLine(line)) lines.append(std::move(line));
  }
  if (lines.size() < 3) return std::nullopt;
  const auto header = cellsOf(lines[0]);
  if (!header) return std::nullopt;
  Json columns = Json::array();
  for (qsizetype i = 0; i < header->size(); ++i)
    columns.push_back(Json{{"title", utf8(header->at(i))}, {"field", "field_" + std::to_string(i)}});
  Json rows = Json::array();
  for (qsizetype r = 2; r < lines.size(); ++r) {
    const auto cells = cellsOf(lines[r]);
    if (!cells) return std::nullopt;
    Json row = Json::object();
    for (qsizetype j = 0; j < cells->size() && j < header->size(); ++j)
      row["field_" + std::to_string(j)] = Json{{"value", utf8(cells->at(j))}, {"color", nullptr}};
    rows.push_back(std::move(row));
  }
  return base::dumpJsonText(Json{{"columns", std::move(columns)}, {"rows", std::move(rows)}});
}

QString qeltJsonToMdTable(const QString& json) {
  const auto doc = base::parseJsonObject(json);
  if (!doc) return {};
  const auto columns = doc->find("columns");
  const auto rows = doc->find("rows");
  if (columns == doc->end() || rows == doc->end() || !columns->is_array() || !rows->is_array()) return {};
  if (columns->empty()) return {};
  QStringList titles, fields;
  for (const Json& col : *columns) {
    if (!col.is_object()) return {};
    titles << base::jsonValueText(col.value("title", Json()));
    fields << base::jsonValueText(col.value("field", Json()));
  }
  QStringList out;
  out << QStringLiteral("| ") + titles.join(QStringLiteral(" | ")) + QStringLiteral(" |");
  out << QLatin1Char('|') + QStringList(titles.size(), QStringLiteral("---")).join(QLatin1Char('|')) +
             QLatin1Char('|');
  for (const Json& row : *rows) {
    if (!row.is_object()) return {};
    QStringList cells;
    for (const QString& field : fields) {
      const auto it = row.find(utf8(field));
      Json cell = it == row.end() ? Json() : *it;
      if (cell.is_object()) cell = cell.value("value", Json());
      cells << base::jsonValueText(cell);
    }
    out << QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
  }
  return trimTableText(out.join(QLatin1Char('\n')));
}

std::optional<QRgb> parseTableCellColor(const QString& digits) {
  if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
  for (const QChar c : digits)
    if (c.unicode() > 0x7f || !isxdigit(c.unicode())) return std::nullopt;
  const uint v = digits.toUInt(nullptr, 16);
  return digits.size() == 6 ? QRgb(0xFF000000u | v) : QRgb(v);
}

QString formatTableCellColor(QRgb color) {
  return QString::number(color, 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

}  // namespace hz::richtext
