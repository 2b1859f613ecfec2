#pragma once

#include "pdf/core/pdf_annotation_models.h"

#include <QPainterPath>
#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace hz::pdf {

class PdfPageLocator;

// The paths of a stroke in its page's points, built once per stroke and point count and
// kept with the stroke (only the stroke being drawn is rebuilt, once per new point).
class PdfInkGeometry {
 public:
  // The filled outline of a pen stroke (at least one point).
  static const QPainterPath& outlineFor(const PdfDrawingStroke& stroke);
  // The smooth centre line (at least one point).
  static const QPainterPath& centerlineFor(const PdfDrawingStroke& stroke);
  // Every raw point, inflated by the full base width on each side; empty without points.
  static QRectF boundsFor(const PdfDrawingStroke& stroke);

  // A highlighter's colour: the alpha set to 0.38.
  static QColor highlighterColor(Argb color);
  // Paints one stroke onto a painter already in the page's points.
  static void paintStroke(QPainter& painter, const PdfDrawingStroke& stroke);
  // Whether two rectangles overlap with some area (touching edges do not).
  static bool overlapsStrictly(const QRectF& a, const QRectF& b);
};

// The finished ink and the masks of every visible page, in view coordinates, clipped to
// (0, 0, size). Masks go after the strokes of their page, so a hidden mask covers its ink.
void paintPageInk(QPainter& painter, const PdfPageLocator& locator, const std::vector<StrokePtr>& strokes,
                  const std::vector<PdfMaskRect>& masks, QSizeF size);

// What is being drawn right now: the stroke under the pen, the mask being dragged out and
// the eraser cursor (view coordinates, radius in pixels; a cross for the stroke eraser).
struct LiveInk {
  const PdfDrawingStroke* stroke = nullptr;
  std::optional<std::pair<int, QRectF>> mask;  // page number, rectangle in page points
  std::optional<QPointF> eraserAt;
  double eraserRadius = 16;
  bool strokeEraser = true;
};
void paintLiveInk(QPainter& painter, const PdfPageLocator& locator, const LiveInk& live, QSizeF size);
// The half-extent of the stroke eraser's cross: max(0.45 × radius, 4.5).
double eraserCrossHalf(double radius);

}  // namespace hz::pdf
