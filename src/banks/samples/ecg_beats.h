#pragma once

// The pieces a strip is built from: atrial waves of each kind, ventricular complexes of each
// conduction (normal, bundle branch and fascicular blocks, hypertrophy, pre-excitation,
// ventricular and paced beats) with their repolarisation, injury currents and U waves.
#include "banks/samples/ecg_model.h"

#include <optional>

namespace hz::banks::ecg {

enum class PKind { normal, mitrale, pulmonale, ectopicLow, retrograde, flat };
enum class QrsKind { normal, rbbb, lbbb, lafb, lpfb, lvh, rvh, wpw, ventricular, paced, ventricularEscape };

struct Complex {
  QrsKind kind = QrsKind::normal;
  double axis = 60;        // frontal degrees of the main vector
  double amplitude = 1.4;  // mV
  double qrs = 0.09;       // seconds
  double qtc = 0.40;       // seconds, Bazett
  double tAmplitude = 0.35;
  double tDuration = 0.17;
  bool tInverted = false;  // the T against its usual direction
  bool peakedT = false;    // tall, narrow, symmetric
  double minSt = 0.04;     // the shortest ST segment
  std::optional<Vec3> tDirection;  // overrides the T's direction
  std::optional<Vec3> qWave;       // an initial vector away from an infarct, 40 ms
  double territoryLoss = 0;        // the share of the main vector lost towards the infarct
  std::optional<Vec3> territory;
  std::optional<Vec3> injury;      // an ST shift for the whole ST-T
  bool sagging = false;            // the injury scooped into the T (digitalis)
  double uAmplitude = 0;           // a U wave after the T
};

class StripBuilder {
 public:
  explicit StripBuilder(double seconds = 10.0) : model_(seconds) {}
  EcgModel& model() { return model_; }
  double seconds() const { return model_.seconds(); }

  // An atrial wave from `onset`; its end.
  double pWave(double onset, PKind kind = PKind::normal, double amplitude = 0.15);
  // A ventricular complex from `onset` after an interval `rr` since the last one (for the QT);
  // fills the marks' QRS and T times.
  void complex(double onset, const Complex& c, double rr, BeatMarks& marks);
  // A pacing spike at `t`.
  void spike(double t, const Vec3& direction);
  // A beat of sinus conduction: P, then the complex after `pr`; the QRS onset given.
  void conducted(double qrsOnset, double pr, const Complex& c, double rr, PKind p = PKind::normal, double pAmplitude = 0.15);
  // A ventricular complex without an atrial wave before it.
  void unconducted(double qrsOnset, const Complex& c, double rr, bool paced = false);
  // An atrial wave that is not conducted.
  void blockedP(double onset, PKind p = PKind::normal);
  // The atrial repolarisation seen as a PR shift (pericarditis): from P end to QRS onset.
  void prShift(double pEnd, double qrsOnset, const Vec3& v);

 private:
  EcgModel model_;
};

}  // namespace hz::banks::ecg
