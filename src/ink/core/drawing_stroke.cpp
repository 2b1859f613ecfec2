/*
 * Holds the stroke model of the ink surfaces: reading and writing strokes as JSON, the rules for
 * painting them, and the list that erases and undoes them. readStrokes and writeStrokes convert
 * whole documents through fromJson and toJson, and strokePaint derives what is drawn from a
 * stroke's kind. StrokeList keeps a bounds rectangle beside each stroke at the same index, so its
 * methods must change both vectors together. It also counts its changes and records recent
 * removals, so that a paint cache can ask removedSince which area to redraw instead of starting
 * over.
 */
#include "ink/core/drawing_stroke.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hz::ink {

namespace {
// Indexed by the enum's value, so the order must match DrawingTool, and a new tool also needs the
// loop bound in drawingToolFromName raised. The names are what documents store; renaming one makes
// older strokes read as the pen.
constexpr const char* kToolNames[] = {"none", "pen", "marker", "highlighter", "eraser", "lasso", "insertSpace"};
}

const char* drawingToolName(DrawingTool tool) { return kToolNames[static_cast<int>(tool)]; }

std::optional<DrawingTool> drawingToolFromName(const QString& name) {
  for (int i = 0; i < 7; ++i)
    if (name == QLatin1String(kToolNames[i])) return static_cast<DrawingTool>(i);
  return std::nullopt;
}

double roundOneDecimal(double v) {
  if (!std::isfinite(v)) return v;
  // Exact halves (x.25, x.75 …) go away from zero; everything else is the nearest
  // one-decimal text of the exact binary value.
  const double q = v * 4;
  // Multiplying by 4 is exact in binary, so an odd integer here means a true half. 2.25 gives 9
  // and becomes (22.5 + 0.5) / 10 = 2.3, where printing could round to the even 2.2. 0.15 is
  // stored slightly below the half, fails the test and prints as 0.1.
  if (std::abs(q) < 9e15 && q == std::floor(q) && std::fmod(std::abs(q), 2.0) == 1.0)
    return std::copysign((std::abs(v) * 10 + 0.5) / 10, v);
  // The largest double has 309 digits before the point, so the text fits with room for sign,
  // decimals and terminator.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return std::strtod(buf, nullptr);
}

double roundDecimals(double v, int decimals) {
  if (!std::isfinite(v)) return v;
  // A binary value lies exactly halfway between two n-decimal numbers when v × 2^(n+1) is
  // an odd integer; such ties go away from zero, the rest to the nearest text.
  const double scaled = std::ldexp(v, decimals + 1);
  const bool tie = std::abs(scaled) < 9e15 && scaled == std::floor(scaled) && std::fmod(std::abs(scaled), 2.0) == 1.0;
  // Moving a tie one representable step away from zero makes the printer round it outwards: 0.125
  // to 2 decimals scales to 1, is a tie, and prints as 0.13; -0.125 gives -0.13.
  const double printed = tie ? std::nextafter(v, std::copysign(HUGE_VAL, v)) : v;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, printed);
  return std::strtod(buf, nullptr);
}

base::Json DrawingStroke::toJson() const {
  base::Json points = base::Json::array();
  for (const QPointF& p : this->points) {
    base::Json point = base::Json::object();
    point["x"] = roundOneDecimal(p.x());
    point["y"] = roundOneDecimal(p.y());
    points.push_back(std::move(point));
  }
  base::Json j = base::Json::object();
  j["id"] = id.toStdString();
  j["points"] = std::move(points);
  // Written as an unsigned number, so an opaque colour such as 0xFF000000 does not turn negative.
  j["color"] = static_cast<std::uint64_t>(color);
  j["strokeWidth"] = roundOneDecimal(strokeWidth);
  j["tool"] = drawingToolName(tool);
  j["isHighlighter"] = isHighlighter;
  return j;
}

std::optional<DrawingStroke> DrawingStroke::fromJson(const base::Json& json, qint64 nowMicros) {
  if (!json.is_object()) return std::nullopt;
  auto field = [&](const char* key) -> const base::Json* {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return nullptr;
    return &*it;
  };
  DrawingStroke s;
  if (const base::Json* id = field("id")) {
    if (!id->is_string()) return std::nullopt;
    s.id = QString::fromStdString(id->get<std::string>());
  } else {
    s.id = QString::number(nowMicros);
  }
  if (const base::Json* points = field("points")) {
    if (!points->is_array()) return std::nullopt;
    s.points.reserve(points->size());
    for (const base::Json& p : *points) {
      if (!p.is_object()) return std::nullopt;
      const auto x = p.find("x"), y = p.find("y");
      if (x == p.end() || y == p.end() || !x->is_number() || !y->is_number()) return std::nullopt;
      s.points.emplace_back(x->get<double>(), y->get<double>());
    }
  }
  if (const base::Json* color = field("color")) {
    if (!color->is_number_integer()) return std::nullopt;
    // A negative colour is taken as a signed 32-bit ARGB value: the narrowing keeps the low 32
    // bits, so -16777216 becomes 0xFF000000.
    s.color = static_cast<Argb>(color->is_number_unsigned() ? color->get<std::uint64_t>()
                                                              : static_cast<std::uint64_t>(color->get<std::int64_t>()));
  }
  if (const base::Json* width = field("strokeWidth")) {
    if (!width->is_number()) return std::nullopt;
    s.strokeWidth = width->get<double>();
  }
  if (const base::Json* tool = field("tool")) {
    if (!tool->is_string()) return std::nullopt;
    s.tool = drawingToolFromName(QString::fromStdString(tool->get<std::string>())).value_or(DrawingTool::pen);
  }
  if (const base::Json* flag = field("isHighlighter")) {
    if (!flag->is_boolean()) return std::nullopt;
    s.isHighlighter = flag->get<bool>();
  } else {
    // Depends on the tool read just above, so this step must stay after it.
    s.isHighlighter = s.tool == DrawingTool::highlighter;
  }
  return s;
}

DrawingStroke::Kind DrawingStroke::kind() const {
  // The flag outranks the tool: a stroke stored as pen with isHighlighter set is painted as a
  // highlighter. Tools that do not draw fall through to the pen.
  if (isHighlighter || tool == DrawingTool::highlighter) return Kind::highlighter;
  if (tool == DrawingTool::marker) return Kind::marker;
  return Kind::pen;
}

QRectF DrawingStroke::pointBounds() const {
  // No points give a null rectangle; a single point gives one of zero size at that point.
  if (points.empty()) return {};
  double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
  for (const QPointF& p : points) {
    x0 = std::min(x0, p.x());
    x1 = std::max(x1, p.x());
    y0 = std::min(y0, p.y());
    y1 = std::max(y1, p.y());
  }
  return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

StrokeRead readStrokes(const std::vector<base::Json>& items, qint64 nowMicros) {
  StrokeRead out;
  out.strokes.reserve(items.size());
  for (const base::Json& item : items) {
    if (auto s = DrawingStroke::fromJson(item, nowMicros)) out.strokes.push_back(std::move(*s));
    else ++out.dropped;
  }
  return out;
}

std::vector<base::Json> writeStrokes(const std::vector<DrawingStroke>& strokes) {
  std::vector<base::Json> out;
  out.reserve(strokes.size());
  for (const DrawingStroke& s : strokes) out.push_back(s.toJson());
  return out;
}

namespace {

Argb replaceAlpha(Argb c, double alpha) {
  // The stored alpha is discarded. For 0.38 the new one is lround(96.9) = 97, so opaque black
  // becomes 0x61000000.
  return (static_cast<Argb>(std::lround(alpha * 255)) << 24) | (c & 0x00FFFFFFu);
}

}  // namespace

StrokePaint strokePaint(const DrawingStroke& s) {
  switch (s.kind()) {
    // The minimum widths affect painting alone; the stored width stays as it was, and eraseNear
    // measures with that one.
    case DrawingStroke::Kind::highlighter: return {std::max(s.strokeWidth, 22.0), replaceAlpha(s.color, 0.38), true};
    case DrawingStroke::Kind::marker: return {std::max(s.strokeWidth, 6.0), replaceAlpha(s.color, 0.82), false};
    case DrawingStroke::Kind::pen: break;
  }
  return {s.strokeWidth, replaceAlpha(s.color, 1.0), false};
}

double convertMmToPx(DrawingTool tool, double mm) {
  struct Row {
    double upTo, px;
  };
  // The limits lie a little above the widths offered by widthChoices, so a small floating-point
  // difference does not change the row. A pen of 0.5 mm passes 0.36, stops at 0.52 and gives 4 px;
  // 1.0 mm is past the last row and gives 8.5. The pixel sizes written in the widthChoices labels
  // must agree with these tables.
  static constexpr Row pen[] = {{0.26, 1.5}, {0.36, 2.5}, {0.52, 4}, {0.72, 6}};
  static constexpr Row marker[] = {{0.55, 6}, {1.05, 10}, {1.55, 16}, {2.55, 24}};
  static constexpr Row highlighter[] = {{1.05, 24}, {2.05, 38}, {3.05, 52}, {4.05, 68}};
  const Row* rows = pen;
  double beyond = 8.5;
  if (tool == DrawingTool::marker) rows = marker, beyond = 36;
  if (tool == DrawingTool::highlighter) rows = highlighter, beyond = 84;
  for (int i = 0; i < 4; ++i)
    if (mm <= rows[i].upTo) return rows[i].px;
  return beyond;
}

bool isPointInPolygon(QPointF p, const std::vector<QPointF>& poly) {
  if (poly.size() < 3) return false;
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const QPointF a = poly[i], b = poly[j];
    // Counts edges crossed by a ray to the right of the point. Comparing with < on both ends
    // counts a vertex shared by two edges once when the outline passes through the ray's height,
    // and skips horizontal edges, so the division below never has a zero divisor. In a square from
    // 0 to 10, the point (5, 5) crosses just the edge at x = 10 and is inside.
    if ((p.y() < a.y()) != (p.y() < b.y())) {
      const double x = a.x() + (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y());
      if (p.x() < x) inside = !inside;
    }
  }
  return inside;
}

void StrokeList::assign(std::vector<DrawingStroke> strokes) {
  strokes_ = std::move(strokes);
  bounds_.clear();
  bounds_.reserve(strokes_.size());
  for (const DrawingStroke& s : strokes_) bounds_.push_back(s.pointBounds());
  ++revision_;
  // No removal is noted for this rewrite, so removedSince cannot bridge it and the cache must be
  // rebuilt.
  ++rewrites_;
}

void StrokeList::append(DrawingStroke stroke) {
  // The bounds are taken before the stroke is moved away.
  bounds_.push_back(stroke.pointBounds());
  strokes_.push_back(std::move(stroke));
  ++revision_;
}

namespace {
// The scene area a stroke's pixels may reach: its points, the pen past them (a square cap
// reaches half the width diagonally) and a pixel for the anti-aliased edge.
QRectF paintedArea(const DrawingStroke& s, const QRectF& bounds) {
  // Uses the painted width, not the stored one. A square cap's corner is about 0.71 widths from
  // its point, so 0.75 covers it: a 22 px highlighter reaches 15.6 px and gets 18.5.
  const double m = strokePaint(s).width * 0.75 + 2;
  return bounds.adjusted(-m, -m, m, m);
}
}  // namespace

void StrokeList::noteRemoval(const QRectF& area, size_t count) {
  constexpr size_t kKept = 64;
  if (removals_.size() >= kKept) removals_.erase(removals_.begin());
  // Tags the step with the current rewrite number, so callers must raise rewrites_ first.
  removals_.push_back({rewrites_, area, count});
}

std::optional<StrokeList::Removal> StrokeList::removedSince(quint64 since) const {
  if (since > rewrites_) return std::nullopt;
  Removal out;
  // Example: with rewrites_ at 7 and `since` at 5, the newest steps must be 7 and then 6. If 6 was
  // a clear(), the next step found has a lower number and the answer is none. With `since` at 7
  // the loop does not run and the result is an empty removal of count 0.
  quint64 expected = rewrites_;
  // Walk back over the steps: each rewrite after `since` must be a removal.
  for (auto it = removals_.rbegin(); it != removals_.rend() && expected > since; ++it) {
    if (it->rewrite != expected) return std::nullopt;
    out.area = out.area.isNull() ? it->area : out.area.united(it->area);
    out.count += it->count;
    --expected;
  }
  // The steps ran out before reaching `since`: older ones were dropped, or were not removals.
  if (expected != since) return std::nullopt;
  return out;
}

void StrokeList::removeLast() {
  if (strokes_.empty()) return;
  // Measured before the pop, while the stroke and its bounds still exist.
  const QRectF area = paintedArea(strokes_.back(), bounds_.back());
  strokes_.pop_back();
  bounds_.pop_back();
  ++revision_;
  ++rewrites_;
  noteRemoval(area, 1);
}

void StrokeList::clear() {
  strokes_.clear();
  bounds_.clear();
  ++revision_;
  ++rewrites_;
}

int StrokeList::eraseNear(QPointF pos) {
  size_t kept = 0;
  QRectF removedArea;
  for (size_t i = 0; i < strokes_.size(); ++i) {
    const DrawingStroke& s = strokes_[i];
    // A 4 px stroke is hit within 22 px of a stored point. The widened bounds rule out distant
    // strokes before their points are walked.
    const double reach = s.strokeWidth / 2 + 20;
    bool hit = false;
    if (!s.points.empty() && bounds_[i].adjusted(-reach, -reach, reach, reach).contains(pos)) {
      const double r2 = reach * reach;
      for (const QPointF& p : s.points) {
        const double dx = p.x() - pos.x(), dy = p.y() - pos.y();
        if (dx * dx + dy * dy <= r2) {
          hit = true;
          break;
        }
      }
    }
    if (hit) {
      removedArea = removedArea.isNull() ? paintedArea(s, bounds_[i]) : removedArea.united(paintedArea(s, bounds_[i]));
      continue;
    }
    // Survivors slide down over the erased ones, keeping paint order in a single pass. The test
    // avoids moving a stroke onto itself.
    if (kept != i) {
      strokes_[kept] = std::move(strokes_[i]);
      bounds_[kept] = bounds_[i];
    }
    ++kept;
  }
  const int removed = static_cast<int>(strokes_.size() - kept);
  strokes_.resize(kept);
  bounds_.resize(kept);
  // One call is one rewrite however many strokes went, and a miss leaves both counters alone, so
  // caches stay valid.
  if (removed > 0) {
    ++revision_;
    ++rewrites_;
    noteRemoval(removedArea, static_cast<size_t>(removed));
  }
  return removed;
}

}  // namespace hz::ink
