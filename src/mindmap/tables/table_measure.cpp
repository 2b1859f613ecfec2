/*
 * Turns a table and a font into sizes, rectangles and drawable cell texts. tableGeometry measures
 * the body cells through tableCellLayout, adds up widths and heights into edge positions and
 * records which merge owns each cell; the rectangle and hit-test methods then only read those
 * arrays. Geometry and cell layouts are kept in a memo attached to the table, so measuring and
 * drawing can share them. A cell text is measured with the rich layout first and may switch to
 * plain glyph runs when it is first drawn.
 */
#include "mindmap/tables/table_measure.h"

#include "richtext/core/markdown_color_builder.h"
#include "richtext/core/rich_text_layout.h"
#include "richtext/core/text_block_layout.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace hz::mindmap {

// Scales with the font size inside fixed limits. Size 12 gives header text 10, body text 9.5,
// minimum row height 36 and header height 26; at size 8 all four sit at their lower limits of 7,
// 7, 28 and 22.
TableMetrics TableMetrics::forFontSize(double s) {
  TableMetrics m;
  m.headerTextPx = std::clamp(s * 0.8333333333333334, 7.0, 36.0);
  m.bodyTextPx = std::clamp(s * 0.7916666666666666, 7.0, 36.0);
  m.minRowHeight = std::clamp(3 * s, 28.0, 80.0);
  m.headerHeight = std::clamp(s * 2.1666666666666665, 22.0, 60.0);
  return m;
}

// Stored widths count only as a complete set. If their number differs from the column count, all
// are ignored and each column gets the default, so the result has one entry per column.
std::vector<double> displayColumnWidths(const AnnotationTable& table) {
  const size_t n = static_cast<size_t>(table.columnCount());
  if (table.colWidths.size() == n) return table.colWidths;
  return std::vector<double>(n, kTableDefaultColWidth);
}

// Returns a pointer into the table itself, valid only while the table lives and its height list is
// unchanged. Null means the number of heights does not match the number of rows.
const std::vector<double>* usableStoredHeights(const AnnotationTable& table) {
  return table.rowHeights.size() == static_cast<size_t>(table.rowCount()) ? &table.rowHeights : nullptr;
}

// Leaves 10 of the cell width free beside the text: 120 gives 110. From 40 downwards the result
// stays at 30, so very narrow columns still get a usable line width.
double tableCellLayoutWidth(double cellWidth) { return std::max(cellWidth - 10, 30.0); }

QRectF TableGeometry::headerCellRect(int col) const {
  if (col < 0 || col >= columnCount()) return {};
  return {1 + colLeft[static_cast<size_t>(col)], 1, colWidths[static_cast<size_t>(col)], headerHeight};
}

// Gives the index into merges, or -1 both for a cell without a merge and for a position outside
// the table.
int TableGeometry::ownerOf(int row, int col) const {
  if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount()) return -1;
  return mergeOwner[static_cast<size_t>(row * columnCount() + col)];
}

// A merged area belongs to its top-left cell alone; the other cells it covers return an empty
// rectangle, which cellAt skips.
QRectF TableGeometry::bodyCellRect(int row, int col) const {
  if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount()) return {};
  const double top = 1 + headerHeight;
  const size_t r = static_cast<size_t>(row), c = static_cast<size_t>(col);
  const int owner = ownerOf(row, col);
  if (owner < 0) return {1 + colLeft[c], top + rowTop[r], colWidths[c], rowHeights[r]};
  const TableCellMerge& m = merges[static_cast<size_t>(owner)];
  if (m.startRow != row || m.startCol != col) return {};
  // A merge reaching past the table is cut at its edge. The edge arrays hold one entry more than
  // there are columns or rows, so the index one past the last cell is valid.
  const size_t right = static_cast<size_t>(std::min(m.endCol + 1, columnCount()));
  const size_t bottom = static_cast<size_t>(std::min(m.endRow + 1, rowCount()));
  return {1 + colLeft[c], top + rowTop[r], std::max(colLeft[right] - colLeft[c], 20.0),
          std::max(rowTop[bottom] - rowTop[r], 16.0)};
}

// Row -1 in the result means the header. Rectangles include their edges, so a point on a shared
// border goes to the cell tried first: the header before row 0, the left column before the right.
std::optional<std::pair<int, int>> TableGeometry::cellAt(QPointF pos) const {
  for (int c = 0; c < columnCount(); ++c) {
    if (headerCellRect(c).contains(pos)) return std::pair{-1, c};
    for (int r = 0; r < rowCount(); ++r) {
      const QRectF box = bodyCellRect(r, c);
      if (!box.isEmpty() && box.contains(pos)) return std::pair{r, c};
    }
  }
  return std::nullopt;
}

QFont tableCellFont(const TableFont& font, bool header) {
  const TableMetrics m = TableMetrics::forFontSize(font.size);
  QFont f;
  if (!font.family.isEmpty()) f.setFamily(font.family);
  // Pixel sizes are whole numbers in QFont, so the size is rounded here: font size 14 gives 11.67
  // for the header and becomes 12. Line heights are computed from the unrounded value.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(header ? m.headerTextPx : m.bodyTextPx))));
  // Header cells are demi-bold whatever the font's bold flag says; the flag affects body cells
  // only.
  f.setWeight(header ? QFont::DemiBold : font.bold ? QFont::Bold : QFont::Normal);
  f.setItalic(font.italic);
  return f;
}

// An empty or unknown word means left, the same fallback as in TableEditState::setTextAlign.
Qt::Alignment tableCellAlignment(const QString& word) {
  if (word == QLatin1String("center")) return Qt::AlignHCenter;
  if (word == QLatin1String("right")) return Qt::AlignRight;
  if (word == QLatin1String("justify")) return Qt::AlignJustify;
  return Qt::AlignLeft;
}

namespace {

// Looks at the text without its markup, so a cell holding nothing but formatting or spaces counts
// as blank.
bool isBlankCell(const QString& markup) { return richtext::extractPureText(markup).trimmed().isEmpty(); }

// The row heights with the cell heights given by `textHeight(row, col, width)`.
template <typename TextHeight>
std::vector<double> rowHeightsWith(const std::vector<double>& widths, const std::vector<double>* stored,
                                   const std::vector<QStringList>& rows, const TableFont& font, TextHeight&& textHeight) {
  // A row is as high as its tallest cell plus 16, but never below the minimum or its stored
  // height. At size 12, text 30 high gives 46, and a stored 60 would win over that. Merges play no
  // part: each cell is measured at the width of its own column.
  const TableMetrics m = TableMetrics::forFontSize(font.size);
  std::vector<double> out;
  out.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    double h = m.minRowHeight;
    const QStringList& row = rows[i];
    for (size_t j = 0; j < widths.size() && j < static_cast<size_t>(row.size()); ++j) {
      // Blank cells cannot raise the row above its minimum, so no layout is built for them.
      if (isBlankCell(row[static_cast<qsizetype>(j)])) continue;
      h = std::max(h, textHeight(static_cast<int>(i), static_cast<int>(j), tableCellLayoutWidth(widths[j])) + 16);
    }
    if (stored && i < stored->size()) h = std::max(h, (*stored)[i]);
    out.push_back(h);
  }
  return out;
}

}  // namespace

// Creates the memo on first use, even for a const table. The reference is good as long as the
// table keeps this memo.
TableLayoutMemo& tableLayoutMemo(const AnnotationTable& table) {
  if (!table.memo) table.memo = std::make_unique<TableLayoutMemo>();
  return *table.memo;
}

// Lays the text out at once, because the size is needed for measuring. Glyph runs are only marked
// as possible here and are built when the cell is drawn.
TableCellText::TableCellText(const QString& markup, const TableFont& font, bool header, Qt::Alignment alignment,
                             QRgb color, double width)
    : font_(tableCellFont(font, header)), alignment_(alignment), color_(QColor::fromRgba(color)), width_(width) {
  const TableMetrics m = TableMetrics::forFontSize(font.size);
  linePx_ = (header ? m.headerTextPx : m.bodyTextPx) * 1.35;
  richtext::TextStyle style{font_};
  style.color = color_;
  style.alignment = alignment;
  style.forcedLineHeight = linePx_;
  rich_ = std::make_unique<richtext::NodeTextLayout>(markup, style);
  size_ = rich_->layout(width);
  // Only a single line without Markdown or a formula qualifies for glyph runs. The 0.01 absorbs
  // rounding in the height, and the markup is kept just for the cells that qualify.
  runsPending_ = size_.height() <= linePx_ + 0.01 && !rich_->usesMarkdown() && !richtext::containsDollarFormula(markup);
  if (runsPending_) markup_ = markup;
}

// Tries to replace the rich layout by glyph runs. The pending flag is cleared first, so the
// attempt happens once. Each early return leaves rich_ in place, and draw then goes on using it.
void TableCellText::makeGlyphRuns() const {
  runsPending_ = false;
  const richtext::StyledText parsed = richtext::parseMarkup(markup_);
  if (parsed.text.contains(QLatin1Char('\n')) || parsed.text.contains(QChar(0x2028))) return;
  // Backgrounds, superscripts and subscripts are more than coloured glyphs, so such cells stay
  // with the rich layout.
  const auto drawnByHand = [](const richtext::CharStyle& s) { return s.bgColor || s.isSuperscript || s.isSubscript; };
  if (std::any_of(parsed.styles.begin(), parsed.styles.end(), drawnByHand)) return;

  // The same line laid out once more, kept as glyph runs with their colours; its baseline
  // where the rich layout puts it (the extra line height split in the font's ascent-to-descent
  // ratio).
  const QFont& base = font_;
  QTextLayout line(parsed.text, base);
  QTextOption option(alignment_ == Qt::AlignJustify ? Qt::AlignLeft : alignment_);
  option.setWrapMode(QTextOption::NoWrap);
  line.setTextOption(option);
  QList<QTextLayout::FormatRange> ranges;
  std::vector<std::pair<int, QColor>> colors;  // run start → colour
  // Groups neighbouring characters of equal style into one run. Four characters with the first two
  // red give runs starting at 0 and 2. Characters beyond the end of the style list count as
  // unstyled.
  for (qsizetype i = 0; i < parsed.text.size();) {
    const richtext::CharStyle s = i < parsed.styles.size() ? parsed.styles[i] : richtext::CharStyle{};
    qsizetype j = i + 1;
    while (j < parsed.text.size() && (j < parsed.styles.size() ? parsed.styles[j] : richtext::CharStyle{}) == s) ++j;
    if (!s.isEmpty()) ranges.append({static_cast<int>(i), static_cast<int>(j - i), richtext::toTextFormat(s, base.pixelSize())});
    colors.emplace_back(static_cast<int>(i), s.color ? QColor::fromRgba(*s.color) : color_);
    i = j;
  }
  line.setFormats(ranges);
  line.beginLayout();
  QTextLine l = line.createLine();
  if (!l.isValid()) {
    line.endLayout();
    return;
  }
  l.setLineWidth(width_);
  const QFontMetricsF fm(base);
  const double box = fm.ascent() + fm.descent();
  // With ascent 9, descent 3 and line height 15, the extra 3 is split 9 to 3, so the baseline lies
  // at 9 + 2.25 = 11.25. If the font reports no height, the ascent alone is used.
  const double baseline = fm.ascent() + (box > 0 ? (linePx_ - box) * fm.ascent() / box : 0);
  // A line is positioned by its top, so its own ascent is subtracted to bring the baseline to the
  // computed height.
  l.setPosition(QPointF(0, baseline - l.ascent()));
  if (line.createLine().isValid()) {  // it would not fit on one line after all
    line.endLayout();
    return;
  }
  line.endLayout();
  // A run ends where the next one starts, the last one at the end of the text. One range can yield
  // several glyph runs, for instance when a character needs a fallback font, and all of them take
  // the range's colour.
  for (size_t k = 0; k < colors.size(); ++k) {
    const int from = colors[k].first;
    const int to = k + 1 < colors.size() ? colors[k + 1].first : static_cast<int>(parsed.text.size());
    for (const QGlyphRun& run : line.glyphRuns(from, to - from)) runs_.push_back({run, colors[k].second, run.rawFont()});
  }
  // Qt draws a glyph run's underline or strike-out moved once more by the painter's
  // translation, away from its text: such a cell is drawn through the rich layout.
  const auto decorated = [](const Run& r) { return r.glyphs.flags() != QGlyphRun::GlyphRunFlags(); };
  if (std::any_of(runs_.begin(), runs_.end(), decorated)) {
    runs_.clear();
    markup_.clear();
    return;
  }
  // Dropping the rich layout is what marks success: glyphRuns returns the runs only when rich_ is
  // null. The size was stored earlier and stays available.
  rich_.reset();
  markup_.clear();
}

TableCellText::~TableCellText() = default;

void TableCellText::draw(QPainter& p, QPointF origin) const {
  if (const std::vector<Run>* runs = glyphRuns()) {
    for (const Run& run : *runs) {
      p.setPen(run.color);
      p.drawGlyphRun(origin, run.glyphs);
    }
    return;
  }
  rich_->draw(&p, origin);
}

// Builds pending runs on the first call. Null tells the caller to draw through the rich layout,
// which is then certain to exist.
const std::vector<TableCellText::Run>* TableCellText::glyphRuns() const {
  if (runsPending_) makeGlyphRuns();
  return rich_ ? nullptr : &runs_;
}

TableLayoutMemo::TableLayoutMemo() = default;
TableLayoutMemo::~TableLayoutMemo() = default;

// Measures with temporary layouts and leaves the memo alone, so it suits widths and rows that
// belong to no stored table. The alignment and colour passed on do not affect the height.
std::vector<double> calculateAutoRowHeights(const std::vector<double>& widths, const std::vector<double>* stored,
                                            const std::vector<QStringList>& rows, const TableFont& font) {
  return rowHeightsWith(widths, stored, rows, font, [&](int r, int c, double width) {
    return TableCellText(rows[static_cast<size_t>(r)][c], font, false, Qt::AlignLeft, 0xFF000000u, width).size().height();
  });
}

// The row is -1 for a header cell. The returned layout lives in the memo and is destroyed when a
// call with another font, other colours or another cell count clears it.
const TableCellText& tableCellLayout(const AnnotationTable& table, const TableFont& font, int row, int col,
                                          double layoutWidth, QRgb headerColor, QRgb bodyColor) {
  TableLayoutMemo& memo = tableLayoutMemo(table);
  const size_t cells = static_cast<size_t>((table.rowCount() + 1) * std::max(table.columnCount(), 0));
  // Texts and alignments are not compared, so the memo fits only the table content it was filled
  // from. The generation number goes up with each clearing, which lets holders of old layouts
  // notice it.
  if (memo.layoutFont != font || memo.headerColor != headerColor || memo.bodyColor != bodyColor ||
      memo.layouts.size() != cells) {
    memo.layouts.clear();
    memo.layouts.resize(cells);
    ++memo.layoutsGeneration;
    memo.layoutFont = font;
    memo.headerColor = headerColor;
    memo.bodyColor = bodyColor;
  }
  const bool header = row < 0;
  // The header takes the first slots. With three columns, header 2 is at index 2, cell (0, 0) at 3
  // and cell (1, 2) at 8.
  std::vector<TableLayoutMemo::Slot>& slots =
      memo.layouts[static_cast<size_t>((row + 1) * table.columnCount() + col)];
  // A cell can hold layouts for several widths side by side. Widths are compared exactly, so
  // callers need to derive them the same way, through tableCellLayoutWidth.
  for (TableLayoutMemo::Slot& s : slots)
    if (s.width == layoutWidth) return *s.layout;
  const QString markup = header ? table.columns.value(col) : table.cell(row, col);
  const QString alignKey = header ? tableHeaderKey(col) : tableCellKey(row, col);
  slots.push_back({layoutWidth, std::make_unique<TableCellText>(
                                    markup, font, header, tableCellAlignment(table.cellAlignments.value(alignKey)),
                                    header ? headerColor : bodyColor, layoutWidth)});
  return *slots.back().layout;
}

// Recomputed only when the font differs from the one last used. The reference points into the
// memo, so a later call with another font changes what it shows.
const TableGeometry& tableGeometry(const AnnotationTable& table, const TableFont& font) {
  TableLayoutMemo& memo = tableLayoutMemo(table);
  if (memo.geometryFont == font) return memo.geometry;
  TableGeometry g;
  g.colWidths = displayColumnWidths(table);
  const std::vector<double>* stored = usableStoredHeights(table);
  const std::vector<double> defaults(static_cast<size_t>(table.rowCount()), kTableDefaultRowHeight);
  // Colours do not change sizes: the layouts are built in whatever colours the memo holds.
  const QRgb header = memo.layoutFont ? memo.headerColor : 0xFF000000u;
  const QRgb body = memo.layoutFont ? memo.bodyColor : 0xFF000000u;
  g.rowHeights = rowHeightsWith(g.colWidths, stored ? stored : &defaults, table.rows, font,
                                [&](int r, int c, double width) {
                                  return tableCellLayout(table, font, r, c, width, header, body).size().height();
                                });
  g.headerHeight = TableMetrics::forFontSize(font.size).headerHeight;
  // Running sums with one entry more than there are columns: widths 120 and 80 give 0, 120, 200.
  // The last entry is the right edge of the table; rowTop works the same way.
  g.colLeft.assign(1, 0);
  for (double w : g.colWidths) g.colLeft.push_back(g.colLeft.back() + w);
  g.rowTop.assign(1, 0);
  for (double h : g.rowHeights) g.rowTop.push_back(g.rowTop.back() + h);
  const int rows = g.rowCount(), cols = g.columnCount();
  g.mergeOwner.assign(static_cast<size_t>(rows * cols), -1);
  for (int i = 0; i < static_cast<int>(table.merges.size()); ++i) {
    const TableCellMerge& m = table.merges[static_cast<size_t>(i)];
    // The merge is clipped to the table before it indexes the owner array. Where merges overlap,
    // the first in the list keeps the cell, which matches TableEditState::findMerge.
    for (int r = std::max(m.startRow, 0); r <= std::min(m.endRow, rows - 1); ++r)
      for (int c = std::max(m.startCol, 0); c <= std::min(m.endCol, cols - 1); ++c) {
        int& owner = g.mergeOwner[static_cast<size_t>(r * cols + c)];
        if (owner < 0) owner = i;
      }
  }
  g.merges = table.merges;
  memo.geometry = std::move(g);
  memo.geometryFont = font;
  return memo.geometry;
}

// Adds a fixed margin to the sums: column widths of 240 in total, a header of 26 and rows of 72
// give 246 by 100.
QSizeF measureAnnotationTable(const AnnotationTable& table, const TableFont& font) {
  const TableGeometry& g = tableGeometry(table, font);
  return {g.tableWidth() + 6, g.headerHeight + g.bodyHeight() + 2};
}

// Measures with the default family and style at the given size. It shares the table's memo, so
// switching between this and another font recomputes the geometry each time.
QSizeF measureAnnotationTable(const AnnotationTable& table, double fontSize) {
  TableFont font;
  font.size = fontSize;
  return measureAnnotationTable(table, font);
}

// Gives 0 for a node without tables. For the annotation being edited, the caller's widths replace
// the stored ones, so unsaved column changes count at once; an empty id or width list turns this
// off. The 6 is the same margin as in measureAnnotationTable.
double measureNodeTablesMaxWidth(const RavelNode& node, const QString& editingId,
                                 const std::vector<double>& editingWidths) {
  double widest = 0;
  for (const QeltAnnotation& a : node.qeltAnnotations) {
    if (!isTableAnnotation(a)) continue;
    std::vector<double> widths;
    if (!editingId.isEmpty() && a.id == editingId && !editingWidths.empty()) widths = editingWidths;
    else widths = displayColumnWidths(readAnnotationTable(annotationTableSource(a).value_or(QString())).table);
    widest = std::max(widest, std::accumulate(widths.begin(), widths.end(), 0.0) + 6);
  }
  return widest;
}

}  // namespace hz::mindmap
