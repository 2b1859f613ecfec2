#pragma once

#include <QPainterPath>
#include <QPointF>

#include <utility>
#include <vector>

namespace hz::ink {

// The geometry of pressure-width ink: a pen stroke is a filled outline whose width follows
// the pressure, with round ends and a smooth edge; a highlighter stroke is a smooth centre
// line of constant width. Every surface that takes pressure ink builds its paths here.
struct InkSample {
  QPointF pos;
  double pressure = 1.0;
};

// Consecutive samples closer than 0.001 collapse into the later one (its pressure wins).
std::vector<InkSample> dedupeSamples(const std::vector<InkSample>& samples);
// Full width at a pressure: base × (clamp(pressure, 0.1, 1) × 0.8 + 0.5).
double pressureWidth(double base, double pressure);
// Radius of the dot a single sample paints: base × (clamp(p, 0.1, 1) × 0.85 + 0.45) / 2.
double singleDotRadius(double base, double pressure);
// The two cubic control points of the segment points[i] → points[i + 1] by the centripetal
// Catmull–Rom rule; the ends are continued by reflection.
std::pair<QPointF, QPointF> segmentControls(const std::vector<QPointF>& points, size_t i);
// Samples along a segment of this length: one per 0.35 units, between 1 and 48.
int segmentSampleCount(double length);
// The filled outline of a pen stroke (at least one sample).
QPainterPath pressureOutline(const std::vector<InkSample>& samples, double base);
// What a stroke being drawn keeps of its last outline: the samples it was made of and the
// start of the path, which points added or changed near the end leave as it is.
struct OutlineReuse {
  std::vector<InkSample> samples;  // without the collapsed ones
  double base = 0;
  QPainterPath start;  // up to and with the near side's piece `pieces`
  size_t pieces = 0;
};
// The same outline, built on from the part of `reuse` its samples leave unchanged; `reuse`
// is then kept for the next one.
QPainterPath pressureOutline(const std::vector<InkSample>& samples, double base, OutlineReuse& reuse);
// The smooth centre line through the samples (at least one); a single sample gives a
// zero-length line that a round-capped pen paints as a dot.
QPainterPath smoothCenterline(const std::vector<InkSample>& samples);

}  // namespace hz::ink
