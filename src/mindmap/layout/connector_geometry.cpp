/*
 * Turns laid-out strips, boxes and cards into painter paths for branch connectors, tree elbows,
 * braces, frames and relationship lines, and cuts those paths down to dashes or to what a window
 * shows. All of it is free functions that keep no state between calls. Branch connectors work in
 * main/cross coordinates, so one set of formulas serves the layout directions. A relationship line
 * is measured once into a RelationGeometry, and stroking and hit testing then read its flattened
 * polyline and running lengths. The dash helpers all end in `cutDashes`, which writes to whichever
 * sink it is given.
 */
#include "mindmap/layout/connector_geometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace hz::mindmap {

bool isVerticalLayout(MindMapLayout l) {
  return l == MindMapLayout::down || l == MindMapLayout::up || l == MindMapLayout::logicDown;
}

bool isReversedLayout(MindMapLayout l) { return l == MindMapLayout::left || l == MindMapLayout::up; }

// The limits are exclusive and the axes are not summed. From (0, 0) to (3500, 200) the distance is
// 3500, so the depth is 5 and the curve becomes 32 cubics; exactly 1000 still gives depth 3.
int subdivisionDepth(QPointF from, QPointF to) {
  const double d = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
  if (d > 10000) return 7;
  if (d > 6000) return 6;
  if (d > 3000) return 5;
  if (d > 1000) return 4;
  return 3;
}

// The path must already stand at `p0`, since only the three following points are added. Both
// recursive calls have to run in this order, because the second half continues from where the
// first one ended.
void addSubdividedCubic(QPainterPath& path, QPointF p0, QPointF p1, QPointF p2, QPointF p3, int depth) {
  if (depth <= 0) {
    path.cubicTo(p1, p2, p3);
    return;
  }
  // De Casteljau's split at the half: the two halves trace exactly the same curve as the whole.
  // With x values 0, 50, 50, 100 this gives a = 25, b = 50, c = 75, d = 37.5, e = 62.5 and the
  // shared point m = 50.
  const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
  const QPointF d = (a + b) / 2, e = (b + c) / 2;
  const QPointF m = (d + e) / 2;
  addSubdividedCubic(path, p0, a, d, m, depth - 1);
  addSubdividedCubic(path, m, e, c, p3, depth - 1);
}

ConnectorKind connectorKind(const QString& style, MindMapLayout layout) {
  if (isLogicLayout(layout) || style == QLatin1String("bracket")) return ConnectorKind::bracket;
  if (style == QLatin1String("straight")) return ConnectorKind::straight;
  // An unknown or empty style is drawn as a curve too.
  return ConnectorKind::bezier;
}

namespace {

// The strip in main/cross terms: points are built as (main, cross) and mapped back.
struct StripFrame {
  bool vertical;
  double nearMain, farMain, midMain, crossMid;
  // Main runs from the parent towards the children, cross runs along the row of siblings. Main 100
  // and cross 20 become (20, 100) in a vertical layout and (100, 20) otherwise.
  QPointF at(double main, double cross) const { return vertical ? QPointF(cross, main) : QPointF(main, cross); }
};

StripFrame frameOf(MindMapLayout layout, const QRectF& strip) {
  StripFrame f;
  f.vertical = isVerticalLayout(layout);
  const bool reversed = isReversedLayout(layout);
  const double lo = f.vertical ? strip.top() : strip.left();
  const double hi = f.vertical ? strip.bottom() : strip.right();
  // Near is the parent's side. For a strip from x = 0 to 40, the left layout gets near 40 and far
  // 0, while a left-to-right one gets near 0 and far 40; the middle is 20 in both.
  f.nearMain = reversed ? hi : lo;
  f.farMain = reversed ? lo : hi;
  f.midMain = (lo + hi) / 2;
  f.crossMid = f.vertical ? strip.center().x() : strip.center().y();
  return f;
}

}  // namespace

QPainterPath branchConnector(ConnectorKind kind, MindMapLayout layout, const QRectF& strip,
                             const std::vector<double>& centres) {
  QPainterPath path;
  if (centres.empty()) return path;
  const StripFrame f = frameOf(layout, strip);
  const QPointF s = f.at(f.nearMain, f.crossMid);
  switch (kind) {
    case ConnectorKind::bezier: {
      // Room for every curve at once: a large map builds tens of thousands of these.
      int elements = 0;
      // One moveTo plus three elements per cubic: a child 500 away has depth 3, so 1 + 3 * 8 = 25
      // elements. The count must use the same end points and depth as the loop below to match what
      // is added.
      for (double c : centres) elements += 1 + 3 * (1 << subdivisionDepth(s, f.at(f.farMain, c)));
      path.reserve(elements);
      for (double c : centres) {
        const QPointF end = f.at(f.farMain, c);
        path.moveTo(s);
        // Both control points lie on the middle line, one level with the parent and one level with
        // the child, so the curve leaves and arrives parallel to the main axis.
        addSubdividedCubic(path, s, f.at(f.midMain, f.crossMid), f.at(f.midMain, c), end, subdivisionDepth(s, end));
      }
      return path;
    }
    case ConnectorKind::straight:
      for (double c : centres) {
        path.moveTo(s);
        path.lineTo(f.at(f.farMain, c));
      }
      return path;
    case ConnectorKind::bracket: break;
  }
  // Brackets take the first and last centre as the outermost ones, so `centres` must be ordered by
  // rising cross coordinate; otherwise the bar could end short of some teeth.
  const double first = centres.front(), last = centres.back();
  const bool logic = isLogicLayout(layout);
  if (logic) {
    // The comb: stub to the middle line, a bar from the first centre to the last, teeth.
    path.moveTo(s);
    path.lineTo(f.at(f.midMain, f.crossMid));
    if (centres.size() == 1) {
      path.lineTo(f.at(f.midMain, first));
      path.lineTo(f.at(f.farMain, first));
      return path;
    }
    // The bar is stretched to the stub's own height, so the two meet even when the children all
    // lie on one side. With the stub at 50 and centres 60 and 90 it runs from 50 to 90.
    path.moveTo(f.at(f.midMain, std::min(f.crossMid, first)));
    path.lineTo(f.at(f.midMain, std::max(f.crossMid, last)));
    for (double c : centres) {
      path.moveTo(f.at(f.midMain, c));
      path.lineTo(f.at(f.farMain, c));
    }
    return path;
  }
  // A lone child needs no bracket; the line slants if the child is not level with the strip's
  // middle.
  if (centres.size() == 1) {
    path.moveTo(s);
    path.lineTo(f.at(f.farMain, first));
    return path;
  }
  // The rounded bracket: two bends on the first and the last branch, straight middles.
  auto branch = [&](double target) {
    const double dir = target >= f.crossMid ? 1 : -1;
    // Half the distance at most, so the two bends cannot overlap. A child 100 away gets bends of
    // 15 and a straight part of 70; one 20 away gets bends of 10 that meet with nothing between
    // them.
    const double d = std::min(std::abs(f.crossMid - target) / 2, 15.0);
    path.moveTo(s);
    path.quadTo(f.at(f.midMain, f.crossMid), f.at(f.midMain, f.crossMid + dir * d));
    path.lineTo(f.at(f.midMain, target - dir * d));
    path.quadTo(f.at(f.midMain, target), f.at(f.farMain, target));
  };
  branch(first);
  branch(last);
  for (size_t i = 1; i + 1 < centres.size(); ++i) {
    path.moveTo(f.at(f.midMain, centres[i]));
    path.lineTo(f.at(f.farMain, centres[i]));
  }
  return path;
}

QPainterPath treeElbow(const QRectF& strip, double joinY, bool isLast) {
  QPainterPath path;
  if (strip.width() <= 0 || strip.height() <= 0) return path;
  const double x = strip.center().x();
  // The half pixel here and at the bottom makes the trunks of strips that touch overlap instead of
  // leaving a seam.
  path.moveTo(x, strip.top() - 0.5);
  path.lineTo(x, isLast ? joinY : strip.bottom() + 0.5);
  path.moveTo(x, joinY);
  path.lineTo(strip.right() + 2.5, joinY);
  return path;
}

QPainterPath summaryBrace(MindMapLayout layout, const QRectF& box, double topInset, double leftInset,
                          double rightInset) {
  QPainterPath path;
  const double W = box.width(), H = box.height();
  if (W <= 0 || H <= 0) return path;
  const bool vertical = isVerticalLayout(layout), reversed = isReversedLayout(layout);
  double top = 0, bottom = H, left = 0, right = W;
  // A clamp whose lower bound passes the upper one (a box under 10 px) takes the lower.
  auto clampTo = [](double v, double lo, double hi) { return std::max(lo, std::min(v, std::max(lo, hi))); };
  if (!vertical) {
    // With H = 100 and an inset of 20 the brace runs from 20 to 96. With H = 8 the top becomes 0
    // and the bottom 10, so the brace keeps a span of at least 10 even if that passes the box.
    top = clampTo(topInset, 0.0, std::max(H - 10, 0.0));
    bottom = clampTo(H - 4, top + 10, H);
  } else {
    left = clampTo(leftInset, 0.0, std::max(W - 10, 0.0));
    right = clampTo(W - rightInset, left + 10, W);
  }
  const QPointF o = box.topLeft();
  auto P = [&](double x, double y) { return o + QPointF(x, y); };
  if (!vertical) {
    const double midY = (top + bottom) / 2;
    // Distances from the far edge, where the tip sits: at W = 200 the ends are at 174, the control
    // points at 189 and the tip at 200. Reversed layouts mirror this to 26, 11 and 0.
    const double spine = reversed ? 26 : W - 26, ctrl = reversed ? 11 : W - 11, tip = reversed ? 0 : W;
    path.moveTo(P(spine, top));
    path.cubicTo(P(ctrl, top), P(ctrl, midY - 10), P(tip, midY));
    path.cubicTo(P(ctrl, midY + 10), P(ctrl, bottom), P(spine, bottom));
  } else {
    const double midX = (left + right) / 2;
    const double spine = reversed ? 26 : H - 26, ctrl = reversed ? 11 : H - 11, tip = reversed ? 0 : H;
    path.moveTo(P(left, spine));
    path.cubicTo(P(left, ctrl), P(midX - 10, ctrl), P(midX, tip));
    path.cubicTo(P(midX + 10, ctrl), P(right, ctrl), P(right, spine));
  }
  return path;
}

QPainterPath boundaryFrame(const QRectF& box) {
  QPainterPath path;
  if (box.width() <= 0 || box.height() <= 0) return path;
  path.addRoundedRect(box.adjusted(-8, -8, 8, 8), 16, 16);
  return path;
}

double polylineLength(const QPolygonF& line) {
  double len = 0;
  for (int i = 1; i < line.size(); ++i) len += QLineF(line[i - 1], line[i]).length();
  return len;
}

namespace {

// The part of segment a→b inside r, as fractions of its length (Liang–Barsky).
bool clipSegment(QPointF a, QPointF b, const QRectF& r, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  // A negative `p` means the segment is entering across this edge and raises `t0`; a positive one
  // means it is leaving and lowers `t1`; zero means parallel, kept only on the inner side. From
  // (0, 5) to (100, 5) with x limits 20 and 60, the result is 0.2 to 0.6.
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  // The chain stops at the first edge that rules the segment out, so `t0` and `t1` mean something
  // only when the result is true.
  return edge(-dx, a.x() - r.left()) && edge(dx, r.right() - a.x()) && edge(-dy, a.y() - r.top()) &&
         edge(dy, r.bottom() - a.y());
}

}  // namespace

std::vector<double> lengthsAlong(const QPolygonF& line) {
  // Points (0, 0), (3, 4), (3, 10) give 0, 5, 11. An empty line gives an empty list, so check
  // before reading the last entry.
  std::vector<double> upTo(static_cast<size_t>(line.size()), 0.0);
  for (qsizetype i = 1; i < line.size(); ++i) upTo[size_t(i)] = upTo[size_t(i - 1)] + QLineF(line[i - 1], line[i]).length();
  return upTo;
}

void appendDashes(QPainterPath& out, const QPolygonF& line, double dash, double gap, double from, double to,
                  const QRectF& window, const std::vector<double>* measured) {
  PathDashSink sink(out);
  cutDashes(sink, line, dash, gap, from, to, window, measured);
}

void cutDashes(DashSink& out, const QPolygonF& line, double dash, double gap, double from, double to,
               const QRectF& window, const std::vector<double>* measured) {
  const int n = static_cast<int>(line.size());
  // A positive dash also keeps the period above zero, which the division and the stepping loop
  // below depend on.
  if (n < 2 || dash <= 0) return;
  // The length up to each corner, measured once.
  std::vector<double> own;
  // Given lengths are used only when their count fits the line; their values are not checked, so
  // they must be measured again whenever a point moves.
  if (!measured || measured->size() != static_cast<size_t>(n)) {
    own = lengthsAlong(line);
    measured = &own;
  }
  const std::vector<double>& upTo = *measured;
  auto len = [&upTo](size_t i) { return upTo[i] - upTo[i - 1]; };
  const double total = upTo[size_t(n - 1)];
  if (to < 0 || to > total) to = total;
  if (from < 0) from = 0;
  if (to <= from) return;
  const double period = dash + std::max(gap, 0.0);
  // The stretches of the contour (by length) that are to be cut: all of it, or the runs
  // inside the window. Dashes keep their phase from `from` either way.
  std::vector<std::pair<double, double>> runs;
  if (window.isNull()) {
    runs.emplace_back(from, to);
  } else {
    for (int i = 1; i < n; ++i) {
      double t0 = 0, t1 = 0;
      if (clipSegment(line[i - 1], line[i], window, t0, t1)) {
        const double a = upTo[size_t(i - 1)] + t0 * len(size_t(i)), b = upTo[size_t(i - 1)] + t1 * len(size_t(i));
        // Runs that touch at a corner are merged, with a little room for rounding, so that an
        // unbroken line passes through the corner as one stretch instead of starting anew there.
        if (!runs.empty() && runs.back().second >= a - 1e-9) runs.back().second = std::max(runs.back().second, b);
        else runs.emplace_back(a, b);
      }
    }
  }
  // This cursor only moves forward, which keeps the whole cut to one walk along the line.
  // Positions must therefore be asked for in rising order, as the runs and dashes below do.
  int seg = 1;
  auto pointAt = [&](double at) {
    while (seg < n - 1 && upTo[size_t(seg)] < at) ++seg;
    const double l = len(size_t(seg));
    const QPointF a = line[seg - 1];
    return l > 0 ? a + (line[seg] - a) * ((at - upTo[size_t(seg - 1)]) / l) : a;
  };
  // One stretch, following the polyline through its corners.
  auto stretch = [&](double start, double end) {
    // Finding the start moves `seg` to the segment that holds it, and the corner loop begins from
    // there, so this call has to come first.
    out.moveTo(pointAt(start));
    for (int s = seg; s < n - 1 && upTo[size_t(s)] < end; ++s) out.lineTo(line[s]);
    out.lineTo(pointAt(end));
  };
  double next = from;  // the first dash start not yet cut
  for (const auto& [runFrom, runTo] : runs) {
    const double a = std::max(runFrom, from), b = std::min(runTo, to);
    if (a > b) continue;
    if (gap <= 0 && !window.isNull()) {
      // Unbroken: just the run (the window holds the caps).
      stretch(a, b);
      continue;
    }
    // The dash reaching into the run may start before it.
    double start = std::max(next, from + std::floor((a - from) / period) * period);
    // With dash 6, gap 4.5 and `from` 0, a run from 25 to 40 begins at the dash starting at 21 and
    // yields 21 to 27 and 31.5 to 37.5.
    for (; start < b && start < to; start += period) stretch(start, std::min(start + dash, to));
    // Remembered so that a dash reaching from one run into the next is not cut twice.
    next = start;
  }
}

QPainterPath dashPath(const QPainterPath& path, double dash, double gap, double from, double to) {
  QPainterPath out;
  PathDashSink sink(out);
  // Each subpath is measured from its own beginning, so `from`, `to` and the dash phase start
  // again there.
  for (const QPolygonF& poly : path.toSubpathPolygons()) cutDashes(sink, poly, dash, gap, from, to);
  return out;
}

QPainterPath piecesIn(const QPainterPath& path, const QRectF& window, double maxPiece) {
  // Bounds the recursion when `maxPiece` is tiny compared with the piece.
  constexpr int kMaxHalvings = 24;
  QPainterPath out;
  const int n = path.elementCount();
  QPointF at;
  bool joined = false;  // `out` ends where the next piece starts
  auto meets = [&](std::initializer_list<QPointF> points) {
    double l = 1e300, r = -1e300, t = 1e300, b = -1e300;
    for (QPointF q : points) {
      l = std::min(l, q.x());
      r = std::max(r, q.x());
      t = std::min(t, q.y());
      b = std::max(b, q.y());
    }
    // This compares bounding boxes. A cubic stays within the hull of its control points, so a miss
    // is certain, while a hit may still turn out to lie beside the window.
    return r >= window.left() && l <= window.right() && b >= window.top() && t <= window.bottom();
  };
  // A long piece is halved until its parts are short, keeping the parts that meet the
  // window: the raster engine's filler walks every scanline a stroked edge spans, also far
  // off screen, and again for each band of the frame. The halves fall at the same places
  // whatever the window.
  auto line = [&](auto& self, QPointF p0, QPointF p1, int depth) -> void {
    if (!meets({p0, p1})) {
      // A dropped piece leaves a hole, so the next kept one must begin with its own moveTo.
      joined = false;
      return;
    }
    // A horizontal line of 1000 with `maxPiece` 300 is halved twice into pieces of 250. Halves
    // outside the window are dropped before they are split further, so the work follows what is
    // visible.
    if (std::max(std::abs(p1.x() - p0.x()), std::abs(p1.y() - p0.y())) > maxPiece && maxPiece > 0 && depth < kMaxHalvings) {
      const QPointF m = (p0 + p1) / 2;
      self(self, p0, m, depth + 1);
      self(self, m, p1, depth + 1);
      return;
    }
    if (!joined) out.moveTo(p0);
    out.lineTo(p1);
    joined = true;
  };
  auto curve = [&](auto& self, QPointF p0, QPointF p1, QPointF p2, QPointF p3, int depth) -> void {
    if (!meets({p0, p1, p2, p3})) {
      joined = false;
      return;
    }
    // The control arms count as well as the ends, so a curve whose ends are close but whose arms
    // reach far is still split.
    const double extent = std::max({std::abs(p0.x() - p3.x()), std::abs(p0.y() - p3.y()), std::abs(p1.x() - p0.x()),
                                    std::abs(p1.y() - p0.y()), std::abs(p2.x() - p3.x()), std::abs(p2.y() - p3.y())});
    if (extent > maxPiece && maxPiece > 0 && depth < kMaxHalvings) {
      const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
      const QPointF d = (a + b) / 2, e = (b + c) / 2;
      const QPointF m = (d + e) / 2;
      self(self, p0, a, d, m, depth + 1);
      self(self, m, e, c, p3, depth + 1);
      return;
    }
    if (!joined) out.moveTo(p0);
    out.cubicTo(p1, p2, p3);
    joined = true;
  };
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      at = e;
      joined = false;
    } else if (e.isLineTo()) {
      line(line, at, e, 0);
      at = e;
    } else if (e.isCurveTo() && i + 2 < n) {
      // A QPainterPath stores a cubic as three consecutive elements, two control points and the
      // end; the index then skips the two just read.
      const QPointF c1 = e, c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
      curve(curve, at, c1, c2, end, 0);
      at = end;
      i += 2;
    }
  }
  return out;
}

QPointF edgePoint(QPointF centre, QSizeF card, QPointF toward) {
  if (toward == centre) return centre;
  const double dx = toward.x() - centre.x(), dy = toward.y() - centre.y();
  // The floor avoids dividing by zero on a level or upright line. For a 100 × 40 card at the
  // origin and a target at (200, 0), t = 54 / 200 = 0.27 and the result is (54, 0).
  const double ax = std::max(std::abs(dx), 0.0001), ay = std::max(std::abs(dy), 0.0001);
  const double t = std::min({(card.width() / 2 + 4) / ax, (card.height() / 2 + 4) / ay, 1.0});
  return centre + QPointF(dx * t, dy * t);
}

QPainterPath arrowHead(QPointF tip, double angle) {
  constexpr double kSide = 13, kNotch = 9.36, kSpread = M_PI / 6;
  // Steps back from the tip against the line's direction. At angle 0 the wings end about 11.26
  // behind the tip and 6.5 to either side, and the notch at 9.36 makes the rear edge hollow.
  auto back = [&](double len, double a) { return tip - QPointF(std::cos(a) * len, std::sin(a) * len); };
  QPainterPath p;
  p.moveTo(tip);
  p.lineTo(back(kSide, angle - kSpread));
  p.lineTo(back(kNotch, angle));
  p.lineTo(back(kSide, angle + kSpread));
  p.closeSubpath();
  return p;
}

RelationGeometry relationGeometry(const RavelConnection& line, const QRectF& startCard, const QRectF& endCard) {
  RelationGeometry g;
  const QPointF a = startCard.center(), b = endCard.center();
  g.c1 = a + line.cp1;
  g.c2 = b + line.cp2;
  // Each end leaves its card towards its own control point, not towards the other card. This holds
  // for straight and orthogonal lines too, so their control offsets still move the end points.
  g.p = edgePoint(a, startCard.size(), g.c1);
  g.q = edgePoint(b, endCard.size(), g.c2);
  g.path.moveTo(g.p);
  if (line.curveType == QLatin1String("straight")) {
    g.path.lineTo(g.q);
  } else if (line.curveType == QLatin1String("orthogonal")) {
    const double mx = (g.p.x() + g.q.x()) / 2;
    g.path.lineTo(mx, g.p.y());
    g.path.lineTo(mx, g.q.y());
    g.path.lineTo(g.q);
  } else {
    // Any other curve type is drawn as a curve, though `bezier` below is set only for the exact
    // name.
    addSubdividedCubic(g.path, g.p, g.c1, g.c2, g.q, subdivisionDepth(g.p, g.q));
  }
  g.bezier = line.curveType == QLatin1String("bezier");
  const QList<QPolygonF> polys = g.path.toSubpathPolygons();
  if (!polys.isEmpty()) g.polyline = polys.front();
  g.upTo = lengthsAlong(g.polyline);
  const double total = g.upTo.empty() ? 0 : g.upTo.back();
  const bool endArrow = line.arrowStyle == QLatin1String("end") || line.arrowStyle == QLatin1String("both");
  const bool startArrow = line.arrowStyle == QLatin1String("both");
  const double from = startArrow ? 10 : 0;
  // The stroke stops short of the tips so that it does not show beyond the heads. On a line of
  // length 15 with both arrows the range is 10 to 5, which is empty.
  const double to = endArrow ? total - 10 : total;
  g.strokeFrom = from;
  g.strokeTo = to;
  if (line.lineStyle == QLatin1String("solid")) {
    g.dash = std::max(to - from, 0.0);
    g.gap = 0;
  } else if (line.lineStyle == QLatin1String("dotted")) {
    g.dash = 2.5;
    g.gap = 4.5;
  } else {
    g.dash = 6;
    g.gap = 4.5;
  }
  if (total > 0 && g.polyline.size() >= 2) {
    // Tangents at the ends: the line's own direction there.
    auto directionAt = [&](bool atEnd) {
      const int n = static_cast<int>(g.polyline.size());
      QPointF d;
      if (atEnd) {
        // Repeated points have no direction, so the search goes inwards to the first segment with
        // a length.
        for (int i = n - 1; i > 0 && d.isNull(); --i) d = g.polyline[i] - g.polyline[i - 1];
      } else {
        for (int i = 1; i < n && d.isNull(); ++i) d = g.polyline[i] - g.polyline[i - 1];
      }
      return std::atan2(d.y(), d.x());
    };
    if (endArrow) g.arrows.addPath(arrowHead(g.q, directionAt(true)));
    // The direction at the start points into the line, so half a turn makes the head face its
    // card.
    if (startArrow) g.arrows.addPath(arrowHead(g.p, directionAt(false) + M_PI));
  }
  // The control point rectangle encloses the curve without solving for its extremes; the handles
  // and a margin are added next.
  g.bounds = g.path.controlPointRect().united(g.arrows.boundingRect());
  g.bounds = g.bounds.united(QRectF(g.c1, QSizeF(0, 0)).adjusted(-10, -10, 10, 10));
  g.bounds = g.bounds.united(QRectF(g.c2, QSizeF(0, 0)).adjusted(-10, -10, 10, 10));
  g.bounds.adjust(-8, -8, 8, 8);
  return g;
}

QPainterPath relationStroke(const RelationGeometry& g, const QRectF& window) {
  QPainterPath out;
  // The check also guards against a negative end: on a line of length 5 with an end arrow
  // `strokeTo` is -5, which `cutDashes` would read as the line's full length.
  if (g.strokeTo > g.strokeFrom) appendDashes(out, g.polyline, g.dash, g.gap, g.strokeFrom, g.strokeTo, window, &g.upTo);
  return out;
}

double distanceToRelation(const RelationGeometry& g, QPointF point) {
  // An empty polyline returns this huge value, so it does not count as near any ordinary point.
  double best = 1e18;
  const QPolygonF& l = g.polyline;
  if (l.size() == 1) return QLineF(l[0], point).length();
  for (int i = 1; i < l.size(); ++i) {
    const QPointF a = l[i - 1], b = l[i];
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    double t = len2 > 0 ? QPointF::dotProduct(point - a, ab) / len2 : 0;
    // Keeps the nearest point on the segment: from (0, 0) to (10, 0), the point (15, 0) gives t =
    // 1.5, clamped to 1, and a distance of 5.
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, QLineF(a + ab * t, point).length());
  }
  return best;
}

}  // namespace hz::mindmap
