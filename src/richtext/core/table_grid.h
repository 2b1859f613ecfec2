#pragma once

// What the table size picker answers, apart from its widgets.
#include <QMetaType>
#include <QString>

namespace hz::richtext {

struct TableGridResult {
  int rowCount = 0;
  int columnCount = 0;
  bool aiRequested = false;
  // The answer of "AI 生成表格": no size.
  static TableGridResult ai() { return {0, 0, true}; }
  friend bool operator==(const TableGridResult&, const TableGridResult&) = default;
};

// The picker's title for the hovered block; "插入表格" while nothing is hovered.
QString tableGridTitle(int hoverRows, int hoverColumns);

// The custom size dialog's answer: each text read as a whole number (4 when it is not one),
// rows clamped to 1..50, columns to 1..20.
TableGridResult customTableSize(const QString& rowsText, const QString& columnsText);

}  // namespace hz::richtext

Q_DECLARE_METATYPE(hz::richtext::TableGridResult)
