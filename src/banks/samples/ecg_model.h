#pragma once

// A generated ECG: the heart's electrical vector over time, built from the waves of each beat
// (P, QRS, ST-T, U, pacing spikes) and the atrial and ventricular activity that has no beats
// (fibrillation, flutter), projected on the twelve leads. Each wave is a smooth bump of its
// own direction and size that is exactly zero outside its interval, so that a wave's onset
// and end are where the trace leaves and meets the baseline. Made by formula, not recorded.
#include <array>
#include <cstdint>
#include <vector>

namespace hz::banks::ecg {

// x to the patient's left, y to the feet, z to the front.
struct Vec3 {
  double x = 0, y = 0, z = 0;
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator*(double k) const { return {x * k, y * k, z * k}; }
  double dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
};

enum class Lead { I, II, III, aVR, aVL, aVF, V1, V2, V3, V4, V5, V6 };
inline constexpr int kLeadCount = 12;
const char* leadName(Lead lead);
// The lead's vector: the limb leads on the frontal hexaxial system (I + III = II), the chest
// leads around the horizontal plane from V1 (right front) to V6 (left).
Vec3 leadVector(Lead lead);
// A unit vector in the frontal plane at `degrees` (0 = lead I, +90 = aVF), tilted to the front
// by `anterior` (-1..1, the z share).
Vec3 frontal(double degrees, double anterior = 0);

enum class Shape {
  bump,     // sin² of the interval: depolarisation waves
  tWave,    // rises slowly, falls faster: repolarisation
  plateau,  // rises over `rise`, holds, falls over `fall`: an injury current or a depressed ST
  spike,    // a pacing spike
};

struct Wave {
  double onset = 0, duration = 0;
  Vec3 v;
  Shape shape = Shape::bump;
  double rise = 0.02, fall = 0.02;  // plateau only
};

// What a beat is made of, with its times, for the catalog's figures and the tests' checks.
struct BeatMarks {
  double pOnset = -1, pEnd = -1;      // none: -1 (no conducted or visible P)
  double qrsOnset = -1, qrsEnd = -1;  // none: a P that was not conducted
  double tEnd = -1;
  bool paced = false;
};

class EcgModel {
 public:
  explicit EcgModel(double seconds = 10.0) : seconds_(seconds) {}
  double seconds() const { return seconds_; }

  void add(const Wave& w) { waves_.push_back(w); }
  void addBeat(const BeatMarks& marks) { beats_.push_back(marks); }
  // Fibrillatory baseline waves (atrial fibrillation) along `axis`, `mv` high.
  void setFibrillation(const Vec3& axis, double mv, std::uint32_t seed) { fib_ = {true, axis, mv, seed}; }
  // Flutter waves: a sawtooth of `cycle` seconds along `axis`.
  void setFlutter(const Vec3& axis, double mv, double cycle) { flutter_ = {true, axis, mv, cycle}; }
  // Ventricular fibrillation: coarse chaotic waves, no beats.
  void setVentricularFibrillation(double mv, std::uint32_t seed) { vf_ = {true, mv, seed}; }

  const std::vector<BeatMarks>& beats() const { return beats_; }
  const std::vector<Wave>& waves() const { return waves_; }

  // The heart vector (mV) and a lead's voltage at `t` seconds; sampled on a 1 ms grid
  // (linear between samples) once the model is complete.
  Vec3 vectorAt(double t) const;
  double lead(Lead lead, double t) const;
  void finish();

 private:
  struct Fib {
    bool on = false;
    Vec3 axis;
    double mv = 0;
    std::uint32_t seed = 0;
  } fib_;
  struct Flutter {
    bool on = false;
    Vec3 axis;
    double mv = 0, cycle = 0.2;
  } flutter_;
  struct Vf {
    bool on = false;
    double mv = 0;
    std::uint32_t seed = 0;
  } vf_;
  Vec3 rawAt(double t) const;
  double seconds_;
  std::vector<Wave> waves_;
  std::vector<BeatMarks> beats_;
  std::vector<Vec3> samples_;  // 1 kHz, after finish()
};

inline constexpr double kSampleRate = 1000.0;

}  // namespace hz::banks::ecg
