#include "ink/core/pressure_ink.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hz::ink {

namespace {

constexpr double kConicWeight = 0.7071067811865476;

// Plain square root: no overflow to guard against at page sizes, and several times as fast
// as hypot, which the outline of a long stroke calls for every sample.
double length(QPointF v) { return std::sqrt(v.x() * v.x() + v.y() * v.y()); }

QPointF cubicAt(QPointF p1, QPointF c1, QPointF c2, QPointF p2, double t) {
  const double u = 1 - t;
  return u * u * u * p1 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p2;
}

// A quadratic piece as the cubic the path stores it as: the points quadTo would write, with
// its checks made once, since a long stroke's outline adds tens of thousands of pieces. An
// empty curve is left out as quadTo leaves it out; points that are not finite are refused by
// cubicTo as by quadTo.
void quadAsCubic(QPainterPath& path, QPointF c, QPointF e) {
  const QPointF prev = path.currentPosition();
  if (prev == c && c == e) return;
  path.cubicTo(QPointF((prev.x() + 2 * c.x()) / 3, (prev.y() + 2 * c.y()) / 3),
               QPointF((e.x() + 2 * c.x()) / 3, (e.y() + 2 * c.y()) / 3), e);
}

// Through `points` in order, or backwards when `reversed`.
void smoothThrough(QPainterPath& path, const std::vector<QPointF>& points, bool reversed = false) {
  const size_t n = points.size();
  const auto at = [&](size_t i) -> const QPointF& { return points[reversed ? n - 1 - i : i]; };
  if (n > 5) {
    path.lineTo(at(0));
    for (size_t i = 1; i + 1 < n; ++i) quadAsCubic(path, at(i), (at(i) + at(i + 1)) / 2);
    path.lineTo(at(n - 1));
    return;
  }
  for (size_t i = 0; i < n; ++i) path.lineTo(at(i));
}

// A conic from the current point through `control` to `end`, as the cubic that draws it
// (exact enough for the quarter circles of the caps).
void conicTo(QPainterPath& path, QPointF control, QPointF end, double w) {
  const QPointF start = path.currentPosition();
  const double k = 4 * w / (3 * (1 + w));
  path.cubicTo(start + (control - start) * k, end + (control - end) * k, end);
}

// Two quarter arcs around the stroke end: a half circle of radius r from `from` to `to`.
void roundCap(QPainterPath& path, QPointF centre, QPointF direction, QPointF from, QPointF to, double r) {
  const QPointF out = direction * r;
  conicTo(path, from + out, centre + out, kConicWeight);
  conicTo(path, to + out, to, kConicWeight);
}

std::vector<QPointF> positions(const std::vector<InkSample>& samples) {
  std::vector<QPointF> out;
  out.reserve(samples.size());
  for (const InkSample& s : samples) out.push_back(s.pos);
  return out;
}

}  // namespace

std::vector<InkSample> dedupeSamples(const std::vector<InkSample>& samples) {
  std::vector<InkSample> out;
  if (samples.empty()) return out;
  out.reserve(samples.size());
  out.push_back(samples.front());
  for (size_t i = 1; i < samples.size(); ++i) {
    const QPointF d = samples[i].pos - out.back().pos;
    if (d.x() * d.x() + d.y() * d.y() > 1e-6) out.push_back(samples[i]);
    else out.back() = samples[i];
  }
  return out;
}

double pressureWidth(double base, double pressure) { return base * (std::clamp(pressure, 0.1, 1.0) * 0.8 + 0.5); }

double singleDotRadius(double base, double pressure) {
  return base * (std::clamp(pressure, 0.1, 1.0) * 0.85 + 0.45) / 2;
}

std::pair<QPointF, QPointF> segmentControls(const std::vector<QPointF>& points, size_t i) {
  const QPointF p1 = points[i];
  const QPointF p2 = points[i + 1];
  const QPointF p0 = i > 0 ? points[i - 1] : p1 - (p2 - p1);
  const QPointF p3 = i + 2 < points.size() ? points[i + 2] : p2 + (p2 - p1);
  const double d1 = length(p1 - p0), d2 = length(p2 - p1), d3 = length(p3 - p2);
  const double a = std::sqrt(d1), b = std::sqrt(d2), c = std::sqrt(d3);
  const QPointF c1 = a > 1e-6 ? (d1 * p2 - d2 * p0 + (2 * d1 + 3 * a * b + d2) * p1) / (3 * a * (a + b)) : p1;
  const QPointF c2 = c > 1e-6 ? (d3 * p1 - d2 * p3 + (2 * d3 + 3 * c * b + d2) * p2) / (3 * c * (c + b)) : p2;
  return {c1, c2};
}

int segmentSampleCount(double segmentLength) {
  return static_cast<int>(std::clamp(std::ceil(segmentLength / 0.35), 1.0, 48.0));
}

namespace {

bool sameSample(const InkSample& a, const InkSample& b) {
  return std::memcmp(&a.pos, &b.pos, sizeof(QPointF)) == 0 && std::memcmp(&a.pressure, &b.pressure, sizeof(double)) == 0;
}

QPainterPath buildOutline(const std::vector<InkSample>& samples, double base, OutlineReuse* reuse) {
  QPainterPath path;
  std::vector<InkSample> pts = dedupeSamples(samples);
  if (pts.empty()) return path;
  if (pts.size() == 1) {
    const double r = pressureWidth(base, pts[0].pressure) / 2;
    path.addEllipse(pts[0].pos, r, r);
    if (reuse) *reuse = {};
    return path;
  }
  const std::vector<QPointF> at = positions(pts);
  std::vector<int> counts(at.size() - 1);
  size_t total = 1;
  for (size_t i = 0; i + 1 < at.size(); ++i) total += counts[i] = segmentSampleCount(length(at[i + 1] - at[i]));
  std::vector<QPointF> centres;
  std::vector<double> half;
  centres.reserve(total);
  half.reserve(total);
  centres.push_back(at[0]);
  half.push_back(pressureWidth(base, pts[0].pressure) / 2);
  for (size_t i = 0; i + 1 < at.size(); ++i) {
    const auto [c1, c2] = segmentControls(at, i);
    const int n = counts[i];
    const double q1 = pts[i].pressure, q2 = pts[i + 1].pressure;
    for (int j = 1; j <= n; ++j) {
      const double t = double(j) / n;
      centres.push_back(cubicAt(at[i], c1, c2, at[i + 1], t));
      half.push_back((std::clamp(q1 + t * (q2 - q1), 0.1, 1.0) * 0.8 + 0.5) * base / 2);
    }
  }
  const size_t last = centres.size() - 1;
  std::vector<QPointF> sideA(centres.size()), sideB(centres.size()), dirs(centres.size());
  QPointF dir(1, 0);
  for (size_t k = 0; k <= last; ++k) {
    const QPointF v = centres[std::min(k + 1, last)] - centres[k > 0 ? k - 1 : 0];
    const double len = length(v);
    if (len > 1e-9) dir = v / len;
    dirs[k] = dir;
    const QPointF normal(-dir.y(), dir.x());
    sideA[k] = centres[k] + normal * half[k];
    sideB[k] = centres[k] - normal * half[k];
  }
  // The near side's pieces that samples from `from` on cannot reach: a segment's curve
  // follows the points before and two after it, a side point its neighbours, a piece the
  // next side point.
  const auto steadyPieces = [&](size_t from) -> size_t {
    if (from < 3) return 0;
    size_t centresBefore = 1;
    for (size_t i = 0; i + 2 < from && i < counts.size(); ++i) centresBefore += size_t(counts[i]);
    return centresBefore > 3 ? centresBefore - 3 : 0;
  };
  const size_t m = sideA.size();
  size_t first = 1;  // the near side's first piece still to add
  if (reuse && m > 5 && reuse->pieces > 0 && reuse->base == base) {
    size_t same = 0;
    const size_t both = std::min(pts.size(), reuse->samples.size());
    while (same < both && sameSample(pts[same], reuse->samples[same])) ++same;
    if (reuse->pieces <= steadyPieces(same)) {
      path = reuse->start;
      first = reuse->pieces + 1;
    }
  }
  // Both sides as quadratic pieces (three elements each) and the two caps.
  path.reserve(static_cast<int>(6 * total + 16));
  if (first == 1) path.moveTo(sideA[0]);
  if (m > 5) {
    // The next outline may change the last two samples: the pieces before them are kept.
    const size_t keep = reuse ? steadyPieces(pts.size() - 2) : 0;
    if (first == 1) path.lineTo(sideA[0]);
    // A start not used here was made of other samples: it goes unless a new one is taken.
    if (reuse && first == 1) reuse->pieces = 0;
    for (size_t i = first; i + 1 < m; ++i) {
      quadAsCubic(path, sideA[i], (sideA[i] + sideA[i + 1]) / 2);
      if (i == keep) {
        reuse->start = path;
        reuse->pieces = i;
      }
    }
    path.lineTo(sideA[m - 1]);
  } else {
    smoothThrough(path, sideA);
  }
  roundCap(path, centres[last], dirs[last], sideA[last], sideB[last], half[last]);
  smoothThrough(path, sideB, true);
  roundCap(path, centres[0], -dirs[0], sideB[0], sideA[0], half[0]);
  path.closeSubpath();
  if (reuse) {
    if (m <= 5) reuse->pieces = 0;
    if (reuse->pieces == 0) reuse->start = QPainterPath();
    reuse->samples = std::move(pts);
    reuse->base = base;
  }
  return path;
}

}  // namespace

QPainterPath pressureOutline(const std::vector<InkSample>& samples, double base) { return buildOutline(samples, base, nullptr); }

QPainterPath pressureOutline(const std::vector<InkSample>& samples, double base, OutlineReuse& reuse) {
  return buildOutline(samples, base, &reuse);
}

QPainterPath smoothCenterline(const std::vector<InkSample>& samples) {
  QPainterPath path;
  const std::vector<InkSample> pts = dedupeSamples(samples);
  if (pts.empty()) return path;
  path.moveTo(pts[0].pos);
  if (pts.size() == 1) {
    path.lineTo(pts[0].pos);
    return path;
  }
  const std::vector<QPointF> at = positions(pts);
  for (size_t i = 0; i + 1 < at.size(); ++i) {
    const auto [c1, c2] = segmentControls(at, i);
    path.cubicTo(c1, c2, at[i + 1]);
  }
  return path;
}

}  // namespace hz::ink
