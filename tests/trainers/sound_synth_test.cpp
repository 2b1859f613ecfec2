// The generated heart and lung sounds: each recording's script keeps the timing rules of its
// finding (splits, extra sounds, clicks, murmur shapes, breath phases, crackles, tones), and
// the rendered signal holds those events where the script puts them, measured from the samples.
#include "trainers/core/heart_sound_synth.h"
#include "trainers/core/lung_sound_synth.h"
#include "trainers/core/sample_packs.h"
#include "trainers/core/sound_synthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace hz::trainers;

namespace {

// Checks generated sounds on two levels: the script's event times against the rules of each
// finding, and the rendered samples against the script. The helpers turn samples into loudness,
// peaks in time and a dominant frequency, and the tests compare these with the scripted times.
// Helpers take seconds and convert them with this rate, so a signal must be rendered at the same
// rate or its times and pitches are misread. The last test leaves synthesis and compares the
// packs' recordings with the question data.
constexpr int kRate = 8000;
constexpr double kTwoPi = 6.283185307179586;

// Root mean square of the signal over [a, b) seconds.
double rmsOver(const std::vector<double>& x, double a, double b) {
  // Seconds become sample indices, cut to the signal: at 8000 samples a second a 5 ms window holds
  // 40 samples and a 1 ms window 8.
  const long from = std::max(0L, long(a * kRate)), to = std::min(long(x.size()), long(b * kRate));
  // An empty window, or one lying past the end, counts as silence and avoids a division by zero.
  if (to <= from) return 0;
  double sum = 0;
  for (long i = from; i < to; ++i) sum += x[size_t(i)] * x[size_t(i)];
  return std::sqrt(sum / double(to - from));
}

// The loudness every millisecond (5 ms windows).
std::vector<double> envelope(const std::vector<double>& x) {
  std::vector<double> env;
  // Entry i covers the 5 ms that begin at i ms, so an index is also a time in milliseconds. The
  // loop stops before a window would run past the signal.
  for (double t = 0; t + 0.005 < double(x.size()) / kRate; t += 0.001) env.push_back(rmsOver(x, t, t + 0.005));
  return env;
}

// Peaks of the envelope above `floor` at least `gap` seconds apart, in seconds.
std::vector<double> peaks(const std::vector<double>& env, double floor, double from, double to, double gap) {
  std::vector<double> out;
  // Starts at 1 at the earliest and stops one short of the end, since both neighbours are read.
  for (size_t i = size_t(std::max(1.0, from * 1000)); i + 1 < env.size() && double(i) / 1000 < to; ++i) {
    // Equal neighbours pass, so a flat top gives several candidates; the gap rule below merges
    // those that lie close together.
    if (env[i] < floor || env[i] < env[i - 1] || env[i] < env[i + 1]) continue;
    // Half a window is added, so the time is the middle of the 5 ms and not its start.
    const double t = double(i) / 1000 + 0.0025;
    if (!out.empty() && t - out.back() < gap) {
      // Of two peaks closer than the gap the louder is kept. The half window is taken off again to
      // find the kept peak's entry.
      if (env[i] > env[size_t((out.back() - 0.0025) * 1000)]) out.back() = t;
      continue;
    }
    out.push_back(t);
  }
  return out;
}

// The frequency with the most energy in [a, b) between lo and hi Hz.
double dominantHz(const std::vector<double>& x, double a, double b, double lo, double hi) {
  // The start is not cut to zero as in rmsOver, so callers must pass a time of zero or later.
  const long from = long(a * kRate), to = std::min(long(x.size()), long(b * kRate));
  double best = 0, bestHz = 0;
  // Correlates the signal with a cosine and a sine at each trial frequency. The sum of squares
  // does not depend on the phase. The answer is one of the trial steps, such as 80, 85 or 90, so
  // it is exact to a few hertz at best; a silent or empty window gives 0.
  for (double f = lo; f <= hi; f += 5) {
    double re = 0, im = 0;
    for (long i = from; i < to; ++i) {
      re += x[size_t(i)] * std::cos(kTwoPi * f * double(i) / kRate);
      im += x[size_t(i)] * std::sin(kTwoPi * f * double(i) / kRate);
    }
    if (re * re + im * im > best) best = re * re + im * im, bestHz = f;
  }
  return bestHz;
}

// Takes a copy because it sorts. With an even count it gives the upper of the two middle values: 3
// for 1, 2, 3, 4. An empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The pointers lead into the script's own event list, so the script must outlive them and its
// events must not be changed meanwhile.
std::vector<const HeartEvent*> eventsOf(const HeartScript& s, HeartEventKind kind) {
  std::vector<const HeartEvent*> out;
  for (const HeartEvent& e : s.events)
    if (e.kind == kind) out.push_back(&e);
  return out;
}

// The loudness of a murmur in thirds of its window, without the sounds laid over it.
std::array<double, 3> thirds(const std::vector<double>& x, const HeartScript& s, const Murmur& m) {
  std::array<double, 3> out{};
  const double third = (m.end - m.start) / 3;
  for (int k = 0; k < 3; ++k) {
    const double a = m.start + k * third, b = a + third;
    std::vector<double> parts;
    // Goes through the third in steps of 4 ms and averages the loudness of the pieces that remain.
    for (double t = a; t + 0.004 <= b; t += 0.004) {
      bool covered = false;
      // A piece is left out if it overlaps a heart sound widened by 2 ms on both sides. For a
      // sound from 1.000 to 1.050 s, pieces touching 0.998 to 1.052 s are dropped.
      for (const HeartEvent& e : s.events) covered |= t + 0.004 > e.time - 0.002 && t < e.time + e.length + 0.002;
      if (!covered) parts.push_back(rmsOver(x, t, t + 0.004));
    }
    // A third wholly covered by other sounds gives 0.
    out[size_t(k)] = parts.empty() ? 0 : std::accumulate(parts.begin(), parts.end(), 0.0) / double(parts.size());
  }
  return out;
}

}  // namespace

TEST(HeartSounds, EveryRecordingKeepsTheCardiacCycleAndItsFindingTiming) {
  for (HeartRecording r : allHeartRecordings()) {
    const HeartScript s = heartScript(r);
    SCOPED_TRACE(heartRecordingFile(r).toStdString());
    ASSERT_GE(s.beats.size(), 8u);
    // The length of one beat: at 75 beats a minute 0.8 s.
    const double rr = 60 / s.beatsPerMinute;
    EXPECT_GE(s.beatsPerMinute, 60);
    EXPECT_LE(s.beatsPerMinute, 100);
    for (size_t i = 0; i + 1 < s.beats.size(); ++i) {
      EXPECT_NEAR(s.beats[i + 1] - s.beats[i], rr, 1e-9);
      // Systole runs from S1 to A2 and diastole from A2 to the next S1, which is why the last beat
      // is left out of this loop.
      const double systole = s.s2[i] - s.beats[i], diastole = s.beats[i + 1] - s.s2[i];
      EXPECT_GT(systole, 0.25);
      EXPECT_LT(systole, diastole);
    }
    // The measured rate: S1 found in the signal, one a beat.
    const auto x = renderHeart(s, kRate);
    const auto env = envelope(x);
    std::vector<double> s1;
    for (double b : s.beats) {
      // The search window is 50 ms long and the gap 200 ms, so the parts of one S1 merge and the
      // result is one peak or none. A count of 1 therefore means that a sound loud enough was
      // found there.
      const auto found = peaks(env, 0.05, b - 0.01, b + 0.04, 0.2);
      EXPECT_EQ(found.size(), 1u) << b;
      if (!found.empty()) s1.push_back(found.front());
    }
    // Intervals are counted, not peaks: 11 peaks over 8 s are 10 beats, or 75 a minute.
    if (s1.size() >= 2) EXPECT_NEAR(60 * double(s1.size() - 1) / (s1.back() - s1.front()), s.beatsPerMinute, 2);
    // Every scripted sound stands out of what surrounds it.
    const double background = median(env);
    for (const HeartEvent& e : s.events) {
      // A sound cut off by the end of the recording cannot be measured over its full length.
      if (e.time + e.length > s.seconds) continue;
      EXPECT_GT(rmsOver(x, e.time, e.time + e.length), 1.5 * background) << int(e.kind) << " at " << e.time;
    }
  }
}

TEST(HeartSounds, SplitsExtraSoundsAndClicksFallWhereTheyBelong) {
  // S2 splits: measured as two peaks of the signal after A2, by breath phase.
  struct SplitCase {
    HeartRecording r;
    double minInspiration, maxExpiration;  // the measured split, seconds; 0: a single sound
    bool fixed;
  } splits[] = {{HeartRecording::physiologicalSplit, 0.04, 0.0, false},
                {HeartRecording::fixedSplit, 0.05, 0.07, true},
                {HeartRecording::normal, 0.0, 0.0, false}};
  for (const SplitCase& c : splits) {
    const HeartScript s = heartScript(c.r);
    SCOPED_TRACE(heartRecordingFile(c.r).toStdString());
    const auto x = renderHeart(s, kRate);
    const auto env = envelope(x);
    std::vector<double> inspired, expired;
    for (double a2 : s.s2) {
      // The peak search needs 120 ms after A2, so an A2 too close to the end is skipped.
      if (a2 + 0.15 > s.seconds) continue;
      // Peaks less than 30 ms apart merge into one, so the measured split is either 0 or at least
      // 0.03 s.
      const auto found = peaks(env, 0.04, a2 - 0.005, a2 + 0.12, 0.03);
      // Filed by breath phase on the next line. An A2 in the first 40 % of inspiration goes with
      // the expired ones: with an inspiration of 2 s, one that falls 0.5 s into the breath is
      // before the 0.8 s mark and counts as expired.
      const double split = found.size() >= 2 ? found[1] - found[0] : 0;
      (s.inspiration(a2) && std::fmod(a2, s.breathSeconds) > 0.4 * s.inspirationSeconds ? inspired : expired).push_back(split);
    }
    ASSERT_FALSE(inspired.empty());
    ASSERT_FALSE(expired.empty());
    // The widest split stands for inspiration, while the median stands for expiration so that a
    // single odd beat does not decide.
    const double in = *std::max_element(inspired.begin(), inspired.end()), out = median(expired);
    if (c.minInspiration == 0) {
      EXPECT_LT(in, 0.04) << "a single S2 to the ear";
    } else {
      EXPECT_GE(in, c.minInspiration);
    }
    if (c.fixed) {
      // Inspiration and expiration may differ by 8 ms at most, whichever is wider.
      EXPECT_NEAR(in, out, 0.008) << "the split does not move with breathing";
      EXPECT_LE(out, c.maxExpiration);
    } else {
      // As measured splits start at 0.03 s, a median below that is 0: the typical expired beat
      // shows a single peak.
      EXPECT_LT(out, 0.03) << "the split closes on expiration";
    }
  }
  // Extra sounds and clicks, from the script, each also found in the signal.
  struct Timed {
    HeartRecording r;
    HeartEventKind kind;
    double from, to;  // seconds from the reference
    bool afterA2;     // the reference: A2 (else the beat's S1)
    bool beforeNextS1 = false;
  } timed[] = {
      {HeartRecording::s3Gallop, HeartEventKind::s3, 0.12, 0.18, true},
      {HeartRecording::s4Gallop, HeartEventKind::s4, -0.12, -0.08, false, true},
      {HeartRecording::aorticStenosis, HeartEventKind::ejectionClick, 0.05, 0.09, false},
      {HeartRecording::pulmonaryStenosis, HeartEventKind::ejectionClick, 0.05, 0.09, false},
      {HeartRecording::mitralStenosis, HeartEventKind::openingSnap, 0.06, 0.11, true},
  };
  for (const Timed& c : timed) {
    const HeartScript s = heartScript(c.r);
    SCOPED_TRACE(heartRecordingFile(c.r).toStdString());
    const auto found = eventsOf(s, c.kind);
    ASSERT_GE(found.size(), 8u);
    const auto x = renderHeart(s, kRate);
    const auto env = envelope(x);
    for (const HeartEvent* e : found) {
      // The reference: the last A2 or S1 before the sound, or the first S1 after it.
      double reference = -1;
      // The table's ranges are relative to one of these two lists: A2 for the gallop in early
      // diastole and the opening snap, S1 for the others.
      const std::vector<double>& marks = c.afterA2 ? s.s2 : s.beats;
      for (double m : marks)
        if (c.beforeNextS1 ? (m > e->time && reference < 0) : m <= e->time) reference = m;
      // The value stays at -1 if no mark lies on the wanted side of the sound. An S4 at 0.70 s
      // before an S1 at 0.80 s gives -0.10, which is inside its range of -0.12 to -0.08.
      ASSERT_GE(reference, 0);
      // The tiny allowance keeps a sound placed exactly on a limit from failing through rounding.
      EXPECT_GE(e->time - reference, c.from - 1e-9) << e->time;
      EXPECT_LE(e->time - reference, c.to + 1e-9) << e->time;
      EXPECT_EQ(peaks(env, 0.03, e->time - 0.003, e->time + e->length + 0.003, 0.01).size() >= 1, true) << e->time;
    }
  }
  // A mid-systolic click lies in the middle of systole; clicks are higher than the valve sounds.
  const HeartScript prolapse = heartScript(HeartRecording::midSystolicClick);
  for (const HeartEvent* e : eventsOf(prolapse, HeartEventKind::midSystolicClick)) {
    for (size_t i = 0; i < prolapse.beats.size(); ++i) {
      // Finds the beat whose systole holds the click; the other beats are skipped.
      if (e->time < prolapse.beats[i] || e->time > prolapse.s2[i]) continue;
      // The position within systole, from 0 at S1 to 1 at A2: with S1 at 1.00 s, A2 at 1.30 s and
      // the click at 1.15 s it is 0.5.
      const double f = (e->time - prolapse.beats[i]) / (prolapse.s2[i] - prolapse.beats[i]);
      EXPECT_GT(f, 0.35);
      EXPECT_LT(f, 0.75);
    }
  }
  const auto x = renderHeart(prolapse, kRate);
  // The third click and the third M1, so at least three of each must exist. The pointer stays
  // valid after the temporary list is gone because it leads into the script.
  const HeartEvent* click = eventsOf(prolapse, HeartEventKind::midSystolicClick)[2];
  const HeartEvent* m1 = eventsOf(prolapse, HeartEventKind::m1)[2];
  EXPECT_GT(dominantHz(x, click->time, click->time + click->length, 80, 600), 2 * dominantHz(x, m1->time, m1->time + m1->length, 30, 600));
  // A rub has three components a beat: before S1, in systole and in diastole.
  const HeartScript rub = heartScript(HeartRecording::pericardialRub);
  // The first beat is left out because its atrial part would lie before the recording's start, and
  // the last because it has no following S1.
  for (size_t i = 1; i + 1 < rub.beats.size(); ++i) {
    int atrial = 0, systolic = 0, diastolic = 0;
    for (const HeartEvent* e : eventsOf(rub, HeartEventKind::rub)) {
      atrial += e->time > rub.beats[i] - 0.15 && e->time < rub.beats[i];
      systolic += e->time > rub.beats[i] && e->time < rub.s2[i];
      // Ends 150 ms before the next S1, where the next beat's atrial window begins, so one rub is
      // not counted in both.
      diastolic += e->time > rub.s2[i] && e->time < rub.beats[i + 1] - 0.15;
    }
    EXPECT_EQ(atrial, 1);
    EXPECT_EQ(systolic, 1);
    EXPECT_EQ(diastolic, 1);
  }
}

TEST(HeartSounds, MurmursHaveTheirTimingAndShapeInTheSignal) {
  enum Phase { holosystolic, midsystolic, lateSystolic, earlyDiastolic, middiastolic, continuous };
  struct Case {
    HeartRecording r;
    Phase phase;
    MurmurShape shape;
  } cases[] = {
      {HeartRecording::mitralRegurgitation, holosystolic, MurmurShape::plateau},
      {HeartRecording::tricuspidRegurgitation, holosystolic, MurmurShape::plateau},
      {HeartRecording::septalDefect, holosystolic, MurmurShape::plateau},
      {HeartRecording::aorticStenosis, midsystolic, MurmurShape::crescendoDecrescendo},
      {HeartRecording::pulmonaryStenosis, midsystolic, MurmurShape::crescendoDecrescendo},
      {HeartRecording::midSystolicClick, lateSystolic, MurmurShape::crescendo},
      {HeartRecording::aorticRegurgitation, earlyDiastolic, MurmurShape::decrescendo},
      {HeartRecording::mitralStenosis, middiastolic, MurmurShape::rumble},
      {HeartRecording::patentDuctus, continuous, MurmurShape::continuous},
  };
  for (const Case& c : cases) {
    const HeartScript s = heartScript(c.r);
    SCOPED_TRACE(heartRecordingFile(c.r).toStdString());
    ASSERT_GE(s.murmurs.size(), 8u);
    const auto x = renderHeart(s, kRate);
    // Murmur i belongs to beat i, so the two lists must run in step. The last beat is left out
    // because the following S1 is needed.
    for (size_t i = 0; i + 1 < s.beats.size() && i < s.murmurs.size(); ++i) {
      const Murmur& m = s.murmurs[i];
      EXPECT_EQ(m.shape, c.shape);
      const double s1 = s.beats[i], a2 = s.s2[i], next = s.beats[i + 1];
      switch (c.phase) {
        // Begins with S1 and runs through A2, ending less than 30 ms after it; a midsystolic
        // murmur must start later and stop before A2.
        case holosystolic: EXPECT_LE(m.start, s1 + 0.05); EXPECT_GE(m.end, a2); EXPECT_LT(m.end, a2 + 0.03); break;
        case midsystolic: EXPECT_GT(m.start, s1 + 0.06); EXPECT_LT(m.end, a2); break;
        case lateSystolic: EXPECT_GT(m.start, s1 + 0.35 * (a2 - s1)); EXPECT_LE(m.end, a2 + 1e-9); break;
        case earlyDiastolic: EXPECT_GE(m.start, a2); EXPECT_LT(m.start, a2 + 0.02); EXPECT_LT(m.end, next - 0.1); break;
        case middiastolic: EXPECT_GT(m.start, a2 + 0.08); EXPECT_GE(m.end, next - 0.01); break;
        // Passes over S2 without a break and is loudest close to A2.
        case continuous: EXPECT_LT(m.start, a2 - 0.1); EXPECT_GT(m.end, a2 + 0.2); EXPECT_NEAR(m.peak, a2, 0.02); break;
      }
      // The script's times have been checked by now; a murmur cut off by the end is left out of
      // the measurement alone.
      if (m.end > s.seconds) continue;
      // The loudness of the murmur's first, middle and last third, in this order.
      const auto [a, b, e] = thirds(x, s, m);
      SCOPED_TRACE(i);
      switch (c.shape) {
        // Ratios between thirds, so the murmur's overall volume does not matter: the outer thirds
        // may differ from the middle by 35 %.
        case MurmurShape::plateau: EXPECT_NEAR(a / b, 1, 0.35); EXPECT_NEAR(e / b, 1, 0.35); break;
        // The middle must exceed both ends by a fifth, which separates this shape from a plateau.
        case MurmurShape::crescendoDecrescendo: EXPECT_GT(b, 1.2 * a); EXPECT_GT(b, 1.2 * e); break;
        case MurmurShape::crescendo: EXPECT_GT(e, 1.15 * a); break;
        case MurmurShape::decrescendo: EXPECT_GT(a, 1.2 * b); EXPECT_GT(b, 1.2 * e); break;
        case MurmurShape::rumble: EXPECT_GT(e, b) << "the presystolic rise"; break;
        case MurmurShape::continuous: EXPECT_GT(b, 0.3 * a); EXPECT_GT(a, 0.1 * b); EXPECT_GT(e, 0.1 * b); break;
      }
    }
  }
  // The normal heart is quiet between its sounds; the tricuspid murmur grows on inspiration.
  const HeartScript normal = heartScript(HeartRecording::normal);
  const auto x = renderHeart(normal, kRate);
  // The fourth S1 serves as the yardstick: systole and diastole of that beat must each stay below
  // 5 % of its loudness.
  const double s1 = rmsOver(x, normal.beats[3], normal.beats[3] + 0.07);
  // The window starts well after S1 and stops 30 ms before A2, so the sounds themselves are not
  // measured.
  EXPECT_LT(rmsOver(x, normal.beats[3] + 0.12, normal.s2[3] - 0.03), 0.05 * s1);
  EXPECT_LT(rmsOver(x, normal.s2[3] + 0.1, normal.beats[4] - 0.05), 0.05 * s1);
  const HeartScript tr = heartScript(HeartRecording::tricuspidRegurgitation);
  const auto y = renderHeart(tr, kRate);
  std::vector<double> inspired, expired;
  for (size_t i = 0; i < tr.murmurs.size(); ++i) {
    const Murmur& m = tr.murmurs[i];
    if (m.end > tr.seconds) continue;
    // The first 100 ms and last 80 ms are cut away, because S1 and S2 lie over the ends of this
    // murmur and would hide its change. The murmur's midpoint then decides its breath phase.
    const double middle = rmsOver(y, m.start + 0.1, m.end - 0.08);
    (tr.inspiration((m.start + m.end) / 2) ? inspired : expired).push_back(middle);
  }
  EXPECT_GT(*std::max_element(inspired.begin(), inspired.end()), 1.3 * median(expired));
}

TEST(LungSounds, BreathPhasesAndTheBreathNoiseOfEachSite) {
  for (LungRecording r : allLungRecordings()) {
    const LungScript s = lungScript(r);
    SCOPED_TRACE(lungRecordingFile(r).toStdString());
    ASSERT_GE(s.breaths.size(), 2u);
    for (const Breath& b : s.breaths) {
      const double cycle = b.end - b.start, insp = b.inspirationEnd - b.start, exp = b.end - b.inspirationEnd;
      // With the next line, a cycle of 3 to 5 s.
      EXPECT_GE(60 / cycle, 12);
      EXPECT_LE(60 / cycle, 20);
      EXPECT_LT(insp, exp);
      if (r == LungRecording::wheeze) EXPECT_GE(exp / insp, 2.5) << "expiration drawn out";
    }
  }
  struct Case {
    LungRecording r;
    // Above 1, breathing in is the louder phase. The 100 for vesicular breathing is in effect no
    // upper limit, and a minimum of 0 is no lower one.
    double minRatio, maxRatio;  // inspiration over expiration loudness, measured
  } cases[] = {{LungRecording::vesicular, 2.0, 100}, {LungRecording::bronchovesicular, 0.7, 1.45},
               {LungRecording::bronchial, 0, 0.8}, {LungRecording::consolidation, 0, 0.8}};
  for (const Case& c : cases) {
    const LungScript s = lungScript(c.r);
    SCOPED_TRACE(lungRecordingFile(c.r).toStdString());
    const auto x = renderLung(s, kRate);
    // The first breath stands for the recording.
    const Breath& b = s.breaths.front();
    const double insp = rmsOver(x, b.start, b.inspirationEnd), exp = rmsOver(x, b.inspirationEnd, b.end);
    EXPECT_GE(insp / exp, c.minRatio);
    EXPECT_LE(insp / exp, c.maxRatio);
    if (c.r == LungRecording::vesicular) {
      // Only the start of expiration is heard.
      EXPECT_LT(rmsOver(x, b.inspirationEnd + 0.5 * (b.end - b.inspirationEnd), b.end), 0.05 * insp);
    }
    if (c.r == LungRecording::bronchial || c.r == LungRecording::consolidation) {
      // A pause between the phases, and a higher pitch than vesicular breathing.
      EXPECT_LT(rmsOver(x, b.inspirationEnd + 0.01, b.inspirationEnd + 0.12), 0.15 * exp);
      // The comparison takes vesicular breathing during inspiration, since its expiration fades
      // out, and the other two during expiration, past the pause.
      const LungScript vs = lungScript(LungRecording::vesicular);
      const auto v = renderLung(vs, kRate);
      const Breath& vb = vs.breaths.front();
      EXPECT_GT(dominantHz(x, b.inspirationEnd + 0.5, b.inspirationEnd + 1.2, 80, 1600),
                dominantHz(v, vb.start + 0.5, vb.inspirationEnd, 80, 1600));
    }
  }
}

TEST(LungSounds, AdventitiousSoundsAreTimedInTheBreathAndMeasuredInTheSignal) {
  // Continuous sounds: their phase, length and pitch.
  struct Tone {
    LungRecording r;
    bool expiratory;
    double minHz, maxHz;
  } tones[] = {{LungRecording::wheeze, true, 400, 700}, {LungRecording::rhonchi, true, 100, 200}, {LungRecording::stridor, false, 700, 1100}};
  for (const Tone& c : tones) {
    const LungScript s = lungScript(c.r);
    SCOPED_TRACE(lungRecordingFile(c.r).toStdString());
    ASSERT_GE(s.tones.size(), 2u);
    const auto x = renderLung(s, kRate);
    for (const LungTone& t : s.tones) {
      // Looks for the breath that holds the whole tone. A tone reaching over into the next breath
      // finds none and fails the assertion.
      const Breath* in = nullptr;
      for (const Breath& b : s.breaths)
        if (t.start >= b.start && t.end <= b.end) in = &b;
      ASSERT_NE(in, nullptr);
      // This and the next check together keep the tone on one side of the turn from breathing in
      // to breathing out; one that crosses it fails one of them.
      EXPECT_EQ(t.start >= in->inspirationEnd, c.expiratory);
      EXPECT_EQ(t.end <= in->inspirationEnd, !c.expiratory);
      EXPECT_GE(t.end - t.start, 0.25) << "a continuous sound";
      // The pitch is there from its start to its end.
      for (double a : {t.start + 0.05, (t.start + t.end) / 2 - 0.05, t.end - 0.15}) {
        // Three windows of 0.1 s: for the shortest allowed tone of 0.25 s they begin 0.05, 0.075
        // and 0.10 s after its start, so the last one ends 0.05 s before the tone does.
        const double hz = dominantHz(x, a, a + 0.1, 80, 1200);
        EXPECT_GE(hz, c.minHz) << a;
        EXPECT_LE(hz, c.maxHz) << a;
        // Within three of the 5 Hz search steps of the scripted pitch.
        EXPECT_NEAR(hz, t.hz, 15) << a;
      }
    }
  }
  // Crackles: fine ones late in inspiration, short and high; coarse ones early in inspiration
  // and in expiration, longer and lower.
  // How long a crackle rings: from its onset until its loudness (1-ms windows, over the breath
  // noise before it) falls below 30 % of its peak.
  auto spanOf = [](const std::vector<double>& x, double t) {
    // The breath noise is taken from 30 to 10 ms before the onset, which leaves a gap so that the
    // crackle itself is not included.
    const double background = rmsOver(x, t - 0.03, t - 0.01);
    std::vector<double> e;
    // Loudness in 30 windows of 1 ms, less the noise; values below the noise become 0.
    for (int k = 0; k < 30; ++k) e.push_back(std::max(0.0, rmsOver(x, t + k * 0.001, t + (k + 1) * 0.001) - background));
    const double top = *std::max_element(e.begin(), e.end());
    int last = 0;
    for (int k = 0; k < 30; ++k)
      if (e[size_t(k)] > 0.3 * top) last = k;
    // Counts up to the last window above the limit, so a short dip in between does not end the
    // crackle: if window 4 is the last, the span is 5 ms.
    return (last + 1) * 0.001;
  };
  const LungScript fine = lungScript(LungRecording::fineCrackles), coarse = lungScript(LungRecording::coarseCrackles);
  const auto fx = renderLung(fine, kRate), cx = renderLung(coarse, kRate);
  std::vector<double> fineSpans, coarseSpans, fineHz, coarseHz;
  // Checks each fine crackle's place in its breath and collects its span and pitch for the
  // comparison further down.
  for (const LungClick& c : fine.clicks) {
    for (const Breath& b : fine.breaths)
      if (c.time >= b.start && c.time < b.end) {
        EXPECT_LT(c.time, b.inspirationEnd);
        EXPECT_GT((c.time - b.start) / (b.inspirationEnd - b.start), 0.5) << "late inspiratory";
      }
    fineSpans.push_back(spanOf(fx, c.time));
    fineHz.push_back(dominantHz(fx, c.time, c.time + 0.01, 100, 1200));
  }
  // Coarse crackles must occur in both phases, so they are counted apart.
  int early = 0, expiratory = 0;
  for (const LungClick& c : coarse.clicks) {
    for (const Breath& b : coarse.breaths)
      if (c.time >= b.start && c.time < b.end) {
        if (c.time < b.inspirationEnd) {
          EXPECT_LT((c.time - b.start) / (b.inspirationEnd - b.start), 0.45) << "early inspiratory";
          ++early;
        } else {
          ++expiratory;
        }
      }
    coarseSpans.push_back(spanOf(cx, c.time));
    coarseHz.push_back(dominantHz(cx, c.time, c.time + 0.01, 100, 1200));
  }
  EXPECT_GE(fine.clicks.size(), 10u);
  EXPECT_GE(early, 6);
  EXPECT_GE(expiratory, 3);
  // Medians are compared, so that a few crackles disturbed by the noise or by a neighbour do not
  // decide. The limits leave a clear space between the two kinds: at most 3 ms against at least 5
  // ms.
  EXPECT_LE(median(fineSpans), 0.003);
  EXPECT_GE(median(coarseSpans), 0.005);
  EXPECT_GT(median(fineHz), 1.8 * median(coarseHz));
  // Each crackle stands out of the breath noise around it.
  for (const LungClick& c : fine.clicks) EXPECT_GT(rmsOver(fx, c.time, c.time + 0.004), 2 * rmsOver(fx, c.time - 0.03, c.time - 0.01));
  // The rub: bursts at the end of inspiration and the start of expiration, louder than the breath.
  const LungScript rub = lungScript(LungRecording::pleuralRub);
  const auto rx = renderLung(rub, kRate);
  for (const Breath& b : rub.breaths) {
    int lateIn = 0, earlyOut = 0;
    for (const LungClick& c : rub.rubs) {
      if (c.time < b.start || c.time >= b.end) continue;
      // Late means past 60 % of inspiration. The comparisons add 0 or 1, as those on the next line
      // do for the first 30 % of expiration.
      lateIn += c.time < b.inspirationEnd && c.time > b.start + 0.6 * (b.inspirationEnd - b.start);
      earlyOut += c.time >= b.inspirationEnd && c.time < b.inspirationEnd + 0.3 * (b.end - b.inspirationEnd);
      // Measured without the first and last 30 ms of the burst, so a burst must last longer than
      // 60 ms to have anything to measure. The breath noise it is compared with is taken 0.3 to
      // 0.5 s into the same breath.
      EXPECT_GT(rmsOver(rx, c.time + 0.03, c.time + c.length - 0.03), 2 * rmsOver(rx, b.start + 0.3, b.start + 0.5));
    }
    // A breath cut off by the end of the recording may lack its rubs, so they are not counted
    // there.
    if (b.end > rub.seconds) continue;
    EXPECT_GE(lateIn, 1);
    EXPECT_GE(earlyOut, 1);
  }
}

TEST(SoundPacks, EveryItemHasItsRecordingAndEveryPointItsItem) {
  for (bool heart : {true, false}) {
    SCOPED_TRACE(heart);
    // Sets, so items that share a recording or a point count once; that is also why there may be
    // more items than files.
    QSet<QString> files, points, named;
    for (const PackFile& f : soundPackFiles(heart))
      if (f.path.endsWith(QLatin1String(".wav"))) {
        files.insert(f.path);
        const WavAudio audio = readWav(f.bytes);
        // Reads each recording back from its bytes, so the file header is checked along with the
        // length of 8 s.
        EXPECT_EQ(audio.sampleRate, kSynthSampleRate);
        EXPECT_EQ(audio.durationMs(), 8000);
      }
    int items = 0;
    // Held in a variable because the loops below walk over references into it.
    const auto bank = soundBankData(heart);
    for (const auto& system : bank.at("systems"))
      for (const auto& topic : system.at("topics"))
        for (const auto& q : topic.at("questions")) {
          ++items;
          named.insert(QString::fromStdString(q.at("audioFileName").get<std::string>()));
          points.insert(QString::fromStdString(q.at("locationCode").get<std::string>()));
        }
    // Equality works both ways: it fails for a named recording that is absent and for a packed one
    // that no item uses.
    EXPECT_EQ(named, files) << "every recording an item names is in the pack, and no other";
    EXPECT_GE(files.size(), heart ? 10 : 7);
    // An exact number of listening points, unlike the lower limits around it: a new or misspelt
    // location code fails here.
    EXPECT_EQ(points.size(), heart ? 4 : 7);
    EXPECT_GE(items, files.size());
  }
}
