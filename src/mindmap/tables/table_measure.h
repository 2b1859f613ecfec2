#pragma once

// Sizes of an annotation table. Measuring and drawing share one rule for the column widths
// (displayColumnWidths) and the row heights, so a card's box and the table drawn in it agree.
#include "mindmap/tables/annotation_table.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QGlyphRun>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace hz::richtext { class NodeTextLayout; }

namespace hz::mindmap {

struct TablePaintPlan;

inline constexpr double kTableDefaultColWidth = 120.0;
inline constexpr double kTableDefaultRowHeight = 36.0;

// Sizes derived from the table's font size s.
struct TableMetrics {
  double headerTextPx = 10;   // clamp(s * 5/6, 7, 36)
  double bodyTextPx = 9.5;    // clamp(s * 19/24, 7, 36)
  double minRowHeight = 36;   // clamp(3s, 28, 80)
  double headerHeight = 26;   // clamp(s * 13/6, 22, 60): drawn and measured alike
  static TableMetrics forFontSize(double s);
};

// The font of header or body cells; the alignment an alignment word stands for.
QFont tableCellFont(const TableFont& font, bool header);
Qt::Alignment tableCellAlignment(const QString& word);

// The widths a table is drawn and measured with: the stored widths when there is one per
// column, else 120 for every column.
std::vector<double> displayColumnWidths(const AnnotationTable& table);
// The stored heights when there is one per body row, else none.
const std::vector<double>* usableStoredHeights(const AnnotationTable& table);

// Where everything of a drawn table lies, relative to the frame's top-left corner. The frame
// is the widths' sum + 2 wide; the header row and the body sit inside its 1-unit border.
struct TableGeometry {
  std::vector<double> colWidths;
  std::vector<double> rowHeights;
  std::vector<double> colLeft;  // one more than columns: the last is the sum
  std::vector<double> rowTop;   // one more than rows
  double headerHeight = 26;
  // For each body position (row-major) the index of the merge that decides it, or -1.
  std::vector<int> mergeOwner;
  std::vector<TableCellMerge> merges;

  int columnCount() const { return static_cast<int>(colWidths.size()); }
  int rowCount() const { return static_cast<int>(rowHeights.size()); }
  double tableWidth() const { return colLeft.empty() ? 0 : colLeft.back(); }
  double bodyHeight() const { return rowTop.empty() ? 0 : rowTop.back(); }
  QSizeF frameSize() const { return {tableWidth() + 2, headerHeight + bodyHeight() + 2}; }
  QRectF headerCellRect(int col) const;
  // The drawn box of a body position: its own box, its merged box at the merge's top-left
  // corner, an empty box for a position a merge covers.
  QRectF bodyCellRect(int row, int col) const;
  int ownerOf(int row, int col) const;
  // The drawn cell under a point of the frame (row -1: a header cell; a merged box gives its
  // top-left cell), or none outside every cell.
  std::optional<std::pair<int, int>> cellAt(QPointF pos) const;
};

// The row heights of rows of cell texts (inline markup) in columns of `widths`: at least the
// minimum row height and the stored height, and as high as the laid-out text needs (+16).
// Blank cells do not raise a row; a cell is laid out within its own column's width less 10
// (at least 30), also when merged.
std::vector<double> calculateAutoRowHeights(const std::vector<double>& widths, const std::vector<double>* stored,
                                            const std::vector<QStringList>& rows, const TableFont& font);

// The geometry of a table at a font, remembered with the table.
const TableGeometry& tableGeometry(const AnnotationTable& table, const TableFont& font);

// The table's room in the card column: the widths' sum + 6 wide, header + rows + 2 high.
QSizeF measureAnnotationTable(const AnnotationTable& table, const TableFont& font);
QSizeF measureAnnotationTable(const AnnotationTable& table, double fontSize);
// The widest table among the node's annotations (0 without one). The annotation being
// edited as a table is measured with its live widths when they are given.
double measureNodeTablesMaxWidth(const RavelNode& node, const QString& editingId = {},
                                 const std::vector<double>& editingWidths = {});

// A cell's laid-out text. A text on one line without highlights or raised and lowered runs
// (the common cell) is drawn from glyph runs kept with it, which is many times cheaper than
// laying out its formats again on each draw; anything else through the rich-text layout.
// The glyph runs are made at the first draw: most measured cells are never drawn.
class TableCellText {
 public:
  struct Run {
    QGlyphRun glyphs;
    QColor color;
    QRawFont font;  // the run's, kept: asking the run for it makes a new one each time
  };

  TableCellText(const QString& markup, const TableFont& font, bool header, Qt::Alignment alignment, QRgb color,
                double width);
  ~TableCellText();
  QSizeF size() const { return size_; }
  void draw(QPainter& painter, QPointF origin) const;
  // The glyph runs it is drawn from, in drawing order; null when it is drawn otherwise.
  const std::vector<Run>* glyphRuns() const;

 private:
  void makeGlyphRuns() const;

  mutable QString markup_;
  QFont font_;
  Qt::Alignment alignment_;
  QColor color_;
  double width_ = 0;
  double linePx_ = 0;
  // Still to try: drawing from glyph runs.
  mutable bool runsPending_ = false;
  mutable std::unique_ptr<richtext::NodeTextLayout> rich_;
  mutable std::vector<Run> runs_;
  QSizeF size_;
};

// The laid-out cell texts and the geometry, remembered with a parsed table. Internal to the
// measuring and drawing.
struct TableLayoutMemo {
  TableLayoutMemo();
  ~TableLayoutMemo();
  std::optional<TableFont> geometryFont;
  TableGeometry geometry;
  // Cell layouts by position (the header row first) and layout width, built in the colours
  // below. A cell has one width, two when it is a merge's corner (own column and merged).
  struct Slot {
    double width = -1;
    std::unique_ptr<TableCellText> layout;
  };
  QRgb headerColor = 0;
  QRgb bodyColor = 0;
  std::optional<TableFont> layoutFont;
  std::vector<std::vector<Slot>> layouts;
  // Counts the times the layouts above were dropped: what points into them is stale after.
  quint64 layoutsGeneration = 0;
  // What the last drawing of the table drew where, kept for the next frame that draws it the
  // same (see table_paint.cpp). Shared for its deleter: the plan is complete only there.
  std::shared_ptr<TablePaintPlan> paintPlan;
};

// The table's memo, made on first use.
TableLayoutMemo& tableLayoutMemo(const AnnotationTable& table);

// The laid-out text of a cell (row -1: header) at a layout width, in the given colour; the
// memo's layouts are rebuilt when the font or the colours change.
const TableCellText& tableCellLayout(const AnnotationTable& table, const TableFont& font, int row, int col,
                                          double layoutWidth, QRgb headerColor, QRgb bodyColor);
double tableCellLayoutWidth(double cellWidth);

}  // namespace hz::mindmap
