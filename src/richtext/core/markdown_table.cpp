/*
 * Converts tables between Markdown pipe syntax and JSON, and cell colours between hex digits and
 * QRgb. Towards JSON, the text is cut into views of its pipe lines, the lines into cells, and the
 * cells are written as escaped UTF-8 into one growing string. The way back parses the JSON and
 * looks up each row's cells by the columns' field names. Cell colours do not survive a round trip:
 * one direction writes null for them, the other reads the values alone.
 */
#include "richtext/core/markdown_table.h"

#include "base/json.h"

#include <QRegularExpression>
#include <QStringList>
#include <QStringView>

#include <string>
#include <vector>

namespace hz::richtext {
namespace {

using base::Json;

// U+FEFF needs its own test because isSpace() is false for it.
bool isTrimmed(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

std::string utf8(const QString& s) { return s.toStdString(); }

}  // namespace

QString trimTableText(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && isTrimmed(text[b])) ++b;
  while (e > b && isTrimmed(text[e - 1])) --e;
  return text.mid(b, e - b);
}

namespace {

// The result points into the caller's text, which must outlive it.
QStringView trimmedView(QStringView text) {
  qsizetype b = 0, e = text.size();
  while (b < e && isTrimmed(text[b])) ++b;
  while (e > b && isTrimmed(text[e - 1])) --e;
  return text.sliced(b, e - b);
}

// A cell's text: an escaped pipe (backslash, pipe) is a pipe, <br> a line break.
QString unescapeCell(QStringView cell) {
  QString text = cell.toString();
  if (text.contains(u'\\')) text.replace(QLatin1String("\\|"), QLatin1String("|"));
  if (text.contains(u'<')) {
    static const QRegularExpression kBreak(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    text.replace(kBreak, QStringLiteral("\n"));
  }
  return text;
}

// The trimmed cells between the outer pipes, split at pipes that are not escaped; nullopt
// for a line with no inner text.
std::optional<std::vector<QString>> cellViewsOf(QStringView line) {
  // A lone pipe passes the caller's test as both first and last character, but has no inside. Two
  // pipes do: they give one empty cell.
  if (line.size() < 2) return std::nullopt;
  const QStringView inner = line.sliced(1, line.size() - 2);
  std::vector<QString> cells;
  qsizetype start = 0;
  // Runs one step past the last character so that the end closes the final cell. For an inner text
  // of a|b, cells are pushed at i = 1 and i = 3.
  for (qsizetype i = 0; i <= inner.size(); ++i) {
    if (i < inner.size() && (inner[i] != u'|' || (i > 0 && inner[i - 1] == u'\\'))) continue;
    cells.push_back(unescapeCell(trimmedView(inner.sliced(start, i - start))));
    start = i + 1;
  }
  return cells;
}

// A JSON string as the compact dump writes it (the text, from a QString, is valid UTF-8):
// written straight away, not through a JSON value of its own.
void appendString(std::string& out, QStringView s) {
  static const char* const kHex = "0123456789abcdef";
  const QByteArray u = s.toUtf8();
  const char* p = u.constData();
  const size_t n = static_cast<size_t>(u.size());
  out += '"';
  // Bytes from run up to i need no escape and are still to be copied; they go out in one append at
  // the next escape or at the end. UTF-8 bytes of 0x80 and above pass through unchanged.
  size_t run = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(p + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        // Only control characters below 0x20 get here, so two hex digits after the zeros are
        // enough: 0x1F ends in 1f.
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(p + run, n - run);
  out += '"';
}

}  // namespace

// Written as text straight away: thousands of tables are converted when a whole map's study
// fields arrive, and building each as JSON values first costs most of that.
std::optional<std::string> qeltMdTableToJsonUtf8(const QString& text) {
  std::vector<QStringView> lines;
  const QStringView all(text);
  for (qsizetype start = 0;;) {
    const qsizetype end = all.indexOf(u'\n', start);
    const QStringView line = trimmedView(all.sliced(start, (end < 0 ? all.size() : end) - start));
    // Other lines are skipped, so prose around or between the pipe lines does not stop the
    // conversion.
    if (line.startsWith(u'|') && line.endsWith(u'|')) lines.push_back(line);
    if (end < 0) break;
    start = end + 1;
  }
  // A header, a delimiter line and at least one data row.
  if (lines.size() < 3) return std::nullopt;
  const auto header = cellViewsOf(lines[0]);
  if (!header) return std::nullopt;
  std::string out;
  out.reserve(static_cast<size_t>(text.size()) * 4 + 64);
  out += R"({"columns":[)";
  for (size_t i = 0; i < header->size(); ++i) {
    if (i > 0) out += ',';
    out += R"({"title":)";
    appendString(out, (*header)[i]);
    out += R"(,"field":"field_)" + std::to_string(i) + R"("})";
  }
  out += R"(],"rows":[)";
  for (size_t r = 2; r < lines.size(); ++r) {
    const auto cells = cellViewsOf(lines[r]);
    // One row without an inside gives up the whole table, not just that row.
    if (!cells) return std::nullopt;
    if (r > 2) out += ',';
    out += '{';
    // Cells beyond the header's width are dropped, and a short row simply lacks the later fields.
    // With three columns, a row of two cells writes field_0 and field_1.
    for (size_t j = 0; j < cells->size() && j < header->size(); ++j) {
      if (j > 0) out += ',';
      out += R"("field_)" + std::to_string(j) + R"(":{"value":)";
      appendString(out, (*cells)[j]);
      out += R"(,"color":null})";
    }
    out += '}';
  }
  out += "]}";
  return out;
}

std::optional<QString> qeltMdTableToJson(const QString& text) {
  const std::optional<std::string> json = qeltMdTableToJsonUtf8(text);
  if (!json) return std::nullopt;
  return QString::fromUtf8(json->data(), static_cast<qsizetype>(json->size()));
}

// Any column or row that is not an object makes the whole result empty, so a caller never gets
// part of a table.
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
      // A field the row lacks becomes a null cell, which keeps the later cells under their own
      // titles.
      Json cell = it == row.end() ? Json() : *it;
      // Accepts both forms of a cell: an object with a value, or the bare value itself.
      if (cell.is_object()) cell = cell.value("value", Json());
      cells << base::jsonValueText(cell);
    }
    out << QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
  }
  return trimTableText(out.join(QLatin1Char('\n')));
}

std::optional<QRgb> parseTableCellColor(const QString& digits) {
  if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
  // The ASCII test comes first because isxdigit is defined only for values that fit an unsigned
  // char. It also keeps signs and spaces away from toUInt.
  for (const QChar c : digits)
    if (c.unicode() > 0x7f || !isxdigit(c.unicode())) return std::nullopt;
  const uint v = digits.toUInt(nullptr, 16);
  // Six digits get full alpha: FF8000 becomes 0xFFFF8000, while 80FF8000 keeps its alpha of 0x80.
  return digits.size() == 6 ? QRgb(0xFF000000u | v) : QRgb(v);
}

// number() drops leading zeros, so the padding matters: 0x00FF8000 would come out as six digits,
// which parseTableCellColor reads as opaque.
QString formatTableCellColor(QRgb color) {
  return QString::number(color, 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

}  // namespace hz::richtext
