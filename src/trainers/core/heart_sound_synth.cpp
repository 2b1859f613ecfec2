/*
 * Synthesises heart-sound clips in two stages: heartScript() lays out timed events and murmurs for
 * a kind of recording, and renderHeart() turns such a script into samples. The script places
 * everything relative to the first heart sound of each beat and the length of systole, with rate,
 * loudness and split taken from a small plan per kind. Breathing is a second, independent cycle
 * that shifts the split and some loudnesses. Rendering gives its noise sources fixed starting
 * seeds and scales the finished clip to a common peak, so amplitudes in a script matter only
 * relative to each other.
 */
#include "trainers/core/heart_sound_synth.h"

#include "trainers/core/synth_noise.h"

#include <algorithm>
#include <cmath>

namespace hz::trainers {

using synth::bump;
using synth::kPi;

namespace {

struct HeartNamed {
  HeartRecording recording;
  const char* file;
};
// The one list of known kinds: allHeartRecordings() returns them in this order, and a kind without
// a row gets no file name.
constexpr HeartNamed kHeartFiles[] = {
    {HeartRecording::normal, "heart_normal_s1s2"},
    {HeartRecording::physiologicalSplit, "heart_physiological_split"},
    {HeartRecording::fixedSplit, "heart_fixed_split"},
    {HeartRecording::s3Gallop, "heart_s3_gallop"},
    {HeartRecording::s4Gallop, "heart_s4_gallop"},
    {HeartRecording::aorticStenosis, "heart_aortic_stenosis"},
    {HeartRecording::midSystolicClick, "heart_mid_systolic_click"},
    {HeartRecording::mitralStenosis, "heart_mitral_stenosis"},
    {HeartRecording::mitralRegurgitation, "heart_mitral_regurgitation"},
    {HeartRecording::tricuspidRegurgitation, "heart_tricuspid_regurgitation"},
    {HeartRecording::septalDefect, "heart_ventricular_septal_defect"},
    {HeartRecording::pulmonaryStenosis, "heart_pulmonary_stenosis"},
    {HeartRecording::aorticRegurgitation, "heart_aortic_regurgitation"},
    {HeartRecording::patentDuctus, "heart_patent_ductus"},
    {HeartRecording::pericardialRub, "heart_pericardial_rub"},
};

// Splits are in seconds. The delay slides from the expiration value to the inspiration value as a
// breath deepens, so equal values make it constant.
struct HeartPlan {
  double bpm = 72;
  double splitExpiration = 0.012, splitInspiration = 0.03;  // A2 to P2
  // At the apex S1 is the louder sound, at the base S2.
  double s1Loudness = 1.0, a2Loudness = 0.55, p2Loudness = 0.35;
};

// Each case changes only what differs from the defaults above; kinds without a case, such as the
// normal one, use them unchanged.
HeartPlan planOf(HeartRecording r) {
  HeartPlan p;
  switch (r) {
    case HeartRecording::physiologicalSplit: p.splitExpiration = 0.015; p.splitInspiration = 0.055; p.a2Loudness = 0.9; p.p2Loudness = 0.6; break;
    // With both ends at 0.06 the breathing term in heartScript() is multiplied by zero, which
    // holds the split at 60 ms.
    case HeartRecording::fixedSplit: p.splitExpiration = p.splitInspiration = 0.06; p.a2Loudness = 0.9; p.p2Loudness = 0.75; break;
    case HeartRecording::pulmonaryStenosis: p.splitExpiration = 0.06; p.splitInspiration = 0.08; p.a2Loudness = 0.8; p.p2Loudness = 0.35; break;
    case HeartRecording::s3Gallop: p.bpm = 88; break;
    case HeartRecording::s4Gallop: p.bpm = 66; break;
    case HeartRecording::mitralStenosis: p.bpm = 78; p.s1Loudness = 1.4; break;
    case HeartRecording::aorticRegurgitation: p.bpm = 68; p.a2Loudness = 0.8; break;
    case HeartRecording::patentDuctus: p.a2Loudness = 0.8; p.p2Loudness = 0.55; break;
    case HeartRecording::aorticStenosis: p.a2Loudness = 0.45; break;
    case HeartRecording::septalDefect: p.bpm = 84; break;
    case HeartRecording::pericardialRub: p.bpm = 92; break;
    default: break;
  }
  return p;
}

}  // namespace

// Breathing starts with an inspiration at time 0 and repeats every breathSeconds, whatever the
// heart rate.
bool HeartScript::inspiration(double t) const { return std::fmod(t, breathSeconds) < inspirationSeconds; }

std::vector<HeartRecording> allHeartRecordings() {
  std::vector<HeartRecording> all;
  for (const HeartNamed& n : kHeartFiles) all.push_back(n.recording);
  return all;
}

QString heartRecordingFile(HeartRecording recording) {
  for (const HeartNamed& n : kHeartFiles)
    if (n.recording == recording) return QStringLiteral("synthetic/") + QLatin1String(n.file) + QStringLiteral(".wav");
  // An empty name means the kind has no row in the table.
  return {};
}

HeartScript heartScript(HeartRecording r, double seconds) {
  HeartScript s;
  const HeartPlan plan = planOf(r);
  s.beatsPerMinute = plan.bpm;
  s.seconds = seconds;
  const double rr = 60.0 / plan.bpm;
  // Systole shrinks with the square root of the beat interval, so a faster rate mainly shortens
  // diastole. At 72 bpm the beat lasts 0.833 s and systole about 0.329 s; at 92 bpm they are 0.652
  // s and 0.291 s.
  const double systole = 0.36 * std::sqrt(rr);  // S1 to A2
  // How far into its inspiration a moment lies, 0 outside it: the split and the right-sided
  // murmurs follow it.
  auto inspiredness = [&s](double t) {
    const double phase = std::fmod(t, s.breathSeconds);
    // Half a sine wave: 0 at the start of inspiration, 1 in its middle and 0 at its end, so
    // whatever follows it changes without a jump.
    return phase < s.inspirationSeconds ? std::sin(kPi * phase / s.inspirationSeconds) : 0.0;
  };
  auto event = [&s](HeartEventKind k, double t, double length, double hz, double amplitude) {
    s.events.push_back({k, t, length, hz, amplitude});
  };
  auto murmur = [&s](MurmurShape shape, double a, double b, double amplitude, double lo, double hi, double peak = 0) {
    s.murmurs.push_back({shape, a, b, amplitude, lo, hi, peak});
  };
  // The first beat falls at 0.25 s. Beats may be laid out past the end of the clip; the erase
  // calls after the loop drop what starts there.
  for (double m1 = 0.25; m1 < seconds + rr; m1 += rr) {
    const double a2 = m1 + systole;
    const double next = m1 + rr;
    s.beats.push_back(m1);
    s.s2.push_back(a2);
    const double insp = inspiredness(a2);
    // For the physiological split this is 0.015 + 0.04 * insp: 15 ms outside inspiration, 35 ms at
    // insp 0.5 and 55 ms at its height.
    const double split = plan.splitExpiration + (plan.splitInspiration - plan.splitExpiration) * insp;
    event(HeartEventKind::m1, m1, 0.07, 55, 1.0 * plan.s1Loudness);
    // Starts 18 ms into the 70 ms of the previous event, so the two overlap and are heard as one
    // first sound.
    event(HeartEventKind::t1, m1 + 0.018, 0.06, 50, 0.6 * plan.s1Loudness);
    event(HeartEventKind::a2, a2, 0.045, 75, plan.a2Loudness);
    event(HeartEventKind::p2, a2 + split, 0.04, 68, plan.p2Loudness);
    switch (r) {
      case HeartRecording::s3Gallop: event(HeartEventKind::s3, a2 + 0.14, 0.05, 32, 0.55); break;
      // Counted back from the next beat, so it comes just before that beat's first sound; the
      // first beat of the clip therefore has none before it.
      case HeartRecording::s4Gallop: event(HeartEventKind::s4, next - 0.10, 0.045, 36, 0.5); break;
      case HeartRecording::aorticStenosis:
        event(HeartEventKind::ejectionClick, m1 + 0.07, 0.015, 280, 0.6);
        murmur(MurmurShape::crescendoDecrescendo, m1 + 0.09, a2 - 0.02, 0.5, 110, 500, m1 + 0.09 + 0.45 * (systole - 0.11));
        // The murmur lasts systole - 0.11, since 0.09 is cut at the front and 0.02 at the back,
        // and its peak lies 45 % of the way in. Change either margin and the 0.11 must follow.
        break;
      case HeartRecording::pulmonaryStenosis:
        // The click fades with inspiration: at its height the factor is 0.5, giving 0.275 instead
        // of 0.55.
        event(HeartEventKind::ejectionClick, m1 + 0.06, 0.015, 300, 0.55 * (1 - 0.5 * inspiredness(m1)));
        murmur(MurmurShape::crescendoDecrescendo, m1 + 0.08, a2 - 0.01, 0.42, 120, 550, m1 + 0.08 + 0.5 * (systole - 0.09));
        break;
      case HeartRecording::fixedSplit:
        murmur(MurmurShape::crescendoDecrescendo, m1 + 0.08, a2 - 0.03, 0.16, 120, 450, m1 + 0.08 + 0.4 * (systole - 0.11));
        break;
      case HeartRecording::midSystolicClick: {
        // The click sits at 55 % of systole, and the murmur begins 20 ms later and grows up to the
        // second sound.
        const double click = m1 + 0.55 * systole;
        event(HeartEventKind::midSystolicClick, click, 0.015, 320, 0.65);
        murmur(MurmurShape::crescendo, click + 0.02, a2, 0.3, 200, 700);
        break;
      }
      case HeartRecording::mitralStenosis: {
        const double os = a2 + 0.08;
        event(HeartEventKind::openingSnap, os, 0.02, 230, 0.65);
        // Ends 5 ms before the next first sound, so the late rise in the envelope leads straight
        // into it.
        murmur(MurmurShape::rumble, os + 0.04, next - 0.005, 0.38, 30, 140);
        break;
      }
      case HeartRecording::mitralRegurgitation: murmur(MurmurShape::plateau, m1 + 0.03, a2 + 0.01, 0.32, 180, 650); break;
      case HeartRecording::tricuspidRegurgitation:
        // Breathing is sampled at mid-systole and fixed for the whole murmur: 0.2 outside
        // inspiration, up to 0.38 at its height.
        murmur(MurmurShape::plateau, m1 + 0.03, a2 + 0.01, 0.2 * (1 + 0.9 * inspiredness(m1 + systole / 2)), 150, 550);
        break;
      case HeartRecording::septalDefect: murmur(MurmurShape::plateau, m1 + 0.02, a2 + 0.01, 0.48, 220, 950); break;
      case HeartRecording::aorticRegurgitation: murmur(MurmurShape::decrescendo, a2 + 0.01, a2 + 0.36, 0.3, 280, 850); break;
      // Runs through the second sound and peaks on it; only short gaps around the first sound are
      // left.
      case HeartRecording::patentDuctus: murmur(MurmurShape::continuous, m1 + 0.06, next - 0.03, 0.42, 120, 600, a2); break;
      case HeartRecording::pericardialRub:
        // A pitch of 0 tells renderHeart() to use filtered noise instead of a sine for this event.
        event(HeartEventKind::rub, next - 0.11, 0.07, 0, 0.45);  // atrial systole
        event(HeartEventKind::rub, m1 + 0.11, 0.08, 0, 0.5);     // ventricular systole
        event(HeartEventKind::rub, a2 + 0.1, 0.07, 0, 0.4);      // early diastole
        break;
      default: break;
    }
  }
  // Only what starts inside the clip.
  std::erase_if(s.events, [seconds](const HeartEvent& e) { return e.time >= seconds; });
  // A murmur that starts inside the clip but ends after it is kept whole; the renderer stops at
  // the last sample.
  std::erase_if(s.murmurs, [seconds](const Murmur& m) { return m.start >= seconds; });
  std::erase_if(s.beats, [seconds](double b) { return b >= seconds; });
  std::erase_if(s.s2, [seconds](double b) { return b >= seconds; });
  return s;
}

namespace {

double murmurEnvelope(const Murmur& m, double t) {
  const double length = m.end - m.start;
  const double u = (t - m.start) / length;
  // The renderer rounds its first sample down, which can fall just before the start; such a sample
  // gets no sound.
  if (u <= 0 || u >= 1) return 0;
  const double edge = std::min(1.0, std::min(t - m.start, m.end - t) / 0.012);  // no click at the edges
  double shape = 1;
  switch (m.shape) {
    case MurmurShape::plateau: shape = 1; break;
    case MurmurShape::crescendoDecrescendo:
    case MurmurShape::continuous: {
      // Keeping the peak fraction between 0.05 and 0.95 means neither division below can be by
      // zero, even when the peak was given at or outside the murmur's ends.
      const double p = std::clamp((m.peak - m.start) / length, 0.05, 0.95);
      shape = u < p ? u / p : (1 - u) / (1 - p);
      // A floor of 0.25 keeps the sound from dying away between its ends; only the edge ramp takes
      // it to silence.
      if (m.shape == MurmurShape::continuous) shape = 0.25 + 0.75 * shape;
      break;
    }
    case MurmurShape::decrescendo: shape = std::pow(1 - u, 1.3); break;
    case MurmurShape::crescendo: shape = 0.3 + 0.7 * u; break;
    case MurmurShape::rumble: {
      // Mid-diastolic, fading, then the presystolic rise of the atrial kick.
      const double tail = length - (t - m.start);
      // The last 0.14 s rises from 0.55 towards 1. Before that the level falls from 0.85. A murmur
      // shorter than 0.14 s would consist of the rise alone.
      shape = tail < 0.14 ? 0.55 + 0.45 * (1 - tail / 0.14) : 0.75 * std::pow(1 - u, 0.6) + 0.1;
      break;
    }
  }
  return edge * shape;
}

}  // namespace

// Events and murmurs are added into one buffer, so overlapping sounds sum. A script of zero or
// negative length gives an empty result.
std::vector<double> renderHeart(const HeartScript& s, int rate) {
  const size_t n = static_cast<size_t>(std::max(0.0, s.seconds * rate));
  std::vector<double> out(n, 0.0);
  auto indexOf = [rate](double t) { return static_cast<long>(std::floor(t * rate)); };
  unsigned seed = 17;
  for (const HeartEvent& e : s.events) {
    // The seed advances for every event, tonal ones included, and runs on into the murmurs. Adding
    // an event to a script therefore changes the noise of all that follow.
    synth::BandNoise scratch(seed++, 350, 1300, rate);
    const long from = std::max(0L, indexOf(e.time)), to = std::min(static_cast<long>(n), indexOf(e.time + e.length) + 1);
    for (long i = from; i < to; ++i) {
      const double t = double(i) / rate;
      const double u = (t - e.time) / e.length;
      const double env = bump(u);
      // The sine's phase counts from the event's own start, so it begins near zero, and it loses
      // 40 % of its strength over the event in addition to the envelope.
      const double carrier = e.pitchHz > 0 ? std::sin(2 * kPi * e.pitchHz * (t - e.time)) * (1 - 0.4 * u) : 3.0 * scratch.next();
      out[static_cast<size_t>(i)] += e.amplitude * env * carrier;
    }
  }
  for (const Murmur& m : s.murmurs) {
    synth::BandNoise noise(seed++, m.lowHz, m.highHz, rate);
    const long from = std::max(0L, indexOf(m.start)), to = std::min(static_cast<long>(n), indexOf(m.end) + 1);
    for (long i = from; i < to; ++i) {
      const double t = double(i) / rate;
      out[static_cast<size_t>(i)] += m.amplitude * 3.0 * murmurEnvelope(m, t) * noise.next();
    }
  }
  // The tiny starting value avoids a division by zero for a silent clip. Otherwise the loudest
  // sample ends at 0.85, below full scale.
  double peak = 1e-9;
  for (double v : out) peak = std::max(peak, std::abs(v));
  for (double& v : out) v = v / peak * 0.85;
  return out;
}

}  // namespace hz::trainers
