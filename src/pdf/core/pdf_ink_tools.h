#pragma once

#include "pdf/core/pdf_annotation_models.h"

#include <QPointF>

#include <optional>
#include <vector>

namespace hz::pdf {

// The distance from p to the segment from a to b.
double distToSegment(QPointF p, QPointF a, QPointF b);

// Erases at a point of one page with a radius in page points. Whole strokes go when any
// segment (or a lone sample) lies within half their width plus the radius; cutting drops
// the samples that close and keeps each remaining run as a stroke of its own, named the old
// id + "_" + the run's number. Strokes whose cached bounds are out of reach are not
// measured. Returns the new list, or nothing when no stroke was hit.
std::optional<std::vector<StrokePtr>> eraseStrokesAt(const std::vector<StrokePtr>& strokes, int pageNumber, QPointF at,
                                                     double radius, bool cut);

}  // namespace hz::pdf
