#include "banks/samples/ecg_beats.h"

#include <algorithm>
#include <cmath>

namespace hz::banks::ecg {

namespace {

Wave bump(double onset, double duration, const Vec3& v) { return Wave{onset, duration, v, Shape::bump}; }

// The main vector with the share towards an infarct taken away (dead muscle adds no force).
Vec3 lessTowards(const Vec3& main, const std::optional<Vec3>& territory, double loss) {
  if (!territory || loss <= 0) return main;
  return main + *territory * (-loss * main.dot(*territory));
}

}  // namespace

double StripBuilder::pWave(double onset, PKind kind, double amplitude) {
  switch (kind) {
    case PKind::normal:
    case PKind::flat:
      model_.add(bump(onset, 0.10, frontal(55, 0.15) * amplitude));
      return onset + 0.10;
    case PKind::mitrale:
      // The right atrium first, then a large, late left atrium: broad, notched, its end behind.
      model_.add(bump(onset, 0.07, frontal(75, 0.3) * amplitude));
      model_.add(bump(onset + 0.055, 0.08, frontal(20, -0.65) * (amplitude * 1.15)));
      return onset + 0.135;
    case PKind::pulmonale:
      model_.add(bump(onset, 0.09, frontal(78, 0.35) * amplitude));
      return onset + 0.09;
    case PKind::ectopicLow:
      model_.add(bump(onset, 0.08, frontal(-70, 0.1) * amplitude));
      return onset + 0.08;
    case PKind::retrograde:
      model_.add(bump(onset, 0.07, frontal(-90, 0) * amplitude));
      return onset + 0.07;
  }
  return onset;
}

// 3 ms, so that a 1 kHz sampling always meets its peak.
void StripBuilder::spike(double t, const Vec3& direction) { model_.add(Wave{t, 0.003, direction * 3.0, Shape::spike}); }

void StripBuilder::complex(double onset, const Complex& c, double rr, BeatMarks& marks) {
  const double k = c.amplitude / 1.4;
  double d = c.qrs;
  Vec3 main = frontal(c.axis, -0.25) * c.amplitude;
  Vec3 tDirection = frontal(c.axis - 10, 0.2);
  auto initial = [&](double duration, const Vec3& v) {
    if (c.qWave) model_.add(bump(onset, 0.04, *c.qWave));
    else model_.add(bump(onset, duration, v));
  };
  switch (c.kind) {
    case QrsKind::normal:
    case QrsKind::lvh:
      if (c.kind == QrsKind::lvh) {
        main = frontal(c.axis, -0.5) * c.amplitude;
        tDirection = frontal(c.axis + 180, 0.25);
      }
      initial(0.35 * d, Vec3{-0.12, 0.04, 0.22} * k);
      {
        // After a Q wave of 40 ms the rest of the ventricles follow it.
        const double late = c.qWave ? 0.035 - 0.18 * d : 0;
        model_.add(bump(onset + 0.18 * d + late, 0.55 * d, lessTowards(main, c.territory, c.territoryLoss)));
        model_.add(bump(onset + 0.6 * d + late, 0.4 * d, Vec3{-0.15, -0.25, -0.25} * k));
        d += late;
      }
      break;
    case QrsKind::rvh:
      main = frontal(c.axis, 0.55) * c.amplitude;
      tDirection = frontal(c.axis + 180, -0.45);
      initial(0.3 * d, Vec3{-0.1, 0.04, 0.2});
      model_.add(bump(onset + 0.15 * d, 0.6 * d, main));
      model_.add(bump(onset + 0.6 * d, 0.4 * d, Vec3{-0.35, 0.05, 0.3}));
      break;
    case QrsKind::rbbb:
      // The left ventricle on time, then the right one late, slowly, to the right and front.
      initial(0.028, Vec3{-0.12, 0.04, 0.22} * k);
      model_.add(bump(onset + 0.014, 0.045, main));
      model_.add(bump(onset + 0.05, d - 0.05, Vec3{-0.42, 0.05, 0.42}));
      tDirection = Vec3{0.55, 0.45, -0.45};
      break;
    case QrsKind::lbbb:
      // The septum from the right, then the whole left ventricle late and slowly: no q in I
      // and V6, a broad notched R there, QS in V1.
      model_.add(bump(onset, 0.045, Vec3{0.25, 0.05, -0.15}));
      model_.add(bump(onset + 0.02, 0.075, frontal(c.axis + 15, -0.55) * 1.3));
      model_.add(bump(onset + 0.07, d - 0.07, frontal(c.axis - 10, -0.6) * 1.45));
      tDirection = frontal(c.axis + 180, 0.45);
      break;
    case QrsKind::lafb:
      initial(0.03, Vec3{-0.04, 0.26, 0.05});
      model_.add(bump(onset + 0.02, 0.055, frontal(c.axis, -0.25) * c.amplitude));
      model_.add(bump(onset + 0.06, 0.04, Vec3{-0.1, -0.12, -0.2}));
      tDirection = frontal(40, 0.2);
      break;
    case QrsKind::lpfb:
      initial(0.03, Vec3{0.22, -0.16, 0.05});
      model_.add(bump(onset + 0.02, 0.055, frontal(c.axis, -0.2) * c.amplitude));
      model_.add(bump(onset + 0.06, 0.04, Vec3{-0.1, -0.12, -0.2}));
      tDirection = frontal(60, 0.2);
      break;
    case QrsKind::wpw: {
      // The delta wave: the pre-excited muscle, slowly, before the rest arrives by the node.
      model_.add(bump(onset, 0.06, frontal(c.axis, 0.35) * 0.5));
      const double rest = onset + 0.035;
      model_.add(bump(rest, 0.03, Vec3{-0.1, 0.03, 0.18}));
      model_.add(bump(rest + 0.016, 0.05, main * 0.85));
      model_.add(bump(rest + 0.054, 0.036, Vec3{-0.12, -0.2, -0.2}));
      d = 0.035 + 0.09;
      tDirection = frontal(c.axis + 150, 0.0);
      break;
    }
    case QrsKind::ventricular:
    case QrsKind::paced:
    case QrsKind::ventricularEscape:
      // Muscle to muscle, without the conduction system: broad, bizarre, its T against it.
      model_.add(bump(onset, 0.6 * d, frontal(c.axis, 0.3) * c.amplitude));
      model_.add(bump(onset + 0.4 * d, 0.6 * d, frontal(c.axis + 40, -0.3) * (0.85 * c.amplitude)));
      tDirection = frontal(c.axis + 180, -0.3);
      break;
  }
  marks.qrsOnset = onset;
  marks.qrsEnd = onset + d;

  // Repolarisation: the T ends where the QT for this cycle puts it, after an ST segment.
  const double qt = c.qtc * std::sqrt(rr);
  // At fast rates the T narrows with the QT, so that it ends where the QT puts it.
  const double tDuration = std::min(c.tDuration, std::max(0.1, qt - d - c.minSt));
  double tOnset = onset + qt - tDuration;
  tOnset = std::max(tOnset, onset + d + c.minSt);
  const double tEnd = tOnset + tDuration;
  Vec3 direction = c.tDirection.value_or(tDirection);
  if (c.tInverted) direction = direction * -1;
  model_.add(Wave{tOnset, tDuration, direction * c.tAmplitude, c.peakedT ? Shape::bump : Shape::tWave});
  if (c.injury) {
    // Rises with the end of the QRS and holds to the end of the T.
    const double from = onset + 0.6 * d;
    Wave w{from, tEnd - from, *c.injury, Shape::plateau, 0.4 * d, 0.6 * tDuration};
    if (c.sagging) w.rise = std::max(0.05, tOnset + 0.4 * tDuration - from);
    model_.add(w);
  }
  if (c.uAmplitude > 0) model_.add(bump(tEnd + 0.02, 0.14, frontal(55, 0.6) * c.uAmplitude));
  marks.tEnd = tEnd;
}

void StripBuilder::conducted(double qrsOnset, double pr, const Complex& c, double rr, PKind p, double pAmplitude) {
  BeatMarks marks;
  marks.pOnset = qrsOnset - pr;
  marks.pEnd = pWave(marks.pOnset, p, p == PKind::pulmonale ? std::max(pAmplitude, 0.28) : pAmplitude);
  complex(qrsOnset, c, rr, marks);
  model_.addBeat(marks);
}

void StripBuilder::unconducted(double qrsOnset, const Complex& c, double rr, bool paced) {
  BeatMarks marks;
  if (paced) spike(qrsOnset - 0.003, Vec3{0.25, -0.8, 0.3});
  marks.paced = paced;
  complex(qrsOnset, c, rr, marks);
  model_.addBeat(marks);
}

void StripBuilder::blockedP(double onset, PKind p) {
  BeatMarks marks;
  marks.pOnset = onset;
  marks.pEnd = pWave(onset, p);
  model_.addBeat(marks);
}

void StripBuilder::prShift(double pEnd, double qrsOnset, const Vec3& v) {
  model_.add(Wave{pEnd, qrsOnset + 0.015 - pEnd, v, Shape::plateau, 0.02, 0.015});
}

}  // namespace hz::banks::ecg
