#pragma once

// Synthetic ECG rhythm strips for the teaching samples: P-QRS-T beats drawn as sums of
// smooth waves on the standard paper (25 mm/s, 10 mm/mV), one lead, each rhythm with the
// signature a student learns to read. Made up by formula; no recording is behind them.
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace hz::banks {

enum class EcgRhythm {
  Sinus,
  SinusTachycardia,
  SinusBradycardia,
  AtrialFibrillation,
  AtrialFlutter,
  FirstDegreeBlock,
  ThirdDegreeBlock,
  Pvc,
  StElevation,
  PeakedT
};

// The file stem a rhythm's sample picture is named by ("atrial_fibrillation") and back.
QString ecgRhythmName(EcgRhythm rhythm);
std::optional<EcgRhythm> ecgRhythmByName(const QString& name);
const std::vector<EcgRhythm>& allEcgRhythms();

class EcgStrip {
 public:
  struct Beat {
    double rPeak = 0;                 // seconds from the strip's start
    std::optional<double> pOnset;     // the conducted P wave's onset, when there is one
    bool wide = false;                // a ventricular beat
  };

  explicit EcgStrip(EcgRhythm rhythm, double seconds = 10.0);

  EcgRhythm rhythm() const { return rhythm_; }
  double seconds() const { return seconds_; }
  // The trace in millivolts at `t` seconds.
  double millivolts(double t) const;
  const std::vector<Beat>& beats() const { return beats_; }
  // Onsets of every atrial wave (P waves, or flutter waves), conducted or not.
  const std::vector<double>& atrialOnsets() const { return atrial_; }

 private:
  struct Wave {
    double centre, sigma, amplitude;
  };
  void addNormalBeat(double r, double pr, double rr);
  void addWideBeat(double r);
  void addP(double onset, double amplitude = 0.15);

  EcgRhythm rhythm_;
  double seconds_;
  std::vector<Beat> beats_;
  std::vector<double> atrial_;
  std::vector<Wave> waves_;
};

// The strip on ECG paper at `pxPerMm`, with a 1 mV calibration pulse, the lead and paper
// speed, `caption` and the teaching-sample label.
QImage renderEcgStrip(const EcgStrip& strip, const QString& caption, double pxPerMm = 6.0);

// The millimetres per second and per millivolt of the paper.
inline constexpr double kEcgMmPerSecond = 25.0;
inline constexpr double kEcgMmPerMillivolt = 10.0;
// Where the trace starts on the paper, after the calibration pulse.
inline constexpr double kEcgTraceStartMm = 10.0;

}  // namespace hz::banks
