/*
 * Erasing passes strokes on other pages or out of reach straight through as the same shared
 * pointers, then either drops a hit stroke whole, measured against its segments, or splits it into
 * the runs of samples that survive. The input list and its strokes are left unmodified, and pieces
 * take their stroke's place in the drawing order.
 */
#include "pdf/core/pdf_ink_tools.h"

#include "pdf/core/pdf_ink_geometry.h"

#include <algorithm>
#include <cmath>

namespace hz::pdf {

double distToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF v = b - a;
  const double len2 = QPointF::dotProduct(v, v);
  if (len2 < 1e-12) return std::hypot(p.x() - a.x(), p.y() - a.y());
  // The projection is held to the segment's ends: for a=(0,0), b=(10,0), p=(13,4), 130/100 = 1.3
  // becomes 1, so the distance is 5, measured to b.
  const double t = std::clamp(QPointF::dotProduct(p - a, v) / len2, 0.0, 1.0);
  const QPointF q = a + t * v;
  return std::hypot(p.x() - q.x(), p.y() - q.y());
}

std::optional<std::vector<StrokePtr>> eraseStrokesAt(const std::vector<StrokePtr>& strokes, int pageNumber, QPointF at,
                                                     double r, bool cut) {
  std::vector<StrokePtr> out;
  out.reserve(strokes.size());
  bool any = false;
  const double x = at.x(), y = at.y();
  for (const StrokePtr& s : strokes) {
    if (s->pageNumber != pageNumber || s->points.empty()) {
      out.push_back(s);
      continue;
    }
    const QRectF b = PdfInkGeometry::boundsFor(*s);
    if (!(b.left() - r <= x && x < b.right() + r && b.top() - r <= y && y < b.bottom() + r)) {
      out.push_back(s);
      continue;
    }
    const double d = s->strokeWidth / 2 + r;
    const auto& pts = s->points;
    if (!cut) {
      bool hit = false;
      if (pts.size() == 1) {
        hit = std::hypot(pts[0].x - x, pts[0].y - y) <= d;
      } else {
        for (size_t i = 1; i < pts.size() && !hit; ++i) hit = distToSegment(at, pts[i - 1].pos(), pts[i].pos()) <= d;
      }
      if (hit) any = true;
      else out.push_back(s);
      continue;
    }
    std::vector<std::vector<PdfDrawingPoint>> runs;
    std::vector<PdfDrawingPoint> run;
    bool hit = false;
    for (const PdfDrawingPoint& p : pts) {
      // With samples at x = 0, 10, 20, 30, 40, width 4 and radius 3 at x = 20, d is 5: only 20
      // goes, leaving runs 0–10 and 30–40.
      if (std::hypot(p.x - x, p.y - y) > d) {
        run.push_back(p);
        continue;
      }
      hit = true;
      if (!run.empty()) runs.push_back(std::move(run));
      run.clear();
    }
    if (!hit) {
      out.push_back(s);
      continue;
    }
    // This counts as a hit even when no run is left, in which case the stroke disappears without
    // pieces.
    any = true;
    if (!run.empty()) runs.push_back(std::move(run));
    for (size_t j = 0; j < runs.size(); ++j) {
      auto piece = std::make_shared<PdfDrawingStroke>();
      piece->id = s->id + QLatin1Char('_') + QString::number(j);
      piece->pageNumber = s->pageNumber;
      piece->points = std::move(runs[j]);
      piece->color = s->color;
      piece->strokeWidth = s->strokeWidth;
      piece->isHighlighter = s->isHighlighter;
      out.push_back(std::move(piece));
    }
  }
  if (!any) return std::nullopt;
  return out;
}

}  // namespace hz::pdf
