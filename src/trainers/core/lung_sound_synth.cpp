/*
 * Synthesises breath sounds in two stages: lungScript() lays out breaths and the added tones,
 * clicks and rubs for a kind of recording, and renderLung() mixes them into samples. The breath
 * noise is one continuous source shaped by an envelope that depends on the phase of the current
 * breath, while added sounds are placed relative to the start of a breath or the end of its
 * inspiration. The breaths must be in time order, as the renderer walks through them once. The
 * result is scaled to a fixed peak, so script amplitudes are relative.
 */
#include "trainers/core/lung_sound_synth.h"

#include "trainers/core/synth_noise.h"

#include <algorithm>
#include <cmath>

namespace hz::trainers {

using synth::bump;
using synth::kPi;

namespace {

struct LungNamed {
  LungRecording recording;
  const char* file;
};
// Its order is the order of allLungRecordings(), and a kind left out here has no file name.
constexpr LungNamed kLungFiles[] = {
    {LungRecording::vesicular, "lung_vesicular"},
    {LungRecording::bronchovesicular, "lung_bronchovesicular"},
    {LungRecording::bronchial, "lung_bronchial"},
    {LungRecording::consolidation, "lung_consolidation_bronchial"},
    {LungRecording::fineCrackles, "lung_fine_crackles"},
    {LungRecording::coarseCrackles, "lung_coarse_crackles"},
    {LungRecording::wheeze, "lung_wheeze"},
    {LungRecording::rhonchi, "lung_rhonchi"},
    {LungRecording::stridor, "lung_stridor"},
    {LungRecording::pleuralRub, "lung_pleural_rub"},
};

}  // namespace

std::vector<LungRecording> allLungRecordings() {
  std::vector<LungRecording> all;
  for (const LungNamed& n : kLungFiles) all.push_back(n.recording);
  return all;
}

QString lungRecordingFile(LungRecording recording) {
  for (const LungNamed& n : kLungFiles)
    if (n.recording == recording) return QStringLiteral("synthetic/") + QLatin1String(n.file) + QStringLiteral(".wav");
  return {};
}

LungScript lungScript(LungRecording r, double seconds) {
  LungScript s;
  s.seconds = seconds;
  // Seconds. Expiration is the rest of the cycle, 2.5 s with these defaults; kinds without a case
  // below keep them and the script's initial noise type.
  double inspiration = 1.5, cycle = 4.0;
  switch (r) {
    case LungRecording::bronchovesicular: s.noise = BreathNoise::bronchovesicular; inspiration = 1.8; cycle = 4.0; break;
    case LungRecording::bronchial:
    case LungRecording::consolidation: s.noise = BreathNoise::bronchial; inspiration = 1.2; cycle = 3.6; break;
    case LungRecording::wheeze: inspiration = 1.0; cycle = 3.8; break;  // expiration drawn out
    case LungRecording::stridor: inspiration = 1.4; cycle = 3.4; break;
    default: break;
  }
  // Seeded from the kind, so each kind has its own scatter of crackles and repeats it on every
  // call.
  synth::Noise jitter(29u + static_cast<unsigned>(r));
  for (double b = 0.1; b < seconds; b += cycle) {
    const Breath breath{b, b + inspiration, b + cycle};
    s.breaths.push_back(breath);
    const double exp = breath.end - breath.inspirationEnd;
    switch (r) {
      // Each click has a slot of an eighth of the range, shifted by 0.8 of a slot times the
      // jitter. Without jitter, in an inspiration of 1.5 s, the first falls at 0.55 * 1.5 = 0.825
      // s and the last at 0.9175 * 1.5 = 1.376 s.
      case LungRecording::fineCrackles:
        // Late inspiratory: in the last 45 % of inspiration, short and high.
        for (int k = 0; k < 8; ++k)
          s.clicks.push_back({breath.start + inspiration * (0.55 + 0.42 * (k + jitter.unit() * 0.8) / 8), 0.004, 650, 3.2});
        break;
      case LungRecording::coarseCrackles:
        // Five clicks early in inspiration and, below, three in expiration; at 20 ms they are five
        // times as long as the fine ones, and lower.
        for (int k = 0; k < 5; ++k) s.clicks.push_back({breath.start + inspiration * (0.05 + 0.35 * (k + jitter.unit() * 0.7) / 5), 0.02, 250, 2.4});
        for (int k = 0; k < 3; ++k) s.clicks.push_back({breath.inspirationEnd + exp * (0.05 + 0.4 * (k + jitter.unit() * 0.7) / 3), 0.02, 230, 2.0});
        break;
      // Confined to expiration: of its 2.8 s the tone fills 2.35 s, leaving out 0.1 s at the front
      // and 0.35 s at the back.
      case LungRecording::wheeze: s.tones.push_back({breath.inspirationEnd + 0.1, breath.end - 0.35, 480, 0.32}); break;
      case LungRecording::rhonchi: s.tones.push_back({breath.inspirationEnd + 0.15, breath.end - 0.6, 150, 0.38}); break;
      case LungRecording::stridor: s.tones.push_back({breath.start + 0.12, breath.inspirationEnd - 0.08, 860, 0.45}); break;
      case LungRecording::pleuralRub:
        // Two bursts before the turn of the breath and two after it, starting at 1.08, 1.29, 1.55
        // and 1.72 s. Each lasts 0.11 s, so they stay separate. The renderer ignores the pitch of
        // a rub.
        s.rubs.push_back({breath.start + inspiration * 0.72, 0.11, 0, 0.55});
        s.rubs.push_back({breath.start + inspiration * 0.86, 0.11, 0, 0.6});
        s.rubs.push_back({breath.inspirationEnd + 0.05, 0.11, 0, 0.6});
        s.rubs.push_back({breath.inspirationEnd + 0.22, 0.11, 0, 0.5});
        break;
      default: break;
    }
  }
  // Clicks and rubs that would be cut off by the end of the clip are dropped whole, whereas tones
  // are shortened below.
  std::erase_if(s.clicks, [seconds](const LungClick& c) { return c.time + c.length >= seconds; });
  std::erase_if(s.rubs, [seconds](const LungClick& c) { return c.time + c.length >= seconds; });
  for (LungTone& t : s.tones) t.end = std::min(t.end, seconds - 0.02);
  // Also removes tones whose end, after the cut above, lies before their start.
  std::erase_if(s.tones, [](const LungTone& t) { return t.end - t.start < 0.2; });
  return s;
}

namespace {

// The loudness of the breath noise at `t` within `b`.
double breathEnvelope(BreathNoise noise, const Breath& b, double t) {
  const double insp = b.inspirationEnd - b.start, exp = b.end - b.inspirationEnd;
  const bool inInspiration = t < b.inspirationEnd;
  // Progress within the current half of the breath: it runs from 0 to 1 in inspiration and starts
  // again at 0 in expiration.
  const double u = inInspiration ? (t - b.start) / insp : (t - b.inspirationEnd) / exp;
  switch (noise) {
    case BreathNoise::vesicular:
      // Rises through inspiration; only the first third of expiration is heard, softly.
      if (inInspiration) return std::min(1.0, u / 0.08) * (0.55 + 0.45 * u) * std::min(1.0, (1 - u) / 0.06);
      // Starts at 0.42 and falls in a straight line to silence at a third of expiration.
      return u < 0.33 ? 0.42 * (1 - u / 0.33) : 0.0;
    case BreathNoise::bronchovesicular:
      if (inInspiration) return 0.8 * bump(u);
      // The rescaling makes the expiratory sound as long as inspiration. With 1.8 s and 2.2 s it
      // ends at u = 0.82, and the rest is silent.
      return u < insp / exp ? 0.8 * bump(u * exp / insp) : 0.0;
    case BreathNoise::bronchial:
      // Inspiration shorter and softer, a pause, then a louder and longer expiration.
      if (inInspiration) return 0.6 * bump(u);
      // With an expiration of 2.4 s the pause lasts 0.19 s and the sound about 1.78 s, against 1.2
      // s of inspiration.
      return u < 0.08 ? 0.0 : (u < 0.82 ? bump((u - 0.08) / 0.74) : 0.0);
  }
  return 0;
}

}  // namespace

std::vector<double> renderLung(const LungScript& s, int rate) {
  const size_t n = static_cast<size_t>(std::max(0.0, s.seconds * rate));
  std::vector<double> out(n, 0.0);
  const double lo = s.noise == BreathNoise::bronchial ? 300 : 100;
  const double hi = s.noise == BreathNoise::vesicular ? 450 : s.noise == BreathNoise::bronchial ? 1400 : 800;
  synth::BandNoise air(41u, lo, hi, rate);
  // Only moves forward, once per breath that has ended.
  size_t breath = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    while (breath + 1 < s.breaths.size() && t >= s.breaths[breath].end) ++breath;
    const double env = s.breaths.empty() || t < s.breaths[breath].start || t >= s.breaths[breath].end
                           ? 0.0
                           : breathEnvelope(s.noise, s.breaths[breath], t);
    // The noise source advances during silence too, so the envelope alone decides what is heard.
    out[i] = 1.6 * env * air.next();
  }
  auto indexOf = [rate](double t) { return static_cast<long>(std::floor(t * rate)); };
  for (const LungTone& tone : s.tones) {
    const long from = std::max(0L, indexOf(tone.start)), to = std::min(static_cast<long>(n), indexOf(tone.end) + 1);
    for (long i = from; i < to; ++i) {
      const double t = double(i) / rate;
      const double edge = std::min(1.0, std::min(t - tone.start, tone.end - t) / 0.04);
      const double w = 2 * kPi * tone.hz * t;
      // Two weaker harmonics give the tone body; the edge factor fades it in and out over 40 ms.
      out[static_cast<size_t>(i)] += tone.amplitude * edge * (std::sin(w) + 0.35 * std::sin(2 * w) + 0.15 * std::sin(3 * w));
    }
  }
  for (const LungClick& c : s.clicks) {
    const long from = std::max(0L, indexOf(c.time)), to = std::min(static_cast<long>(n), indexOf(c.time + c.length) + 1);
    for (long i = from; i < to; ++i) {
      const double d = double(i) / rate - c.time;
      // The decay constant is a quarter of the length, so the click is down to about 2 % (e^-4)
      // where it is cut off.
      out[static_cast<size_t>(i)] += c.amplitude * std::exp(-d / (c.length / 4)) * std::sin(2 * kPi * c.hz * d);
    }
  }
  unsigned seed = 71;
  for (const LungClick& c : s.rubs) {
    synth::BandNoise creak(seed++, 300, 1200, rate);
    const long from = std::max(0L, indexOf(c.time)), to = std::min(static_cast<long>(n), indexOf(c.time + c.length) + 1);
    for (long i = from; i < to; ++i) {
      const double u = (double(i) / rate - c.time) / c.length;
      // A creak: the burst broken into a few grating pulses.
      const double grate = 0.55 + 0.45 * std::sin(2 * kPi * 6 * u);
      // The grating factor swings between 0.1 and 1.0 six times per burst, about every 18 ms for a
      // burst of 0.11 s.
      out[static_cast<size_t>(i)] += c.amplitude * 7.0 * bump(u) * grate * creak.next();
    }
  }
  // The small floor keeps a silent clip from dividing by zero; any other clip peaks at 0.85.
  double peak = 1e-9;
  for (double v : out) peak = std::max(peak, std::abs(v));
  for (double& v : out) v = v / peak * 0.85;
  return out;
}

}  // namespace hz::trainers
