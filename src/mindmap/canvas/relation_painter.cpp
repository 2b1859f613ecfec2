// The relationship lines of a frame, and a whole frame's page painted in bands on several
// threads (part of CanvasPainter).

#include "mindmap/canvas/canvas_painter.h"

#include <QPainterPath>
#include "base/lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hz::mindmap {

namespace {
constexpr double kMinDashPeriodPx = 2.5;
// Frames a relationship line's cut dashes are kept while the line is off screen.
constexpr quint64 kRelationDashFrames = 8;
// How much more than the area around the view a line's cut may cover before it is cut again.
constexpr double kRelationDashSpare = 4;
// A whole frame's page is painted in bands on several threads past this many dashes, in at
// most this many bands of at least so many rows.
constexpr size_t kMinBandedDashes = 2000;
constexpr int kMaxPageBands = 4;
constexpr int kMinBandRows = 64;
}  // namespace

bool CanvasPainter::dashesAsLines(const SceneRelation& r, const Frame& f) const {
  const RelationGeometry& g = r.geometry;
  if (g.gap <= 0 || (g.dash + g.gap) * f.view.s < kMinDashPeriodPx) return false;
  const double width = c_.paintedDocument()->connections[static_cast<size_t>(r.connection)].strokeWidth +
                       (r.connection == c_.selectedConnection() ? 1.2 : 0);
  return width * f.view.s * f.dpr > 1;
}

bool CanvasPainter::paintPageInBands(const Frame& f, const QRect& dirty) {
  // This thread paints one band, the lane's workers the others.
  const int threads = bandLane_ ? std::min(kMaxPageBands, bandLane_->size() + 1) : 1;
  const int height = frame_.height();
  lastPageBands_ = 1;
  if (!c_.paintedDocument() || threads < 2 || height < threads * kMinBandRows) return false;
  const Frame scene = sceneFrame(f, dirty);
  collectRelations(scene);
  if (dashCount_ < kMinBandedDashes) {
    // Too few to share out: one painter, as any frame.
    roomFrame_.setDevicePixelRatio(f.dpr);
    QPainter page(&roomFrame_);
    page.translate(QPointF(frameRoom_, frameRoom_) / f.dpr);
    drawPage(page, f, scene, dirty, nullptr);
    return true;
  }
  // Room for the longest dash at this scale, as a part of a frame has.
  const int room = static_cast<int>(std::ceil(kDashRoom * f.view.s * f.dpr)) + 2;
  const int rows = (height + threads - 1) / threads;
  bands_.resize(static_cast<size_t>(threads));
  uchar* const frameBits = frame_.bits();
  const qsizetype frameLine = frame_.bytesPerLine();
  const qsizetype rowBytes = qsizetype(frame_.width()) * 4;
  // Each band paints what the whole frame would paint in its rows, with `room` rows more on
  // either side so that no dash is cut at its edges, and copies its own rows in.
  auto paintBand = [&, rows, height, room](int band) {
    const int top = band * rows, bottom = std::min(height, top + rows);
    if (top >= bottom) return;
    QImage& image = bands_[static_cast<size_t>(band)];
    const QSize size(frame_.width() + 2 * room, bottom - top + 2 * room);
    if (image.size() != size) image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(f.dpr);
    {
      QPainter page(&image);
      page.translate(QPointF(room, room - top) / f.dpr);
      const QRectF reach = scene.view.unmapRect(QRectF(0, (top - room) / f.dpr, dirty.width(), size.height() / f.dpr));
      drawPage(page, f, scene, dirty, &reach);
    }
    for (int y = top; y < bottom; ++y)
      std::memcpy(frameBits + y * frameLine, image.constScanLine(y - top + room) + qsizetype(room) * 4,
                  static_cast<size_t>(rowBytes));
  };
  std::vector<QFuture<void>> others;
  for (int band = 1; band < threads; ++band) others.push_back(bandLane_->run(paintBand, band));
  paintBand(0);
  for (QFuture<void>& band : others) band.waitForFinished();
  lastPageBands_ = threads;
  return true;
}

void CanvasPainter::drawPage(QPainter& page, const Frame& f, const Frame& scene, const QRect& dirty,
                             const QRectF* band) const {
  page.fillRect(dirty, f.page);
  paintGrid(page, f);
  page.setRenderHint(QPainter::Antialiasing);
  page.setRenderHint(QPainter::TextAntialiasing);
  page.setRenderHint(QPainter::SmoothPixmapTransform);
  page.setTransform(scene.view.toQTransform(), true);
  drawRelations(page, band);
}

void CanvasPainter::paintRelations(QPainter& p, const Frame& f) {
  collectRelations(f);
  drawRelations(p, nullptr);
}

void CanvasPainter::collectRelations(const Frame& f) {
  const MindMapDocument& doc = *c_.paintedDocument();
  // Relationship lines lie on the page, under the cards: their translucent colours are
  // painted as the opaque colours they show there (where two lines cross, the later one
  // is on top). Dashes take square caps: as long as round ones, without the curves that
  // make a round cap's outline cost several times a dash's own. Each dash (each leg of one
  // across a corner) is drawn as a line of its own: the raster engine fills a square-capped
  // line straight, where a path of many dashes goes through its stroker and path filler.
  const QColor& page = f.page;
  bool coverCollected = false;
  strokeCount_ = 0;
  dashCount_ = 0;
  for (const SceneRelation& r : c_.scene().relations()) {
    if (!r.geometry.bounds.intersects(f.scene)) continue;
    if (strokes_.size() <= strokeCount_) strokes_.emplace_back();
    RelationStroke& out = strokes_[strokeCount_++];
    out.segments.clear();
    out.path.clear();
    out.arrows = QPainterPath();
    out.handles = false;
    const RavelConnection& line = doc.connections[static_cast<size_t>(r.connection)];
    const bool selected = r.connection == c_.selectedConnection();
    QColor base = QColor::fromRgba(line.colorValue.value_or(f.theme.effectiveTheme()));
    QColor color = base;
    if (!selected) color.setAlphaF(0.75f);
    const double width = line.strokeWidth + (selected ? 1.2 : 0);
    // Only the dashes on screen are drawn. Once a dash and its gap shrink below a few device
    // pixels they no longer read as dashes: the stretch is drawn whole, as light as they.
    const RelationGeometry& g = r.geometry;
    const QRectF window = f.scene.adjusted(-width - 2, -width - 2, width + 2, width + 2);
    const bool whole = g.gap > 0 && (g.dash + g.gap) * f.view.s < kMinDashPeriodPx;
    QColor strokeColor = color;
    if (whole) strokeColor.setAlphaF(color.alphaF() * static_cast<float>(g.dash / (g.dash + g.gap)));
    const double dash = whole ? g.strokeTo - g.strokeFrom : g.dash, gap = whole ? 0 : g.gap;
    out.lines = dashesAsLines(r, f);
    out.reach = width * 0.75;
    out.pen = QPen(opaqueOver(strokeColor, page), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    if (!f.cutAhead && !out.lines) {
      // A strip or an export of thin or unbroken lines: cut straight into the path stroked.
      if (g.strokeTo > g.strokeFrom) appendDashes(out.path, g.polyline, dash, gap, g.strokeFrom, g.strokeTo, window, &g.upTo);
    } else {
      // A whole frame takes the line's dashes cut ahead for the area around the view (the
      // next frames of a zoom or pan need them again), the ones on screen; a strip cuts its own.
      std::vector<QLineF>& shown = out.segments;
      if (f.cutAhead) {
        for (const QLineF& s : relationDashes(r.connection, g, whole, window, f.around.united(window))) {
          if (std::max(s.x1(), s.x2()) >= window.left() && std::min(s.x1(), s.x2()) <= window.right() &&
              std::max(s.y1(), s.y2()) >= window.top() && std::min(s.y1(), s.y2()) <= window.bottom())
            shown.push_back(s);
        }
      } else if (g.strokeTo > g.strokeFrom) {
        SegmentDashSink sink(shown);
        cutDashes(sink, g.polyline, dash, gap, g.strokeFrom, g.strokeTo, window, &g.upTo);
      }
      // A pen of a device pixel or less is drawn by the raster engine's own thin-line
      // stroker: there a dash across a corner stays one polyline.
      if (out.lines) {
        // Dashes that an opaque card paints over in full are left out: in a dense map many
        // lines run under the cards.
        if (!coverCollected) {
          collectCardCover(f);
          coverCollected = true;
        }
        const double reach = out.reach;
        std::erase_if(shown, [&](const QLineF& s) {
          return cover_.hides(QRectF(s.p1(), s.p2()).normalized().adjusted(-reach, -reach, reach, reach));
        });
        dashCount_ += shown.size();
      } else {
        // Unbroken, or thin: one polyline per dash or run, joined at its corners.
        for (size_t i = 0; i < shown.size(); ++i) {
          const QLineF& s = shown[i];
          if (i == 0 || shown[i - 1].p2() != s.p1()) out.path.moveTo(s.p1());
          out.path.lineTo(s.p2());
        }
        shown.clear();
      }
    }
    if (!r.geometry.arrows.isEmpty()) {
      out.arrows = r.geometry.arrows;
      out.arrowColor = opaqueOver(color, page);
    }
    if (selected && r.geometry.bezier) {
      out.handles = true;
      out.base = base;
      out.p = r.geometry.p;
      out.q = r.geometry.q;
      out.c1 = r.geometry.c1;
      out.c2 = r.geometry.c2;
    }
  }
  // Lines off screen for a while give their dashes back.
  for (auto it = relationDashes_.begin(); it != relationDashes_.end();) {
    if (it->second.used + kRelationDashFrames < frameClock_) it = relationDashes_.erase(it);
    else ++it;
  }
}

namespace {
// A path of its own: a path drawn keeps what the paint engine made of it inside the data
// its copies share, so bands that draw the same line at once each draw a copy.
QPainterPath ownCopy(const QPainterPath& path) {
  QPainterPath copy;
  copy.addPath(path);
  copy.setFillRule(path.fillRule());
  return copy;
}
}  // namespace

void CanvasPainter::drawRelations(QPainter& p, const QRectF* band) const {
  std::vector<QLineF> inBand;
  const auto drawPath = [&p, band](const QPainterPath& path) {
    if (band) p.drawPath(ownCopy(path));
    else p.drawPath(path);
  };
  for (size_t k = 0; k < strokeCount_; ++k) {
    const RelationStroke& s = strokes_[k];
    p.setPen(s.pen);
    p.setBrush(Qt::NoBrush);
    if (s.lines) {
      if (!band) {
        p.drawLines(s.segments.data(), static_cast<int>(s.segments.size()));
      } else {
        // A band of the frame draws the dashes that reach into it (uncut: it has room).
        inBand.clear();
        for (const QLineF& d : s.segments) {
          if (std::max(d.y1(), d.y2()) + s.reach >= band->top() && std::min(d.y1(), d.y2()) - s.reach <= band->bottom())
            inBand.push_back(d);
        }
        p.drawLines(inBand.data(), static_cast<int>(inBand.size()));
      }
    } else if (!s.path.isEmpty()) {
      drawPath(s.path);
    }
    if (!s.arrows.isEmpty()) {
      p.setPen(Qt::NoPen);
      p.setBrush(s.arrowColor);
      drawPath(s.arrows);
    }
    if (s.handles) {
      QColor thin = s.base;
      thin.setAlphaF(0.5f);
      p.setPen(QPen(thin, 1));
      p.drawLine(s.p, s.c1);
      p.drawLine(s.q, s.c2);
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(s.base);
      p.drawEllipse(s.c1, 6, 6);
      p.drawEllipse(s.c2, 6, 6);
    }
  }
}

void CanvasPainter::collectCardCover(const Frame& f) {
  CardCover& cover = cover_;
  cover.rects.clear();
  cover.scene = f.scene;
  // A pixel at a card's edge is only partly covered: keep two device pixels clear of it.
  const double edge = 2 / (f.view.s * f.dpr);
  coverItems_.clear();
  c_.scene().itemsIn(f.scene, coverItems_);
  const auto& sceneItems = c_.scene().items();
  const auto& cards = c_.scene().cards();
  const bool dragging = !c_.draggedNodeId().isEmpty();
  for (int i : coverItems_) {
    const SceneItem& item = sceneItems[static_cast<size_t>(i)];
    if (item.decoration >= 0) continue;
    const SceneCard& card = cards[static_cast<size_t>(item.card)];
    const RavelNode& n = *card.node;
    // A dragged card is painted see-through.
    if (dragging && (n.id == c_.draggedNodeId() || c_.draggedNodeIds().contains(n.id))) continue;
    const bool selected = c_.selectedIds().contains(n.id);
    const CardColors colors = cardColors(n, card.block->rootOrFloating, selected, f.theme, f.rootTheme, card.branch);
    const CardLook look = cardLook(n, colors, selected, f.theme);
    const QRectF r = card.cardRect();
    // As the card is painted: a tiny one as a filled box, an underlined one without a fill,
    // any other as its outline filled.
    if (std::min(r.width(), r.height()) * f.view.s < 2) {
      if (qAlpha(look.background.value_or(look.borderColor)) == 255)
        cover.rects.push_back(r.adjusted(edge, edge, -edge, -edge));
      continue;
    }
    if (look.shape == CardLook::Shape::underline || !look.background || qAlpha(*look.background) != 255) continue;
    const double round = std::min(*std::max_element(look.radii.begin(), look.radii.end()),
                                  std::min(r.width(), r.height()) / 2) + edge;
    cover.rects.push_back(r.adjusted(round, edge, -round, -edge));
    cover.rects.push_back(r.adjusted(edge, round, -edge, -round));
  }
  std::erase_if(cover.rects, [](const QRectF& r) { return r.isEmpty(); });
  // Buckets of about 32 device pixels; each rect is listed in every bucket it meets.
  cover.cell = 32 / (f.view.s * f.dpr);
  cover.columns = std::clamp(static_cast<int>(std::ceil(f.scene.width() / cover.cell)), 1, 256);
  cover.rows = std::clamp(static_cast<int>(std::ceil(f.scene.height() / cover.cell)), 1, 256);
  cover.cell = std::max(f.scene.width() / cover.columns, f.scene.height() / cover.rows);
  const size_t cells = static_cast<size_t>(cover.columns) * static_cast<size_t>(cover.rows);
  cover.start.assign(cells + 1, 0);
  auto span = [&cover](const QRectF& r, int& x0, int& x1, int& y0, int& y1) {
    x0 = std::clamp(static_cast<int>(std::floor((r.left() - cover.scene.left()) / cover.cell)), 0, cover.columns - 1);
    x1 = std::clamp(static_cast<int>(std::floor((r.right() - cover.scene.left()) / cover.cell)), 0, cover.columns - 1);
    y0 = std::clamp(static_cast<int>(std::floor((r.top() - cover.scene.top()) / cover.cell)), 0, cover.rows - 1);
    y1 = std::clamp(static_cast<int>(std::floor((r.bottom() - cover.scene.top()) / cover.cell)), 0, cover.rows - 1);
  };
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (const QRectF& r : cover.rects) {
    span(r, x0, x1, y0, y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) ++cover.start[static_cast<size_t>(y * cover.columns + x) + 1];
  }
  for (size_t k = 1; k <= cells; ++k) cover.start[k] += cover.start[k - 1];
  cover.inCell.assign(static_cast<size_t>(cover.start[cells]), 0);
  std::vector<int> fill(cover.start.begin(), cover.start.end() - 1);
  for (size_t k = 0; k < cover.rects.size(); ++k) {
    span(cover.rects[k], x0, x1, y0, y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) cover.inCell[static_cast<size_t>(fill[static_cast<size_t>(y * cover.columns + x)]++)] = static_cast<int>(k);
  }
}

bool CanvasPainter::CardCover::hides(const QRectF& box) const {
  if (rects.empty() || !scene.contains(box.topLeft())) return false;
  // A rect that holds the box holds its top-left corner, so it is listed in that bucket.
  const int x = std::min(static_cast<int>((box.left() - scene.left()) / cell), columns - 1);
  const int y = std::min(static_cast<int>((box.top() - scene.top()) / cell), rows - 1);
  const size_t at = static_cast<size_t>(y * columns + x);
  for (int k = start[at]; k < start[at + 1]; ++k)
    if (rects[static_cast<size_t>(inCell[static_cast<size_t>(k)])].contains(box)) return true;
  return false;
}

const std::vector<QLineF>& CanvasPainter::relationDashes(int connection, const RelationGeometry& g, bool whole,
                                                         const QRectF& window, const QRectF& around) {
  RelationDashes& e = relationDashes_[connection];
  e.used = frameClock_;
  const double dash = whole ? g.strokeTo - g.strokeFrom : g.dash, gap = whole ? 0 : g.gap;
  // Cut again when the line or its look changed, the window leaves what was cut, or the view
  // zoomed in so far that most of what was cut lies off screen.
  const bool same = e.whole == whole && e.from == g.strokeFrom && e.to == g.strokeTo && e.dash == dash && e.gap == gap &&
                    e.polyline == g.polyline;
  const bool covered = e.window.contains(window) &&
                       e.window.width() * e.window.height() <= kRelationDashSpare * around.width() * around.height();
  if (!same || !covered) {
    e.polyline = g.polyline;
    e.from = g.strokeFrom;
    e.to = g.strokeTo;
    e.dash = dash;
    e.gap = gap;
    e.whole = whole;
    e.window = around;
    e.segments.clear();
    if (g.strokeTo > g.strokeFrom) {
      SegmentDashSink sink(e.segments);
      cutDashes(sink, g.polyline, dash, gap, g.strokeFrom, g.strokeTo, around, &g.upTo);
    }
  }
  return e.segments;
}

}  // namespace hz::mindmap
