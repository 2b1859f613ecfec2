#pragma once

// Drawing an annotation table into a rectangle of a card.
#include "mindmap/tables/table_measure.h"

#include <QColor>
#include <QPainter>
#include <QStringList>

#include <optional>

namespace hz::mindmap {

// The table's colours on a light or dark page, with or without its own accent colour.
struct TableColors {
  QColor accent;
  QColor background;
  QColor grid;
  QColor headerBand;
  QColor bodyBand;
  QColor headerText;
  QColor bodyText;
  static TableColors forTable(std::optional<QRgb> customColor, bool dark);
};
// WCAG relative luminance.
double tableColorLuminance(const QColor& c);
// The default accent: 0xFF34D399 on a dark page, 0xFF059669 on a light one.
QRgb defaultTableAccent(bool dark);

struct TablePaintStyle {
  bool dark = false;
  TableFont font;
  // Cell keys shown as selected (only while the table is edited).
  QStringList selectedCells;
  // False: frame, bands, grid and selection only (the editor puts its fields over the cells).
  bool drawTexts = true;
  // The table scrolled sideways inside a narrower card.
  double scrollX = 0;
};

// Draws the framed table with its frame's top-left corner at the rectangle's (less the
// scroll), clipped to the rectangle.
void paintAnnotationTable(QPainter& painter, const QRectF& rect, const AnnotationTable& table,
                          const TablePaintStyle& style);

// Whether the table's last drawing copied its inside from what an earlier frame drew of it
// in the same place (a frame drawn alike twice before).
bool tableLastDrawnFromPicture(const AnnotationTable& table);

// A merged cell counts as selected when its own key is or any selected body key lies in it.
bool isTableCellShownSelected(const AnnotationTable& table, const TableGeometry& geometry, int row, int col,
                              const QStringList& selected);

}  // namespace hz::mindmap
