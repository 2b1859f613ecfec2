/*
 * Turns a list of waves into the heart's vector over time and projects it on the twelve leads.
 * Waves and rhythm settings are gathered first; finish() then sums them into one sample per
 * millisecond, and vectorAt() interpolates between those samples for lead(). Before finish() the
 * same call sums the waves directly, which is slower but needs no grid. Anything added after
 * finish() stays out of the trace until finish() runs again.
 */
#include "banks/samples/ecg_model.h"

#include <algorithm>
#include <cmath>

namespace hz::banks::ecg {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kChestGain = 2.0;  // chest leads lie closer to the heart

double sin2(double u) {
  const double s = std::sin(kPi * u);
  return s * s;
}

// The interval is half open, so a wave of zero duration returns here before the division.
double shapeValue(const Wave& w, double t) {
  const double local = t - w.onset;
  if (local < 0 || local >= w.duration) return 0;
  const double u = local / w.duration;
  switch (w.shape) {
    case Shape::bump: return sin2(u);
    case Shape::tWave: return sin2(std::pow(u, 1.4));  // its peak at 61 % of the wave
    case Shape::plateau: {
      // Half a sin² period climbs from 0 to 1: with a rise of 0.02 s, 0.01 s in gives 0.5. A rise
      // of 0 skips the branch and its division.
      if (local < w.rise) return sin2(0.5 * local / w.rise);
      if (w.duration - local < w.fall) return sin2(0.5 * (w.duration - local) / w.fall);
      return 1;
    }
    case Shape::spike: return std::sin(kPi * u);
  }
  return 0;
}

// A small fixed generator, so that every build draws the same strip.
double phaseOf(std::uint32_t seed, int k) {
  std::uint32_t s = seed * 2654435761u + std::uint32_t(k) * 40503u;
  s ^= s >> 13;
  s *= 0x5bd1e995u;
  s ^= s >> 15;
  // The low 16 bits become a phase from 0 up to, but not including, 2π.
  return 2 * kPi * double(s & 0xFFFF) / 65536.0;
}

}  // namespace

// The names must stay in the order of the Lead enum, which indexes them.
const char* leadName(Lead lead) {
  static const char* kNames[] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6"};
  return kNames[int(lead)];
}

Vec3 frontal(double degrees, double anterior) {
  const double a = degrees * kPi / 180;
  // Shrinks the frontal part so that the length stays 1: a tilt of 0.6 leaves 0.8. The max keeps
  // the root real when the tilt is beyond ±1.
  const double flat = std::sqrt(std::max(0.0, 1 - anterior * anterior));
  return {flat * std::cos(a), flat * std::sin(a), anterior};
}

Vec3 leadVector(Lead lead) {
  const Vec3 I{1, 0, 0}, II{0.5, std::sqrt(3.0) / 2, 0};
  auto chest = [](double degrees) {
    const double a = degrees * kPi / 180;
    return Vec3{std::cos(a), 0.05, std::sin(a)} * kChestGain;
  };
  switch (lead) {
    case Lead::I: return I;
    case Lead::II: return II;
    case Lead::III: return II + I * -1;
    case Lead::aVR: return (I + II) * -0.5;
    case Lead::aVL: return I + II * -0.5;
    case Lead::aVF: return II + I * -0.5;
    case Lead::V1: return chest(115);
    case Lead::V2: return chest(94);
    case Lead::V3: return chest(75);
    case Lead::V4: return chest(58);
    case Lead::V5: return chest(35);
    case Lead::V6: return chest(5);
  }
  return {};
}

Vec3 EcgModel::rawAt(double t) const {
  Vec3 v;
  for (const Wave& w : waves_) {
    const double s = shapeValue(w, t);
    if (s != 0) v = v + w.v * s;
  }
  if (fib_.on) {
    const double a = 0.55 * std::sin(2 * kPi * 6.1 * t + phaseOf(fib_.seed, 1)) + 0.35 * std::sin(2 * kPi * 7.9 * t + phaseOf(fib_.seed, 2)) +
                     0.25 * std::sin(2 * kPi * 9.7 * t + phaseOf(fib_.seed, 3));
    v = v + fib_.axis * (fib_.mv * a * (0.75 + 0.25 * std::sin(2 * kPi * 0.37 * t)));
  }
  if (flutter_.on) {
    // The phase within the cycle, 0 to 1. The saw runs from 0.5 down to -0.5 at 0.8 and back, so
    // `mv` is its height from peak to peak.
    const double p = t / flutter_.cycle - std::floor(t / flutter_.cycle);
    // A slow fall and a quick return: the sawtooth, negative in the inferior leads.
    const double saw = p < 0.8 ? 0.5 - p / 0.8 : -0.5 + (p - 0.8) / 0.2;
    v = v + flutter_.axis * (flutter_.mv * saw);
  }
  if (vf_.on) {
    double a = 0;
    for (int k = 0; k < 4; ++k) a += std::sin(2 * kPi * (4.2 + 0.9 * k) * t + phaseOf(vf_.seed, k)) / (1 + 0.3 * k);
    const double envelope = 0.6 + 0.4 * std::sin(2 * kPi * 0.3 * t + phaseOf(vf_.seed, 9));
    const Vec3 axis{std::cos(1.3 * t), 0.6 + 0.4 * std::sin(0.9 * t), 0.5 * std::sin(2.1 * t)};
    v = v + axis * (vf_.mv * envelope * a * 0.6);
  }
  return v;
}

void EcgModel::finish() {
  // The spare samples give the last instant a right-hand neighbour to interpolate with.
  const size_t n = size_t(std::ceil(seconds_ * kSampleRate)) + 2;
  samples_.assign(n, Vec3{});
  // Each wave adds itself to the samples it covers.
  for (const Wave& w : waves_) {
    // Clipped to the strip: a wave that begins after the end gets from > to and adds nothing.
    const long from = std::max(0L, long(std::floor(w.onset * kSampleRate)));
    const long to = std::min(long(n) - 1, long(std::ceil((w.onset + w.duration) * kSampleRate)));
    for (long i = from; i <= to; ++i) {
      const double s = shapeValue(w, double(i) / kSampleRate);
      if (s != 0) samples_[size_t(i)] = samples_[size_t(i)] + w.v * s;
    }
  }
  if (fib_.on || flutter_.on || vf_.on) {
    // The waves are already in the samples, so they are set aside while rawAt() adds the
    // continuous activity; otherwise they would count twice.
    const std::vector<Wave> keep = std::move(waves_);
    waves_.clear();
    for (size_t i = 0; i < n; ++i) samples_[i] = samples_[i] + rawAt(double(i) / kSampleRate);
    waves_ = keep;
  }
}

Vec3 EcgModel::vectorAt(double t) const {
  if (samples_.empty()) return rawAt(t);
  // Times outside the strip read its first or last sample.
  const double x = std::clamp(t * kSampleRate, 0.0, double(samples_.size() - 1));
  const size_t i = size_t(x);
  if (i + 1 >= samples_.size()) return samples_.back();
  const double f = x - double(i);
  return samples_[i] * (1 - f) + samples_[i + 1] * f;
}

double EcgModel::lead(Lead lead, double t) const { return vectorAt(t).dot(leadVector(lead)); }

}  // namespace hz::banks::ecg
