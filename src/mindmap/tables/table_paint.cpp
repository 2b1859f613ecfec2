#include "mindmap/tables/table_paint.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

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

namespace {

// One colour laid over another (source over), as one fill.
QColor composedOver(const QColor& top, const QColor& below) {
  const double at = top.alphaF(), ab = below.alphaF();
  const double a = at + ab * (1 - at);
  if (a <= 0) return Qt::transparent;
  auto channel = [&](double t, double b) { return (t * at + b * ab * (1 - at)) / a; };
  return QColor::fromRgbF(static_cast<float>(channel(top.redF(), below.redF())),
                          static_cast<float>(channel(top.greenF(), below.greenF())),
                          static_cast<float>(channel(top.blueF(), below.blueF())), static_cast<float>(a));
}

// Axis-aligned grid lines of half a unit, as whole device pixels without antialiasing: a
// thousand cells' lines stroked one by one cost many times the rest of the table. A line
// thinner than a pixel on the device keeps its weight through its opacity.
int hairlinePixels(const QTransform& t, double* weight = nullptr) {
  const double scale = std::sqrt(std::abs(t.determinant()));
  const double w = 0.5 * (scale > 0 ? scale : 1);
  if (weight) *weight = w;
  return std::max(1, static_cast<int>(std::lround(w)));
}

// Qt's raster engine shares a fill of 96 or more scanlines out over its thread pool, which
// costs far more than a line's few pixels: a vertical line is filled in shorter pieces.
constexpr int kMaxLineFillRows = 95;

std::vector<QRect> hairlineRects(const QTransform& t, const QList<QLineF>& lines) {
  const int px = hairlinePixels(t);
  std::vector<QRect> down, across;
  for (const QLineF& line : lines) {
    const QLineF d = t.map(line);
    if (std::abs(d.dx()) < 0.01) {
      const int x = static_cast<int>(std::lround(d.x1() - px / 2.0));
      const int y0 = static_cast<int>(std::lround(std::min(d.y1(), d.y2())));
      const int y1 = static_cast<int>(std::lround(std::max(d.y1(), d.y2())));
      if (y1 > y0) down.emplace_back(x, y0, px, y1 - y0);
    } else {
      const int y = static_cast<int>(std::lround(d.y1() - px / 2.0));
      const int x0 = static_cast<int>(std::lround(std::min(d.x1(), d.x2())));
      const int x1 = static_cast<int>(std::lround(std::max(d.x1(), d.x2())));
      if (x1 > x0) across.emplace_back(x0, y, x1 - x0, px);
    }
  }
  // Every rectangle is filled in one colour, so a pixel shows only how many of them cover
  // it: pieces of one line that meet end to end are filled as one, a call instead of dozens.
  const auto join = [](std::vector<QRect>& rects, bool vertical) {
    const auto key = [vertical](const QRect& r) {
      return vertical ? std::tuple(r.x(), r.width(), r.y()) : std::tuple(r.y(), r.height(), r.x());
    };
    std::sort(rects.begin(), rects.end(), [&](const QRect& a, const QRect& b) { return key(a) < key(b); });
    std::vector<QRect> out;
    for (const QRect& r : rects) {
      if (!out.empty()) {
        QRect& last = out.back();
        if (vertical && last.x() == r.x() && last.width() == r.width() && last.y() + last.height() == r.y() &&
            last.height() + r.height() <= kMaxLineFillRows) {
          last.setHeight(last.height() + r.height());
          continue;
        }
        if (!vertical && last.y() == r.y() && last.height() == r.height() && last.x() + last.width() == r.x()) {
          last.setWidth(last.width() + r.width());
          continue;
        }
      }
      out.push_back(r);
    }
    rects = std::move(out);
  };
  join(down, true);
  join(across, false);
  down.insert(down.end(), across.begin(), across.end());
  return down;
}

void drawHairlines(QPainter& p, const std::vector<QRect>& rects, const QColor& color) {
  double weight = 0;
  const int px = hairlinePixels(p.transform(), &weight);
  QColor ink = color;
  ink.setAlphaF(static_cast<float>(color.alphaF() * std::min(1.0, weight / px)));
  p.save();
  p.resetTransform();
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const QRect& r : rects) p.fillRect(r, ink);
  p.restore();
}

// Qt's opaque fills run AVX code that returns with the upper halves of the vector registers
// in use; the SSE glyph blending after it then runs several times slower until something
// clears them. Clearing them changes no pixel.
void clearTableVectorUpperHalves() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) asm volatile("vzeroupper" ::: "memory");
#endif
}

// The glyph runs of many cells drawn as one run per font and colour: a thousand cells drawn
// one run at a time spend more on each call than on their pixels. Cells do not overlap, so
// only the order of the runs within a cell matters: a cell's k-th run goes into layer k, and
// the layers are drawn in order.
class TableGlyphBatches {
 public:
  // False when a run carries decorations (they span one run): such a cell is drawn itself.
  bool add(const std::vector<TableCellText::Run>& runs, QPointF origin) {
    for (const TableCellText::Run& run : runs)
      if (run.glyphs.flags() != QGlyphRun::GlyphRunFlags()) return false;
    if (layers_.size() < runs.size()) layers_.resize(runs.size());
    for (size_t k = 0; k < runs.size(); ++k) {
      const TableCellText::Run& run = runs[k];
      std::vector<Batch>& layer = layers_[k];
      auto batch = std::find_if(layer.begin(), layer.end(),
                                [&](const Batch& b) { return b.color == run.color && b.font == run.font; });
      if (batch == layer.end()) batch = layer.insert(layer.end(), Batch{run.font, run.color, {}, {}});
      const QList<quint32> glyphs = run.glyphs.glyphIndexes();
      const QList<QPointF> positions = run.glyphs.positions();
      const qsizetype n = std::min(glyphs.size(), positions.size());
      batch->glyphs.append(glyphs.first(n));
      // The sum the painter forms for a run drawn at `origin`.
      for (qsizetype i = 0; i < n; ++i) batch->positions.append(origin + positions[i]);
    }
    return true;
  }

  // The batches as runs, in the order they are drawn.
  std::vector<std::pair<QGlyphRun, QColor>> runs() const {
    std::vector<std::pair<QGlyphRun, QColor>> out;
    for (const std::vector<Batch>& layer : layers_) {
      for (const Batch& b : layer) {
        QGlyphRun run;
        run.setRawFont(b.font);
        run.setGlyphIndexes(b.glyphs);
        run.setPositions(b.positions);
        out.emplace_back(std::move(run), b.color);
      }
    }
    return out;
  }

 private:
  struct Batch {
    QRawFont font;
    QColor color;
    QList<quint32> glyphs;
    QList<QPointF> positions;
  };
  std::vector<std::vector<Batch>> layers_;
};

}  // namespace

namespace {

// Exact comparisons (Qt's are fuzzy): a plan serves only the very place it was made for.
bool sameValues(const QRectF& a, const QRectF& b) {
  return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}
bool sameValues(const QTransform& a, const QTransform& b) {
  return a.m11() == b.m11() && a.m12() == b.m12() && a.m13() == b.m13() && a.m21() == b.m21() && a.m22() == b.m22() &&
         a.m23() == b.m23() && a.m31() == b.m31() && a.m32() == b.m32() && a.m33() == b.m33();
}

}  // namespace

namespace {

// A drawn table's bands and texts over the pixels wholly inside its frame, for frames that
// draw the same table again in the same place. Those pixels show only what the table puts
// there: its bands are opaque and cover them whole, so they are copied back exactly. The
// pixels around them (the frame's edge, its rounded corners) blend with what lies under
// the table and are drawn anew each frame, with the texts of the cells that reach them.
struct TablePicture {
  QTransform transform;
  QSize deviceSize;
  QRgb headerFill = 0;
  QRgb bodyFill = 0;
  QRgb grid = 0;
  QRgb accent = 0;
  QPainter::RenderHints hints;
  QRegion inside;
  QRect bounds;
  std::vector<size_t> edgeCells;  // indexes into the plan's cells
  std::vector<QRect> edgeHairlines;  // the grid lines' pieces outside `inside`
  bool placed = false;
  // Made at the second frame drawn alike: a frame seen once (a pan, a zoom) does not pay.
  QImage image;

  bool serves(const TablePicture& o) const {
    return sameValues(transform, o.transform) && deviceSize == o.deviceSize && headerFill == o.headerFill &&
           bodyFill == o.bodyFill && grid == o.grid && accent == o.accent && hints == o.hints;
  }
};

// The kept pictures' pixels are bounded together: a map may hold many tables.
constexpr qint64 kPictureBytesKept = 96LL << 20;

void keepPictureWithin(const std::shared_ptr<TablePicture>& picture) {
  static std::mutex mutex;
  static std::vector<std::weak_ptr<TablePicture>> kept;  // oldest first
  const std::lock_guard lock(mutex);
  std::erase_if(kept, [&](const std::weak_ptr<TablePicture>& w) {
    const auto held = w.lock();
    return !held || held == picture || held->image.isNull();
  });
  qint64 bytes = picture->image.sizeInBytes();
  for (const auto& w : kept)
    if (const auto held = w.lock()) bytes += held->image.sizeInBytes();
  for (auto it = kept.begin(); it != kept.end() && bytes > kPictureBytesKept;) {
    if (const auto held = it->lock()) {
      bytes -= held->image.sizeInBytes();
      held->image = QImage();
    }
    it = kept.erase(it);
  }
  kept.push_back(picture);
}

}  // namespace

// What a drawing of a table drew where: the cells' texts (batched runs and cells drawn one
// by one), the grid lines and the selected boxes. A frame that draws the same table in the
// same place, font, colours and selection draws from it instead of walking every cell again.
struct TablePaintPlan {
  QRectF rect;
  QPointF origin;
  TableFont font;
  QRgb headerInk = 0;
  QRgb bodyInk = 0;
  bool drawTexts = true;
  QStringList selectedCells;
  quint64 layoutsGeneration = 0;

  struct OwnCell {
    const TableCellText* layout = nullptr;  // one of the memo's layouts
    QPointF at;
    QRectF box;
    bool spills = false;  // drawn clipped to its box
  };
  std::vector<OwnCell> ownCells;  // drawn in order, before the batched runs
  std::vector<std::pair<QGlyphRun, QColor>> runs;
  std::vector<OwnCell> cells;  // every cell with a text, each as it would be drawn alone
  QList<QLineF> lines;
  QList<QRectF> selected;
  // The grid lines in device pixels, for the transform they were made for.
  std::optional<QTransform> hairlineTransform;
  std::vector<QRect> hairlines;
  std::shared_ptr<TablePicture> picture;
  bool lastFromPicture = false;

  bool drawsLike(const TablePaintPlan& o) const {
    return sameValues(rect, o.rect) && origin.x() == o.origin.x() && origin.y() == o.origin.y() && font == o.font && headerInk == o.headerInk &&
           bodyInk == o.bodyInk && drawTexts == o.drawTexts && selectedCells == o.selectedCells &&
           layoutsGeneration == o.layoutsGeneration;
  }
};

namespace {

void drawCellAlone(QPainter& p, const TablePaintPlan::OwnCell& cell) {
  if (cell.spills) {
    p.save();
    p.setClipRect(cell.box, Qt::IntersectClip);
  }
  cell.layout->draw(p, cell.at);
  if (cell.spills) p.restore();
}

// The header band and the body band over the table's background, each one fill of the
// rounded frame cut at the header's lower edge.
void paintBands(QPainter& p, const QRectF& frame, double headerBottom, const QColor& header, const QColor& body) {
  p.setPen(Qt::NoPen);
  p.save();
  p.setClipRect(QRectF(frame.left(), frame.top(), frame.width(), headerBottom - frame.top()), Qt::IntersectClip);
  p.setBrush(header);
  p.drawRoundedRect(frame, 6, 6);
  p.restore();
  p.save();
  p.setClipRect(QRectF(frame.left(), headerBottom, frame.width(), frame.bottom() - headerBottom), Qt::IntersectClip);
  p.setBrush(body);
  p.drawRoundedRect(frame, 6, 6);
  p.restore();
  clearTableVectorUpperHalves();
}

void paintTexts(QPainter& p, const TablePaintPlan& plan) {
  for (const TablePaintPlan::OwnCell& cell : plan.ownCells) drawCellAlone(p, cell);
  for (const auto& [run, color] : plan.runs) {
    p.setPen(color);
    p.drawGlyphRun(QPointF(0, 0), run);
  }
}

// The picture a frame may copy from, when the painter draws straight into plain pixels in a
// way a copy reproduces; null otherwise.
std::shared_ptr<TablePicture> pictureFor(QPainter& p, TablePaintPlan& plan, const QColor& header, const QColor& body,
                                         const TableColors& colors, QPainter::RenderHints hints) {
  QPaintDevice* device = p.device();
  if (!device || device->devType() != QInternal::Image) return nullptr;
  const auto* image = static_cast<const QImage*>(device);
  if (image->format() != QImage::Format_ARGB32_Premultiplied || image->devicePixelRatio() != 1) return nullptr;
  if (p.opacity() != 1 || p.compositionMode() != QPainter::CompositionMode_SourceOver) return nullptr;
  if (header.alpha() != 255 || body.alpha() != 255) return nullptr;
  const QTransform t = p.transform();
  if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0) return nullptr;
  auto wanted = std::make_shared<TablePicture>();
  wanted->transform = t;
  wanted->deviceSize = image->size();
  wanted->headerFill = header.rgba();
  wanted->bodyFill = body.rgba();
  wanted->grid = colors.grid.rgba();
  wanted->accent = colors.accent.rgba();
  wanted->hints = hints;
  if (plan.picture && plan.picture->serves(*wanted)) return plan.picture;
  plan.picture = std::move(wanted);  // first seen: only remembered, and drawn as it is
  return nullptr;
}

// The pixels a picture holds: whole pixels a pixel away from the frame's edge, less the
// rounded corners' squares; and the cells whose ink may reach outside them (their box and a
// pixel more), drawn anew with the edge.
void placePicture(TablePicture& picture, const TablePaintPlan& plan, const QRectF& frame) {
  const QTransform& t = picture.transform;
  const QRectF f = t.mapRect(frame);
  const int x0 = static_cast<int>(std::ceil(f.left())) + 1, y0 = static_cast<int>(std::ceil(f.top())) + 1;
  const int x1 = static_cast<int>(std::floor(f.right())) - 1, y1 = static_cast<int>(std::floor(f.bottom())) - 1;
  const int cx = static_cast<int>(std::ceil(6 * t.m11())) + 2, cy = static_cast<int>(std::ceil(6 * t.m22())) + 2;
  if (x1 - x0 <= 2 * cx || y1 - y0 <= 2 * cy) return;
  QRegion inside(x0, y0, x1 - x0, y1 - y0);
  inside -= QRegion(x0, y0, cx, cy);
  inside -= QRegion(x1 - cx, y0, cx, cy);
  inside -= QRegion(x0, y1 - cy, cx, cy);
  inside -= QRegion(x1 - cx, y1 - cy, cx, cy);
  inside &= QRegion(QRect(QPoint(0, 0), picture.deviceSize));
  picture.inside = inside;
  picture.bounds = inside.boundingRect();
  for (size_t i = 0; i < plan.cells.size(); ++i) {
    const QRect box = t.mapRect(plan.cells[i].box).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (!QRegion(box).subtracted(inside).isEmpty()) picture.edgeCells.push_back(i);
  }
  // Each line's own pixels outside, so that crossings are still filled twice.
  for (const QRect& line : plan.hairlines)
    for (const QRect& piece : QRegion(line).subtracted(inside)) picture.edgeHairlines.push_back(piece);
}

void paintSelection(QPainter& p, const TablePaintPlan& plan, const TableColors& colors) {
  if (plan.selected.isEmpty()) return;
  QColor cover = colors.accent;
  cover.setAlphaF(0.22f);
  p.setPen(QPen(colors.accent, 1.5));
  p.setBrush(cover);
  for (const QRectF& box : plan.selected) p.drawRect(box.adjusted(0.75, 0.75, -0.75, -0.75));
}

void paintBorder(QPainter& p, const QRectF& frame, const TableColors& colors) {
  p.setPen(QPen(colors.grid, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// The bands, texts and grid lines over the picture's pixels, drawn into it.
void makePicture(TablePicture& picture, const TablePaintPlan& plan, const QRectF& rect, const QRectF& frame,
                 double headerBottom, const QColor& header, const QColor& body, const TableColors& colors) {
  picture.image = QImage(picture.bounds.size(), QImage::Format_ARGB32_Premultiplied);
  picture.image.fill(Qt::transparent);
  const QPoint at = picture.bounds.topLeft();
  QPainter p(&picture.image);
  p.setRenderHints(picture.hints);
  p.setTransform(picture.transform * QTransform::fromTranslate(-at.x(), -at.y()));
  p.setClipRect(rect, Qt::IntersectClip);
  p.setRenderHint(QPainter::Antialiasing, true);
  paintBands(p, frame, headerBottom, header, body);
  paintTexts(p, plan);
  // The very pixels the frame's own grid lines cover.
  std::vector<QRect> lines;
  lines.reserve(plan.hairlines.size());
  for (const QRect& r : plan.hairlines) lines.push_back(r.translated(-at));
  drawHairlines(p, lines, colors.grid);
}

}  // namespace

void paintAnnotationTable(QPainter& p, const QRectF& rect, const AnnotationTable& table, const TablePaintStyle& style) {
  const TableGeometry& g = tableGeometry(table, style.font);
  const TableColors colors = TableColors::forTable(table.customColor, style.dark);
  const QPointF origin = rect.topLeft() - QPointF(style.scrollX, 0);
  const QRectF frame(origin, g.frameSize());
  const QPainter::RenderHints callerHints = p.renderHints();
  p.save();
  p.setClipRect(rect, Qt::IntersectClip);
  p.setRenderHint(QPainter::Antialiasing, true);

  // A soft shadow one unit down: rings around the frame (the frame covers the inside).
  const double shadowAlpha = style.dark ? 0.2 : 0.05;
  p.setBrush(Qt::NoBrush);
  for (int i = 1; i <= 3; ++i) {
    p.setPen(QPen(QColor(0, 0, 0, static_cast<int>(255 * shadowAlpha / i)), 1.0));
    p.drawRoundedRect(frame.translated(0, 1).adjusted(-i * 0.7, -i * 0.7, i * 0.7, i * 0.7), 6 + i * 0.7, 6 + i * 0.7);
  }

  const double headerBottom = origin.y() + 1 + g.headerHeight;
  const QColor headerFill = composedOver(colors.headerBand, colors.background);
  const QColor bodyFill = composedOver(colors.bodyBand, colors.background);

  const QRgb headerInk = colors.headerText.rgba(), bodyInk = colors.bodyText.rgba();
  TableLayoutMemo& memo = tableLayoutMemo(table);
  TablePaintPlan wanted;
  wanted.rect = rect;
  wanted.origin = origin;
  wanted.font = style.font;
  wanted.headerInk = headerInk;
  wanted.bodyInk = bodyInk;
  wanted.drawTexts = style.drawTexts;
  wanted.selectedCells = style.selectedCells;
  wanted.layoutsGeneration = memo.layoutsGeneration;
  if (!memo.paintPlan || !memo.paintPlan->drawsLike(wanted)) {
    auto plan = std::make_shared<TablePaintPlan>(std::move(wanted));
    plan->lines.reserve(2 * (g.rowCount() + 1) * g.columnCount());
    TableGlyphBatches batches;
    auto planCell = [&](const QRectF& local, int row, int col) {
      const QRectF box = local.translated(origin);
      if (!box.intersects(rect)) return;
      plan->lines << QLineF(box.topRight(), box.bottomRight()) << QLineF(box.bottomLeft(), box.bottomRight());
      if (style.drawTexts) {
        const QString& markup = row < 0 ? table.columns[col] : table.rows[static_cast<size_t>(row)].value(col);
        if (!markup.isEmpty()) {
          const double layoutWidth = tableCellLayoutWidth(box.width());
          const TableCellText& layout = tableCellLayout(table, style.font, row, col, layoutWidth, headerInk, bodyInk);
          // Only a column narrower than the text's least width needs a clip.
          const bool spills = layoutWidth + 8 > box.width() || layout.size().height() + 5 > box.height();
          const QPointF at = box.topLeft() + QPointF(4, 2.5);
          const std::vector<TableCellText::Run>* runs = spills ? nullptr : layout.glyphRuns();
          if (!runs || !batches.add(*runs, at)) plan->ownCells.push_back({&layout, at, box, spills});
          plan->cells.push_back({&layout, at, box, spills});
        }
      }
      if (isTableCellShownSelected(table, g, row, col, style.selectedCells)) plan->selected << box;
    };
    for (int c = 0; c < g.columnCount(); ++c) planCell(g.headerCellRect(c), -1, c);
    for (int r = 0; r < g.rowCount(); ++r) {
      for (int c = 0; c < g.columnCount(); ++c) {
        const QRectF box = g.bodyCellRect(r, c);
        if (!box.isEmpty()) planCell(box, r, c);
      }
    }
    plan->runs = batches.runs();
    // Laying out the first cell drops layouts made in other colours: the plan points into
    // those made since.
    plan->layoutsGeneration = memo.layoutsGeneration;
    memo.paintPlan = std::move(plan);
  }
  TablePaintPlan& plan = *memo.paintPlan;

  if (!plan.hairlineTransform || !sameValues(*plan.hairlineTransform, p.transform())) {
    plan.hairlines = hairlineRects(p.transform(), plan.lines);
    plan.hairlineTransform = p.transform();
  }
  const std::shared_ptr<TablePicture> picture = pictureFor(p, plan, headerFill, bodyFill, colors, callerHints);
  if (picture && picture->image.isNull()) {
    if (!picture->placed) placePicture(*picture, plan, frame);
    picture->placed = true;
    const qint64 bytes = 4LL * picture->bounds.width() * picture->bounds.height();
    if (!picture->bounds.isEmpty() && bytes <= kPictureBytesKept) {
      makePicture(*picture, plan, rect, frame, headerBottom, headerFill, bodyFill, colors);
      keepPictureWithin(picture);
    }
  }
  plan.lastFromPicture = picture && !picture->image.isNull();
  if (plan.lastFromPicture) {
    // The edge drawn as always, the inside copied.
    const QTransform t = p.transform();
    const QRegion edge = QRegion(QRect(QPoint(0, 0), picture->deviceSize)).subtracted(picture->inside);
    p.save();
    p.resetTransform();
    p.setClipRegion(edge, Qt::IntersectClip);
    p.setTransform(t);
    paintBands(p, frame, headerBottom, headerFill, bodyFill);
    for (size_t i : picture->edgeCells) drawCellAlone(p, plan.cells[i]);
    p.restore();
    drawHairlines(p, picture->edgeHairlines, colors.grid);
    p.save();
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : picture->inside) p.drawImage(r.topLeft(), picture->image, r.translated(-picture->bounds.topLeft()));
    p.restore();
  } else {
    paintBands(p, frame, headerBottom, headerFill, bodyFill);
    paintTexts(p, plan);
    drawHairlines(p, plan.hairlines, colors.grid);
  }
  // Thin lines are stroked otherwise under a clip of many pieces: drawn whole over both.
  paintSelection(p, plan, colors);
  paintBorder(p, frame, colors);
  p.restore();
}

bool tableLastDrawnFromPicture(const AnnotationTable& table) {
  return table.memo && table.memo->paintPlan && table.memo->paintPlan->lastFromPicture;
}

}  // namespace hz::mindmap
