#include "mindmap/canvas/canvas_painter.h"

#include "mindmap/model/mind_map_text_utils.h"
#include "mindmap/layout/snap_target.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "richtext/core/rich_text_layout.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>
#include <cstring>
#include <optional>

namespace hz::mindmap {

namespace {
constexpr double kMinDashPeriodPx = 2.5;
// How far what is drawn for an item (a card's shadow, a connector's pen) may reach past its
// bounds in the index, in scene units: a part of a frame paints every item this near.
constexpr double kItemReach = 12;
// The widest column of the ink layer drawn at once, in device pixels.
constexpr int kInkColumnPx = 96;
// How far the ink layer reaches past the viewport on each side, in device pixels.
constexpr int kInkMarginPx = 384;
// Zoom steps closer together than this belong to one gesture.
constexpr qint64 kZoomBurstMicros = 250'000;
// How far the last frame may be scaled for a step of a gesture.
constexpr double kMinInterimRatio = 0.8;
constexpr double kMaxInterimRatio = 2.5;
}

CanvasPainter::CanvasPainter(MindMapCanvas& canvas) : c_(canvas) {
  // The frame after a zoom gesture's last step is painted sharp.
  settle_.setSingleShot(true);
  settle_.setInterval(kZoomSettleMs);
  QObject::connect(&settle_, &QTimer::timeout, &c_, [this] { c_.update(); });
}

CanvasPainter::~CanvasPainter() = default;

void CanvasPainter::clearTextCache() {
  texts_.clear();
  pictures_.clear();
}

richtext::NodeTextLayout* CanvasPainter::textLayout(const SceneCard& card, const QString& markup,
                                                    const NodeFontSpec& font, QColor color, bool placeholder,
                                                    double width) {
  const bool highlight = !c_.searchTerms_.isEmpty() && (c_.searchFound_.isEmpty() || c_.searchFound_.contains(card.node->id));
  QString key;
  key.reserve(markup.size() + 96);
  key += font.font.key();
  key += QLatin1Char('|') + QString::number(font.linePx()) + QLatin1Char('|') + QString::number(width) +
         QLatin1Char('|') + QString::number(color.rgba(), 16) + QLatin1Char('|') +
         QString::number(int(cardAlignment(*card.node, card.block->rootOrFloating))) + QLatin1Char('|') +
         (highlight ? QLatin1String("h") : QLatin1String("-")) + (c_.theme_.dark ? QLatin1String("d") : QLatin1String("l")) +
         QLatin1Char('|') + QString::number(font.font.letterSpacing()) + QLatin1Char('|');
  key += markup;
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    if (texts_.size() >= kTextCacheLimit) {
      // Let the older half go: what is on screen was used in the last frames.
      std::vector<quint64> uses;
      uses.reserve(texts_.size());
      for (const TextEntry& e : texts_) uses.push_back(e.used);
      std::nth_element(uses.begin(), uses.begin() + uses.size() / 2, uses.end());
      const quint64 cut = uses[uses.size() / 2];
      for (auto e = texts_.begin(); e != texts_.end();) {
        if (e->used < cut) e = texts_.erase(e);
        else ++e;
      }
    }
    richtext::TextStyle style{font.font};
    style.color = color;
    style.alignment = cardAlignment(*card.node, card.block->rootOrFloating);
    style.forcedLineHeight = font.linePx();
    TextEntry entry;
    entry.layout = std::make_shared<richtext::NodeTextLayout>(
        markup, style, highlight && !placeholder ? c_.searchTerms_ : QStringList(), c_.theme_.dark, c_.services_.formulas);
    entry.layout->layout(width < 0 ? -1 : width);
    it = texts_.insert(key, std::move(entry));
  }
  it->used = ++useClock_;
  return it->layout.get();
}

void CanvasPainter::paint(QPainter& p, const QRect& dirty) {
  Frame f;
  f.theme = c_.theme();
  f.dark = f.theme.dark;
  f.view = c_.view_;
  f.viewport = c_.rect();
  f.dpr = c_.devicePixelRatioF();
  const MindMapDocument* doc = c_.doc_;
  f.rootTheme = doc ? rootThemeColor(doc->rootNode, f.theme) : f.theme.editorTheme;
  // A translucent custom background lies on the theme's own.
  f.page = opaqueOver(QColor::fromRgba(f.theme.canvasBackground(doc ? doc->canvasCustomBgColor : std::nullopt)),
                      QColor::fromRgba(f.theme.canvasBackground(std::nullopt)));
  if (f.viewport.isEmpty()) return;
  // A zoom gesture: the frames between its first and its end show the last frame scaled;
  // once the scale rests, the next frame is painted afresh.
  const qint64 now = c_.nowMicros();
  const bool zoomStep = lastScale_ > 0 && f.view.s != lastScale_;
  const bool interim = zoomStep && lastWasZoom_ && now - lastFrameAt_ < kZoomBurstMicros && canScaleLastFrame(f);
  lastWasZoom_ = zoomStep;
  lastScale_ = f.view.s;
  lastFrameAt_ = now;
  if (interim) {
    paintScaled(p, f, dirty);
    settle_.start();
    return;
  }
  QRegion exposed = updateFrameLayer(f);
  // Each part repaints what meets it; many small parts cost more than their bounds.
  if (exposed.rectCount() > 8) exposed = exposed.boundingRect();
  lastPainted_ = 0;
  if (!exposed.isEmpty()) {
    QPainter layer(&frame_);
    for (const QRect& device : exposed) {
      lastPainted_ += qint64(device.width()) * device.height();
      const QRectF logical(QPointF(device.topLeft()) / f.dpr, QSizeF(device.size()) / f.dpr);
      layer.save();
      layer.setClipRect(logical);
      paintScene(layer, f, logical.toAlignedRect());
      layer.restore();
    }
  }
  // The layer is opaque: copied, not blended.
  const QPainter::CompositionMode mode = p.compositionMode();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QRectF(dirty), frame_, QRectF(QPointF(dirty.topLeft()) * f.dpr, QSizeF(dirty.size()) * f.dpr));
  p.setCompositionMode(mode);
  if (!doc) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setTransform(f.view.toQTransform());
  f.scene = f.view.unmapRect(QRectF(dirty)).adjusted(-2, -2, 2, 2);
  paintSnapIndicator(p, f);
  paintMarquee(p, f);
  paintInk(p, f);
  p.restore();
}

namespace {

// Moves an image's pixels by (dx, dy) in place; what is uncovered keeps old pixels.
void scrollPixels(QImage& image, int dx, int dy) {
  const int w = image.width(), h = image.height();
  const int cols = w - std::abs(dx), rows = h - std::abs(dy);
  if (cols <= 0 || rows <= 0) return;
  const qsizetype bpl = image.bytesPerLine();
  const int depth = image.depth() / 8;
  uchar* bits = image.bits();
  const int srcX = std::max(0, -dx), dstX = std::max(0, dx);
  auto moveRow = [&](int y) {
    std::memmove(bits + y * bpl + dstX * depth, bits + (y - dy) * bpl + srcX * depth, size_t(cols) * size_t(depth));
  };
  if (dy > 0) {
    for (int y = h - 1; y >= dy; --y) moveRow(y);
  } else {
    for (int y = 0; y < h + dy; ++y) moveRow(y);
  }
}

}  // namespace

bool CanvasPainter::canScaleLastFrame(const Frame& f) const {
  if (frame_.isNull() || !pendingScene_.empty()) return false;
  if (frameKey_.stamp != c_.frameStamp_ || frameKey_.size != f.viewport.size() || frameKey_.dpr != f.dpr) return false;
  // Scaled too far the picture blurs, or shrinks to leave much of the view empty.
  const double ratio = f.view.s / frameKey_.scale;
  if (ratio < kMinInterimRatio || ratio > kMaxInterimRatio) return false;
  const StrokeList& strokes = c_.ink_->strokes();
  if (strokes.empty()) return true;
  const InkLayerKey ink{strokes.rewrites(), inkLayerKey_.scale, f.viewport.size(), f.dpr, f.dark};
  return !inkLayer_.isNull() && ink == inkLayerKey_ && inkCount_ == strokes.size();
}

void CanvasPainter::paintScaled(QPainter& p, const Frame& f, const QRect& dirty) {
  lastPainted_ = 0;
  lastInkStrokes_ = 0;
  // Where a layer drawn for `was` lies under the view now: a scene point at `was` is at
  // s0·x + t0, now at s·x + t.
  auto placed = [&f](const ViewTransform& was, const QRectF& layer) {
    const double r = f.view.s / was.s;
    return QRectF((layer.left() - was.tx) * r + f.view.tx, (layer.top() - was.ty) * r + f.view.ty, layer.width() * r,
                  layer.height() * r);
  };
  const QRectF map = placed(frameView_, QRectF(f.viewport));
  p.save();
  p.setClipRect(dirty);
  // Zoomed out, the picture leaves the view's edges open: the page shows there.
  const QRect covered(QPoint(int(std::ceil(map.left())), int(std::ceil(map.top()))),
                      QPoint(int(std::floor(map.right())) - 1, int(std::floor(map.bottom())) - 1));
  for (const QRect& r : QRegion(dirty).subtracted(QRegion(covered))) p.fillRect(r, f.page);
  // Unfiltered: the raster engine's plain scaling loop, a fraction of a filtered one's cost
  // for a picture shown a few frames.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(map, frame_);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (!inkLayer_.isNull() && !c_.ink_->strokes().empty()) {
    const double margin = kInkMarginPx / f.dpr;
    p.drawImage(placed(inkView_, QRectF(f.viewport).adjusted(-margin, -margin, margin, margin)), inkLayer_);
  }
  p.restore();
  if (!c_.doc_) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setTransform(f.view.toQTransform());
  Frame over = f;
  over.scene = f.view.unmapRect(QRectF(dirty)).adjusted(-2, -2, 2, 2);
  paintSnapIndicator(p, over);
  paintMarquee(p, over);
  paintInkOverlays(p, over);
  p.restore();
}

QRegion CanvasPainter::updateFrameLayer(const Frame& f) {
  const QSize pixels = (QSizeF(f.viewport.size()) * f.dpr).toSize();
  const FrameLayerKey key{c_.frameStamp_, f.view.s, f.viewport.size(), f.dpr};
  const QRect all(QPoint(0, 0), pixels);
  QRegion exposed(all);
  if (!frame_.isNull() && key == frameKey_) {
    // Only the view's offset moved: reuse the pixels when it moved by whole device pixels.
    const double mx = (f.view.tx - frameView_.tx) * f.dpr, my = (f.view.ty - frameView_.ty) * f.dpr;
    const int dx = static_cast<int>(std::lround(mx)), dy = static_cast<int>(std::lround(my));
    if (std::abs(mx - dx) < 1e-6 && std::abs(my - dy) < 1e-6 && std::abs(dx) < pixels.width() &&
        std::abs(dy) < pixels.height()) {
      scrollPixels(frame_, dx, dy);
      exposed = QRegion();
      if (dx > 0) exposed += QRect(0, 0, dx, pixels.height());
      if (dx < 0) exposed += QRect(pixels.width() + dx, 0, -dx, pixels.height());
      if (dy > 0) exposed += QRect(0, 0, pixels.width(), dy);
      if (dy < 0) exposed += QRect(0, pixels.height() + dy, pixels.width(), -dy);
    }
  }
  // Past a few hundred areas a region costs more than painting the frame whole.
  if (pendingScene_.size() > 256) exposed = QRegion(all);
  if (exposed != QRegion(all)) {
    for (const QRectF& area : pendingScene_) {
      const QRectF onScreen = f.view.mapRect(area).adjusted(-kItemReach * f.view.s - 2, -kItemReach * f.view.s - 2,
                                                            kItemReach * f.view.s + 2, kItemReach * f.view.s + 2);
      const QRectF device(onScreen.topLeft() * f.dpr, onScreen.size() * f.dpr);
      if (device.intersects(QRectF(all))) exposed += device.toAlignedRect().intersected(all);
    }
  }
  pendingScene_.clear();
  if (frame_.size() != pixels) frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  frame_.setDevicePixelRatio(f.dpr);
  frameKey_ = key;
  frameView_ = f.view;
  return exposed;
}

void CanvasPainter::paintScene(QPainter& p, const Frame& base, const QRect& dirty) {
  Frame f = base;
  const MindMapDocument* doc = c_.doc_;
  p.fillRect(dirty, f.page);
  paintGrid(p, f);
  if (!doc) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setTransform(f.view.toQTransform());
  f.scene = f.view.unmapRect(QRectF(dirty)).adjusted(-kItemReach, -kItemReach, kItemReach, kItemReach);
  paintRelations(p, f);
  std::vector<int> items;
  c_.scene_.itemsIn(f.scene, items);
  QSet<QString> dragged;
  if (!c_.drag_.nodeId.isEmpty()) {
    for (const QString& id : c_.drag_.nodeIds) dragged.insert(id);
    dragged.insert(c_.drag_.nodeId);
  }
  const auto& sceneItems = c_.scene_.items();
  const auto& cards = c_.scene_.cards();
  for (int i : items) {
    const SceneItem& item = sceneItems[static_cast<size_t>(i)];
    const SceneCard& card = cards[static_cast<size_t>(item.card)];
    if (item.decoration < 0) {
      const bool dim = dragged.contains(card.node->id);
      if (dim) p.setOpacity(0.35);
      paintCard(p, f, card);
      if (dim) p.setOpacity(1);
    } else {
      paintDecoration(p, f, card, card.block->decorations[static_cast<size_t>(item.decoration)]);
    }
  }
  p.restore();
}

void CanvasPainter::paintGrid(QPainter& p, const Frame& f) {
  const int style = c_.gridStyleOverride_ >= 0 ? c_.gridStyleOverride_ : (c_.doc_ ? c_.doc_->canvasGridStyle : 0);
  const auto grid = viewport::gridSpec(style, f.view, f.dark);
  if (!grid) return;
  QColor color = f.dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  color.setAlphaF(static_cast<float>(grid->alpha));
  const double W = f.viewport.width(), H = f.viewport.height();
  p.save();
  if (grid->dots) {
    QPen pen(color, grid->penWidth, Qt::SolidLine, Qt::RoundCap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen);
    QPolygonF points;
    for (double x = grid->x0; x <= W + grid->spacing; x += grid->spacing)
      for (double y = grid->y0; y <= H + grid->spacing; y += grid->spacing) points << QPointF(x, y);
    p.drawPoints(points);
  } else {
    p.setPen(QPen(color, grid->penWidth));
    for (double x = grid->x0; x <= W + grid->spacing; x += grid->spacing) p.drawLine(QPointF(x, 0), QPointF(x, H));
    for (double y = grid->y0; y <= H + grid->spacing; y += grid->spacing) p.drawLine(QPointF(0, y), QPointF(W, y));
  }
  p.restore();
}

QColor CanvasPainter::opaqueOver(QColor c, QColor under) {
  const float a = c.alphaF();
  return QColor::fromRgbF(c.redF() * a + under.redF() * (1 - a), c.greenF() * a + under.greenF() * (1 - a),
                          c.blueF() * a + under.blueF() * (1 - a));
}

void CanvasPainter::paintRelations(QPainter& p, const Frame& f) {
  const MindMapDocument& doc = *c_.doc_;
  // Relationship lines lie on the page, under the cards: their translucent colours are
  // painted as the opaque colours they show there (where two lines cross, the later one
  // is on top). Dashes take square caps: as long as round ones, without the curves that
  // make a round cap's outline cost several times a dash's own.
  const QColor& page = f.page;
  for (const SceneRelation& r : c_.scene_.relations()) {
    if (!r.geometry.bounds.intersects(f.scene)) continue;
    const RavelConnection& line = doc.connections[static_cast<size_t>(r.connection)];
    const bool selected = r.connection == c_.selectedConnection_;
    QColor base = QColor::fromRgba(line.colorValue.value_or(f.theme.effectiveTheme()));
    QColor color = base;
    if (!selected) color.setAlphaF(0.75f);
    const double width = line.strokeWidth + (selected ? 1.2 : 0);
    // Only the dashes on screen are cut. Once a dash and its gap shrink below a few device
    // pixels they no longer read as dashes: the stretch is drawn whole, as light as they.
    const RelationGeometry& g = r.geometry;
    const QRectF window = f.scene.adjusted(-width - 2, -width - 2, width + 2, width + 2);
    QPainterPath stroke;
    QColor strokeColor = color;
    if (g.gap > 0 && (g.dash + g.gap) * f.view.s < kMinDashPeriodPx) {
      strokeColor.setAlphaF(color.alphaF() * static_cast<float>(g.dash / (g.dash + g.gap)));
      appendDashes(stroke, g.polyline, g.strokeTo - g.strokeFrom, 0, g.strokeFrom, g.strokeTo, window, &g.upTo);
    } else {
      stroke = relationStroke(g, window);
    }
    p.setPen(QPen(opaqueOver(strokeColor, page), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stroke);
    if (!r.geometry.arrows.isEmpty()) {
      p.setPen(Qt::NoPen);
      p.setBrush(opaqueOver(color, page));
      p.drawPath(r.geometry.arrows);
    }
    if (selected && r.geometry.bezier) {
      QColor thin = base;
      thin.setAlphaF(0.5f);
      p.setPen(QPen(thin, 1));
      p.drawLine(r.geometry.p, r.geometry.c1);
      p.drawLine(r.geometry.q, r.geometry.c2);
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(base);
      p.drawEllipse(r.geometry.c1, 6, 6);
      p.drawEllipse(r.geometry.c2, 6, 6);
    }
  }
}

void CanvasPainter::paintMarquee(QPainter& p, const Frame& f) {
  const auto& m = c_.marquee_;
  if (!m.rect || !m.selecting || !c_.drag_.nodeId.isEmpty()) return;
  const QRectF r = *m.rect;
  if (r.left() >= r.right() || r.top() >= r.bottom()) return;
  if (r.width() < 4 && r.height() < 4) return;
  QColor color = QColor::fromRgba(f.rootTheme);
  QColor fill = color;
  fill.setAlphaF(0.1f);
  p.fillRect(r, fill);
  QColor line = color;
  line.setAlphaF(0.85f);
  QPainterPath outline;
  outline.moveTo(r.topLeft());
  outline.lineTo(r.topRight());
  outline.lineTo(r.bottomRight());
  outline.lineTo(r.bottomLeft());
  outline.lineTo(r.topLeft());
  p.setPen(QPen(line, 1.5, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(dashPath(outline, 5, 4));
}

void CanvasPainter::paintStroke(QPainter& p, const DrawingStroke& s) {
  if (s.points.empty()) return;
  const StrokePaint paint = strokePaint(s);
  const QColor color = QColor::fromRgba(paint.color);
  if (s.points.size() == 1) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const QPointF c = s.points.front();
    if (paint.squareCaps) p.drawRect(QRectF(c.x() - paint.width / 2, c.y() - paint.width * 0.35, paint.width, paint.width * 0.7));
    else p.drawEllipse(c, paint.width / 2, paint.width / 2);
    return;
  }
  QPen pen(color, paint.width, Qt::SolidLine, paint.squareCaps ? Qt::SquareCap : Qt::RoundCap,
           paint.squareCaps ? Qt::BevelJoin : Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(s.points.data(), static_cast<int>(s.points.size()));
}

namespace {

// Whole device pixels between two views of the same scale, when they differ by those alone
// and by less than the layer.
std::optional<QPoint> wholePixelShift(const ViewTransform& from, const ViewTransform& to, qreal dpr, QSize pixels) {
  const double mx = (to.tx - from.tx) * dpr, my = (to.ty - from.ty) * dpr;
  const int dx = static_cast<int>(std::lround(mx)), dy = static_cast<int>(std::lround(my));
  if (std::abs(mx - dx) < 1e-6 && std::abs(my - dy) < 1e-6 && std::abs(dx) < pixels.width() && std::abs(dy) < pixels.height())
    return QPoint(dx, dy);
  return std::nullopt;
}

// A finished stroke as the layer draws it where it meets the windows (scene): the runs of
// its segments that come within its pen's reach of one of them, as one path, so that a strip
// of the layer costs what lies in it rather than whole strokes. Pixels inside the windows are
// those of the whole stroke: a run is cut only at a point farther than its pen reaches.
// False when nothing of it is near.
bool paintStrokeNear(QPainter& p, const DrawingStroke& s, const std::vector<QRectF>& windows, double pixel) {
  if (s.points.size() < 2) {
    CanvasPainter::paintStroke(p, s);
    return true;
  }
  const StrokePaint paint = strokePaint(s);
  // A square cap reaches half the width diagonally past the point; one pixel more for the
  // anti-aliased edge.
  const double m = paint.width * 0.75 + pixel;
  QPainterPath path;
  bool open = false;
  for (size_t i = 0; i + 1 < s.points.size(); ++i) {
    const QPointF a = s.points[i], b = s.points[i + 1];
    const double l = std::min(a.x(), b.x()) - m, r = std::max(a.x(), b.x()) + m;
    const double t = std::min(a.y(), b.y()) - m, bt = std::max(a.y(), b.y()) + m;
    bool meets = false;
    for (const QRectF& w : windows) {
      if (r >= w.left() && l <= w.right() && bt >= w.top() && t <= w.bottom()) {
        meets = true;
        break;
      }
    }
    if (!meets) {
      open = false;
      continue;
    }
    if (!open) path.moveTo(a);
    path.lineTo(b);
    open = true;
  }
  if (path.isEmpty()) return false;
  p.setPen(QPen(QColor::fromRgba(paint.color), paint.width, Qt::SolidLine, paint.squareCaps ? Qt::SquareCap : Qt::RoundCap,
                paint.squareCaps ? Qt::BevelJoin : Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  return true;
}

// Draws every stroke that reaches the windows (scene rectangles) into a layer clipped to them.
int paintStrokesNear(QPainter& layer, const StrokeList& strokes, size_t from, const std::vector<QRectF>& windows,
                     double pixel) {
  QRectF all;
  for (const QRectF& w : windows) all = all.isNull() ? w : all.united(w);
  int drawn = 0;
  for (size_t i = from; i < strokes.size(); ++i) {
    const DrawingStroke& s = strokes.strokes()[i];
    const double reach = std::max(s.strokeWidth, 22.0) + pixel;
    const QRectF near = strokes.bounds(i).adjusted(-reach, -reach, reach, reach);
    if (!near.intersects(all)) continue;
    bool meets = windows.size() == 1;
    for (size_t w = 0; !meets && w < windows.size(); ++w) meets = near.intersects(windows[w]);
    if (meets && paintStrokeNear(layer, s, windows, pixel)) ++drawn;
  }
  return drawn;
}

}  // namespace

void CanvasPainter::updateInkLayer(const Frame& f, const StrokeList& strokes) {
  const QSize pixels = (QSizeF(f.viewport.size()) * f.dpr).toSize();
  // The layer reaches kInkMarginPx past the viewport on every side: a pan scrolls it, and
  // its uncovered edges are drawn only once the viewport reaches into them, a strip wide
  // enough for many pan steps instead of a sliver on every one.
  const QSize layerPixels = pixels + QSize(2 * kInkMarginPx, 2 * kInkMarginPx);
  const QRect all(QPoint(0, 0), layerPixels);
  const QRect shown(QPoint(kInkMarginPx, kInkMarginPx), pixels);
  const InkLayerKey key{strokes.rewrites(), f.view.s, f.viewport.size(), f.dpr, f.dark};
  // Scene → layer: the view, moved by the margin (whole device pixels).
  const QTransform view = f.view.toQTransform() * QTransform::fromTranslate(kInkMarginPx / f.dpr, kInkMarginPx / f.dpr);
  QRect valid;  // the layer's pixels still right after this frame's scroll
  if (!inkLayer_.isNull() && key == inkLayerKey_ && inkCount_ <= strokes.size()) {
    std::optional<QPoint> shift;
    if (f.view == inkView_) shift = QPoint();
    else shift = wholePixelShift(inkView_, f.view, f.dpr, pixels);  // a jump past the screen draws afresh
    if (shift) {
      if (!shift->isNull()) scrollPixels(inkLayer_, shift->x(), shift->y());
      valid = inkValid_.translated(*shift).intersected(all);
      // Strokes appended since are drawn over what the layer kept.
      if (inkCount_ < strokes.size() && !valid.isEmpty()) {
        QPainter layer(&inkLayer_);
        layer.setRenderHint(QPainter::Antialiasing);
        const QRectF kept(QPointF(valid.topLeft()) / f.dpr, QSizeF(valid.size()) / f.dpr);
        layer.setClipRect(kept);
        layer.setTransform(view);
        lastInkStrokes_ += paintStrokesNear(layer, strokes, inkCount_, {view.inverted().mapRect(kept)}, 2 / f.view.s);
      }
    }
  }
  if (inkLayer_.size() != layerPixels) inkLayer_ = QImage(layerPixels, QImage::Format_ARGB32_Premultiplied);
  inkLayer_.setDevicePixelRatio(f.dpr);
  inkLayerKey_ = key;
  inkView_ = f.view;
  inkCount_ = strokes.size();
  if (valid.contains(shown)) {
    inkValid_ = valid;
    return;
  }
  // Each side the viewport reaches past what is valid is drawn out to the layer's edge: the
  // margin ahead of a pan is then whole again. A layer with nothing valid is drawn whole.
  QRegion exposed;
  if (valid.isEmpty()) {
    exposed = QRegion(all);
    valid = all;
  } else {
    if (shown.left() < valid.left()) {
      exposed += QRect(0, valid.top(), valid.left(), valid.height());
      valid.setLeft(0);
    }
    if (shown.right() > valid.right()) {
      exposed += QRect(valid.right() + 1, valid.top(), all.right() - valid.right(), valid.height());
      valid.setRight(all.right());
    }
    if (shown.top() < valid.top()) {
      exposed += QRect(valid.left(), 0, valid.width(), valid.top());
      valid.setTop(0);
    }
    if (shown.bottom() > valid.bottom()) {
      exposed += QRect(valid.left(), valid.bottom() + 1, valid.width(), all.bottom() - valid.bottom());
      valid.setBottom(all.bottom());
    }
  }
  inkValid_ = valid;
  // Drawn in columns: the rasteriser's cost grows with the square of how far a shape runs
  // across one row of pixels, and strokes mostly run sideways (a strip uncovered by a pan up
  // or down would hold them whole). A run is cut at the column's edge plus its pen's reach,
  // so what a column shows is what the whole stroke shows there.
  QPainter layer(&inkLayer_);
  layer.setRenderHint(QPainter::Antialiasing);
  const QTransform toScene = view.inverted();
  for (const QRect& area : exposed) {
    for (int x = area.left(); x <= area.right(); x += kInkColumnPx) {
      const QRect device(x, area.top(), std::min(kInkColumnPx, area.right() + 1 - x), area.height());
      const QRectF logical(QPointF(device.topLeft()) / f.dpr, QSizeF(device.size()) / f.dpr);
      layer.resetTransform();
      layer.setClipping(false);
      layer.setCompositionMode(QPainter::CompositionMode_Source);
      layer.fillRect(logical, Qt::transparent);
      layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
      layer.setClipRect(logical);
      layer.setTransform(view);
      lastInkStrokes_ += paintStrokesNear(layer, strokes, 0, {toScene.mapRect(logical)}, 2 / f.view.s);
    }
  }
}

void CanvasPainter::paintInk(QPainter& p, const Frame& f) {
  const InkController& ink = *c_.ink_;
  const StrokeList& strokes = ink.strokes();
  lastInkStrokes_ = 0;
  if (strokes.empty()) {
    inkLayer_ = QImage();
  } else {
    updateInkLayer(f, strokes);
    p.save();
    p.resetTransform();
    // Whole and unscaled (the widget clips it to the viewport): the raster engine's plain blit.
    p.drawImage(QPointF(-kInkMarginPx / f.dpr, -kInkMarginPx / f.dpr), inkLayer_);
    p.restore();
  }
  paintInkOverlays(p, f);
}

void CanvasPainter::paintInkOverlays(QPainter& p, const Frame& f) {
  const InkController& ink = *c_.ink_;
  if (ink.currentStroke()) paintStroke(p, *ink.currentStroke());
  const auto& lasso = ink.lassoPoints();
  if (lasso.size() >= 2) {
    QPainterPath path;
    path.moveTo(lasso.front());
    for (size_t i = 1; i < lasso.size(); ++i) path.lineTo(lasso[i]);
    QColor color = QColor::fromRgba(f.rootTheme);
    QColor fill = color;
    fill.setAlphaF(0.12f);
    p.fillPath(path, fill);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(dashPath(path, 5, 4));
  }
}

void CanvasPainter::paintSnapIndicator(QPainter& p, const Frame& f) {
  const auto& drag = c_.drag_;
  if (drag.nodeId.isEmpty() || !c_.doc_) return;
  const RavelNode* node = c_.doc_->findNode(drag.nodeId);
  if (!node) return;
  const int count = std::max<int>(1, static_cast<int>(drag.nodeIds.size()));
  const QColor color = QColor::fromRgba(nodeThemeColor(*c_.doc_, node, f.theme));
  auto alpha = [](QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
  };
  const QString plain = MindMapTextUtils::plainDisplayText(node->text);
  const SnapTarget& snap = drag.snap;
  if (snap.mode == SnapMode::none) {
    // A ghost label over the pointer.
    if (drag.point.isNull()) return;
    QFont font = cardLabelFont(12, 500);
    const QFontMetricsF fm(font);
    const QString text = fm.elidedText(plain.isEmpty() ? QStringLiteral("节点") : plain, Qt::ElideRight, 160);
    const double w = std::clamp(fm.horizontalAdvance(text) + 24, 80.0, 180.0);
    const QRectF pill(drag.point.x() - w / 2, drag.point.y() - 12 - 25, w, 25);
    if (count > 1) {
      p.setPen(QPen(QColor(0, 0, 0, 31), 1));
      p.setBrush(QColor(255, 255, 255, 153));
      p.drawRoundedRect(pill.translated(3, 3), 5, 5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 20));
    p.drawRoundedRect(pill.translated(0, 2).adjusted(-2, -2, 2, 2), 6, 6);
    p.setBrush(QColor(255, 255, 255, 209));
    p.setPen(QPen(alpha(color, 0.7), 1.2));
    p.drawRoundedRect(pill, 5, 5);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 222));
    p.drawText(pill, Qt::AlignCenter, text);
    if (count > 1) {
      const QPointF c(pill.right() - 1, pill.top() + 1);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(c, 8, 8);
      p.setPen(Qt::white);
      p.setFont(cardLabelFont(9, 700));
      p.drawText(QRectF(c - QPointF(8, 8), QSizeF(16, 16)), Qt::AlignCenter, QString::number(count));
    }
    return;
  }
  if (snap.nodeId.isEmpty() || snap.rect.isNull()) return;
  QString ghost = plain;
  if (count > 1) ghost = (plain.isEmpty() ? QStringLiteral("节点") : plain) + QStringLiteral(" 等 ") + QString::number(count) + QStringLiteral(" 个");
  else if (ghost.isEmpty()) ghost = QStringLiteral("子节点");
  QFont font = cardLabelFont(12, 600);
  const QFontMetricsF fm(font);
  ghost = fm.elidedText(ghost, Qt::ElideRight, 180);
  const double B = std::clamp(fm.horizontalAdvance(ghost) + 36, 96.0, 220.0);
  // Drawn for the layout the topics would join, which may be the target's own.
  const DropPreview preview = dropPreview(snap, dropPreviewLayout(*c_.doc_, c_.scene_, snap), B);
  if (!preview.halo.isNull()) {
    p.setPen(QPen(alpha(color, 0.22), 4.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(preview.halo, 8, 8);
  }
  p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  if (!preview.halo.isNull()) p.drawRoundedRect(preview.halo, 8, 8);
  p.drawPath(preview.connector);
  if (preview.dot) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(*preview.dot, 3, 3);
  }
  if (!preview.tail.isEmpty()) {
    p.setPen(QPen(alpha(color, 0.35), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(preview.tail);
  }
  const QRectF card = preview.ghost;
  p.setPen(Qt::NoPen);
  p.setBrush(alpha(color, 0.12));
  p.drawRoundedRect(card.adjusted(-3, -1, 3, 5), 13, 13);
  p.setBrush(alpha(color, 0.25));
  p.setPen(QPen(color, 2));
  p.drawRoundedRect(card, 12, 12);
  p.setFont(font);
  p.setPen(color);
  p.drawText(card, Qt::AlignCenter, ghost);
  (void)f;
}

}  // namespace hz::mindmap
