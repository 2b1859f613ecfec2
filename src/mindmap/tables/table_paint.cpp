#include "mindmap/tables/table_paint.h"

#include "richtext/core/rich_text_layout.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace hz::mindmap {

namespace {

QColor withOpacity(QColor c, double opacity) {
  c.setAlphaF(static_cast<float>(opacity));
  return c;
}

double linearChannel(double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

}  // namespace

double tableColorLuminance(const QColor& c) {
  return 0.2126 * linearChannel(c.redF()) + 0.7152 * linearChannel(c.greenF()) + 0.0722 * linearChannel(c.blueF());
}

QRgb defaultTableAccent(bool dark) { return dark ? 0xFF34D399u : 0xFF059669u; }

TableColors TableColors::forTable(std::optional<QRgb> custom, bool dark) {
  TableColors t;
  const std::optional<QColor> c = custom ? std::optional(QColor::fromRgba(*custom)) : std::nullopt;
  t.accent = c ? *c : QColor::fromRgba(defaultTableAccent(dark));
  if (dark) {
    t.background = c ? withOpacity(*c, 0.18) : QColor::fromRgba(0xFF0F172Au);
    t.grid = c ? withOpacity(*c, 0.6) : withOpacity(t.accent, 0.5);
    t.headerBand = withOpacity(t.accent, 0.35);
    t.bodyBand = withOpacity(t.accent, 0.08);
    t.headerText = c ? QColor(Qt::white) : QColor::fromRgba(0xB3FFFFFFu);
    t.bodyText = QColor::fromRgba(0x99FFFFFFu);
  } else {
    t.background = c ? withOpacity(*c, 0.03) : QColor(Qt::white);
    t.grid = c ? withOpacity(*c, 0.45) : withOpacity(t.accent, 0.35);
    t.headerBand = withOpacity(t.accent, 0.16);
    t.bodyBand = withOpacity(t.accent, 0.035);
    t.headerText = !c ? QColor::fromRgba(0xFF1E293Bu)
                      : tableColorLuminance(*c) >= 0.4 ? QColor::fromRgba(0xDD000000u) : *c;
    t.bodyText = QColor::fromRgba(0xDD000000u);
  }
  return t;
}

bool isTableCellShownSelected(const AnnotationTable& table, const TableGeometry& g, int row, int col,
                              const QStringList& selected) {
  if (selected.isEmpty()) return false;
  if (selected.contains(row < 0 ? tableHeaderKey(col) : tableCellKey(row, col))) return true;
  if (row < 0) return false;
  const int owner = g.ownerOf(row, col);
  if (owner < 0) return false;
  const TableCellMerge& m = table.merges[static_cast<size_t>(owner)];
  for (const QString& key : selected) {
    const auto pos = parseTableCellKey(key);
    if (pos && pos->first >= 0 && m.contains(pos->first, pos->second)) return true;
  }
  return false;
}

void paintAnnotationTable(QPainter& p, const QRectF& rect, const AnnotationTable& table, const TablePaintStyle& style) {
  const TableGeometry& g = tableGeometry(table, style.font);
  const TableColors colors = TableColors::forTable(table.customColor, style.dark);
  const QPointF origin = rect.topLeft() - QPointF(style.scrollX, 0);
  const QRectF frame(origin, g.frameSize());
  p.save();
  p.setClipRect(rect, Qt::IntersectClip);
  p.setRenderHint(QPainter::Antialiasing, true);

  // A soft shadow one unit down.
  const double shadowAlpha = style.dark ? 0.2 : 0.05;
  p.setPen(Qt::NoPen);
  for (int i = 3; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, static_cast<int>(255 * shadowAlpha / 3)));
    p.drawRoundedRect(frame.translated(0, 1).adjusted(-i * 0.7, -i * 0.7, i * 0.7, i * 0.7), 6 + i, 6 + i);
  }

  QPainterPath clip;
  clip.addRoundedRect(frame, 6, 6);
  p.save();
  p.setClipPath(clip, Qt::IntersectClip);
  p.fillRect(frame, colors.background);
  const double tableW = g.tableWidth();
  p.fillRect(QRectF(origin + QPointF(1, 1), QSizeF(tableW, g.headerHeight)), colors.headerBand);
  p.fillRect(QRectF(origin + QPointF(1, 1 + g.headerHeight), QSizeF(tableW, g.bodyHeight())), colors.bodyBand);

  const QRectF visible = rect;
  auto drawCell = [&](const QRectF& local, int row, int col) {
    const QRectF box = local.translated(origin);
    if (!box.intersects(visible)) return;
    p.setPen(QPen(colors.grid, 0.5));
    p.drawLine(box.topRight(), box.bottomRight());
    p.drawLine(box.bottomLeft(), box.bottomRight());
    if (style.drawTexts) {
      const QString markup = row < 0 ? table.columns.value(col) : table.cell(row, col);
      if (!markup.isEmpty()) {
        const double layoutWidth = tableCellLayoutWidth(box.width());
        richtext::NodeTextLayout& layout = tableCellLayout(table, style.font, row, col, layoutWidth,
                                                           colors.headerText.rgba(), colors.bodyText.rgba());
        p.save();
        p.setClipRect(box.adjusted(0, 0, -0.5, -0.5), Qt::IntersectClip);
        layout.draw(&p, box.topLeft() + QPointF(4, 2.5));
        p.restore();
      }
    }
    if (isTableCellShownSelected(table, g, row, col, style.selectedCells)) {
      p.fillRect(box, withOpacity(colors.accent, 0.22));
      p.setPen(QPen(colors.accent, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRect(box.adjusted(0.75, 0.75, -0.75, -0.75));
    }
  };
  for (int c = 0; c < g.columnCount(); ++c) drawCell(g.headerCellRect(c), -1, c);
  for (int r = 0; r < g.rowCount(); ++r) {
    for (int c = 0; c < g.columnCount(); ++c) {
      const QRectF box = g.bodyCellRect(r, c);
      if (box.isEmpty()) continue;
      drawCell(box, r, c);
    }
  }
  p.restore();

  p.setPen(QPen(colors.grid, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  p.restore();
}

}  // namespace hz::mindmap
