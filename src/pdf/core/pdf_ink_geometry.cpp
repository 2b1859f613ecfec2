/*
 * Paints the ink and masks of the visible PDF pages, and on top of them the stroke, mask or eraser
 * in use. Strokes and masks are kept in page points; onPlacement moves the painter to a page's
 * place and scale, so the geometry need not be rebuilt when the zoom changes. Outline, centre line
 * and bounds are built on demand and kept in the stroke's mutable cache. The point count is the
 * cache's only key, so a stroke's points may be appended but not edited in place.
 */
#include "pdf/core/pdf_ink_geometry.h"

#include "ink/core/pressure_ink.h"
#include "pdf/core/pdf_page_locator.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace hz::pdf {

namespace {

// Carries position and pressure only; the tilt has no effect on the painted shape.
std::vector<ink::InkSample> samplesOf(const PdfDrawingStroke& stroke) {
  std::vector<ink::InkSample> out;
  out.reserve(stroke.points.size());
  for (const PdfDrawingPoint& p : stroke.points) out.push_back({p.pos(), p.pressure});
  return out;
}

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would drop.
QColor colorOf(Argb argb) { return QColor::fromRgba(argb); }

// Translates and scales the painter into a placement's page points for `paint`.
template <class Paint>
void onPlacement(QPainter& painter, const PdfPagePlacement& placement, Paint paint) {
  const double s = placement.scale();
  // Written as a negation so that a NaN scale is turned away as well.
  if (!(s > 0)) return;
  painter.save();
  painter.translate(placement.rect.topLeft());
  painter.scale(s, s);
  paint(s);
  painter.restore();
}

}  // namespace

const QPainterPath& PdfInkGeometry::outlineFor(const PdfDrawingStroke& stroke) {
  PdfInkCache& c = stroke.cache;
  // An empty count differs from any size, so the first call always builds, even for a stroke
  // without points.
  if (c.outlineCount != stroke.points.size()) {
    // A stroke being drawn builds on its last outline; one read from the store once.
    if (c.outlineCount && !c.outlineReuse) c.outlineReuse = std::make_shared<ink::OutlineReuse>();
    // For a stroke first painted at two points, that build is plain; at three points the count is
    // set and differs, so the reuse record is created and passed from then on. A stored stroke of
    // 500 points is built once and never gets one.
    c.outline = c.outlineReuse ? ink::pressureOutline(samplesOf(stroke), stroke.strokeWidth, *c.outlineReuse)
                               : ink::pressureOutline(samplesOf(stroke), stroke.strokeWidth);
    c.outlineCount = stroke.points.size();
  }
  return c.outline;
}

const QPainterPath& PdfInkGeometry::centerlineFor(const PdfDrawingStroke& stroke) {
  PdfInkCache& c = stroke.cache;
  if (c.centerlineCount != stroke.points.size()) {
    c.centerline = ink::smoothCenterline(samplesOf(stroke));
    c.centerlineCount = stroke.points.size();
  }
  return c.centerline;
}

QRectF PdfInkGeometry::boundsFor(const PdfDrawingStroke& stroke) {
  PdfInkCache& c = stroke.cache;
  if (c.boundsCount != stroke.points.size()) {
    QRectF r;
    if (!stroke.points.empty()) {
      double l = stroke.points[0].x, t = stroke.points[0].y, rr = l, b = t;
      for (const PdfDrawingPoint& p : stroke.points) {
        l = std::min(l, p.x);
        rr = std::max(rr, p.x);
        t = std::min(t, p.y);
        b = std::max(b, p.y);
      }
      // Widens the box by the full stroke width on each side: one point at (50, 50) with width 3
      // gives 47 to 53 both ways. A stroke without points keeps an empty rectangle at the origin,
      // and paintStroke skips it.
      const double w = stroke.strokeWidth;
      r = QRectF(QPointF(l - w, t - w), QPointF(rr + w, b + w));
    }
    c.bounds = r;
    c.boundsCount = stroke.points.size();
  }
  return c.bounds;
}

QColor PdfInkGeometry::highlighterColor(Argb color) {
  QColor c = colorOf(color);
  // Replaces the stored alpha instead of multiplying it, so a colour that already carries 0.38 is
  // not faded twice: 0.38 * 255 is 96.9, rounded to 97.
  c.setAlpha(qRound(0.38 * 255));
  return c;
}

bool PdfInkGeometry::overlapsStrictly(const QRectF& a, const QRectF& b) {
  // Touching edges do not count: 0 to 10 against 10 to 20 fails on 10 > 10. Unlike
  // QRectF::intersects, a rectangle of zero width inside the other one does count.
  return a.right() > b.left() && a.left() < b.right() && a.bottom() > b.top() && a.top() < b.bottom();
}

void PdfInkGeometry::paintStroke(QPainter& painter, const PdfDrawingStroke& stroke) {
  if (stroke.points.empty()) return;
  const QColor colour = stroke.isHighlighter ? highlighterColor(stroke.color) : colorOf(stroke.color);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (stroke.points.size() == 1) {
    const PdfDrawingPoint& p = stroke.points[0];
    const double r = ink::singleDotRadius(stroke.strokeWidth, p.pressure);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(p.pos(), r, r);
  } else if (!stroke.isHighlighter) {
    // Pressure is already part of the outline's shape, so it is filled and needs no pen.
    painter.fillPath(outlineFor(stroke), colour);
  } else if (const QPainterPath& line = centerlineFor(stroke); line.elementCount() < 2) {
    // Samples on one spot: the round dot a zero-length capped line would paint.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(line.currentPosition(), stroke.strokeWidth / 2, stroke.strokeWidth / 2);
  } else {
    // The whole line is drawn as one path, so a highlighter stroke that crosses itself does not
    // get darker there.
    QPen pen(colour, stroke.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
  }
  painter.restore();
}

void paintPageInk(QPainter& painter, const PdfPageLocator& locator, const std::vector<StrokePtr>& strokes,
                  const std::vector<PdfMaskRect>& masks, QSizeF size) {
  if (strokes.empty() && masks.empty()) return;
  const std::vector<PdfPagePlacement> pages = locator.visiblePlacements();
  if (pages.empty()) return;
  const QRectF clip(QPointF(0, 0), size);
  painter.save();
  painter.setClipRect(clip);
  for (const PdfPagePlacement& page : pages) {
    if (!(page.scale() > 0)) continue;
    // The visible area in this page's points, so that bounds can be compared without scaling each
    // stroke.
    const QRectF window(page.toPage(clip.topLeft()), page.toPage(clip.bottomRight()));
    onPlacement(painter, page, [&](double s) {
      for (const StrokePtr& stroke : strokes) {
        if (stroke->pageNumber != page.pageNumber) continue;
        if (!PdfInkGeometry::overlapsStrictly(PdfInkGeometry::boundsFor(*stroke), window)) continue;
        PdfInkGeometry::paintStroke(painter, *stroke);
      }
      // paintStroke restores the painter when it ends, so its antialiasing does not carry over to
      // the masks. They come after all the strokes of the page and therefore cover them.
      painter.setRenderHint(QPainter::Antialiasing, true);
      for (const PdfMaskRect& mask : masks) {
        if (mask.pageNumber != page.pageNumber || !PdfInkGeometry::overlapsStrictly(mask.bounds(), window)) continue;
        if (mask.isRevealed) {
          painter.setBrush(QColor::fromRgba(0x1A3B82F6));
          // Dividing by the scale keeps the border equally thick at each zoom: at scale 2 the pen
          // is 0.6 points wide and shows as 1.2.
          painter.setPen(QPen(QColor::fromRgba(0xFF3B82F6), 1.2 / s));
        } else {
          painter.setBrush(QColor::fromRgba(mask.color));
          painter.setPen(QPen(QColor::fromRgba(0xFFD1D5DB), 1.0 / s));
        }
        painter.drawRect(mask.bounds());
      }
    });
  }
  painter.restore();
}

double eraserCrossHalf(double radius) { return std::max(0.45 * radius, 4.5); }

void paintLiveInk(QPainter& painter, const PdfPageLocator& locator, const LiveInk& live, QSizeF size) {
  if (!live.stroke && !live.mask && !live.eraserAt) return;
  painter.save();
  painter.setClipRect(QRectF(QPointF(0, 0), size));
  auto onPage = [&](int pageNumber, auto paint) {
    // A page that has no placement at the moment is passed over without drawing.
    const auto placement = locator.placementOf(pageNumber);
    if (placement) onPlacement(painter, *placement, paint);
  };
  if (live.stroke && !live.stroke->points.empty())
    onPage(live.stroke->pageNumber, [&](double) { PdfInkGeometry::paintStroke(painter, *live.stroke); });
  if (live.mask) {
    onPage(live.mask->first, [&](double s) {
      painter.setRenderHint(QPainter::Antialiasing, true);
      QColor fill(Qt::white);
      fill.setAlphaF(0.88);
      painter.setBrush(fill);
      painter.setPen(QPen(QColor::fromRgba(0xFF3B82F6), 1.5 / s));
      painter.drawRect(live.mask->second);
    });
  }
  if (live.eraserAt) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // The eraser is drawn outside onPlacement, in the painter's own coordinates, so its position,
    // radius and pen width are not scaled with the page.
    painter.setPen(QPen(QColor::fromRgba(0xFFEF4444), 1.8));
    const QPointF c = *live.eraserAt;
    painter.drawEllipse(c, live.eraserRadius, live.eraserRadius);
    if (live.strokeEraser) {
      const double h = eraserCrossHalf(live.eraserRadius);
      painter.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
      painter.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
    }
  }
  painter.restore();
}

}  // namespace hz::pdf
