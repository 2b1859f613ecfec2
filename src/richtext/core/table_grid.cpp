/*
 * Words the table picker's title and turns the typed custom size into row and column counts within
 * fixed limits.
 */
#include "richtext/core/table_grid.h"

#include <algorithm>

namespace hz::richtext {

QString tableGridTitle(int hoverRows, int hoverColumns) {
  if (hoverRows < 1 || hoverColumns < 1) return QStringLiteral("插入表格");
  return QStringLiteral("%1行 * %2列 表格").arg(hoverRows).arg(hoverColumns);
}

namespace {

int wholeNumber(const QString& text, int fallback) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok) return fallback;
  // Clamped while still 64 bits wide, so the cast cannot wrap: "99999999999" becomes 1000000 and
  // then 50 rows.
  return static_cast<int>(std::clamp<qlonglong>(n, -1000000, 1000000));
}

}  // namespace

TableGridResult customTableSize(const QString& rowsText, const QString& columnsText) {
  return {std::clamp(wholeNumber(rowsText, 4), 1, 50), std::clamp(wholeNumber(columnsText, 4), 1, 20), false};
}

}  // namespace hz::richtext
