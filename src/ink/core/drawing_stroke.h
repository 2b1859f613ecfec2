#pragma once

#include "base/json_fwd.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace hz::ink {

// A colour as 0xAARRGGBB.
using Argb = quint32;

// The ink tools every ink surface shares; stored by name.
enum class DrawingTool { none, pen, marker, highlighter, eraser, lasso, insertSpace };

const char* drawingToolName(DrawingTool tool);
std::optional<DrawingTool> drawingToolFromName(const QString& name);

// One free-hand stroke: sampled points in the owning surface's coordinates (on the mind
// map: scene coordinates), a colour whose alpha painting replaces, a width in pixels.
struct DrawingStroke {
  enum class Kind { pen, marker, highlighter };

  QString id;  // microseconds since the epoch, as decimal text, for new strokes
  std::vector<QPointF> points;
  Argb color = 0xFF000000;
  double strokeWidth = 2.5;
  DrawingTool tool = DrawingTool::pen;
  bool isHighlighter = false;

  // Keys "id", "points" ({"x", "y"} rounded to one decimal), "color" (ARGB integer),
  // "strokeWidth" (one decimal), "tool" (name), "isHighlighter", in that order.
  base::Json toJson() const;
  // Missing or null keys take their defaults (a fresh id, no points, opaque black, 2.5,
  // pen, highlighter exactly for the highlighter tool); an unknown tool name is the pen.
  // A key of another JSON type, or a point without numeric "x" and "y", makes the stroke
  // unreadable: nothing is answered and the caller drops this stroke only.
  static std::optional<DrawingStroke> fromJson(const base::Json& json, qint64 nowMicros);

  Kind kind() const;
  QRectF pointBounds() const;
};

// A number rounded to one decimal place as fixed-point text would show it (halves away
// from zero) and read back.
double roundOneDecimal(double value);
// The same to `decimals` places (0 to 15).
double roundDecimals(double value, int decimals);

// The document's "drawingStrokes": every readable stroke, in order; the others are dropped
// and counted.
struct StrokeRead {
  std::vector<DrawingStroke> strokes;
  int dropped = 0;
};
StrokeRead readStrokes(const std::vector<base::Json>& items, qint64 nowMicros);
std::vector<base::Json> writeStrokes(const std::vector<DrawingStroke>& strokes);

// How a stroke is painted: width, colour with its alpha replaced, line ends.
struct StrokePaint {
  double width = 1;
  Argb color = 0;
  bool squareCaps = false;  // square caps and bevel joins (highlighter), else round both
};
StrokePaint strokePaint(const DrawingStroke& stroke);

// Widths are chosen in millimetres and stored in pixels, by tool (pen for every other).
double convertMmToPx(DrawingTool tool, double millimetres);

// Even-odd crossing rule over the closed polygon; false under three points.
bool isPointInPolygon(QPointF point, const std::vector<QPointF>& polygon);

// The finished strokes of a surface with the bounds of each, so that the eraser tests
// only strokes it can reach.
class StrokeList {
 public:
  const std::vector<DrawingStroke>& strokes() const { return strokes_; }
  void assign(std::vector<DrawingStroke> strokes);
  void append(DrawingStroke stroke);
  void removeLast();
  void clear();
  bool empty() const { return strokes_.empty(); }
  size_t size() const { return strokes_.size(); }
  const QRectF& bounds(size_t i) const { return bounds_[i]; }

  // Removes every stroke with a stored point within its width / 2 + 20 px of `position`
  // (segments between points are not tested); answers how many went.
  int eraseNear(QPointF position);
  // Changes with every change of the list (for caches of what it paints).
  quint64 revision() const { return revision_; }
  // Changes with every change but an append: a cache of the strokes painted so far stays
  // valid under the strokes appended since, which are painted on top of it.
  quint64 rewrites() const { return rewrites_; }

  // What the rewrites after `since` took away, when each of them only removed strokes (an
  // eraser, an undone stroke): the scene area the removed strokes covered, pen included, and
  // how many went. None when another rewrite came between, or when `since` is too old.
  struct Removal {
    QRectF area;
    size_t count = 0;
  };
  std::optional<Removal> removedSince(quint64 since) const;

 private:
  void noteRemoval(const QRectF& area, size_t count);

  struct RemovalStep {
    quint64 rewrite = 0;
    QRectF area;
    size_t count = 0;
  };
  std::vector<RemovalStep> removals_;  // the latest removal steps, oldest first
  std::vector<DrawingStroke> strokes_;
  std::vector<QRectF> bounds_;
  quint64 revision_ = 0;
  quint64 rewrites_ = 0;
};

}  // namespace hz::ink
