#pragma once

// A generated ECG drawn on standard paper (25 mm/s, 10 mm/mV, 1 mm squares), with its
// calibration pulses and lead names: twelve leads in four columns over a lead II rhythm strip,
// or a rhythm record of leads II and V1 over the whole strip. Labelled as a generated teaching
// sample; the diagnosis is not written on it.
#include "banks/samples/ecg_model.h"

#include <QImage>

namespace hz::banks::ecg {

inline constexpr double kMmPerSecond = 25.0;
inline constexpr double kMmPerMillivolt = 10.0;
inline constexpr double kTraceStartMm = 10.0;  // after the calibration pulse
inline constexpr double kPixelsPerMm = 5.0;

QImage renderEcg(const EcgModel& model, bool twelveLead, double pxPerMm = kPixelsPerMm);

// Where a lead's trace is drawn: its row's baseline (y, mm) and the span of time it shows.
struct LeadPlacement {
  Lead lead;
  double baselineMm;
  double xMm;  // where `fromSeconds` is drawn
  double fromSeconds, toSeconds;
};
std::vector<LeadPlacement> ecgLayout(bool twelveLead, double seconds);
double ecgHeightMm(bool twelveLead);
double ecgWidthMm(double seconds);

}  // namespace hz::banks::ecg
