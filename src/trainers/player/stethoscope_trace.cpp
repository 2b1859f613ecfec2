/*
 * Computes bar heights and repaint areas for a sound trace from a loudness envelope and a progress
 * value of 0 to 1. It holds no state, so the same inputs give the same picture.
 */
#include "trainers/player/stethoscope_trace.h"

#include "trainers/core/sound_synthesis.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace hz::trainers {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr qint64 kMaxWavBytes = 64LL << 20;
}  // namespace

int StethoscopeTrace::lastPlayedBar(int bars, double progress) {
  return static_cast<int>(std::floor(bars * std::clamp(progress, 0.0, 1.0)));
}

double StethoscopeTrace::amplitude(const std::vector<float>& envelope, int bar, int bars, bool heart) {
  double a;
  if (!envelope.empty() && bars > 0) {
    // With 100 values and 30 bars, bar 1 takes values 3 to 5. The upper end is at least from + 1,
    // so a bar still gets a value when there are more bars than values.
    const size_t from = envelope.size() * static_cast<size_t>(bar) / static_cast<size_t>(bars);
    const size_t to = std::max(from + 1, envelope.size() * static_cast<size_t>(bar + 1) / static_cast<size_t>(bars));
    float peak = 0;
    for (size_t i = from; i < to && i < envelope.size(); ++i) peak = std::max(peak, envelope[i]);
    // A peak of 0 gives 3 and a peak of 1 gives 42, the limits of the clamp below.
    a = 3 + 39 * double(peak);
  } else if (heart) {
    const double t = double(bar % 24) / 24;
    if (t < 0.15) a = 28 * std::sin(kPi * t / 0.15);
    else if (t < 0.45) a = 10 * std::sin(20 * (t - 0.15));
    else if (t < 0.6) a = 22 * std::sin(kPi * (t - 0.45) / 0.15);
    else a = 4 + 3 * std::sin(12 * t);
  } else {
    a = std::abs(24 * std::sin(kPi * double(bar % 36) / 36)) + (bar % 3 == 0 ? 6 : 0);
  }
  return std::clamp(a, 3.0, 42.0);
}

QRect StethoscopeTrace::dirtyRect(double from, double to, QSize size) {
  const int bars = barCount(size.width());
  const int a = lastPlayedBar(bars, from), b = lastPlayedBar(bars, to);
  const double xa = size.width() * std::clamp(from, 0.0, 1.0), xb = size.width() * std::clamp(to, 0.0, 1.0);
  // Bars whose played state changed, and the two cursors (line and dot, 4 px round).
  double left = std::min({xa, xb, double(std::min(a, b) * kBarStep)}) - 6;
  // At 300 px, going from 0.5 to 0.52 touches bars 30 and 31 and gives the strip from 144 to 166.
  double right = std::max({xa, xb, double((std::max(a, b) + 1) * kBarStep)}) + 6;
  left = std::max(0.0, left);
  right = std::min(double(size.width()), right);
  return QRect(QPoint(int(std::floor(left)), 0), QPoint(int(std::ceil(right)), size.height() - 1));
}

std::vector<float> envelopeOfFile(const QString& path, int buckets) {
  QFile f(path);
  // The size is checked before readAll() pulls the whole file into memory.
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxWavBytes) return {};
  const WavAudio audio = readWav(f.readAll());
  return loudnessEnvelope(audio.samples, audio.samples.empty() ? 0 : buckets);
}

}  // namespace hz::trainers
