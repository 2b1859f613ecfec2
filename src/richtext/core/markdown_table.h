#pragma once

#include <QRgb>
#include <QString>

#include <optional>
#include <string>

namespace hz::richtext {

// Trims every Unicode White_Space character (U+3000 and U+00A0 among them) and U+FEFF.
QString trimTableText(const QString& text);

// The table JSON ({"columns":[{"title","field"}],"rows":[{field:{"value","color"}}]}) of the
// Markdown pipe table in `text`, with the fields "field_<i>"; nullopt when the text holds no
// table (fewer than three table lines) or it cannot be converted.
std::optional<QString> qeltMdTableToJson(const QString& text);
// The same as UTF-8 text.
std::optional<std::string> qeltMdTableToJsonUtf8(const QString& text);

// The Markdown pipe table of table JSON; the empty text when it cannot be converted or has
// no columns.
QString qeltJsonToMdTable(const QString& json);

// Cell colours: six digits (opaque) or eight (alpha first), no "#"; anything else is none.
std::optional<QRgb> parseTableCellColor(const QString& digits);
// Eight upper-case digits, alpha first.
QString formatTableCellColor(QRgb color);

}  // namespace hz::richtext
