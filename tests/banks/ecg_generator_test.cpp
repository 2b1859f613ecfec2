// The generated ECG strips, measured from the signal the way a reader measures paper: every
// strip's rate, PR, QRS, QT and axis lie in its pattern's range and agree with the figures the
// catalog states, and each pattern shows its defining features in the leads that show them.
#include "banks/samples/ecg_patterns.h"
#include "banks/samples/ecg_render.h"

#include <QImage>

#include <cstdio>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>

using namespace hz::banks::ecg;

namespace {

// All walks along a strip step by this one millisecond, and Reader counts its windows in samples,
// so 60, 8 or 12 samples there mean as many milliseconds. A change here changes the length of
// those windows too.
constexpr double kDt = 0.001;

// ---- measuring a strip ----------------------------------------------------------------

struct Measured {
  // Times are seconds from the start of the strip, so differences between them give the intervals:
  // qrsEnd - qrsOnset is the QRS, tEnd - qrsOnset the QT.
  double qrsOnset, qrsEnd, tEnd;
  std::optional<double> pOnset;
  double rr;  // from the complex before; 0 for the first
  bool paced;
};

// Finds the beats from the speed of the heart vector, not from a single lead, so a wave at right
// angles to one lead is still seen. It keeps a reference to the model, so the model must outlive
// it; the tests hold each model in a named local for that reason.
class Reader {
 public:
  explicit Reader(const EcgModel& m) : m_(m), n_(size_t(m.seconds() / kDt)) {
    // The first and last samples keep speed 0, because the central difference below needs a
    // neighbour on both sides.
    speed_.assign(n_, 0);
    for (size_t i = 1; i + 1 < n_; ++i) {
      const Vec3 a = m.vectorAt((double(i) - 1) * kDt), b = m.vectorAt((double(i) + 1) * kDt);
      const Vec3 d = b + a * -1;
      // The two samples lie 2 ms apart, hence the division by 2 * kDt. The result is in mV/s.
      speed_[i] = std::sqrt(d.dot(d)) / (2 * kDt);
    }
  }

  double lead(Lead l, double t) const { return m_.lead(l, t); }
  double magnitude(double t) const {
    const Vec3 v = m_.vectorAt(t);
    return std::sqrt(v.dot(v));
  }
  // Times outside the strip are clamped to its first or last sample, so callers may look before a
  // first beat or past the end without checking. The time is cut down to a sample, not rounded.
  double speed(double t) const { return speed_[std::min(n_ - 1, size_t(std::max(0.0, t / kDt)))]; }

  // The ventricular complexes: where the vector moves fast (pacing spikes set aside), widened
  // to where it comes to rest.
  std::vector<Measured> complexes() const {
    // Each sample over 800 mV/s marks itself and up to 4 ms on either side as spike, so the flanks
    // of a pacing spike do not count as QRS.
    std::vector<bool> spike(n_, false), core(n_, false);
    for (size_t i = 0; i < n_; ++i)
      if (speed_[i] > 800)
        for (size_t k = i > 4 ? i - 4 : 0; k < std::min(n_, i + 5); ++k) spike[k] = true;
    // The 30 mV/s threshold decides what counts as a QRS at all: a P or T wave has to stay slower
    // than this or it would be listed as a complex.
    for (size_t i = 0; i < n_; ++i) core[i] = !spike[i] && speed_[i] > 30;

    std::vector<Measured> out;
    for (size_t i = 0; i < n_;) {
      if (!core[i]) {
        ++i;
        continue;
      }
      // The group grows as long as another fast sample comes less than 60 ms after the last one,
      // which keeps a notched or slurred QRS in one piece. Fast samples at 100 and 159 join; at
      // 100 and 160 they start two complexes.
      size_t j = i;
      for (size_t k = i; k < n_ && k < j + 60; ++k)
        if (core[k]) j = k;
      // The rest threshold is relative to this complex: with a peak of 200 mV/s, anything under 10
      // mV/s is slow. A broad, sluggish beat thus gets a lower threshold than a sharp one.
      double peak = 0;
      for (size_t k = i; k <= j; ++k) peak = std::max(peak, speed_[k]);
      // Out to where the vector comes to rest: slow for 8 ms (inside the QRS it turns without
      // stopping; a T that begins as the QRS ends starts slowly).
      auto slow = [&](size_t k) { return speed_[k] < 0.05 * peak; };
      size_t a = i, b = j;
      // Walks back until the 8 samples before k are all slow, moving the onset to the earliest
      // sample that is not. It also stops at a spike, so a paced QRS begins after its spike. The
      // bound k > 8 keeps the unsigned k - 8 from wrapping.
      for (size_t k = i; k > 8 && !spike[k - 1]; --k) {
        bool rest = true;
        for (size_t q = k - 8; q < k; ++q) rest = rest && slow(q);
        if (rest) break;
        if (!slow(k - 1)) a = k - 1;
      }
      // The same walk forwards; k + 9 < n_ keeps the 8 samples looked at inside the strip.
      for (size_t k = j; k + 9 < n_; ++k) {
        bool rest = true;
        for (size_t q = k + 1; q <= k + 8; ++q) rest = rest && slow(q);
        if (rest) break;
        if (!slow(k + 1)) b = k + 1;
      }
      bool paced = false;
      // Only a spike just ahead of the onset makes the beat paced. The marked margin reaches 4 ms
      // past the spike, so the spike itself may lie up to 16 ms before the QRS; an atrial spike,
      // with the P and PR in between, does not count.
      for (size_t k = a > 12 ? a - 12 : 0; k < a; ++k) paced |= spike[k];
      // tEnd, pOnset and rr are placeholders here, since they depend on the neighbouring
      // complexes. The loops below fill them in.
      out.push_back({double(a) * kDt, double(b) * kDt, 0, std::nullopt, 0, paced});
      i = j + 1;
    }
    for (size_t k = 0; k < out.size(); ++k) {
      // The first complex keeps rr at 0, so code that divides by rr or takes a minimum has to
      // start at the second.
      if (k > 0) out[k].rr = out[k].qrsOnset - out[k - 1].qrsOnset;
      out[k].tEnd = tEndAfter(out[k], k + 1 < out.size() ? out[k + 1].qrsOnset : m_.seconds());
    }
    // The search for a P is bounded by the T end of the beat before, so tEnd must already be set
    // for that beat. The first beat has none and may look back to the start of the strip.
    for (size_t k = 0; k < out.size(); ++k) out[k].pOnset = pBefore(out[k], k > 0 ? out[k - 1].tEnd : 0);
    return out;
  }

 private:
  // The end of repolarisation: the first stretch after the QRS in which the vector moves (the
  // T wave, with an ST shift that falls with it), up to a rest of 15 ms (the gap before a U
  // wave or a P) or the next complex.
  double tEndAfter(const Measured& c, double next) const {
    // Stops 5 ms short of the next onset, so that the start of the next QRS is not taken for part
    // of this T.
    const double limit = next - 0.005;
    constexpr double kMoving = 0.25;  // mV/s
    double t = c.qrsEnd;
    // Steps over at most 10 ms of movement left from the QRS, which would otherwise be taken for
    // the start of the T wave.
    for (int k = 0; k < 10 && t < limit && speed(t) >= kMoving; ++k) t += kDt;  // the last of the QRS
    // Each round skips a rest and then follows one stretch of movement. A stretch that stays
    // within 0.02 mV is too small to be a T, and the search goes on behind it.
    while (t < limit) {
      while (t < limit && speed(t) < kMoving) t += kDt;  // the ST segment
      // `end` stays on the last moving sample while `rest` counts the slow ones after it, so the
      // rest that closes the stretch is not added to the QT. A shorter standstill, as at the top
      // of a wave, resets the count and does not end the T.
      double end = t, size = 0;
      int rest = 0;
      for (; t < limit; t += kDt) {
        size = std::max(size, magnitude(t));
        if (speed(t) >= kMoving) {
          end = t;
          rest = 0;
        } else if (++rest > 15) {
          break;
        }
      }
      if (size > 0.02) return end;
    }
    // With no T found, the T end falls on the QRS end, so the QT equals the QRS width and the next
    // beat's P search starts from there.
    return c.qrsEnd;
  }
  // A P wave before the complex: back from the QRS over a resting PR segment to the wave
  // before it, when that wave is short and ends after the last T.
  std::optional<double> pBefore(const Measured& c, double lastT) const {
    // Starts 15 ms ahead of the QRS to stay clear of its first slow movement. With the QRS at
    // 1.000 the search starts at 0.985; if the vector rests back to 0.950 and the wave reaches
    // back to 0.840, the wave is about 0.11 s long, it is accepted, and the PR is 0.16 s.
    double t = c.qrsOnset - 0.015;
    // The search goes no further back than 10 ms after the last T, and never more than 0.45 s
    // before the QRS.
    const double floor = std::max(lastT + 0.01, c.qrsOnset - 0.45);
    while (t > floor && magnitude(t) < 0.003) t -= kDt;
    if (t <= floor) return std::nullopt;
    // If the PR segment is itself shifted off zero, the walk above ends at once and the segment
    // counts as part of the wave. The onset found is still that of the P, as long as the whole
    // stretch fits in 0.16 s.
    const double end = t;
    while (t > floor && magnitude(t) >= 0.003) t -= kDt;
    // A wave that runs back to the floor or lasts over 0.16 s is no separate P; a baseline that
    // keeps moving, as in fibrillation, is mostly turned away here.
    if (t <= floor || end - t > 0.16) return std::nullopt;
    // t stands on the last resting sample before the wave, so the onset is one sample later.
    return t + kDt;
  }

  const EcgModel& m_;
  size_t n_;
  std::vector<double> speed_;
};

// The net area of a lead over the QRS, and its axis from leads I and aVF.
double qrsArea(const Reader& r, Lead l, const Measured& c) {
  // Deflections below the baseline subtract, so the sign tells which way the QRS points on balance
  // in this lead.
  double a = 0;
  for (double t = c.qrsOnset; t < c.qrsEnd; t += kDt) a += r.lead(l, t) * kDt;
  return a;
}
double axisOf(const Reader& r, const Measured& c) {
  return std::atan2(qrsArea(r, Lead::aVF, c) / (std::sqrt(3.0) / 2), qrsArea(r, Lead::I, c)) * 180 / 3.14159265358979323846;
}
double stLevel(const Reader& r, Lead l, const Measured& c) {  // at J + 60 ms, against the PR segment
  // Because the level is taken against the PR segment, a PR depression adds to it: 0.15 mV after
  // the QRS and -0.05 mV before it read as 0.20 mV.
  return r.lead(l, c.qrsEnd + 0.06) - r.lead(l, c.qrsOnset - 0.01);
}
double peakIn(const Reader& r, Lead l, double a, double b, bool positive) {
  // Starting from 0 means that a lead without a deflection of the wanted sign, or an empty
  // interval, gives 0. The positive peak is never below 0 and the negative one never above.
  double v = 0;
  for (double t = a; t < b; t += kDt) v = positive ? std::max(v, r.lead(l, t)) : std::min(v, r.lead(l, t));
  return v;
}
// The number of positive peaks above `floor` mV in [a, b).
int positivePeaks(const Reader& r, Lead l, double a, double b, double floor) {
  int n = 0;
  for (double t = a + kDt; t < b - kDt; t += kDt) {
    const double v = r.lead(l, t);
    // Strictly above the sample before but only not below the one after, so a flat top of several
    // equal samples counts once.
    if (v > floor && v > r.lead(l, t - kDt) && v >= r.lead(l, t + kDt)) ++n;
  }
  return n;
}
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // For an even count this is the upper of the two middle values: {1, 2, 3, 4} gives 3. No values
  // give 0, which is what the PR of a strip without P waves becomes.
  return v.empty() ? 0 : v[v.size() / 2];
}

// Both ends belong to the range, which is why the WPW entry stops at 0.119 to keep 0.12 out.
struct Range {
  double lo, hi;
  bool has(double v) const { return v >= lo && v <= hi; }
};

// What a strip's beats measure: the median of its complexes (the first left out, it has no RR).
struct Summary {
  // The rate is per minute, the intervals are in seconds and the axis in degrees. rrSpread is a
  // ratio: the standard deviation of the RR intervals over their mean.
  double rate = 0, pr = 0, qrs = 0, qtc = 0, axis = 0, rrSpread = 0;
  // `complexes` counts all beats but withP only those between the first and the last, so withP is
  // at most complexes - 2.
  int complexes = 0, withP = 0;
};

Summary summarise(const Reader& r, const std::vector<Measured>& cs) {
  Summary s;
  s.complexes = int(cs.size());
  std::vector<double> pr, qrs, qtc, axis, rr;
  // The last beat is left out as well as the first, since the end of the strip may cut off its T
  // wave. Writing i + 1 < size also copes with an empty list.
  for (size_t i = 1; i + 1 < cs.size(); ++i) {
    const Measured& c = cs[i];
    rr.push_back(c.rr);
    qrs.push_back(c.qrsEnd - c.qrsOnset);
    // Bazett's correction with the RR before the beat: a QT of 0.36 s at an RR of 0.81 s gives
    // 0.36 / 0.9 = 0.40.
    qtc.push_back((c.tEnd - c.qrsOnset) / std::sqrt(c.rr));
    axis.push_back(axisOf(r, c));
    if (c.pOnset) {
      pr.push_back(c.qrsOnset - *c.pOnset);
      ++s.withP;
    }
  }
  // Counts intervals, not beats: 11 onsets spread over 10 s are 10 intervals, so 60 a minute.
  // Pauses and early beats enter as an average, unlike in the medians below.
  if (cs.size() >= 2) s.rate = 60 * double(cs.size() - 1) / (cs.back().qrsOnset - cs.front().qrsOnset);
  s.pr = median(pr);
  s.qrs = median(qrs);
  s.qtc = median(qtc);
  s.axis = median(axis);
  if (!rr.empty()) {
    const double mean = std::accumulate(rr.begin(), rr.end(), 0.0) / double(rr.size());
    double sq = 0;
    for (double x : rr) sq += (x - mean) * (x - mean);
    // Dividing by the mean makes the spread independent of the rate. RRs alternating between 0.8
    // and 1.0 s give 0.1 / 0.9 = 0.11, above the 0.08 at which a strip counts as irregular.
    s.rrSpread = std::sqrt(sq / double(rr.size())) / mean;
  }
  return s;
}

// The normal ranges every strip keeps unless its pattern says otherwise.
struct Expect {
  Range rate{60, 100};
  std::optional<Range> pr = Range{0.12, 0.20};  // none: no P before the QRS
  Range qrs{0.06, 0.11};
  std::optional<Range> qtc = Range{0.36, 0.46};
  std::optional<Range> axis = Range{-30, 90};
  std::optional<bool> irregular = false;  // none: either
  // Set for a strip of mixed beats: a P is then asked only of the narrow complexes, and the stated
  // QRS width is not compared with the median.
  bool ectopic = false;                   // wide beats without a P among the conducted ones
};

std::map<QString, Expect> expectations() {
  std::map<QString, Expect> e;
  // Each entry starts from the defaults in Expect, so a pattern lists only what departs from
  // normal and all other ranges still apply. Calling reset() on a field switches its range check
  // off; for pr it means that no P is expected, not that the PR is ignored.
  auto set = [&e](const char* id, auto&& fn) {
    Expect x;
    fn(x);
    e[QString::fromLatin1(id)] = x;
  };
  set("ecg_sinus", [](Expect&) {});
  set("ecg_sinus_arrhythmia", [](Expect& x) { x.rate = {55, 80}; x.irregular = true; });
  set("ecg_lad", [](Expect& x) { x.axis = Range{-90, -30}; });
  set("ecg_rad", [](Expect& x) { x.axis = Range{90, 180}; });
  set("ecg_lae", [](Expect& x) { x.pr = Range{0.14, 0.22}; });
  set("ecg_rae", [](Expect& x) { x.axis = Range{60, 110}; });
  set("ecg_lvh", [](Expect& x) { x.qrs = {0.08, 0.12}; x.axis = Range{-10, 60}; });
  set("ecg_rvh", [](Expect& x) { x.axis = Range{90, 180}; });
  for (const char* id : {"ecg_st_elevation", "ecg_inferior_mi", "ecg_lateral_mi", "ecg_posterior_mi", "ecg_old_inferior_mi", "ecg_t_inversion"})
    set(id, [](Expect& x) { x.rate = {55, 100}; x.qrs = {0.06, 0.12}; x.axis = Range{-40, 100}; });
  set("ecg_st_depression", [](Expect& x) { x.rate = {85, 115}; });
  set("ecg_tachy", [](Expect& x) { x.rate = {101, 150}; x.qtc = Range{0.36, 0.50}; });
  set("ecg_brady", [](Expect& x) { x.rate = {35, 59}; });
  set("ecg_sinus_arrest", [](Expect& x) { x.rate = {45, 75}; x.irregular = true; });
  set("ecg_pac", [](Expect& x) { x.rate = {60, 100}; x.pr = Range{0.13, 0.20}; x.irregular = true; });
  set("ecg_junctional", [](Expect& x) { x.rate = {40, 60}; x.pr.reset(); });
  set("ecg_svt", [](Expect& x) { x.rate = {150, 220}; x.pr.reset(); x.qtc = Range{0.36, 0.52}; });
  set("ecg_af", [](Expect& x) { x.rate = {60, 130}; x.pr.reset(); x.qtc.reset(); x.irregular = true; });
  set("ecg_flutter", [](Expect& x) { x.rate = {70, 155}; x.pr.reset(); x.qtc.reset(); });
  set("ecg_pvc", [](Expect& x) { x.rate = {60, 100}; x.qrs = {0.06, 0.16}; x.axis.reset(); x.irregular = true; x.qtc.reset(); x.ectopic = true; });
  set("ecg_vt", [](Expect& x) { x.rate = {140, 220}; x.pr.reset(); x.qrs = {0.12, 0.18}; x.axis.reset(); x.qtc.reset(); });
  set("ecg_aivr", [](Expect& x) { x.rate = {60, 110}; x.pr.reset(); x.qrs = {0.12, 0.18}; x.axis.reset(); x.qtc = Range{0.38, 0.60}; });
  set("ecg_avb1", [](Expect& x) { x.pr = Range{0.21, 0.40}; });
  set("ecg_mobitz1", [](Expect& x) { x.rate = {45, 80}; x.pr = Range{0.15, 0.32}; x.irregular = true; });
  set("ecg_mobitz2", [](Expect& x) { x.rate = {35, 60}; x.qrs = {0.06, 0.15}; x.qtc = Range{0.36, 0.50}; x.irregular.reset(); x.axis.reset(); });
  set("ecg_avb3", [](Expect& x) { x.rate = {30, 50}; x.pr.reset(); x.qrs = {0.06, 0.17}; x.axis.reset(); x.qtc = Range{0.34, 0.56}; });
  set("ecg_rbbb", [](Expect& x) { x.qrs = {0.12, 0.16}; x.axis = Range{-30, 125}; });
  set("ecg_lbbb", [](Expect& x) { x.qrs = {0.13, 0.18}; x.qtc = Range{0.40, 0.54}; });
  set("ecg_lafb", [](Expect& x) { x.axis = Range{-90, -45}; });
  set("ecg_lpfb", [](Expect& x) { x.axis = Range{90, 180}; });
  set("ecg_wpw", [](Expect& x) { x.pr = Range{0.06, 0.119}; x.qrs = {0.11, 0.16}; });
  set("ecg_hyperk", [](Expect& x) { x.pr = Range{0.12, 0.22}; x.qrs = {0.08, 0.13}; });
  set("ecg_hypok", [](Expect& x) { x.qtc = Range{0.36, 0.48}; });
  set("ecg_hyperca", [](Expect& x) { x.qtc = Range{0.25, 0.355}; });
  set("ecg_hypoca", [](Expect& x) { x.qtc = Range{0.47, 0.60}; });
  set("ecg_digoxin", [](Expect& x) { x.qtc = Range{0.30, 0.39}; });
  set("ecg_long_qt", [](Expect& x) { x.rate = {50, 75}; x.qtc = Range{0.50, 0.65}; });
  set("ecg_pericarditis", [](Expect& x) { x.rate = {80, 115}; x.qtc = Range{0.36, 0.50}; });
  set("ecg_aai", [](Expect& x) { x.pr = Range{0.16, 0.24}; });
  set("ecg_vvi", [](Expect& x) { x.pr.reset(); x.qrs = {0.13, 0.19}; x.axis = Range{-110, -30}; x.qtc = Range{0.38, 0.56}; });
  set("ecg_ddd", [](Expect& x) { x.pr = Range{0.12, 0.20}; x.qrs = {0.13, 0.19}; x.axis = Range{-110, -30}; x.qtc = Range{0.38, 0.56}; });
  return e;
}

}  // namespace

TEST(EcgStrips, EveryChapterHasItsPatternsInSeveralStrips) {
  std::map<int, int> perChapter;
  std::map<QString, int> perTopic;
  for (const EcgStripSpec& s : ecgStrips()) {
    ++perChapter[s.chapter];
    ++perTopic[s.topicId];
  }
  // The map holds only chapters that have strips, so equal sizes show that none is empty.
  EXPECT_EQ(perChapter.size(), ecgChapters().size());
  for (const auto& [chapter, n] : perChapter) EXPECT_GE(n, 5) << ecgChapters()[size_t(chapter)].name.toStdString();
  for (const auto& [topic, n] : perTopic) EXPECT_GE(n, 2) << topic.toStdString();
  EXPECT_GE(ecgStrips().size(), 30u);
  // Every strip is measured below.
  const auto e = expectations();
  // A topic added to the catalog without an entry in expectations() is named here; in the next
  // test the lookup with at() would throw for it. Ventricular fibrillation is the one exemption.
  for (const auto& [topic, n] : perTopic) EXPECT_TRUE(e.count(topic) || topic == QLatin1String("ecg_vf")) << topic.toStdString();
}

// Checks the signal twice: against the range of its pattern and against the figures that figuresOf
// derives from the model. A strip that drifts within its range but away from its stated figures
// still fails.
TEST(EcgStrips, EveryStripMeasuresInsideItsPatternsRangeAndAsItsTextSays) {
  const auto expected = expectations();
  for (const EcgStripSpec& spec : ecgStrips()) {
    if (spec.topicId == QLatin1String("ecg_vf")) continue;  // no complexes to measure: below
    SCOPED_TRACE(spec.stem.toStdString());
    const EcgModel m = buildEcg(spec);
    const Reader r(m);
    const auto cs = r.complexes();
    // Four complexes leave at least two between the first and the last for summarise to measure. A
    // failed ASSERT ends the whole test, so the strips after this one are then not measured.
    ASSERT_GE(cs.size(), 4u);
    const Summary s = summarise(r, cs);
    const Expect& x = expected.at(spec.topicId);
    // Setting this variable prints the measured values of each strip, handy when adjusting a
    // range; the checks are the same either way.
    if (qEnvironmentVariableIsSet("HZ_ECG_REPORT"))
      std::printf("%s rate %.0f pr %.3f qrs %.3f qtc %.3f axis %.0f spread %.2f p %d/%d\n", spec.stem.toUtf8().constData(), s.rate, s.pr,
                  s.qrs, s.qtc, s.axis, s.rrSpread, s.withP, s.complexes);
    EXPECT_TRUE(x.rate.has(s.rate)) << "rate " << s.rate;
    EXPECT_TRUE(x.qrs.has(s.qrs)) << "QRS " << s.qrs;
    if (x.qtc) EXPECT_TRUE(x.qtc->has(s.qtc)) << "QTc " << s.qtc;
    if (x.axis) EXPECT_TRUE(x.axis->has(s.axis)) << "axis " << s.axis;
    if (x.pr) {
      int narrow = 0;
      for (const Measured& c : cs) narrow += c.qrsEnd - c.qrsOnset < 0.12;
      // Two of the 3 beats allowed for are the first and the last, which summarise does not look
      // at, so one more may lack a P. Of 10 complexes at least 7 need one.
      EXPECT_GE(s.withP, (x.ectopic ? narrow : s.complexes) - 3) << "a P before the QRS";
      EXPECT_TRUE(x.pr->has(s.pr)) << "PR " << s.pr;
    } else if (spec.topicId != QLatin1String("ecg_af") && spec.topicId != QLatin1String("ecg_flutter") &&
               spec.topicId != QLatin1String("ecg_vt") && spec.topicId != QLatin1String("ecg_avb3")) {
      // The four rhythms excluded above have atrial waves that may happen to fall before a QRS, so
      // a P found there proves nothing.
      EXPECT_EQ(s.withP, 0) << "no P before the QRS";
    }
    // This works both ways: a strip expected to be regular fails when its spread exceeds 0.08, an
    // irregular one when it does not.
    if (x.irregular) EXPECT_EQ(s.rrSpread > 0.08, *x.irregular) << "RR spread " << s.rrSpread;
    // The text states what the signal measures.
    const EcgFigures f = figuresOf(m);
    EXPECT_NEAR(f.rate, s.rate, 3);
    if (!x.ectopic) EXPECT_NEAR(f.qrs, s.qrs, 0.015);
    // A single PR can only be compared where it hardly varies, so strips whose stated PR ranges
    // over 0.03 s or more are passed over, as when it lengthens from beat to beat.
    if (x.pr && f.pr > 0 && f.prMax - f.pr < 0.03) EXPECT_NEAR(f.pr, s.pr, 0.02);
    if (x.qtc) EXPECT_NEAR(f.qtc, s.qtc, 0.03);
    if (x.axis) EXPECT_NEAR(f.axis, s.axis, 12);
  }
}

TEST(EcgStrips, RhythmsShowTheirDefiningFeatures) {
  for (const EcgStripSpec& spec : ecgStrips()) {
    SCOPED_TRACE(spec.stem.toStdString());
    const EcgModel m = buildEcg(spec);
    const Reader r(m);
    const auto cs = r.complexes();
    const QString id = spec.topicId;
    if (id == QLatin1String("ecg_vf")) {
      // No organised complexes; coarse waves of changing size at 4 to 8 a second.
      int crossings = 0;
      for (double t = 0.5; t < 9.5; t += kDt) crossings += (r.lead(Lead::II, t) > 0) != (r.lead(Lead::II, t + kDt) > 0);
      // Each wave crosses zero twice and the window is 9 s long: 90 crossings are 45 waves, or 5 a
      // second.
      const double perSecond = crossings / 2.0 / 9.0;
      EXPECT_GT(perSecond, 3.5);
      EXPECT_LT(perSecond, 9);
      EXPECT_GT(peakIn(r, Lead::II, 0.5, 9.5, true), 0.2);
      continue;
    }
    if (id == QLatin1String("ecg_af")) {
      // No P waves: the baseline never rests; fibrillatory waves of 5-10 a second between beats.
      for (size_t i = 1; i + 1 < cs.size(); ++i) {
        // `rest` holds the fastest movement between the T and the next QRS, with 20 ms trimmed
        // from both ends. Gaps of 0.15 s or less are not judged, as they may be too short to show
        // a wave.
        double rest = 0;
        for (double t = cs[i].tEnd + 0.02; t < cs[i + 1].qrsOnset - 0.02; t += kDt) rest = std::max(rest, r.speed(t));
        if (cs[i + 1].qrsOnset - cs[i].tEnd > 0.15) EXPECT_GT(rest, 0.3);
      }
    }
    if (id == QLatin1String("ecg_flutter")) {
      // Flutter waves at 300 a minute: the troughs of lead II outside the QRS come every
      // 0.2 s or a whole number of 0.2 s apart, a whole number of them to each QRS.
      std::vector<double> troughs;
      for (double t = 1.0; t < 9.0; t += kDt) {
        bool inQrs = false;
        for (const Measured& c : cs) inQrs |= t > c.qrsOnset - 0.01 && t < c.qrsEnd + 0.01;
        const double v = r.lead(Lead::II, t);
        // A trough is a local minimum below -0.05 mV, at least 10 ms away from any QRS, so that an
        // S wave is not counted as a flutter wave.
        if (!inQrs && v < -0.05 && v < r.lead(Lead::II, t - kDt) && v <= r.lead(Lead::II, t + kDt)) troughs.push_back(t);
      }
      ASSERT_GE(troughs.size(), 10u);
      double shortest = 9;
      for (size_t i = 1; i < troughs.size(); ++i) {
        const double gap = troughs[i] - troughs[i - 1];
        shortest = std::min(shortest, gap);
        // The tolerance of 0.12 wave is 24 ms. A gap of 0.41 s is 2.05 waves and passes; 0.23 s is
        // 1.15 waves and fails.
        EXPECT_NEAR(gap / 0.2, std::round(gap / 0.2), 0.12) << gap;
      }
      EXPECT_LE(shortest, 0.42) << "one wave in every 0.2 s, some hidden in the QRS at 2:1";
      // The number of flutter waves to each QRS: an RR of 0.8 s gives 4, which is 4:1 conduction.
      const double ratio = median({cs[2].rr, cs[3].rr, cs[4].rr}) / 0.2;
      EXPECT_NEAR(ratio, std::round(ratio), 0.1);
    }
    if (id == QLatin1String("ecg_sinus_arrhythmia")) {
      double lo = 9, hi = 0;
      // Starts at the second beat, because the rr of 0 on the first would become the minimum.
      for (size_t i = 1; i < cs.size(); ++i) lo = std::min(lo, cs[i].rr), hi = std::max(hi, cs[i].rr);
      EXPECT_GT(hi - lo, 0.12);
    }
    if (id == QLatin1String("ecg_sinus_arrest")) {
      // The median of three intervals gives the usual cycle even if one of them is the pause.
      double longest = 0, usual = median({cs[1].rr, cs[2].rr, cs[3].rr});
      for (const Measured& c : cs) longest = std::max(longest, c.rr);
      EXPECT_GT(longest, 2.0);
      // With a usual cycle of 0.8 s, a pause of 2.6 s is 3.25 cycles; the remainder of 0.25
      // passes.
      EXPECT_GT(std::fmod(longest / usual, 1.0), 0.15) << "not a whole number of cycles";
    }
    if (id == QLatin1String("ecg_pac") || id == QLatin1String("ecg_pvc")) {
      // An early beat, then a pause: the two intervals around it span less than two sinus
      // cycles after a PAC (the sinus node was reset), exactly two after a PVC (it was not).
      int early = 0;
      for (size_t i = 1; i + 1 < cs.size(); ++i) {
        // A beat is early when its RR is at most 0.8 of the one after it: 0.5 s followed by 1.1 s
        // qualifies, since 0.8 * 1.1 is 0.88.
        if (cs[i].rr > 0.8 * cs[i + 1].rr) continue;
        ++early;
        const double around = cs[i].rr + cs[i + 1].rr;
        const double width = cs[i].qrsEnd - cs[i].qrsOnset;
        ASSERT_TRUE(cs[i - 1].pOnset && cs[i + 1].pOnset);
        const double sinusCycles = *cs[i + 1].pOnset - *cs[i - 1].pOnset;
        if (id == QLatin1String("ecg_pac")) {
          std::vector<double> all;
          for (const Measured& x : cs) all.push_back(x.rr);
          // With a median RR of 0.8 s the two intervals must stay under 1.55 s together; 0.5 +
          // 0.95 = 1.45 s does.
          EXPECT_LT(around, 2 * median(all) - 0.05);
          EXPECT_LT(width, 0.11);
          ASSERT_TRUE(cs[i].pOnset);
          EXPECT_LT(r.lead(Lead::II, *cs[i].pOnset + 0.04), 0) << "its P differs: inverted in II";
        } else {
          EXPECT_NEAR(around, sinusCycles, 0.02);
          EXPECT_GE(width, 0.12);
          EXPECT_FALSE(cs[i].pOnset);
        }
      }
      EXPECT_GE(early, 2);
    }
    if (id == QLatin1String("ecg_avb3") || id == QLatin1String("ecg_vt")) {
      // P waves march through unrelated to the QRS: the P to QRS distance changes.
      std::vector<double> pToR;
      for (const BeatMarks& b : m.beats())
        if (b.pOnset >= 0 && b.qrsOnset < 0) pToR.push_back(b.pOnset);
      ASSERT_GE(pToR.size(), 8u);
      std::vector<double> lag;
      for (const Measured& c : cs) {
        // Ends up as the latest P before this complex, which relies on the onsets being in time
        // order. Complexes before the first P are left out.
        double last = -1;
        for (double p : pToR)
          if (p < c.qrsOnset) last = p;
        if (last >= 0) lag.push_back(c.qrsOnset - last);
      }
      const auto [lo, hi] = std::minmax_element(lag.begin(), lag.end());
      EXPECT_GT(*hi - *lo, 0.15);
      // In complete block the atria must also beat faster than the ventricles: 12 P waves in 10 s
      // are 72 a minute. For tachycardia the bound is merely 0.
      EXPECT_GT(double(pToR.size()) / m.seconds() * 60, id == QLatin1String("ecg_avb3") ? summarise(r, cs).rate : 0);
    }
    if (id == QLatin1String("ecg_mobitz1") || id == QLatin1String("ecg_mobitz2")) {
      // A P without its QRS; before it the PR lengthens (type I) or stays (type II).
      int dropped = 0;
      std::vector<double> prs;
      for (const BeatMarks& b : m.beats()) {
        if (b.qrsOnset < 0) {
          ++dropped;
          // `prs` holds the PRs conducted since the last dropped beat, and fewer than two show no
          // trend. For type I, 0.16, 0.24, 0.29 passes because 0.29 exceeds 0.16 + 0.06.
          if (prs.size() >= 2) {
            if (id == QLatin1String("ecg_mobitz1")) EXPECT_GT(prs.back(), prs.front() + 0.06);
            else EXPECT_NEAR(prs.back(), prs.front(), 0.005);
          }
          prs.clear();
          continue;
        }
        prs.push_back(b.qrsOnset - b.pOnset);
      }
      EXPECT_GE(dropped, 3);
      // And the signal shows the dropped P: a P wave with no QRS within 0.5 s.
      for (const BeatMarks& b : m.beats()) {
        // A P too close to the end of the strip is skipped, as the time in which its QRS would
        // come is not all there.
        if (b.qrsOnset >= 0 || b.pOnset + 0.5 > m.seconds()) continue;
        EXPECT_GT(peakIn(r, Lead::II, b.pOnset, b.pOnset + 0.1, true), 0.08);
        EXPECT_LT(r.speed(b.pOnset + 0.3), 1.0);
      }
    }
    if (id == QLatin1String("ecg_aai") || id == QLatin1String("ecg_vvi") || id == QLatin1String("ecg_ddd")) {
      // A spike a beat (two for DDD: before the P and before the QRS).
      for (size_t i = 1; i + 1 < cs.size(); ++i) {
        int spikes = 0;
        double last = -1;
        for (double t = cs[i].qrsOnset - 0.3; t < cs[i].qrsOnset + 0.005; t += kDt)
          if (r.speed(t) > 800) {
            // Fast samples up to 6 ms apart belong to one spike; a longer gap starts a new one.
            // The initial -1 makes the first fast sample count.
            if (t - last > 0.006) ++spikes;
            last = t;
          }
        EXPECT_EQ(spikes, id == QLatin1String("ecg_ddd") ? 2 : 1);
        // The atrial spike of AAI is counted above but lies too far ahead of the QRS to set
        // `paced`, so only the ventricular modes carry the flag.
        EXPECT_EQ(cs[i].paced, id != QLatin1String("ecg_aai"));
      }
    }
  }
}

TEST(EcgStrips, PatternsShowTheirDefiningFeaturesInTheirLeads) {
  for (const EcgStripSpec& spec : ecgStrips()) {
    if (!spec.twelveLead) continue;
    SCOPED_TRACE(spec.stem.toStdString());
    const EcgModel m = buildEcg(spec);
    const Reader r(m);
    const auto cs = r.complexes();
    ASSERT_GE(cs.size(), 5u);
    // One beat from the middle stands for the strip. With at least five complexes it has
    // neighbours on both sides, which bound its P and T.
    const Measured& c = cs[cs.size() / 2];
    const QString id = spec.topicId;
    auto st = [&](Lead l) { return stLevel(r, l, c); };
    auto R = [&](Lead l) { return peakIn(r, l, c.qrsOnset, c.qrsEnd, true); };
    // The sign is turned so that S is a depth of 0 or more and can be compared with R directly.
    auto S = [&](Lead l) { return -peakIn(r, l, c.qrsOnset, c.qrsEnd, false); };
    auto tArea = [&](Lead l) {
      double a = 0;
      // Begins 40 ms after the QRS to leave its tail out. An ST shift is part of the sum, so the
      // sign describes ST and T together.
      for (double t = c.qrsEnd + 0.04; t < c.tEnd; t += kDt) a += r.lead(l, t) * kDt;
      return a;
    };
    if (id == QLatin1String("ecg_sinus")) {
      EXPECT_GT(qrsArea(r, Lead::II, c), 0);
      EXPECT_LT(qrsArea(r, Lead::aVR, c), 0);
      EXPECT_LT(R(Lead::V1) / S(Lead::V1), 1) << "rS in V1";
      // The lower bound of 0.05 mV keeps a missing S from causing a division by zero.
      EXPECT_GT(R(Lead::V6) / std::max(0.05, S(Lead::V6)), 1) << "qR in V6";
      EXPECT_GT(r.lead(Lead::II, *c.pOnset + 0.05), 0.05) << "P upright in II";
    }
    if (id == QLatin1String("ecg_lae")) {
      const double p = *c.pOnset;
      double width = 0;
      // Keeps the last moment at which the vector is off zero, not the first return to it, so a
      // dip between the two humps of the P does not cut its width short.
      for (double t = p; t < c.qrsOnset; t += kDt)
        if (r.magnitude(t) > 0.01) width = t - p;
      EXPECT_GE(width, 0.12) << "P 0.12 s or more";
      EXPECT_GE(positivePeaks(r, Lead::II, p, p + width + 0.005, 0.03), 2) << "notched P in II";
      EXPECT_LT(peakIn(r, Lead::V1, p + 0.07, p + width, false), -0.08) << "deep terminal P in V1";
    }
    if (id == QLatin1String("ecg_rae")) EXPECT_GE(peakIn(r, Lead::II, *c.pOnset, c.qrsOnset, true), 0.25);
    if (id == QLatin1String("ecg_lvh")) {
      // The larger R of V5 and V6 is added to the S of V1: 1.6 + 2.1 = 3.7 mV passes.
      EXPECT_GE(S(Lead::V1) + std::max(R(Lead::V5), R(Lead::V6)), 3.5) << "Sokolow-Lyon";
      EXPECT_LT(tArea(Lead::V6), 0) << "strain: T inverted in V6";
      EXPECT_LT(st(Lead::V6), -0.03);
    }
    if (id == QLatin1String("ecg_rvh")) {
      EXPECT_GT(R(Lead::V1), S(Lead::V1)) << "R/S > 1 in V1";
      EXPECT_GT(S(Lead::V6), 0.3) << "deep S in V6";
    }
    if (id == QLatin1String("ecg_st_elevation")) {
      int raised = 0;
      for (Lead l : {Lead::V1, Lead::V2, Lead::V3, Lead::V4}) raised += st(l) >= 0.2;
      EXPECT_GE(raised, 2);
      EXPECT_LT(st(Lead::III), 0) << "reciprocal";
    }
    if (id == QLatin1String("ecg_inferior_mi")) {
      for (Lead l : {Lead::II, Lead::III, Lead::aVF}) EXPECT_GE(st(l), 0.1) << leadName(l);
      EXPECT_GT(st(Lead::III), st(Lead::II));
      EXPECT_LT(st(Lead::aVL), -0.05) << "reciprocal";
    }
    if (id == QLatin1String("ecg_lateral_mi")) {
      for (Lead l : {Lead::I, Lead::aVL, Lead::V5, Lead::V6}) EXPECT_GE(st(l), 0.1) << leadName(l);
      EXPECT_LT(st(Lead::III), -0.05) << "reciprocal";
    }
    if (id == QLatin1String("ecg_posterior_mi")) {
      for (Lead l : {Lead::V1, Lead::V2, Lead::V3}) EXPECT_LE(st(l), -0.1) << leadName(l);
      EXPECT_GT(R(Lead::V2), S(Lead::V2)) << "tall R in V2";
    }
    if (id == QLatin1String("ecg_old_inferior_mi")) {
      for (Lead l : {Lead::III, Lead::aVF}) {
        double q = 0;  // the initial negative deflection
        // Follows the lead until it first rises above 0.005 mV. That small allowance keeps a start
        // just at the baseline from ending the Q at once.
        for (double t = c.qrsOnset; t < c.qrsEnd && r.lead(l, t) <= 0.005; t += kDt) q = t - c.qrsOnset;
        EXPECT_GE(q, 0.035) << "a Q of 0.04 s in " << leadName(l);
        EXPECT_LT(std::abs(st(l)), 0.06) << "the ST back at the baseline";
        EXPECT_LT(tArea(l), 0);
      }
    }
    if (id == QLatin1String("ecg_st_depression")) {
      int down = 0;
      for (Lead l : {Lead::II, Lead::V4, Lead::V5, Lead::V6}) down += st(l) <= -0.1;
      EXPECT_GE(down, 2);
      EXPECT_GT(st(Lead::aVR), 0.05);
    }
    if (id == QLatin1String("ecg_t_inversion")) {
      for (Lead l : {Lead::V1, Lead::V2, Lead::V3, Lead::V4}) EXPECT_LT(tArea(l), 0) << leadName(l);
      EXPECT_LT(std::abs(st(Lead::V2)), 0.05);
    }
    if (id == QLatin1String("ecg_rbbb")) {
      EXPECT_GE(positivePeaks(r, Lead::V1, c.qrsOnset, c.qrsEnd, 0.05), 2) << "rsR' in V1";
      EXPECT_LT(r.lead(Lead::I, c.qrsEnd - 0.025), 0) << "a broad terminal S in I";
      EXPECT_LT(r.lead(Lead::V6, c.qrsEnd - 0.025), 0) << "and in V6";
    }
    if (id == QLatin1String("ecg_lbbb")) {
      EXPECT_LT(qrsArea(r, Lead::V1, c), 0);
      EXPECT_LT(R(Lead::V1), 0.3) << "QS or rS in V1";
      EXPECT_GT(qrsArea(r, Lead::V6, c), 0);
      // Allows 0.02 mV below the baseline, so that only a real q fails.
      EXPECT_GE(r.lead(Lead::V6, c.qrsOnset + 0.01), -0.02) << "no q in V6";
      EXPECT_LT(tArea(Lead::V6), 0) << "T against the QRS";
    }
    if (id == QLatin1String("ecg_lafb")) {
      EXPECT_GT(qrsArea(r, Lead::aVL, c), 0);
      // The value 12 ms into the QRS shows the first deflection and the area shows the net one;
      // opposite signs together mean a small first wave and a large second one. The checks for
      // III, and those for the posterior block, work the same way.
      EXPECT_LT(r.lead(Lead::aVL, c.qrsOnset + 0.012), 0) << "qR in aVL";
      EXPECT_GT(r.lead(Lead::III, c.qrsOnset + 0.012), 0) << "rS in III";
      EXPECT_LT(qrsArea(r, Lead::III, c), 0);
    }
    if (id == QLatin1String("ecg_lpfb")) {
      EXPECT_GT(r.lead(Lead::I, c.qrsOnset + 0.012), 0) << "rS in I";
      EXPECT_LT(qrsArea(r, Lead::I, c), 0);
      EXPECT_LT(r.lead(Lead::III, c.qrsOnset + 0.012), 0) << "qR in III";
      EXPECT_GT(qrsArea(r, Lead::III, c), 0);
    }
    if (id == QLatin1String("ecg_wpw")) {
      // The delta wave: the first 30 ms of the QRS move slower than the rest.
      double early = 0, late = 0;
      for (double t = c.qrsOnset; t < c.qrsOnset + 0.03; t += kDt) early = std::max(early, r.speed(t));
      for (double t = c.qrsOnset + 0.03; t < c.qrsEnd; t += kDt) late = std::max(late, r.speed(t));
      EXPECT_LT(early, 0.5 * late);
    }
    if (id == QLatin1String("ecg_hyperk")) {
      const double t = std::max({peakIn(r, Lead::V2, c.qrsEnd, c.tEnd, true), peakIn(r, Lead::V3, c.qrsEnd, c.tEnd, true)});
      EXPECT_GE(t, 0.8) << "tall T";
      EXPECT_LT(peakIn(r, Lead::II, *c.pOnset, c.qrsOnset, true), 0.1) << "small P";
    }
    if (id == QLatin1String("ecg_hypok")) {
      EXPECT_LT(peakIn(r, Lead::II, c.qrsEnd, c.tEnd, true), 0.15) << "flat T";
      // Relies on tEnd stopping at the rest between T and U. If the two ran together, the U would
      // be counted into the QT and this window would start behind it.
      EXPECT_GT(peakIn(r, Lead::V2, c.tEnd + 0.01, c.tEnd + 0.2, true), 0.1) << "a U wave";
      EXPECT_LT(st(Lead::II), -0.03);
    }
    if (id == QLatin1String("ecg_hyperca")) {
      // If the vector never exceeds 0.02 mV, the start stays at the T end.
      double tStart = c.tEnd;  // the T begins where the vector starts moving again after the QRS
      for (double t = c.qrsEnd; t < c.tEnd; t += kDt)
        if (r.magnitude(t) > 0.02) {
          tStart = t;
          break;
        }
      EXPECT_LT(tStart - c.qrsEnd, 0.04) << "no ST segment";
    }
    if (id == QLatin1String("ecg_hypoca")) {
      double tStart = c.tEnd;
      // Starts 5 ms after the QRS so that the rest of its tail, which can still exceed 0.02 mV, is
      // not taken for the T.
      for (double t = c.qrsEnd + 0.005; t < c.tEnd; t += kDt)
        if (r.magnitude(t) > 0.02) {
          tStart = t;
          break;
        }
      EXPECT_GT(tStart - c.qrsEnd, 0.12) << "a long, flat ST segment";
    }
    if (id == QLatin1String("ecg_digoxin")) {
      EXPECT_LT(st(Lead::V5), -0.05) << "sagging ST";
      EXPECT_LT(peakIn(r, Lead::V5, c.qrsEnd, c.tEnd, true), 0.25);
    }
    if (id == QLatin1String("ecg_pericarditis")) {
      int raised = 0;
      for (Lead l : {Lead::I, Lead::II, Lead::aVF, Lead::V2, Lead::V3, Lead::V4, Lead::V5, Lead::V6}) raised += st(l) >= 0.08;
      EXPECT_GE(raised, 6) << "diffuse ST elevation";
      EXPECT_LT(st(Lead::aVR), -0.05);
      // Reads the lead itself, not st(), because st() takes this same PR segment as its zero.
      EXPECT_LT(r.lead(Lead::II, c.qrsOnset - 0.01), -0.03) << "PR depression in II";
      EXPECT_GT(r.lead(Lead::aVR, c.qrsOnset - 0.01), 0.02) << "PR elevation in aVR";
    }
  }
}

TEST(EcgStrips, TheStripIsDrawnOnTheStandardGridWithItsTeachingLabel) {
  const EcgStripSpec& spec = ecgStrips().front();
  // The image has 5 pixels to the millimetre, so every position in mm below is multiplied by 5.
  const QImage image = renderEcg(buildEcg(spec), true, 5);
  EXPECT_EQ(image.width(), int(std::ceil(ecgWidthMm(10) * 5)));
  EXPECT_EQ(image.height(), int(std::ceil(ecgHeightMm(true) * 5)));
  // A heavy line every 5 mm, a light one every millimetre, paper between them.
  const int y = 2;
  // 25 mm falls on a heavy line, 21 mm on a light one and 21.5 mm between two lines. Less green
  // means a darker line against the paper.
  const QColor major = image.pixelColor(int(25 * 5), y), minor = image.pixelColor(int(21 * 5), y), paper = image.pixelColor(int(21.5 * 5), y);
  EXPECT_LT(major.green(), minor.green());
  EXPECT_LT(minor.green(), paper.green());
  // Twelve leads over the rhythm strip, the rhythm record in two.
  EXPECT_EQ(ecgLayout(true, 10).size(), 13u);
  EXPECT_EQ(ecgLayout(false, 10).size(), 2u);
  // The trace is drawn where the layout puts a lead: dark pixels on the lead II rhythm strip.
  const LeadPlacement rhythm = ecgLayout(true, 10).back();
  int dark = 0;
  // Counts along the row of the baseline, where the trace lies between waves. The bound of 90 on a
  // scale of 255 is there to pick out the trace and not the grid.
  for (int x = int(rhythm.xMm * 5); x < image.width() - 30; ++x) dark += image.pixelColor(x, int(rhythm.baselineMm * 5)).lightness() < 90;
  EXPECT_GT(dark, 200);
}
