#include "ink/ui/ink_layer.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace hz::ink {

namespace {
// The widest column of the layer drawn at once, in device pixels.
constexpr int kColumnPx = 96;
// How far the layer reaches past the viewport on each side, in device pixels.
constexpr int kMarginPx = 384;
}  // namespace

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

void paintStroke(QPainter& p, const DrawingStroke& s) {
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
std::optional<QPoint> wholePixelShift(const InkView& from, const InkView& to, qreal dpr, QSize pixels) {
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
    paintStroke(p, s);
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

void InkLayer::update(const Frame& f, const StrokeList& strokes) {
  const QSize pixels = (QSizeF(f.viewport) * f.dpr).toSize();
  // The layer reaches kMarginPx past the viewport on every side: a pan scrolls it, and
  // its uncovered edges are drawn only once the viewport reaches into them, a strip wide
  // enough for many pan steps instead of a sliver on every one.
  const QSize layerPixels = pixels + QSize(2 * kMarginPx, 2 * kMarginPx);
  const QRect all(QPoint(0, 0), layerPixels);
  const QRect shown(QPoint(kMarginPx, kMarginPx), pixels);
  const Key key{strokes.rewrites(), f.view.s, f.viewport, f.dpr, f.dark};
  // Scene → layer: the view, moved by the margin (whole device pixels).
  const QTransform view = f.view.toQTransform() * QTransform::fromTranslate(kMarginPx / f.dpr, kMarginPx / f.dpr);
  QRect valid;  // the layer's pixels still right after this frame's scroll
  // Strokes only taken away since the last frame (the eraser, an undone stroke): the layer is
  // kept and the area they covered is drawn again, not every stroke.
  std::optional<StrokeList::Removal> removal;
  bool reusable = !layer_.isNull() && key == key_ && count_ <= strokes.size();
  if (!layer_.isNull() && !reusable) {
    Key same = key;
    same.rewrites = key_.rewrites;
    if (same == key_) {
      removal = strokes.removedSince(key_.rewrites);
      reusable = removal && count_ == strokes.size() + removal->count;
      if (!reusable) removal.reset();
    }
  }
  if (reusable) {
    std::optional<QPoint> shift;
    if (f.view == view_) shift = QPoint();
    else shift = wholePixelShift(view_, f.view, f.dpr, pixels);  // a jump past the screen draws afresh
    if (shift) {
      pending_ += *shift;
      valid = valid_.translated(*shift).intersected(all);
      if (removal && !valid.isEmpty()) {
        // The removed strokes' area, in whole device pixels, cleared and drawn from the rest.
        const QRect device = QRectF(view.mapRect(removal->area).topLeft() * f.dpr, view.mapRect(removal->area).size() * f.dpr)
                                 .toAlignedRect()
                                 .adjusted(-2, -2, 2, 2)  // the anti-aliased edge at any scale
                                 .intersected(valid);
        if (!device.isEmpty()) {
          settle();
          QPainter layer(&layer_);
          layer.setRenderHint(QPainter::Antialiasing);
          const QRectF logical(QPointF(device.topLeft()) / f.dpr, QSizeF(device.size()) / f.dpr);
          layer.setCompositionMode(QPainter::CompositionMode_Source);
          layer.fillRect(logical, Qt::transparent);
          layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
          layer.setClipRect(logical);
          layer.setTransform(view);
          lastStrokes_ += paintStrokesNear(layer, strokes, 0, {view.inverted().mapRect(logical)}, 2 / f.view.s);
        }
      }
      // Strokes appended since are drawn over what the layer kept.
      if (count_ < strokes.size() && !valid.isEmpty()) {
        settle();
        QPainter layer(&layer_);
        layer.setRenderHint(QPainter::Antialiasing);
        const QRectF kept(QPointF(valid.topLeft()) / f.dpr, QSizeF(valid.size()) / f.dpr);
        layer.setClipRect(kept);
        layer.setTransform(view);
        lastStrokes_ += paintStrokesNear(layer, strokes, count_, {view.inverted().mapRect(kept)}, 2 / f.view.s);
      }
    }
  }
  if (layer_.size() != layerPixels) {
    layer_ = QImage(layerPixels, QImage::Format_ARGB32_Premultiplied);
    valid = QRect();
  }
  layer_.setDevicePixelRatio(f.dpr);
  key_ = key;
  view_ = f.view;
  count_ = strokes.size();
  if (valid.isEmpty()) pending_ = QPoint();  // nothing kept: drawn whole where it lies
  if (valid.contains(shown)) {
    valid_ = valid;
    // Drawn offset only by whole logical pixels, where the blit is the same as unmoved.
    if (f.dpr != std::floor(f.dpr)) settle();
    return;
  }
  settle();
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
  valid_ = valid;
  // Drawn in columns: the rasteriser's cost grows with the square of how far a shape runs
  // across one row of pixels, and strokes mostly run sideways (a strip uncovered by a pan up
  // or down would hold them whole). A run is cut at the column's edge plus its pen's reach,
  // so what a column shows is what the whole stroke shows there.
  QPainter layer(&layer_);
  layer.setRenderHint(QPainter::Antialiasing);
  const QTransform toScene = view.inverted();
  for (const QRect& area : exposed) {
    for (int x = area.left(); x <= area.right(); x += kColumnPx) {
      const QRect device(x, area.top(), std::min(kColumnPx, area.right() + 1 - x), area.height());
      const QRectF logical(QPointF(device.topLeft()) / f.dpr, QSizeF(device.size()) / f.dpr);
      layer.resetTransform();
      layer.setClipping(false);
      layer.setCompositionMode(QPainter::CompositionMode_Source);
      layer.fillRect(logical, Qt::transparent);
      layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
      layer.setClipRect(logical);
      layer.setTransform(view);
      lastStrokes_ += paintStrokesNear(layer, strokes, 0, {toScene.mapRect(logical)}, 2 / f.view.s);
    }
  }
}

void InkLayer::paint(QPainter& p, const StrokeList& strokes, const Frame& f) {
  lastStrokes_ = 0;
  if (strokes.empty()) {
    layer_ = QImage();
    return;
  }
  update(f, strokes);
  p.save();
  p.resetTransform();
  // Whole and unscaled (the widget clips it to the viewport): the raster engine's plain blit.
  p.drawImage(QPointF((pending_.x() - kMarginPx) / f.dpr, (pending_.y() - kMarginPx) / f.dpr), layer_);
  p.restore();
}

bool InkLayer::canScale(const StrokeList& strokes, const Frame& f) const {
  if (strokes.empty()) return true;
  const Key key{strokes.rewrites(), key_.scale, f.viewport, f.dpr, f.dark};
  return !layer_.isNull() && key == key_ && count_ == strokes.size();
}

void InkLayer::settle() {
  if (pending_.isNull()) return;
  scrollPixels(layer_, pending_.x(), pending_.y());
  pending_ = QPoint();
}

void InkLayer::paintScaled(QPainter& p, const StrokeList& strokes, const Frame& f) {
  lastStrokes_ = 0;
  if (layer_.isNull() || strokes.empty()) return;
  settle();
  // A scene point at s0·x + t0 when the layer was drawn is at s·x + t now.
  const double margin = kMarginPx / f.dpr;
  const QRectF area = QRectF(QPointF(0, 0), QSizeF(f.viewport)).adjusted(-margin, -margin, margin, margin);
  const double r = f.view.s / view_.s;
  p.drawImage(QRectF((area.left() - view_.tx) * r + f.view.tx, (area.top() - view_.ty) * r + f.view.ty, area.width() * r,
                     area.height() * r),
              layer_);
}

}  // namespace hz::ink
