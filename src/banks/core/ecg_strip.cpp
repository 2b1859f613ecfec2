/*
 * Builds a synthetic ECG trace for a named rhythm and draws it on ECG paper. The constructor lays
 * out the beats in time and turns them into a list of Gaussian bumps, while also recording the
 * atrial onsets and the beats. The voltage at any moment is the sum of those bumps, plus a
 * continuous baseline for atrial fibrillation and flutter. The renderer samples that voltage once
 * per pixel column, so all timing is settled before drawing starts.
 */
#include "banks/core/ecg_strip.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdint>

namespace hz::banks {

namespace {

struct NamedRhythm {
  EcgRhythm rhythm;
  const char* name;
};
// The one table behind both name lookups and the list of rhythms. A rhythm without a row here has
// no name, cannot be found by name and is absent from allEcgRhythms().
constexpr NamedRhythm kNames[] = {
    {EcgRhythm::Sinus, "sinus_rhythm"},
    {EcgRhythm::SinusTachycardia, "sinus_tachycardia"},
    {EcgRhythm::SinusBradycardia, "sinus_bradycardia"},
    {EcgRhythm::AtrialFibrillation, "atrial_fibrillation"},
    {EcgRhythm::AtrialFlutter, "atrial_flutter"},
    {EcgRhythm::FirstDegreeBlock, "first_degree_av_block"},
    {EcgRhythm::ThirdDegreeBlock, "third_degree_av_block"},
    {EcgRhythm::Pvc, "premature_ventricular_contractions"},
    {EcgRhythm::StElevation, "st_elevation"},
    {EcgRhythm::PeakedT, "peaked_t_waves"},
};

// A small fixed generator, so that every build draws the same strip.
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  double next() {  // [0, 1)
    // The unsigned arithmetic wraps at 2^32 on every platform, which keeps the sequence the same.
    // The top 24 bits divided by 2^24 give at most 16777215/16777216, so 1 is not reached.
    state_ = state_ * 1664525u + 1013904223u;
    return double(state_ >> 8) / double(1u << 24);
  }

 private:
  std::uint32_t state_;
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kFlutterCycle = 0.2;  // 300 atrial waves a minute
constexpr double kQrsOnsetBeforeR = 0.04;

double frac(double x) { return x - std::floor(x); }

}  // namespace

// Gives an empty string for a rhythm that is not in the table.
QString ecgRhythmName(EcgRhythm rhythm) {
  for (const auto& n : kNames)
    if (n.rhythm == rhythm) return QLatin1String(n.name);
  return {};
}

// The name must match exactly, including case.
std::optional<EcgRhythm> ecgRhythmByName(const QString& name) {
  for (const auto& n : kNames)
    if (name == QLatin1String(n.name)) return n.rhythm;
  return std::nullopt;
}

const std::vector<EcgRhythm>& allEcgRhythms() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  // The order is that of the table.
  static const std::vector<EcgRhythm> all = [] {
    std::vector<EcgRhythm> v;
    for (const auto& n : kNames) v.push_back(n.rhythm);
    return v;
  }();
  return all;
}

// The bump peaks 0.05 s after the onset, about 2.3 sigma, so a P wave of 0.15 mV has only risen to
// about 0.01 mV at its recorded onset.
void EcgStrip::addP(double onset, double amplitude) {
  atrial_.push_back(onset);
  waves_.push_back({onset + 0.05, 0.022, amplitude});
}

// `r` is the time of the R peak; the other waves are placed around it. `pr` of 0 means no P wave
// belongs to the beat, and it is then recorded without an atrial onset. `rr` serves only to set
// the QT length.
void EcgStrip::addNormalBeat(double r, double pr, double rr) {
  // QT grows with the square root of the beat interval. An interval of 0.8 s gives 0.36 s and puts
  // the T peak about 0.23 s after R; 0.48 s would give 0.28 s and is raised to 0.30 s.
  const double qt = std::clamp(0.40 * std::sqrt(rr), 0.30, 0.48);
  const double tCentre = r - kQrsOnsetBeforeR + qt - 0.09;
  double tAmplitude = 0.32;
  double tSigma = 0.048;
  if (rhythm_ == EcgRhythm::PeakedT) {
    tAmplitude = 0.95;  // tall, narrow and symmetric
    tSigma = 0.032;
  }
  waves_.push_back({r - 0.024, 0.008, -0.10});  // Q
  waves_.push_back({r, 0.011, 1.15});           // R
  waves_.push_back({r + 0.026, 0.009, -0.28});  // S
  if (rhythm_ == EcgRhythm::StElevation) {
    // A raised, convex ST segment running into the T wave.
    waves_.push_back({r + 0.13, 0.06, 0.30});
    tAmplitude = 0.45;
  }
  waves_.push_back({tCentre, tSigma, tAmplitude});
  std::optional<double> onset;
  if (pr > 0) onset = r - kQrsOnsetBeforeR - pr;
  beats_.push_back({r, onset, false});
}

// The main bump has a sigma of 0.028 s against 0.011 s in a normal beat, which makes the complex
// broad. The beat is recorded as wide and without an atrial onset.
void EcgStrip::addWideBeat(double r) {
  waves_.push_back({r, 0.028, 1.35});
  waves_.push_back({r + 0.075, 0.03, -0.45});
  waves_.push_back({r + 0.34, 0.065, -0.40});  // T against the QRS
  beats_.push_back({r, std::nullopt, true});
}

EcgStrip::EcgStrip(EcgRhythm rhythm, double seconds) : rhythm_(rhythm), seconds_(seconds) {
  const double end = seconds + 0.6;  // beats just past the end still shape its last waves
  auto sinus = [&](double rr, double pr, double pAmplitude = 0.15) {
    for (double r = 0.35; r < end; r += rr) {
      // The P onset lies `pr` before the QRS onset, which itself is 0.04 s before R. With R at
      // 0.35 s and a PR of 0.16 s it falls at 0.15 s.
      addP(r - kQrsOnsetBeforeR - pr, pAmplitude);
      addNormalBeat(r, pr, rr);
    }
  };
  switch (rhythm) {
    case EcgRhythm::Sinus:
    case EcgRhythm::StElevation:
      sinus(0.8, 0.16);
      break;
    case EcgRhythm::PeakedT:
      sinus(0.8, 0.16, 0.08);  // flattened P waves
      break;
    case EcgRhythm::SinusTachycardia:
      sinus(0.48, 0.14);
      break;
    case EcgRhythm::SinusBradycardia:
      sinus(1.36, 0.17);
      break;
    case EcgRhythm::FirstDegreeBlock:
      sinus(0.86, 0.32);
      break;
    case EcgRhythm::AtrialFibrillation: {
      Lcg random(20261219u);
      // The intervals run from 0.42 s to just under 1.02 s, about 143 down to 59 beats a minute.
      // The fixed seed repeats the same irregular pattern each time. No P waves are added, and
      // every beat has the same QT because `rr` is fixed at 0.7.
      for (double r = 0.3; r < end; r += 0.42 + 0.6 * random.next()) addNormalBeat(r, 0, 0.7);
      break;
    }
    case EcgRhythm::AtrialFlutter: {
      // Flutter waves every 0.2 s, every fourth one conducted.
      for (double f = 0.0; f < end; f += kFlutterCycle) atrial_.push_back(f);
      for (double r = 0.35; r < end; r += 4 * kFlutterCycle) addNormalBeat(r, 0, 0.8);
      break;
    }
    case EcgRhythm::ThirdDegreeBlock: {
      // The two loops share no timing, so the P waves drift past the ventricular beats.
      for (double p = 0.12; p < end; p += 0.66) addP(p);           // 91 a minute
      for (double r = 0.55; r < end; r += 1.55) addWideBeat(r);    // a ventricular escape, 39 a minute
      break;
    }
    case EcgRhythm::Pvc: {
      const double rr = 0.8;
      int n = 0;
      for (double r = 0.35; r < end; r += rr, ++n) {
        // Every fourth beat is early. The one due at 2.75 s comes at 2.45 s and the next at 3.55
        // s, so the gaps are 0.5 s and 1.1 s, together two normal intervals of 0.8 s.
        if (n % 4 == 3) {
          addWideBeat(r - 0.3);  // early, then a full compensatory pause
          continue;
        }
        addP(r - kQrsOnsetBeforeR - 0.16);
        addNormalBeat(r, 0.16, rr);
      }
      break;
    }
  }
}

double EcgStrip::millivolts(double t) const {
  double v = 0;
  for (const Wave& w : waves_) {
    const double d = (t - w.centre) / w.sigma;
    // Beyond six sigma a bump has fallen below a ten-millionth of its height, so skipping it
    // leaves no visible step.
    if (std::abs(d) < 6) v += w.amplitude * std::exp(-0.5 * d * d);
  }
  if (rhythm_ == EcgRhythm::AtrialFibrillation) {
    // Three sines whose frequencies are not simple multiples of each other give an uneven ripple
    // of at most 0.1 mV.
    v += 0.05 * std::sin(2 * kPi * 6.3 * t) + 0.03 * std::sin(2 * kPi * 8.7 * t + 1.1) +
         0.02 * std::sin(2 * kPi * 11.3 * t + 0.4);
  } else if (rhythm_ == EcgRhythm::AtrialFlutter) {
    // Sawtooth: a slow fall and a quick return.
    const double phase = frac(t / kFlutterCycle);
    // Falls from 0.1 to -0.2 mV over the first 80% of the cycle and climbs back to 0.1 in the
    // rest, so the pieces join without a jump.
    v += phase < 0.8 ? 0.1 - 0.3 * (phase / 0.8) : -0.2 + 0.3 * ((phase - 0.8) / 0.2);
  }
  return v;
}

QImage renderEcgStrip(const EcgStrip& strip, const QString& caption, double pxPerMm) {
  const double widthMm = kEcgTraceStartMm + strip.seconds() * kEcgMmPerSecond;
  const double heightMm = 40.0;
  // Measured from the top edge: 26 mm above the baseline leave room for 2.6 mV at 10 mm/mV, and 14
  // mm below for 1.4 mV.
  const double baselineMm = 26.0;
  QImage image(int(std::ceil(widthMm * pxPerMm)), int(std::ceil(heightMm * pxPerMm)), QImage::Format_RGB32);
  image.fill(QColor(0xFF, 0xF8, 0xF6));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);

  // The grid: 1 mm squares, every fifth line heavier.
  const QColor minor(0xF3, 0xC4, 0xC0);
  const QColor major(0xE0, 0x8A, 0x86);
  for (int mm = 0; mm <= int(widthMm); ++mm) {
    p.setPen(QPen(mm % 5 == 0 ? major : minor, mm % 5 == 0 ? 1.2 : 0.6));
    p.drawLine(QPointF(mm * pxPerMm, 0), QPointF(mm * pxPerMm, image.height()));
  }
  for (int mm = 0; mm <= int(heightMm); ++mm) {
    p.setPen(QPen(mm % 5 == 0 ? major : minor, mm % 5 == 0 ? 1.2 : 0.6));
    p.drawLine(QPointF(0, mm * pxPerMm), QPointF(image.width(), mm * pxPerMm));
  }

  const double baseY = baselineMm * pxPerMm;
  // Image y grows downwards, so a positive voltage is subtracted from the baseline.
  auto yOf = [&](double mv) { return baseY - mv * kEcgMmPerMillivolt * pxPerMm; };
  QPen trace(QColor(0x1A, 0x1A, 0x1A), std::max(1.2, pxPerMm * 0.28));
  trace.setJoinStyle(Qt::RoundJoin);
  p.setPen(trace);

  // The 1 mV calibration pulse: 10 mm high, 5 mm (0.2 s) wide.
  QPainterPath calibration;
  calibration.moveTo(1 * pxPerMm, baseY);
  calibration.lineTo(3 * pxPerMm, baseY);
  calibration.lineTo(3 * pxPerMm, yOf(1.0));
  calibration.lineTo(8 * pxPerMm, yOf(1.0));
  calibration.lineTo(8 * pxPerMm, baseY);
  // The pulse returns to the baseline and runs on to the x position where the trace begins.
  calibration.lineTo(kEcgTraceStartMm * pxPerMm, baseY);
  p.drawPath(calibration);

  QPainterPath path;
  const double x0 = kEcgTraceStartMm * pxPerMm;
  // One step per pixel: `i` is both the offset from the start of the trace and, divided by pixels
  // per second, the time of the sample.
  const int steps = int(strip.seconds() * kEcgMmPerSecond * pxPerMm);
  for (int i = 0; i <= steps; ++i) {
    const double t = i / (kEcgMmPerSecond * pxPerMm);
    const QPointF point(x0 + i, yOf(strip.millivolts(t)));
    if (i == 0) path.moveTo(point);
    else path.lineTo(point);
  }
  p.drawPath(path);

  QFont font;
  font.setPixelSize(std::max(10, int(pxPerMm * 2.4)));
  p.setFont(font);
  p.setPen(QColor(0x33, 0x33, 0x33));
  p.drawText(QPointF(kEcgTraceStartMm * pxPerMm, 3.5 * pxPerMm),
             QStringLiteral("II 导联 · 25 mm/s · 10 mm/mV  ") + caption);
  const QString label = QStringLiteral("教学示意图 · 公式合成波形，非真实病例");
  // The width is measured with the font set above, so that the label ends 2 mm from the right
  // edge.
  const int labelWidth = p.fontMetrics().horizontalAdvance(label);
  p.drawText(QPointF(image.width() - labelWidth - 2 * pxPerMm, heightMm * pxPerMm - 1.5 * pxPerMm), label);
  // Ends painting while the image is still in place, before it is returned.
  p.end();
  return image;
}

}  // namespace hz::banks
